#include "driver/read_input.h"

#include <fstream>
#include <iostream>

#include "core/internal_error.h"
#include "driver/exit.h"
#include "driver/frontend_seams.h"
#include "frontends/planning/plan_reader.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/reader.h"

namespace quarn {

namespace {

void readFile(const std::string& path) {
    CurrentFileName = path;
    LineNumber = 0;
    {
        std::ifstream probe(path);
        if (!probe) {
            yyerror("can't open input");
            return;
        }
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
        readSQLFile(path);
    } else if (hasSuffix(path, ".plan")) {
        if (FRONTEND != FRONTEND_PLANNING_C && FRONTEND != FRONTEND_PLANNING_K) {
            std::cout.flush();
            std::cerr << "No planning frontend selected." << std::endl;
            quitProcess(EXIT_USER_ERROR);
        }
        readPlanningFile(path);
    } else if (!parseRuleFile(path)) {
        // Vanished between the probe and the parse.
        LineNumber = 0;
        yyerror("can't open input");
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
