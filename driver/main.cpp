// The QUARN command: reads the command line, then runs the pipeline over the
// input files.
#include "exit.h"
#include "run.h"

int main(int argc, char** argv) {
    using namespace quarn;
    installOutOfMemoryHandler();
    runCommandLine(argc, argv);
}
