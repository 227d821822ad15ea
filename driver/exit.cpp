#include "exit.h"

#include <cstdlib>
#include <iostream>
#include <limits>

#include "options.h"

namespace quarn {

void exitProgram(int status) {
    // The final verdict of brave and cautious reasoning goes here, once query
    // preparation and the reasoning callbacks exist: when `status` is 0, the
    // mode is brave or cautious and no verdict was printed yet, print the
    // ground query's verdict or the answers of a non-ground query (or "No
    // stable model found."). The query is deleted after the "-wait" below.

    if (WaitBeforeExit) {
        std::cout << '\n';
        std::cout.flush();
        // Only the line's end matters; however long the line, nothing is kept.
        std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}

}  // namespace quarn
