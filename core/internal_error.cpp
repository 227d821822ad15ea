#include "internal_error.h"

#include <cstdlib>
#include <iostream>

namespace quarn {

void internalError(const char* place) {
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
    std::exit(status);
}

}  // namespace quarn
