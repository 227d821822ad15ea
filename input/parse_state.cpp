/*
 * Defines the shared parse state and its reporters. yyerror prints the internal form or defers to
 * errorAt, and countedError adds one to ParseErrors.
 */
#include "input/parse_state.h"

#include <iostream>

#include "core/settings.h"

namespace quarn {

int ParseErrors = 0;
bool InternalParse = true;
std::string CurrentFileName;
unsigned LineNumber = 1;

void yyerror(const char* message) {
    std::cout.flush();
    if (InternalParse) {
        std::cerr << "Internal parser invocation: " << message << "." << std::endl;
        return;
    }
    errorAt(CurrentFileName, LineNumber, message);
}

void errorAt(const std::string& file, unsigned line, const std::string& message) {
    std::cout.flush();
    const std::string where = file.empty() ? "" : file + ": ";
    if (Verbose)
        std::cerr << ProgramName << " (" << where << "line " << line << "): " << message << "." << std::endl;
    else
        std::cerr << where << "line " << line << ": " << message << "." << std::endl;
}

void countedError(const char* message) {
    yyerror(message);
    ++ParseErrors;
}

}  // namespace quarn
