// CheckModel: the dispatch on the check method, the per-component check, the
// check by the reduct graph, and the checker's statistics.
#include "model_check.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/internal_error.h"
#include "core/settings.h"
#include "modelcheck/sat_solver.h"

namespace quarn {

double worstModelCheckTime = 0;
double worstInnerCheckTime = 0;
unsigned maxInnerCheckAtoms = 0;

namespace {

// The bytes of COMPONENT_SET, kept between checks.
std::vector<char> ComponentSetBytes;

// A set over the atoms of a few components at a time: kept all zero between
// uses, so that a component's set costs its own atoms and not a pass over
// every ground atom.
class COMPONENT_SET {
public:
    // Zero bytes for every atom of I.
    explicit COMPONENT_SET(size_t atoms) { bytes().resize(std::max(bytes().size(), atoms), 0); }
    ~COMPONENT_SET() {
        for (unsigned a : members) bytes()[a] = 0;
    }
    COMPONENT_SET(const COMPONENT_SET&) = delete;
    COMPONENT_SET& operator=(const COMPONENT_SET&) = delete;

    void add(unsigned a) {
        bytes()[a] = 1;
        members.push_back(a);
    }
    char* data() { return bytes().data(); }

private:
    static std::vector<char>& bytes() { return ComponentSetBytes; }
    std::vector<unsigned> members;
};

// Holds the outputs of one CheckModel call for the inner checks.
class OUTPUT_SCOPE {
public:
    OUTPUT_SCOPE(char** atoms, char* found) {
        unfoundedAtomsOutput = atoms;
        unfoundedSetFoundOutput = found;
    }
    ~OUTPUT_SCOPE() {
        unfoundedAtomsOutput = nullptr;
        unfoundedSetFoundOutput = nullptr;
    }
    OUTPUT_SCOPE(const OUTPUT_SCOPE&) = delete;
    OUTPUT_SCOPE& operator=(const OUTPUT_SCOPE&) = delete;
};

// Method 5: the candidates are reduced by support over the whole program,
// and the reduct of the rules on what is left is graphed. Each component of
// that graph must pass on its own: a head-cycle-free one by losing all its
// atoms to the reduction over its rules, any other one by the solver. Every
// candidate left must occur in the reduct; one that does not has no rule
// that could support it.
bool checkByReductGraph(const std::vector<GRULE>& rules, const GINTERPRET& I, const char* chosen) {
    std::vector<char> set;
    unsigned left = CollectCandidates(I, set);
    ReduceToFixpoint(rules, I, set.data(), left);

    std::vector<GRULE> reduct;
    std::vector<GCONSTRAINT> reductConstraints;
    for (const GRULE& r : rules) {
        CheckBuilder builder(reduct, reductConstraints);
        BuildCheckRule(r, I, set.data(), builder, 0);
    }
    if (reduct.empty()) return left == 0;

    const DEPGRAPH<GATOM> graph(reduct, std::vector<GCONSTRAINT>{}, 0);
    // A head-cycle-free reduct cannot support what the reduction left.
    if (graph.isHCF()) return false;

    unsigned total = 0;
    for (unsigned c = 0; c < graph.componentCount(); ++c) {
        COMPONENT_SET componentSet(I.size());
        unsigned count = 0;
        for (unsigned a : graph.components[c]) {
            componentSet.add(a);
            ++count;
        }
        total += count;
        const std::vector<GRULE*>& componentRules = graph.subprograms[c].rules;
        bool passed;
        if (!graph.isComponentHCF(c)) {
            passed = RunInnerCheck(componentRules, I, chosen, componentSet.data(), count, InnerCheckMethod::SAT_SOLVER);
        } else {
            ReduceToFixpoint(componentRules, I, componentSet.data(), count);
            passed = count == 0;
        }
        if (!passed) return false;
    }
    return total >= left;
}

}  // namespace

bool CheckComponent(const DEPGRAPH<GATOM>& graph, const GINTERPRET& I, const char* chosen, unsigned component,
                    InnerCheckMethod method) {
    COMPONENT_SET set(I.size());
    unsigned count = 0;
    for (unsigned a : graph.components[component])
        if (a < I.size() && isCheckCandidate(I, a)) {
            set.add(a);
            ++count;
        }
    const std::vector<GRULE*>& rules = graph.subprograms[component].rules;
    ReduceToFixpoint(rules, I, set.data(), count);
    if (count == 0) return true;
    if (!graph.isComponentHCF(component)) return RunInnerCheck(rules, I, chosen, set.data(), count, method);
    return false;
}

bool CheckModel(GINTERPRET* I, const std::vector<GRULE>& rules, bool headCycleFree, DEPGRAPH<GATOM>* graph,
                char** chosenFlags, char** unfoundedAtoms, char* unfoundedSetFound) {
    if (unfoundedSetFound) *unfoundedSetFound = 0;
    const OUTPUT_SCOPE outputs(unfoundedAtoms, unfoundedSetFound);
    CHECK_CLOCK clock;

    // The generator always hands over its graph; a caller without one gets
    // a graph of its rules for this check.
    std::unique_ptr<DEPGRAPH<GATOM>> ownGraph;
    if (!graph) {
        ownGraph = std::make_unique<DEPGRAPH<GATOM>>(rules, std::vector<GCONSTRAINT>{}, 0);
        graph = ownGraph.get();
    }
    const char* chosen = chosenFlags ? *chosenFlags : nullptr;

    bool passed = true;
    switch (ModelCheckMethod) {
    case 0: {
        const InnerCheckMethod method =
            headCycleFree || graph->isHCF() ? InnerCheckMethod::REDUCTION_ONLY : InnerCheckMethod::SAT_SOLVER;
        passed = RunInnerCheckProgram(*graph, rules, *I, chosen, 1, method);
        break;
    }
    case 1:
        for (unsigned c = 0; c < graph->componentCount() && passed; ++c)
            passed = CheckComponent(*graph, *I, chosen, c, InnerCheckMethod::SAT_SOLVER);
        break;
    case 5:
        passed = checkByReductGraph(rules, *I, chosen);
        break;
    case 9:
        passed = RunInnerCheckProgram(*graph, rules, *I, chosen, 0, InnerCheckMethod::SAT_SOLVER);
        break;
    default:
        internalError("model check");
    }

    worstModelCheckTime = std::max(worstModelCheckTime, clock.elapsed());
    return passed;
}

void printModelCheckStatistics() {
    // Default formatting whatever the stream's state: six significant digits.
    auto text = [](double seconds) {
        std::ostringstream out;
        out << seconds;
        return out.str();
    };
    std::cerr << "Worst single MC time      : " << text(worstModelCheckTime) << "s\n";
    std::cerr << "Worst single inner MC time: " << text(worstInnerCheckTime) << "s\n";
    std::cerr << "Max. atoms for inner MC   : " << maxInnerCheckAtoms << "\n";
}

void resetModelCheckState() {
    worstModelCheckTime = 0;
    worstInnerCheckTime = 0;
    maxInnerCheckAtoms = 0;
    ComponentSetBytes = std::vector<char>();
    resetSupportReductionState();
    resetCheckProgramState();
    resetSatSolver();
}

}  // namespace quarn
