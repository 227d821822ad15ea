#include "driver/pipeline.h"

#include <iostream>

#include "core/object.h"
#include "core/settings.h"
#include "core/timer.h"
#include "driver/exit.h"
#include "driver/listings.h"
#include "driver/read_input.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"

namespace quarn {

namespace {

[[noreturn]] void userError(const char* message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

}  // namespace

void runPipeline(RunSettings& run) {
    Timers[TIMER_TOTAL].start();
    Timers[TIMER_PARSING].start();

    // Reading the input.
    readInput(run);
    if (ParseErrors != 0) userError("Aborting due to parser errors.");

    // Completing the program.
    ObjectsUsed = Objects.size() > 1;
    if (StrictRulesUsed && !ObjectsUsed) userError("Error: Strict rules used without objects.");
    if (FRONTEND > FRONTEND_CAUTIOUS || ObjectsUsed) {
        // Front-ends and objects never take the propositional instantiator.
        RulesGround = false;
        ConstraintsGround = false;
        WConstraintsGround = false;
    }
    Timers[TIMER_PARSING].stop();

    // Listings of the program before instantiation.
    printProgramListings(std::cout, ListingFlags);

    // Instantiation and the search for answer sets are not part of this
    // build yet: refuse rather than report a run that was not made.
    userError("Error: instantiation is not available in this build.");
}

}  // namespace quarn
