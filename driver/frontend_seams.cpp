/*
 * Stands in for the front-ends that this build lacks. Each reader and each step after reading
 * writes a refusal on standard error and ends the run with EXIT_USER_ERROR through exitProgram.
 * Standard output is flushed first, so anything already printed appears before the message.
 */
#include "driver/frontend_seams.h"

#include <iostream>

#include "driver/exit.h"

namespace quarn {

namespace {

[[noreturn]] void notBuilt(const std::string& path, const char* frontend) {
    std::cout.flush();
    std::cerr << path << ": the " << frontend << " front-end is not available in this build." << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

[[noreturn]] void notAvailable(const char* stage) {
    std::cout.flush();
    std::cerr << "Error: " << stage << " is not available in this build." << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

}  // namespace

void readDiagnosisFile(const std::string& path, bool) { notBuilt(path, "diagnosis"); }
void readSQLFile(const std::string& path) { notBuilt(path, "SQL"); }

void rewriteDiagnosisProblem() { notAvailable("the diagnosis front-end"); }
void printSQLResult(const VATOMSET&) { notAvailable("the SQL front-end"); }

}  // namespace quarn
