#include "exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>

#include "core/internal_error.h"
#include "core/program.h"
#include "core/settings.h"
#include "driver/output.h"
#include "driver/query.h"

namespace quarn {

namespace {

// The verdict of a brave or cautious query that no callback has decided:
// a ground query holds bravely / is refuted cautiously by no answer set (also
// when there is none); a non-ground query prints the answers collected.
void printPendingVerdict() {
    if (QueryGround) {
        printQueryLiterals(std::cout);
        std::cout << (FRONTEND == FRONTEND_BRAVE ? " is bravely false." : " is cautiously true.") << '\n';
    } else if (QueryAnswers) {
        printQueryAnswers(std::cout, Interpretation.positive, *QueryAnswers);
    } else {
        std::cout << "No stable model found.\n";
    }
}

// The new-handler: runs at the failing allocation itself. It allocates
// nothing, flushes what was printed so far (the message and the status tell
// that the run did not finish) and ends the process at once: destructors and
// the pending verdict would only need more memory, and the verdict would
// read as the result of a completed run.
[[noreturn]] void outOfMemory() {
    std::cout.flush();
    std::fflush(stdout);
    static const char message[] = "Fatal error: out of memory.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    std::_Exit(EXIT_OUT_OF_MEMORY);
}

}  // namespace

// A new-handler rather than a catch in main: the code base is written without
// exceptions, so nothing between the failing allocation and main is prepared
// to be unwound, and the handler also covers allocations made before or
// after main's body. It works the same whatever throws or catches elsewhere.
void installOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }

void exitProgram(int status) {
    if (status == EXIT_OK && (FRONTEND == FRONTEND_BRAVE || FRONTEND == FRONTEND_CAUTIOUS) && !QueryVerdictPrinted &&
        Query)
        printPendingVerdict();

    if (WaitBeforeExit) {
        std::cout << '\n';
        std::cout.flush();
        // Only the line's end matters; however long the line, nothing is kept.
        std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    Query.clear();
    endProcess(status);
}

void endProcess(int status) {
    // std::cout writes through the C standard output, whose buffer the flush
    // hands to the system; a write that failed then or at any earlier flush
    // leaves the error flag of either stream set. The reason is not told:
    // after an earlier failure it is no longer known.
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::cout.fail() || std::ferror(stdout)) {
        std::cerr << "Error: can't write to standard output.\n";
        if (status == EXIT_OK) status = EXIT_USER_ERROR;
    }
    std::cerr.flush();
    quitProcess(status);
}

}  // namespace quarn
