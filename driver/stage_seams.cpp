#include "driver/stage_seams.h"

#include <iostream>

#include "driver/exit.h"

namespace quarn {

namespace {

[[noreturn]] void notAvailable(const char* stage) {
    std::cout.flush();
    std::cerr << "Error: " << stage << " is not available in this build." << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

}  // namespace

void odbcImportAll() { notAvailable("the #import directive"); }

void refuseDatabaseExports() { notAvailable("the #export directive"); }

void odbcExportAll() {}

void rewriteWithMagicSets() {}


}  // namespace quarn
