// The candidate set, the support reduction and the quick partial check: the
// tests of whether a rule supports an atom, or a set, from outside the set.
#include <cstdint>
#include <vector>

#include "core/ground_atom.h"
#include "model_check.h"

namespace quarn {

namespace {

// Whether each ground atom is an aggregate atom, by its number, filled as
// atoms are asked for: an atom's kind never changes once it exists, and a
// number stands for one atom as long as the ground-atom table is kept (a
// new run in the process starts another table: resetSupportReductionState).
std::vector<char> AggregateAtomFlags;

bool isAggregateAtom(uint32_t a) {
    while (AggregateAtomFlags.size() <= a)
        AggregateAtomFlags.push_back(GATOM::fromIndex(uint32_t(AggregateAtomFlags.size())).isAggregate());
    return AggregateAtomFlags[a] != 0;
}

bool trueOrMustBeTrue(const GINTERPRET& I, GATOM a) { return isTrueOrMustBeTrueValue(I[a.getIndex()]); }

// The body part of support: no positive body atom false or in the set, no
// negative body atom true or must-be-true. A rule without body passes.
bool bodySupports(const GRULE& r, const GINTERPRET& I, const char* set) {
    const GCONJUNCTION* body = r.getBody();
    if (!body) return true;
    for (auto l = body->pos_begin(); l != body->pos_end(); ++l) {
        const uint32_t b = l->getAtom().getIndex();
        if (I[b] == TruthValue::FALSE || set[b]) return false;
    }
    for (auto l = body->neg_begin(); l != body->neg_end(); ++l)
        if (trueOrMustBeTrue(I, l->getAtom())) return false;
    return true;
}

// One rule of a reduction pass: for each head atom in the set, in order, the
// rule supports it when its body supports (tested once, at the first head
// atom in the set) and no other head atom is true or must-be-true; a
// supported atom leaves the set, and the later head atoms see it as another
// true head atom.
bool reduceByRule(const GRULE& r, const GINTERPRET& I, char* set, unsigned& count) {
    const GDISJUNCTION* head = r.getHead();
    if (!head || head->empty()) return false;
    bool removed = false;
    bool bodyTested = false;
    for (size_t i = 0; i < head->size(); ++i) {
        const GATOM a = (*head)[i];
        if (!set[a.getIndex()]) continue;
        if (!bodyTested) {
            bodyTested = true;
            if (!bodySupports(r, I, set)) return removed;
        }
        bool otherTrue = false;
        for (size_t j = 0; j < head->size() && !otherTrue; ++j)
            otherTrue = j != i && (*head)[j] != a && trueOrMustBeTrue(I, (*head)[j]);
        if (otherTrue) continue;
        set[a.getIndex()] = 0;
        --count;
        removed = true;
    }
    return removed;
}

// The quick partial check of one rule against the set U: 0 the rule heads no
// atom of U; 1 a head atom outside U is true or must-be-true, so the rule
// cannot support U; 2 the rule supports U; 3 it heads U but its body fails.
int quickTest(const GRULE& r, const GINTERPRET& I, const char* U) {
    const GDISJUNCTION* head = r.getHead();
    if (!head || head->empty()) return 0;
    bool headsU = false, outsideTrue = false;
    for (GATOM h : *head) {
        if (U[h.getIndex()])
            headsU = true;
        else if (trueOrMustBeTrue(I, h))
            outsideTrue = true;
    }
    if (!headsU) return 0;
    if (outsideTrue) return 1;
    return bodySupports(r, I, U) ? 2 : 3;
}

// The support reduction to its end in one sweep. An atom leaves the set
// when a rule supports it, and a rule supports only the one true head atom
// it has (with two or more none; a supported atom stays true), once its body
// is not false and none of its positive atoms is left in the set. Removals
// only make more rules support, so the atoms removed are the same whatever
// the order, and the same as repeated passes remove: each rule keeps the
// number of its positive body occurrences still in the set, and a removed
// atom counts down the rules whose bodies hold it.
//
// The per-atom lists are kept empty between calls, so a call costs the size
// of its rules, not the number of atoms.
class FIXPOINT_REDUCTION {
public:
    template <typename RULES, typename GET>
    void run(const RULES& rules, GET rule, const GINTERPRET& I, char* set, unsigned& count) {
        const size_t n = rules.size();
        if (pending.size() < n) pending.resize(n), target.resize(n);
        if (firstUse.size() < I.size()) firstUse.resize(I.size(), NONE);
        queue.clear();
        useRule.clear();
        useNext.clear();
        touched.clear();

        for (size_t r = 0; r < n; ++r) {
            const GRULE& g = rule(rules[r]);
            const GDISJUNCTION* head = g.getHead();
            if (!head || head->empty()) continue;
            uint32_t only = NONE;
            bool several = false;
            for (GATOM h : *head)
                if (trueOrMustBeTrue(I, h)) {
                    if (only == NONE)
                        only = h.getIndex();
                    else if (h.getIndex() != only)
                        several = true;
                }
            if (several || only == NONE || !set[only]) continue;
            uint32_t inSet = 0;
            if (const GCONJUNCTION* body = g.getBody()) {
                bool falseBody = false;
                for (auto l = body->pos_begin(); l != body->pos_end() && !falseBody; ++l)
                    falseBody = I[l->getAtom().getIndex()] == TruthValue::FALSE;
                for (auto l = body->neg_begin(); l != body->neg_end() && !falseBody; ++l)
                    falseBody = trueOrMustBeTrue(I, l->getAtom());
                if (falseBody) continue;
                for (auto l = body->pos_begin(); l != body->pos_end(); ++l) {
                    const uint32_t b = l->getAtom().getIndex();
                    if (!set[b]) continue;
                    ++inSet;
                    if (firstUse[b] == NONE) touched.push_back(b);
                    useRule.push_back(uint32_t(r));
                    useNext.push_back(firstUse[b]);
                    firstUse[b] = uint32_t(useRule.size() - 1);
                }
            }
            target[r] = only;
            pending[r] = inSet;
            if (inSet == 0) queue.push_back(uint32_t(r));
        }

        for (size_t i = 0; i < queue.size(); ++i) {
            const uint32_t a = target[queue[i]];
            if (!set[a]) continue;
            set[a] = 0;
            --count;
            for (uint32_t u = firstUse[a]; u != NONE; u = useNext[u])
                if (--pending[useRule[u]] == 0) queue.push_back(useRule[u]);
        }
        for (uint32_t a : touched) firstUse[a] = NONE;
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    std::vector<uint32_t> pending;   // per rule: positive body occurrences in the set
    std::vector<uint32_t> target;    // per rule: the one true head atom
    std::vector<uint32_t> queue;     // rules that support their target
    std::vector<uint32_t> firstUse;  // per atom: its first body occurrence, NONE for none
    std::vector<uint32_t> useRule, useNext;  // per body occurrence: the rule, the next one of the atom
    std::vector<uint32_t> touched;   // atoms whose firstUse was set
};

FIXPOINT_REDUCTION Reduction;

FIXPOINT_REDUCTION& fixpointReduction() { return Reduction; }

}  // namespace

bool isCheckCandidate(const GINTERPRET& I, uint32_t atom) {
    return isTrueOrMustBeTrueValue(I[atom]) && !isAggregateAtom(atom);
}

unsigned CollectCandidates(const GINTERPRET& I, std::vector<char>& set) {
    set.assign(I.size(), 0);
    unsigned count = 0;
    for (uint32_t a = 0; a < I.size(); ++a)
        if (isCheckCandidate(I, a)) {
            set[a] = 1;
            ++count;
        }
    return count;
}

bool ReduceBySupport(const std::vector<GRULE>& rules, const GINTERPRET& I, char* set, unsigned& count) {
    bool removed = false;
    for (const GRULE& r : rules)
        if (reduceByRule(r, I, set, count)) removed = true;
    return removed;
}

bool ReduceBySupport(const std::vector<GRULE*>& rules, const GINTERPRET& I, char* set, unsigned& count) {
    bool removed = false;
    for (const GRULE* r : rules)
        if (reduceByRule(*r, I, set, count)) removed = true;
    return removed;
}

void ReduceToFixpoint(const std::vector<GRULE>& rules, const GINTERPRET& I, char* set, unsigned& count) {
    if (ReuseCheckState)
        fixpointReduction().run(rules, [](const GRULE& r) -> const GRULE& { return r; }, I, set, count);
    else
        while (ReduceBySupport(rules, I, set, count)) {
        }
}

void ReduceToFixpoint(const std::vector<GRULE*>& rules, const GINTERPRET& I, char* set, unsigned& count) {
    if (ReuseCheckState)
        fixpointReduction().run(rules, [](const GRULE* r) -> const GRULE& { return *r; }, I, set, count);
    else
        while (ReduceBySupport(rules, I, set, count)) {
        }
}

bool QuickPartialCheck(const char* set, const GINTERPRET& I, const std::vector<GRULE>& rules,
                       std::vector<const GRULE*>* used) {
    for (const GRULE& r : rules) {
        const int result = quickTest(r, I, set);
        if (result == 2) return false;
        if (result != 0 && used) used->push_back(&r);
    }
    return true;
}

bool QuickPartialCheck(const char* set, const GINTERPRET& I, const std::vector<const GRULE*>& rules) {
    for (const GRULE* r : rules)
        if (quickTest(*r, I, set) == 2) return false;
    return true;
}

void resetSupportReductionState() {
    AggregateAtomFlags = std::vector<char>();
    Reduction = FIXPOINT_REDUCTION();
}

}  // namespace quarn
