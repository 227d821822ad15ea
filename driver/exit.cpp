#include "exit.h"

#include <cstdlib>
#include <iostream>
#include <limits>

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

}  // namespace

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
    Query.reset();
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}

}  // namespace quarn
