// The candidate set, the support reduction and the quick partial check: the
// tests of whether a rule supports an atom, or a set, from outside the set.
#include <vector>

#include "core/ground_atom.h"
#include "model_check.h"

namespace quarn {

namespace {

// Whether each ground atom is an aggregate atom, filled as atoms are asked
// for (an atom's kind never changes once it exists).
bool isAggregateAtom(uint32_t a) {
    static std::vector<char> aggregate;
    while (aggregate.size() <= a) aggregate.push_back(GATOM::fromIndex(uint32_t(aggregate.size())).isAggregate());
    return aggregate[a] != 0;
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

}  // namespace quarn
