/*
 * Every entry point starts from an empty program, because parse calls resetAll before reading. It
 * then parses the text with standard error captured. After that it either returns the parse-error
 * count or builds a dependency graph over IDB and runs one GROUNDING, or the propositional
 * instantiation, with both standard streams captured into a Grounded. The accessors read the
 * global Interpretation, GroundIDB, GroundConstraints and weak-constraint vectors and print each
 * item to its own string. Their results therefore belong to the last ground call and last only
 * until the next reset.
 */
#include "grounding_support.h"

#include <sstream>

#include "analysis/depgraph.h"
#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/names_table.h"
#include "core/object.h"
#include "core/predicates.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "input/rule_store.h"
#include "input/term_actions.h"
#include "input/weak_constraints.h"
#include "instantiation/grounding.h"
#include "program_reset.h"

namespace quarn::test_support {

void resetAll() {
    // The ground program, the ground atoms (numbered in order of first
    // creation: a program read after another must not find the other's
    // atoms or their numbers) and the ground aggregates go with the rest of
    // the core's tables.
    resetProgram();
}

// The overload taking printFlag is not in the header. It is declared here so that ground, defined
// above it, can pass its flag through.
Grounded groundWith(const std::string& text, const std::function<void(std::vector<RULE>&)>& mutate, bool printFlag);

namespace {

// Returns ParseErrors even when expectClean turns a nonzero count into a non-fatal test failure,
// so callers can still stop before grounding. With capture false (groundUncaptured), messages go
// to the real standard error, where death tests match them.
int parse(const std::string& text, bool capture = true, bool expectClean = true) {
    resetAll();
    std::stringstream stream(text);
    if (capture) ::testing::internal::CaptureStderr();
    parseProgramText(stream);
    // GetCapturedStderr is called only when capture was started, since gtest's capture calls must
    // come in pairs.
    const std::string err = capture ? ::testing::internal::GetCapturedStderr() : std::string();
    if (ParseErrors && expectClean) ADD_FAILURE() << "parse errors in:\n" << text << "\n" << err;
    return ParseErrors;
}

template <typename C>
std::vector<std::string> printed(const C& items) {
    std::vector<std::string> lines;
    for (const auto& item : items) {
        std::ostringstream out;
        out << item;
        lines.push_back(out.str());
    }
    return lines;
}

// Walks the set predicate by predicate and skips censored atoms. The result is therefore in
// predicate order, then in each predicate's set order, which is the order the expected model
// strings are written in.
std::vector<std::string> atomsOf(const VATOMSET& set) {
    std::vector<std::string> result;
    for (size_t p = 0; p < set.size(); ++p)
        for (const ATOM& a : set[p]) {
            if (a.isCensored()) continue;
            std::ostringstream out;
            out << a;
            result.push_back(out.str());
        }
    return result;
}

// Each constraint is printed through print_list as a one-element vector with an empty separator,
// which gives one string per constraint instead of one joined line.
std::vector<std::string> printedWeak(const std::vector<GWEAKCONSTRAINT>& wcs) {
    std::vector<std::string> lines;
    for (const GWEAKCONSTRAINT& wc : wcs) {
        std::ostringstream out;
        print_list(out, std::vector<GWEAKCONSTRAINT>{wc}, "");
        lines.push_back(out.str());
    }
    return lines;
}

}  // namespace

int parseText(const std::string& text, bool expectClean) { return parse(text, true, expectClean); }

Grounded ground(const std::string& text, bool printFlag) {
    return groundWith(text, [](std::vector<RULE>&) {}, printFlag);
}

Grounded groundWith(const std::string& text, const std::function<void(std::vector<RULE>&)>& mutate) {
    return groundWith(text, mutate, false);
}

// mutate changes IDB after parsing but before the graph is built, so the graph and the grounder
// both see the altered rules. The grounder lives in its own block, so anything its destructor
// writes is captured before the streams are read.
Grounded groundWith(const std::string& text, const std::function<void(std::vector<RULE>&)>& mutate, bool printFlag) {
    Grounded g;
    g.parseErrors = parse(text);
    if (g.parseErrors) return g;
    mutate(IDB);
    const DEPGRAPH<ATOM> graph(IDB, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        GROUNDING grounder(graph, printFlag, 0);
        grounder.setStatus(0);
        // Instantiate writes its error flag into g.error by reference; the returned value is kept
        // separately in g.result.
        g.result = grounder.Instantiate(g.error);
    }
    g.err = ::testing::internal::GetCapturedStderr();
    g.out = ::testing::internal::GetCapturedStdout();
    return g;
}

// Streams are not captured and the result is discarded: this only serves EXPECT_EXIT, which checks
// the exit code and the child's standard error. On parse errors it returns without grounding.
void groundUncaptured(const std::string& text) {
    if (parse(text, false)) return;
    const DEPGRAPH<ATOM> graph(IDB, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    GROUNDING grounder(graph, false, 0);
    bool error = false;
    grounder.Instantiate(error);
}

Grounded groundPropositional(const std::string& text, bool printFlag) {
    Grounded g;
    g.parseErrors = parse(text);
    if (g.parseErrors) return g;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Takes the global program parts directly, with no dependency graph, and fills the same global
    // ground containers that the accessors below read.
    g.result = InstantiatePropositionalProgram(IDB, Constraints, WConstraints, EDB, GroundIDB, GroundConstraints,
                                               GroundWConstraints, ViolatedWConstraints, printFlag);
    g.err = ::testing::internal::GetCapturedStderr();
    g.out = ::testing::internal::GetCapturedStdout();
    return g;
}

// These read process-wide state, so they describe the last grounding until resetAll clears it.
std::vector<std::string> trueAtoms() { return atomsOf(Interpretation.positive); }
std::vector<std::string> undefinedAtoms() { return atomsOf(Interpretation.undefined); }
std::vector<std::string> groundRules() { return printed(GroundIDB); }
std::vector<std::string> groundConstraints() { return printed(GroundConstraints); }
std::vector<std::string> groundWeakConstraints() { return printedWeak(GroundWConstraints); }
std::vector<std::string> violatedWeakConstraints() { return printedWeak(ViolatedWConstraints); }

// Splits on any whitespace, so an empty model string gives an empty vector, matching a program
// with no true atoms.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

}  // namespace quarn::test_support
