#include "driver/read_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/internal_error.h"
#include "driver/exit.h"
#include "frontends/diagnosis/reader.h"
#include "frontends/sql/sql_reader.h"
#include "frontends/planning/plan_reader.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/reader.h"

namespace quarn {

namespace {

// Why `path` cannot be read as an input file, or empty when it can. A
// directory opens like a file but fails at the first read, so it is refused
// here, before any parser sees it.
std::string unreadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    struct stat status;
    if (::fstat(fd, &status) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        reason = std::strerror(EISDIR);
    ::close(fd);
    return reason;
}

// An input that cannot be read is reported with the reason and counted, so
// the run reads the remaining inputs and then ends with the parse errors.
void cannotOpen(const std::string& reason) {
    LineNumber = 0;
    countedError("can't open input (" + reason + ")");
}

void readFile(const std::string& path) {
    CurrentFileName = path;
    LineNumber = 0;
    if (const std::string reason = unreadableReason(path); !reason.empty()) {
        cannotOpen(reason);
        return;
    }
    if (Verbose) std::cout << "Reading \"" << path << "\"" << std::endl;
    LineNumber = 1;
    if (hasSuffix(path, ".hyp")) {
        readDiagnosisFile(path, false);
    } else if (hasSuffix(path, ".obs")) {
        readDiagnosisFile(path, true);
    } else if (hasSuffix(path, ".sql")) {
        if (FRONTEND != FRONTEND_SQL) {
            std::cout.flush();
            std::cerr << "SQL frontend not selected." << std::endl;
            quitProcess(EXIT_USER_ERROR);
        }
        if (!readSQLFile(path)) {
            // Vanished between the probe and the parse.
            const std::string reason = std::strerror(errno);
            cannotOpen(reason);
        }
    } else if (hasSuffix(path, ".plan")) {
        if (FRONTEND != FRONTEND_PLANNING_C && FRONTEND != FRONTEND_PLANNING_K) {
            std::cout.flush();
            std::cerr << "No planning frontend selected." << std::endl;
            quitProcess(EXIT_USER_ERROR);
        }
        readPlanningFile(path);
    } else if (!parseRuleFile(path)) {
        // Vanished between the probe and the parse.
        const std::string reason = std::strerror(errno);
        cannotOpen(reason);
    }
    if (Verbose) std::cout << std::endl;
}

}  // namespace

void readInput(const RunSettings& run) {
    registerDefaultObject();
    InternalParse = false;
    for (const std::string& path : run.InputFiles) readFile(path);
    if (run.ReadStandardInput) {
        CurrentFileName.clear();
        LineNumber = 1;
        parseStandardInput();
    }
    InternalParse = true;
}

}  // namespace quarn
