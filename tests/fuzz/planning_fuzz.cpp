// libFuzzer target: the input bytes are a ".plan" file, read by the planning
// front-end's scanner and parser into its tables, once in the language K and
// once in C. Every reading starts from an empty program and empty planning
// tables; a reading that ends the process by design is passed over
// (deliberate_end.h).
//
// Run by `make test-fuzz` like the rule-language target, with the seeds in
// seeds/planning and the dictionary planning.dict.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/settings.h"
#include "deliberate_end.h"
#include "frontends/planning/plan_scanner.h"
#include "frontends/planning/records.h"
#include "input/parse_state.h"
#include "program_reset.h"

namespace {

void read(const std::string& text, bool languageC) {
    auto reset = [languageC] {
        quarn::test_support::resetProgram();
        quarn::resetPlanningGlobals();
        quarn::FRONTEND = languageC ? quarn::FRONTEND_PLANNING_C : quarn::FRONTEND_PLANNING_K;
        quarn::planningFlags = languageC ? 0 : 2;
        quarn::PlanLength = -1;
        quarn::PlanMinActions = 0;
        quarn::PlanMaxActions = 0;
    };
    FILE* file = nullptr;
    auto parse = [&text, &file] {
        quarn::InternalParse = false;
        quarn::CurrentFileName = "fuzz.plan";
        quarn::LineNumber = 1;
        // The scanner reads a FILE: the bytes are given as one in memory.
        file = text.empty() ? std::fopen("/dev/null", "r") : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (!file) return;
        quarn::restartPlanScanner(file);
        planyyparse();
        std::fclose(file);
        file = nullptr;
        planyyin = nullptr;
    };
    auto cleanUp = [&file] {
        if (file) std::fclose(file);
        file = nullptr;
        planyyin = nullptr;
    };
    quarn::fuzz::parseGuarded(reset, parse, cleanUp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    read(text, false);
    read(text, true);
    quarn::releasePlanScanner();
    return 0;
}
