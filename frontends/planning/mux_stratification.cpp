#include "frontends/planning/mux_stratification.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string_view>
#include <unordered_map>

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
    actionComplementMask = std::make_unique<GATOMSET>();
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
        else if (base.size() < name.size() && actionNames.find(base).second)
            actionComplementMask->add(a);
        else if (costsUsed && startsWith(name, "$costs_"))
            costsMask->add(a);
    }
}

bool excludes(const GLITERAL& v, const GCONJUNCTION& other) {
    for (const GLITERAL& x : other) {
        if (v.isNegative()) {
            if (x.isNegative()) return false;
            if (x.getAtom() == v.getAtom()) return true;
        } else {
            if (!x.isNegative() && strongComplements(x.getAtom(), v.getAtom())) return true;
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

bool isStratified(const std::vector<GRULE>& rules) {
    const DEPGRAPH<GATOM> graph(rules, std::vector<GCONSTRAINT>{}, DG_NEG_AND_DISJ_EDGES);
    graph.computeSpecialEdges();
    for (unsigned c = 0; c < graph.componentCount(); ++c)
        if (graph.isComponentNotStratified(c)) return false;
    return true;
}

bool atomTime(GATOM atom, int& time) {
    const ATOM& a = atom.getTheRealOne();
    if (a.isAggregate() || a.getParams().empty()) return false;
    const TERM& last = a.getParams().back();
    if (!last.isInt() || last.getInt() < 0) return false;
    time = last.getInt();
    return true;
}

namespace {

// Union-find over the rule positions of a step.
unsigned findGroup(std::vector<unsigned>& parent, unsigned p) {
    while (parent[p] != p) {
        parent[p] = parent[parent[p]];
        p = parent[p];
    }
    return parent[p];
}

void joinGroups(std::vector<unsigned>& parent, unsigned a, unsigned b) {
    a = findGroup(parent, a);
    b = findGroup(parent, b);
    if (a != b) parent[a < b ? b : a] = a < b ? a : b;
}

// The independent parts of step k, each the ascending list of its rule
// positions, ordered by their first position. Rules that share an atom, or
// that exclude each other, are in one part. The parts in which no rule has
// partners have one selection each and are joined into one part.
std::vector<std::vector<unsigned>> independentParts(unsigned k) {
    const std::vector<GRULE>& rules = stepRules[k];
    const std::vector<std::vector<unsigned>>& mux = stepMuxLists[k];
    const unsigned n = unsigned(rules.size());
    std::vector<unsigned> parent(n);
    for (unsigned p = 0; p < n; ++p) parent[p] = p;
    std::unordered_map<unsigned, unsigned> ruleOfNode;
    auto note = [&](GATOM atom, unsigned p) {
        const auto [it, fresh] = ruleOfNode.try_emplace(DEPGRAPH<GATOM>::nodeOf(atom), p);
        if (!fresh) joinGroups(parent, it->second, p);
    };
    for (unsigned p = 0; p < n; ++p) {
        if (const GDISJUNCTION* head = rules[p].getHead())
            for (const GATOM& a : *head) note(a, p);
        if (const GCONJUNCTION* body = rules[p].getBody())
            for (const GLITERAL& l : *body) note(l.getAtom(), p);
        for (unsigned q : mux[p]) joinGroups(parent, p, q);
    }
    std::vector<bool> branching(n, false);
    for (unsigned p = 0; p < n; ++p)
        if (!mux[p].empty()) branching[findGroup(parent, p)] = true;
    std::vector<std::vector<unsigned>> parts;
    std::vector<unsigned> partOfRoot(n, n);
    unsigned fixedPart = n;
    for (unsigned p = 0; p < n; ++p) {
        const unsigned root = findGroup(parent, p);
        unsigned& part = branching[root] ? partOfRoot[root] : fixedPart;
        if (part == n) {
            part = unsigned(parts.size());
            parts.emplace_back();
        }
        parts[part].push_back(p);
    }
    return parts;
}

// Whether every selection of the rules at `positions` (one independent part
// of step k) is stratified. Examines at most MuxSelectionCap selections; when
// more remain, `capped` is set and the answer is true.
bool partMuxStratified(unsigned k, const std::vector<unsigned>& positions, bool& capped) {
    const std::vector<GRULE>& rules = stepRules[k];
    const std::vector<std::vector<unsigned>>& mux = stepMuxLists[k];
    const unsigned n = unsigned(positions.size());

    // The selection being built, the exclusion counts per rule position with
    // a log for undoing them, and the open branch points (rules with
    // partners first left out, then taken), by their index in `positions`.
    std::vector<unsigned> selected;
    std::vector<unsigned> excluded(rules.size(), 0);
    std::vector<unsigned> exclusionLog;
    struct BRANCH {
        unsigned index;
        size_t selectedSize;
        size_t logSize;
        bool taken;
    };
    std::vector<BRANCH> branches;
    unsigned examined = 0;
    unsigned d = 0;
    for (;;) {
        while (d < n) {
            const unsigned p = positions[d];
            if (excluded[p] == 0) {
                if (mux[p].empty())
                    selected.push_back(p);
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
        if (!isStratified(selection)) return false;

        while (!branches.empty() && branches.back().taken) branches.pop_back();
        if (branches.empty()) return true;
        BRANCH& b = branches.back();
        selected.resize(b.selectedSize);
        while (exclusionLog.size() > b.logSize) {
            --excluded[exclusionLog.back()];
            exclusionLog.pop_back();
        }
        b.taken = true;
        const unsigned p = positions[b.index];
        for (unsigned q : mux[p]) {
            ++excluded[q];
            exclusionLog.push_back(q);
        }
        selected.push_back(p);
        d = b.index + 1;
    }
}

}  // namespace

bool checkMuxStratified(unsigned k, bool& capped) {
    // A selection of the step is one selection per independent part, and its
    // dependency graph is the disjoint union of theirs: it is stratified
    // exactly when each of them is. So the parts are decided one by one, and
    // a part that hits the cap does not hide an unstratified later part.
    for (const std::vector<unsigned>& part : independentParts(k))
        if (!partMuxStratified(k, part, capped)) return false;
    return true;
}

void prepareSecureCheck() {
    saveInstantiatedAggregateStates();
    buildMasks();
    markExecutionConstraints();

    // "$abs" derived from facts alone fails every execution: the constraint
    // is then violated in every interpretation, which instantiation would
    // have left with no literal.
    const ATOM abs("$abs", PREDICATE_NAMES::IDB);
    GCONJUNCTION absBody;
    if (!Interpretation.positive.contains(abs)) absBody.add(GLITERAL(GATOM(abs), false));
    GroundConstraints.emplace_back(std::move(absBody));

    // A rule that stands for a constraint is tested as basic rewriting would
    // have left it: as no rule.
    std::vector<GRULE> lawRules;
    const bool someConstraint = std::any_of(GroundIDB.begin(), GroundIDB.end(), standsForConstraint);
    if (someConstraint)
        std::copy_if(GroundIDB.begin(), GroundIDB.end(), std::back_inserter(lawRules),
                     [](const GRULE& r) { return !standsForConstraint(r); });
    const std::vector<GRULE>& rules = someConstraint ? lawRules : GroundIDB;

    if (isStratified(rules)) return;
    const unsigned n = PlanLength > 0 ? unsigned(PlanLength) : 0;
    stepRules.assign(n, {});
    stepMuxLists.assign(n, {});
    if (planningFlags & 2) return;

    for (const GRULE& r : rules) {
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
