#include "frontends/planning/mux_stratification.h"

#include <iostream>
#include <string_view>

#include "analysis/depgraph.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/records.h"
#include "frontends/planning/secure_check.h"

namespace quarn {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void buildMasks() {
    fluentMask = std::make_unique<GATOMSET>();
    actionMask = std::make_unique<GATOMSET>();
    costsMask = std::make_unique<GATOMSET>();
    for (uint32_t i = 0; i < GroundAtomCount; ++i) {
        const GATOM a = GATOM::fromIndex(i);
        const ATOM& atom = a.getTheRealOne();
        if (atom.isAggregate()) continue;
        std::string_view name = atom.getName();
        std::string_view base = startsWith(name, "-") ? name.substr(1) : name;
        if (fluentNames.find(base).second)
            fluentMask->add(a);
        else if (actionNames.find(name).second)
            actionMask->add(a);
        else if (costsUsed && startsWith(name, "$costs_"))
            costsMask->add(a);
    }
}

bool stratified(const std::vector<GRULE>& rules) {
    const DEPGRAPH<GATOM> graph(rules, std::vector<GCONSTRAINT>{}, DG_NEG_AND_DISJ_EDGES);
    graph.computeSpecialEdges();
    for (unsigned c = 0; c < graph.componentCount(); ++c)
        if (graph.isComponentNotStratified(c)) return false;
    return true;
}

// p(args) and -p(args).
bool complementary(GATOM a, GATOM b) {
    const ATOM& x = a.getTheRealOne();
    const ATOM& y = b.getTheRealOne();
    if (x.isAggregate() || y.isAggregate()) return false;
    const std::string& nx = x.getName();
    const std::string& ny = y.getName();
    const bool names = (nx.size() == ny.size() + 1 && nx[0] == '-' && nx.compare(1, std::string::npos, ny) == 0) ||
                       (ny.size() == nx.size() + 1 && ny[0] == '-' && ny.compare(1, std::string::npos, nx) == 0);
    return names && x.getParams().size() == y.getParams().size() && x.getParams() == y.getParams();
}

bool excludes(const GLITERAL& v, const GCONJUNCTION& other) {
    for (const GLITERAL& x : other) {
        if (v.isNegative()) {
            if (x.isNegative()) return false;
            if (x.getAtom() == v.getAtom()) return true;
        } else {
            if (!x.isNegative() && complementary(x.getAtom(), v.getAtom())) return true;
            if (x.isNegative() && x.getAtom() == v.getAtom()) return true;
        }
    }
    return false;
}

// The lists of mutually exclusive rules of step k: rules j > i whose body
// contradicts rule i's body on a fluent of time k.
void buildMuxLists(unsigned k) {
    const std::vector<GRULE>& rules = stepRules[k];
    std::vector<std::vector<unsigned>>& lists = stepMuxLists[k];
    for (unsigned i = 0; i < rules.size(); ++i)
        for (unsigned j = i + 1; j < rules.size(); ++j)
            for (const GLITERAL& v : *rules[i].getBody()) {
                int time = -1;
                if (!fluentMask->contains(v.getAtom()) || !atomTime(v.getAtom(), time) || time != int(k)) continue;
                if (excludes(v, *rules[j].getBody())) lists[i].push_back(j);
            }
}

}  // namespace

bool atomTime(GATOM atom, int& time) {
    const ATOM& a = atom.getTheRealOne();
    if (a.isAggregate() || a.getParams().empty()) return false;
    const TERM& last = a.getParams().back();
    if (!last.isInt() || last.getInt() < 0) return false;
    time = last.getInt();
    return true;
}

bool checkMuxStratified(unsigned k, bool& capped) {
    const std::vector<GRULE>& rules = stepRules[k];
    const std::vector<std::vector<unsigned>>& mux = stepMuxLists[k];
    const unsigned n = unsigned(rules.size());

    // The selection being built, the exclusion counts per position with a
    // log for undoing them, and the open branch points (rules with partners
    // first left out, then taken).
    std::vector<unsigned> selected;
    std::vector<unsigned> excluded(n, 0);
    std::vector<unsigned> exclusionLog;
    struct BRANCH {
        unsigned position;
        size_t selectedSize;
        size_t logSize;
        bool taken;
    };
    std::vector<BRANCH> branches;
    unsigned examined = 0;
    unsigned d = 0;
    for (;;) {
        while (d < n) {
            if (excluded[d] == 0) {
                if (mux[d].empty())
                    selected.push_back(d);
                else
                    branches.push_back({d, selected.size(), exclusionLog.size(), false});
            }
            ++d;
        }
        if (examined == MuxSelectionCap) {
            capped = true;
            return true;
        }
        ++examined;
        std::vector<GRULE> selection;
        selection.reserve(selected.size());
        for (unsigned p : selected) selection.push_back(rules[p]);
        if (!stratified(selection)) return false;

        while (!branches.empty() && branches.back().taken) branches.pop_back();
        if (branches.empty()) return true;
        BRANCH& b = branches.back();
        selected.resize(b.selectedSize);
        while (exclusionLog.size() > b.logSize) {
            --excluded[exclusionLog.back()];
            exclusionLog.pop_back();
        }
        b.taken = true;
        for (unsigned p : mux[b.position]) {
            ++excluded[p];
            exclusionLog.push_back(p);
        }
        selected.push_back(b.position);
        d = b.position + 1;
    }
}

void prepareSecureCheck() {
    saveInstantiatedAggregateStates();
    buildMasks();

    GCONJUNCTION absBody;
    absBody.add(GLITERAL(GATOM(ATOM("$abs", PREDICATE_NAMES::IDB)), false));
    GroundConstraints.emplace_back(std::move(absBody));

    if (stratified(GroundIDB)) return;
    const unsigned n = PlanLength > 0 ? unsigned(PlanLength) : 0;
    stepRules.assign(n, {});
    stepMuxLists.assign(n, {});
    if (planningFlags & 2) return;

    for (const GRULE& r : GroundIDB) {
        const GDISJUNCTION* head = r.getHead();
        if (!head || head->empty() || !r.getBody() || !fluentMask->contains(head->front())) continue;
        int t = 0;
        // A time outside the steps never indexes the step tables.
        if (!atomTime(head->front(), t) || t == 0 || unsigned(t) > n) continue;
        stepRules[t - 1].push_back(r);
        stepMuxLists[t - 1].emplace_back();
    }
    for (unsigned k = n; k-- > 0;) {
        buildMuxLists(k);
        if (!(planningFlags & (1 | 4))) continue;
        bool capped = false;
        const bool ok = checkMuxStratified(k, capped);
        if (capped) {
            std::cout.flush();
            std::cerr << "Warning: The mux-stratification test stopped after " << MuxSelectionCap
                      << " rule selections, secure check might not work correctly." << std::endl;
            return;
        }
        if (!ok) {
            std::cout.flush();
            std::cerr << "Warning: The domain is probably not mux-stratified, secure check might not work correctly."
                      << std::endl;
            return;
        }
    }
}

}  // namespace quarn
