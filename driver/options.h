// The command line: every option setting with its initial value, the run
// settings that main keeps for the pipeline, the option scan and the small
// parsers of option values. The scan writes the settings once, before any
// input file is opened; the pipeline, the printers, the rewritings, the
// instantiator, the model generator and checker and the front-ends read them.
// The settings themselves are declared in core/settings.h, since every
// stage of the run reads them.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace quarn {

// The values of one run that are not process-wide: main fills them during the
// scan and hands them to the pipeline.
struct RunSettings {
    int AnswerSetLimit = 0;                  // -n=; 0 means all
    std::vector<unsigned> CostBound;         // -costbound=, level 1 first
    bool CostBoundGiven = false;             // some -costbound= was given
    bool DeterministicConsequences = false;  // -det
    bool WellFounded = false;                // -wf, --well-founded
    bool InstantiateOnly = false;            // -instantiate
    bool ReadStandardInput = false;          // --
    bool PrintDependencyGraphs = false;      // --depgraph
    bool NoModelChecking = false;            // -OM-
    std::vector<std::string> InputFiles;     // arguments not beginning with "-", in order
};

// "_" in a cost-bound list: no bound at that level.
inline constexpr unsigned CostBoundUnbounded = ~0u;

// How the option scan ended.
enum class ScanOutcome {
    Complete,      // every argument was read
    Help,          // "-h" or "-help" ended the scan
    License,       // "-license" ended the scan
    Unrecognised,  // another argument beginning with "-" matched no option
};

struct ScanResult {
    ScanOutcome outcome = ScanOutcome::Complete;
    std::string stoppedAt;  // the argument that ended the scan, if any
};

// Stores ProgramName, then applies the options of argv[1..argc) in order
// until the first unrecognised one. Warnings about option values go to
// `diag`. Never ends the process; main acts on the result.
ScanResult scanCommandLine(int argc, const char* const* argv, RunSettings& run, std::ostream& diag);

// True when an option of that text is in the option table (exactly, or as a
// prefix option whose prefix the text begins with).
bool isKnownOption(std::string_view argument);

// ---- Value parsers ----

// False when `argument` does not begin with `prefix`. Otherwise true; the
// rest is read as a decimal number (leading blanks and a sign allowed, empty
// text is 0) and stored when it is well-formed and within [min, max], else a
// message goes to `diag` and `value` is left unchanged.
bool parseUnsignedOption(std::string_view prefix, std::string_view argument, unsigned& value, unsigned min,
                         unsigned max, std::ostream& diag);
bool parseIntOption(std::string_view prefix, std::string_view argument, int& value, int min, int max,
                    std::ostream& diag);

// Inserts every comma-separated piece of `text` (empty pieces included) into
// `names`; an empty text inserts nothing.
void parseFilterList(std::string_view text, std::set<std::string>& names);

// Appends the comma-separated unsigned numbers of `text` from `offset` on to
// `list`, warning on `diag` about a malformed list; returns the new length.
size_t parseHeuristicSpec(std::string_view text, size_t offset, std::vector<unsigned>& list, std::ostream& diag);

// Appends the elements of a "-costbound=" value ("_" or an unsigned number,
// comma-separated) to `bounds`, warning on `diag` about a malformed list.
void parseCostBoundList(std::string_view text, std::vector<unsigned>& bounds, std::ostream& diag);

// An option value read without any check: leading decimal digits (after
// blanks and a "+"), 0 when there are none, the largest unsigned value when
// they overflow.
unsigned readUncheckedUnsigned(std::string_view text);

// True for the model-check methods the model checker implements ("-OMm="
// 0, 1, 5 and 9, see modelcheck/model_check.h); main refuses any other.
bool isModelCheckMethod(unsigned method);

// True when the name is at least as long as the suffix and ends with it.
bool hasSuffix(std::string_view name, std::string_view suffix);

}  // namespace quarn
