#include "frontends/planning/complement_loops.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "analysis/depgraph.h"
#include "core/ground_atom.h"
#include "frontends/planning/records.h"

namespace quarn {

namespace {

constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

bool complementsAction(GATOM a) { return actionComplementMask && actionComplementMask->contains(a); }

// A rule over the local numbers of a PART: its head atoms, its positive and
// its default-negated body atoms. A rule whose body held an aggregate
// literal is `uncertain`: the folding takes it as one that may apply, never
// as one that surely does, and a complement rule with one counts as an odd
// cycle (oddComponents).
struct LOCAL_RULE {
    std::vector<uint32_t> head;
    std::vector<uint32_t> positive;
    std::vector<uint32_t> negative;
    bool uncertain = false;
};

// Rules over atoms numbered [0, atoms.size()), the ground atom and whether it
// complements an action kept per number.
struct PART {
    std::vector<LOCAL_RULE> rules;
    std::vector<GATOM> atoms;
    std::vector<char> complement;

    uint32_t number(GATOM a, std::vector<uint32_t>& local) {
        uint32_t& n = local[a.getIndex()];
        if (n == None) {
            n = uint32_t(atoms.size());
            atoms.push_back(a);
            complement.push_back(complementsAction(a));
        }
        return n;
    }
};

// The well-founded reading of a PART's rules: `certain` atoms hold in every
// answer set, atoms outside `possible` in none.
struct FOLDING {
    std::vector<char> certain;
    std::vector<char> possible;

    bool undefined(uint32_t a) const { return possible[a] && !certain[a]; }
    // A body literal that no answer set satisfies.
    bool falsifies(const LOCAL_RULE& r) const {
        return std::any_of(r.positive.begin(), r.positive.end(), [&](uint32_t a) { return !possible[a]; }) ||
               std::any_of(r.negative.begin(), r.negative.end(), [&](uint32_t a) { return certain[a]; });
    }
};

// The least set of atoms closed under the rules that `applies` lets apply
// once their positive body atoms are in it; `derives` names the head atoms
// an applied rule adds.
template <typename Applies, typename Derives>
std::vector<char> leastClosure(const PART& part, const std::vector<std::vector<uint32_t>>& occurrences,
                               Applies applies, Derives derives) {
    const size_t n = part.atoms.size();
    std::vector<char> in(n, 0);
    std::vector<uint32_t> missing(part.rules.size(), None);
    std::vector<uint32_t> queue;
    auto fire = [&](uint32_t r) {
        derives(part.rules[r], [&](uint32_t h) {
            if (!in[h]) {
                in[h] = 1;
                queue.push_back(h);
            }
        });
    };
    for (uint32_t r = 0; r < part.rules.size(); ++r) {
        if (!applies(part.rules[r])) continue;
        missing[r] = uint32_t(part.rules[r].positive.size());
        if (missing[r] == 0) fire(r);
    }
    while (!queue.empty()) {
        const uint32_t a = queue.back();
        queue.pop_back();
        for (uint32_t r : occurrences[a])
            if (missing[r] != None && --missing[r] == 0) fire(r);
    }
    return in;
}

// The alternating fixpoint: the atoms possible when the certain ones are
// known (a default-negated atom blocks a rule only when certain; every head
// atom of a rule that may apply is possible), the atoms certain when the
// possible ones are known (a rule surely applies when no default-negated
// atom is possible, and derives its one head atom that is), until the
// certain atoms no longer grow.
FOLDING foldPart(const PART& part) {
    std::vector<std::vector<uint32_t>> occurrences(part.atoms.size());
    for (uint32_t r = 0; r < part.rules.size(); ++r)
        for (uint32_t a : part.rules[r].positive) occurrences[a].push_back(r);
    FOLDING f;
    f.certain.assign(part.atoms.size(), 0);
    for (;;) {
        f.possible = leastClosure(
            part, occurrences,
            [&](const LOCAL_RULE& r) {
                return std::none_of(r.negative.begin(), r.negative.end(), [&](uint32_t a) { return f.certain[a]; });
            },
            [](const LOCAL_RULE& r, auto add) {
                for (uint32_t h : r.head) add(h);
            });
        std::vector<char> certain = leastClosure(
            part, occurrences,
            [&](const LOCAL_RULE& r) {
                return !r.uncertain &&
                       std::none_of(r.negative.begin(), r.negative.end(), [&](uint32_t a) { return f.possible[a]; }) &&
                       std::count_if(r.head.begin(), r.head.end(), [&](uint32_t h) { return f.possible[h]; }) == 1;
            },
            [&](const LOCAL_RULE& r, auto add) {
                for (uint32_t h : r.head)
                    if (f.possible[h]) add(h);
            });
        if (certain == f.certain) return f;
        f.certain = std::move(certain);
    }
}

// The rules of the part whose head holds an undefined complement and whose
// body the folding does not falsify, each with the head atoms and the body
// literals the folding leaves undefined.
std::vector<LOCAL_RULE> residualComplementRules(const PART& part, const FOLDING& f) {
    std::vector<LOCAL_RULE> residual;
    for (const LOCAL_RULE& r : part.rules) {
        if (std::none_of(r.head.begin(), r.head.end(),
                         [&](uint32_t h) { return part.complement[h] && f.undefined(h); }) ||
            f.falsifies(r))
            continue;
        LOCAL_RULE kept;
        kept.uncertain = r.uncertain;
        for (uint32_t h : r.head)
            if (f.undefined(h)) kept.head.push_back(h);
        for (uint32_t a : r.positive)
            if (f.undefined(a)) kept.positive.push_back(a);
        for (uint32_t a : r.negative)
            if (f.undefined(a)) kept.negative.push_back(a);
        residual.push_back(std::move(kept));
    }
    return residual;
}

// The graph of the residual complement rules: an edge from the head to
// each complement in the body, negative where the body default-negates it.
// A rule with several undefined head atoms or an aggregate literal makes
// its head atoms `selfOdd` instead, since it is not the plain choice this
// reading knows; it never arises from the laws of the planning languages.
struct COMPLEMENT_GRAPH {
    struct EDGE {
        uint32_t to;
        bool negative;
    };
    std::vector<std::vector<EDGE>> edges;  // per atom of the part
    std::vector<char> selfOdd;             // per atom of the part
    std::vector<unsigned> componentOf;     // per atom of the part (searchComponents)

    COMPLEMENT_GRAPH(const PART& part, const std::vector<LOCAL_RULE>& residual)
        : edges(part.atoms.size()), selfOdd(part.atoms.size(), 0) {
        std::vector<std::pair<unsigned, unsigned>> pairs;
        for (const LOCAL_RULE& r : residual) {
            if (r.head.size() != 1 || r.uncertain) {
                for (uint32_t h : r.head) selfOdd[h] = 1;
                continue;
            }
            const uint32_t h = r.head.front();
            for (const auto& [atoms, negative] : {std::pair{&r.positive, false}, std::pair{&r.negative, true}})
                for (uint32_t a : *atoms)
                    if (part.complement[a]) {
                        edges[h].push_back({a, negative});
                        pairs.emplace_back(h, a);
                    }
        }
        componentOf = searchComponents(part.atoms.size(), pairs);
    }

    // Whether the component holds a cycle through an odd number of negative
    // edges, or a selfOdd atom: parity labels that every edge inside the
    // component respects exist exactly when no such cycle does. `parity`
    // holds -1 for every member on entry.
    bool isOdd(const std::vector<uint32_t>& members, std::vector<int>& parity) const {
        if (std::any_of(members.begin(), members.end(), [&](uint32_t v) { return selfOdd[v]; })) return true;
        const unsigned c = componentOf[members.front()];
        parity[members.front()] = 0;
        std::vector<uint32_t> work{members.front()};
        while (!work.empty()) {
            const uint32_t v = work.back();
            work.pop_back();
            for (const EDGE& e : edges[v]) {
                if (componentOf[e.to] != c) continue;
                const int wanted = parity[v] ^ int(e.negative);
                if (parity[e.to] < 0) {
                    parity[e.to] = wanted;
                    work.push_back(e.to);
                } else if (parity[e.to] != wanted) {
                    return true;
                }
            }
        }
        return false;
    }
};

// The components of the graph of the residual complement rules that hold a
// cycle through an odd number of negative edges (COMPLEMENT_GRAPH), each
// the ascending list of its atoms.
std::vector<std::vector<uint32_t>> oddComponents(const PART& part, const std::vector<LOCAL_RULE>& residual) {
    const size_t n = part.atoms.size();
    const COMPLEMENT_GRAPH graph(part, residual);
    // An atom without edges that is not odd by itself is odd in no component.
    std::vector<std::vector<uint32_t>> components;
    std::vector<uint32_t> slot(n, None);
    for (uint32_t v = 0; v < n; ++v) {
        if (graph.edges[v].empty() && !graph.selfOdd[v]) continue;
        uint32_t& c = slot[graph.componentOf[v]];
        if (c == None) {
            c = uint32_t(components.size());
            components.emplace_back();
        }
        components[c].push_back(v);
    }
    std::vector<std::vector<uint32_t>> odd;
    std::vector<int> parity(n, -1);
    for (std::vector<uint32_t>& members : components)
        if (graph.isOdd(members, parity)) odd.push_back(std::move(members));
    return odd;
}

// Walks from the atoms on `work` to the rules whose heads hold them, each
// rule once: `visit(r)` pushes onto `work` the atoms the walk goes on to
// through rule r. Returns which rules were reached, [0, ruleCount).
template <class VISIT>
std::vector<char> takeRulesReached(const std::vector<std::vector<uint32_t>>& rulesOf, size_t ruleCount,
                                   std::vector<uint32_t>& work, VISIT visit) {
    std::vector<char> taken(ruleCount, 0);
    while (!work.empty()) {
        const uint32_t a = work.back();
        work.pop_back();
        for (uint32_t r : rulesOf[a]) {
            if (taken[r]) continue;
            taken[r] = 1;
            visit(r);
        }
    }
    return taken;
}

// The part that the rules of the check program make of the complement rules
// and every rule they depend on (the rules of the atoms their bodies read,
// of the atoms those read, and so on, a disjunctive rule's other head atoms
// included).
PART relevantPart(const std::vector<GRULE>& rules) {
    uint32_t atomCount = 0;
    for (const GRULE& r : rules) {
        if (const GDISJUNCTION* head = r.getHead())
            for (GATOM a : *head) atomCount = std::max(atomCount, a.getIndex() + 1);
        if (const GCONJUNCTION* body = r.getBody())
            for (const GLITERAL& l : *body) atomCount = std::max(atomCount, l.getAtom().getIndex() + 1);
    }
    std::vector<std::vector<uint32_t>> rulesOf(atomCount);
    for (uint32_t r = 0; r < rules.size(); ++r)
        if (const GDISJUNCTION* head = rules[r].getHead())
            for (GATOM a : *head) rulesOf[a.getIndex()].push_back(r);
    std::vector<char> reached(atomCount, 0);
    std::vector<uint32_t> work;
    auto reach = [&](GATOM a) {
        if (!reached[a.getIndex()]) {
            reached[a.getIndex()] = 1;
            work.push_back(a.getIndex());
        }
    };
    for (const GRULE& r : rules)
        if (const GDISJUNCTION* head = r.getHead())
            for (GATOM a : *head)
                if (complementsAction(a)) reach(a);
    const std::vector<char> taken = takeRulesReached(rulesOf, rules.size(), work, [&](uint32_t r) {
        for (GATOM h : *rules[r].getHead()) reach(h);
        if (const GCONJUNCTION* body = rules[r].getBody())
            for (const GLITERAL& l : *body)
                if (!l.getAtom().isAggregate()) reach(l.getAtom());
    });
    PART part;
    std::vector<uint32_t> local(atomCount, None);
    for (uint32_t r = 0; r < rules.size(); ++r) {
        if (!taken[r]) continue;
        LOCAL_RULE lr;
        for (GATOM h : *rules[r].getHead()) lr.head.push_back(part.number(h, local));
        if (const GCONJUNCTION* body = rules[r].getBody())
            for (const GLITERAL& l : *body) {
                if (l.getAtom().isAggregate()) {
                    lr.uncertain = true;
                    continue;
                }
                (l.isNegative() ? lr.negative : lr.positive).push_back(part.number(l.getAtom(), local));
            }
        for (std::vector<uint32_t>* atoms : {&lr.head, &lr.positive, &lr.negative}) {
            std::sort(atoms->begin(), atoms->end());
            atoms->erase(std::unique(atoms->begin(), atoms->end()), atoms->end());
        }
        part.rules.push_back(std::move(lr));
    }
    return part;
}

// The residual rules an odd component depends on (the rules of its atoms,
// of the complements their bodies read, and so on), ascending, and the
// open atoms of the state they read (those that are no complement), in the
// order the walk meets them.
struct DEPENDENCES {
    std::vector<uint32_t> rules;
    std::vector<uint32_t> open;
};

DEPENDENCES dependencesOf(const PART& part, const std::vector<LOCAL_RULE>& residual,
                          const std::vector<uint32_t>& component) {
    const size_t n = part.atoms.size();
    std::vector<std::vector<uint32_t>> rulesOf(n);
    for (uint32_t r = 0; r < residual.size(); ++r)
        for (uint32_t h : residual[r].head) rulesOf[h].push_back(r);
    DEPENDENCES d;
    std::vector<char> reached(n, 0);
    std::vector<uint32_t> work(component.begin(), component.end());
    for (uint32_t a : component) reached[a] = 1;
    takeRulesReached(rulesOf, residual.size(), work, [&](uint32_t r) {
        d.rules.push_back(r);
        for (const std::vector<uint32_t>* atoms : {&residual[r].positive, &residual[r].negative})
            for (uint32_t b : *atoms) {
                if (reached[b]) continue;
                reached[b] = 1;
                (part.complement[b] ? work : d.open).push_back(b);
            }
    });
    std::sort(d.rules.begin(), d.rules.end());
    return d;
}

// Drops the open atoms whose strong negation holds in every execution:
// they fail in every one.
void dropFailingOpenAtoms(const PART& part, const FOLDING& folding, std::vector<uint32_t>& open) {
    if (open.empty()) return;
    std::vector<ATOM> opened;
    for (uint32_t a : open) opened.push_back(part.atoms[a].getTheRealOne());
    std::vector<char> fails(open.size(), 0);
    for (uint32_t c = 0; c < part.atoms.size(); ++c) {
        if (!folding.certain[c] || part.complement[c]) continue;
        const ATOM certain = part.atoms[c].getTheRealOne();
        for (size_t i = 0; i < open.size(); ++i) fails[i] = fails[i] || strongComplements(opened[i], certain);
    }
    size_t kept = 0;
    for (size_t i = 0; i < open.size(); ++i)
        if (!fails[i]) open[kept++] = open[i];
    open.resize(kept);
}

// What the reading of an odd component under the values of the open atoms
// depends on, and all it depends on: the rules the component depends on
// over numbers of their own, the open atoms first, [0, openCount), and the
// pairs of open atoms that are strong negations of each other, which never
// hold together.
struct STATE_READING {
    PART part;
    uint32_t openCount = 0;
    std::vector<std::pair<unsigned, unsigned>> exclusive;
};

STATE_READING stateReading(const PART& part, const std::vector<LOCAL_RULE>& residual, const DEPENDENCES& d) {
    STATE_READING reading;
    PART& state = reading.part;
    std::vector<uint32_t> local(part.atoms.size(), None);
    auto renumber = [&](std::vector<uint32_t> atoms) {
        for (uint32_t& a : atoms) {
            if (local[a] == None) {
                local[a] = uint32_t(state.atoms.size());
                state.atoms.push_back(part.atoms[a]);
                state.complement.push_back(part.complement[a]);
            }
            a = local[a];
        }
        return atoms;
    };
    renumber(d.open);
    reading.openCount = uint32_t(d.open.size());
    for (unsigned i = 0; i < d.open.size(); ++i)
        for (unsigned j = i + 1; j < d.open.size(); ++j)
            if (strongComplements(part.atoms[d.open[i]], part.atoms[d.open[j]])) reading.exclusive.emplace_back(i, j);
    for (uint32_t r : d.rules)
        state.rules.push_back(LOCAL_RULE{renumber(residual[r].head), renumber(residual[r].positive),
                                         renumber(residual[r].negative), residual[r].uncertain});
    return reading;
}

// Whether some value of the open atoms (no two exclusive ones true) leaves
// an odd cycle among the rules of the reading, folded again with the true
// open atoms as facts.
bool oddInSomeState(STATE_READING reading) {
    PART& state = reading.part;
    const size_t lawCount = state.rules.size();
    for (uint64_t values = 0; values < (uint64_t(1) << reading.openCount); ++values) {
        if (std::any_of(reading.exclusive.begin(), reading.exclusive.end(),
                        [&](const std::pair<unsigned, unsigned>& p) {
                            return (values >> p.first & 1) && (values >> p.second & 1);
                        }))
            continue;
        state.rules.resize(lawCount);
        for (uint32_t i = 0; i < reading.openCount; ++i)
            if (values >> i & 1) state.rules.push_back(LOCAL_RULE{{i}, {}, {}, false});
        const FOLDING f = foldPart(state);
        if (!oddComponents(state, residualComplementRules(state, f)).empty()) return true;
    }
    return false;
}

// The verdicts of oddInSomeState for the readings met in this run, by
// readingKey. The key holds all the verdict depends on and no ground atom
// number, so a reading that recurs with other atoms (another step, another
// loop of the same shape, another plan) is answered from here. Emptied
// when it reaches LoopVerdictCap entries.
struct KEY_HASH {
    size_t operator()(const std::vector<uint32_t>& key) const {
        uint64_t h = 1469598103934665603ULL;
        for (uint32_t v : key) h = (h ^ v) * 1099511628211ULL;
        return size_t(h);
    }
};
std::unordered_map<std::vector<uint32_t>, bool, KEY_HASH> loopVerdicts;
constexpr size_t LoopVerdictCap = 4096;

// The reading written out: the number of open atoms and of all atoms, the
// complement flag of each, the exclusive pairs, then each rule as its
// aggregate flag and its three atom lists, each preceded by its length.
std::vector<uint32_t> readingKey(const STATE_READING& reading) {
    const PART& state = reading.part;
    std::vector<uint32_t> key{reading.openCount, uint32_t(state.atoms.size())};
    for (char c : state.complement) key.push_back(uint32_t(c));
    key.push_back(uint32_t(reading.exclusive.size()));
    for (const auto& [i, j] : reading.exclusive) key.insert(key.end(), {i, j});
    for (const LOCAL_RULE& r : state.rules) {
        key.push_back(r.uncertain);
        for (const std::vector<uint32_t>* atoms : {&r.head, &r.positive, &r.negative}) {
            key.push_back(uint32_t(atoms->size()));
            key.insert(key.end(), atoms->begin(), atoms->end());
        }
    }
    return key;
}

// Whether the odd component of the residual rules stays odd in some state:
// its rules and those of the complements it depends on, read under every
// value of the open atoms of the state in their bodies (an atom and its
// strong negation never both true, and an atom whose strong negation is
// certain false), folded again. More open atoms than OpenStateCap: it
// stays.
bool staysOdd(const PART& part, const FOLDING& folding, const std::vector<LOCAL_RULE>& residual,
              const std::vector<uint32_t>& component) {
    DEPENDENCES d = dependencesOf(part, residual, component);
    dropFailingOpenAtoms(part, folding, d.open);
    if (d.open.size() > OpenStateCap) return true;
    STATE_READING reading = stateReading(part, residual, d);
    std::vector<uint32_t> key = readingKey(reading);
    if (auto it = loopVerdicts.find(key); it != loopVerdicts.end()) return it->second;
    const bool odd = oddInSomeState(std::move(reading));
    if (loopVerdicts.size() >= LoopVerdictCap) loopVerdicts.clear();
    loopVerdicts.emplace(std::move(key), odd);
    return odd;
}

}  // namespace

bool complementsLoopOddly(const std::vector<GRULE>& checkRules) {
    // Mostly no complement rule reads a complement under default negation:
    // then no cycle through a negative edge exists among them.
    if (std::none_of(checkRules.begin(), checkRules.end(), [](const GRULE& r) {
            return r.getHead() && r.getBody() &&
                   std::any_of(r.getHead()->begin(), r.getHead()->end(), complementsAction) &&
                   std::any_of(r.getBody()->begin(), r.getBody()->end(), [](const GLITERAL& l) {
                       return l.isNegative() && complementsAction(l.getAtom());
                   });
        }))
        return false;
    const PART part = relevantPart(checkRules);
    const FOLDING folding = foldPart(part);
    const std::vector<LOCAL_RULE> residual = residualComplementRules(part, folding);
    for (const std::vector<uint32_t>& component : oddComponents(part, residual))
        if (staysOdd(part, folding, residual, component)) return true;
    return false;
}

void forgetLoopVerdicts() { loopVerdicts.clear(); }

}  // namespace quarn
