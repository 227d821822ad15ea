// libFuzzer target: the input bytes are a hypotheses or observations file of
// the diagnosis front-end, read by its scanner and parser three times: as
// hypotheses of a task without weights, as weighted hypotheses
// ("-FDmincost") and as observations. Every reading starts from an empty
// problem; a reading that ends the process by design (a weight where none is
// allowed, or none where one is needed) is passed over (deliberate_end.h).
//
// Run by `make test-fuzz` like the rule-language target, with the seeds in
// seeds/diagnosis and the dictionary diagnosis.dict.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "deliberate_end.h"
#include "frontends/diagnosis/problem.h"
#include "frontends/diagnosis/reader.h"
#include "frontends/diagnosis/scanner.h"
#include "input/parse_state.h"
#include "program_reset.h"

namespace {

void read(const std::string& text, bool observations, int subMode) {
    auto reset = [subMode] {
        quarn::test_support::resetProgram();
        quarn::diagHypotheses.clear();
        quarn::diagObservations.clear();
        quarn::FRONTEND = quarn::FRONTEND_DIAGNOSIS_ABDUCTIVE;
        quarn::diagnosisSubMode = subMode;
    };
    auto parse = [&text, observations] {
        quarn::InternalParse = false;
        quarn::CurrentFileName = observations ? "fuzz.obs" : "fuzz.hyp";
        quarn::LineNumber = 1;
        std::istringstream stream(text);
        quarn::diagyyin = &stream;
        quarn::diagParsingObservations = observations;
        quarn::diagyyparse();
        quarn::diagyyin = nullptr;
    };
    auto cleanUp = [] {
        quarn::stopDiagScanning();
        quarn::diagyyin = nullptr;
    };
    quarn::fuzz::parseGuarded(reset, parse, cleanUp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    read(text, false, 0);
    read(text, false, 3);
    read(text, true, 0);
    return 0;
}
