/*
 * Ends the process: internalError reports on standard error, then quitProcess flushes both streams
 * and hands the status to the installed end, or to std::exit when none is set.
 */
#include "internal_error.h"

#include <cstdlib>
#include <iostream>

namespace quarn {

namespace {

PROCESS_END ProcessEnd = nullptr;

}  // namespace

void internalError(const char* place) {
    // Pending standard output goes out before the error text, not after it.
    std::cout.flush();
    std::cerr << '\n'
              << "An internal error occurred (" << place << ").\n"
              << "Please report this problem, with the program and the command line that caused it, "
                 "to the maintainers of QUARN.\n";
    quitProcess(99);
}

void quitProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    if (ProcessEnd) ProcessEnd(status);
    std::exit(status);
}

void setProcessEnd(PROCESS_END end) { ProcessEnd = end; }

}  // namespace quarn
