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
    const std::string file = CurrentFileName.empty() ? "" : CurrentFileName + ": ";
    if (Verbose)
        std::cerr << ProgramName << " (" << file << "line " << LineNumber << "): " << message << "." << std::endl;
    else
        std::cerr << file << "line " << LineNumber << ": " << message << "." << std::endl;
}

void countedError(const char* message) {
    yyerror(message);
    ++ParseErrors;
}

}  // namespace quarn
