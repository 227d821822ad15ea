// The lookahead heuristic's candidate cache (MODEL_GENERATOR::HeuristicPT):
// which possibly-true literals (PTs) are looked ahead, how the results are
// ranked into a cache of at most "--ptcache=" items, and how the search
// takes its literals from it.
//
// A refill makes two passes. The first sweeps the atoms and scores every
// candidate by the binary clauses it occurs in (unsatisfied rules and
// constraints with exactly two open literals); the second looks ahead, in
// atom order, on the candidates whose score reaches the average (all of them
// at the first search level, where it sweeps the atoms again; otherwise it
// visits only the scored atoms). A candidate with an inconsistent polarity
// forces the other one at once and is not cached; when the passes found
// nothing consistent but forced something, they are repeated on the changed
// interpretation. The per-atom scratch data is cleared through the list of
// the atoms a refill touched.
#include <algorithm>

#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

namespace {

// U(r): the literals of r still open, a must-be-true positive body atom
// counting as decided.
inline int openLiterals(const GRULE& r) {
    return int(r.undefinedHead) + int(r.undefinedPositiveBody) + int(r.undefinedNegativeBody) -
           int(r.mustBeTruePositiveBody);
}

template <typename C>
inline bool binaryConstraint(const C& c) {
    return !c.satisfied && c.undefinedPositive + c.undefinedNegative == 2;
}

}  // namespace

bool MODEL_GENERATOR::isPositivePT(GATOM const& atom, GINTERPRET const& I) const {
    const uint32_t a = atom.getIndex();
    if (I[a] != TruthValue::UNDEFINED) return false;
    if (hasAggregates && isAggregateAtom[a]) {
        // An aggregate atom is worth assuming when a rule it feeds derives
        // an atom of its own component (atoms outside the graph share one).
        const unsigned c = atomComponent[a];
        for (const GRULE* r : positiveOccurrences.of(a))
            for (GATOM h : *r->getHead())
                if (h != atom && atomComponent[h.getIndex()] == c) return true;
        return false;
    }
    for (const GRULE* r : headOccurrences.of(a))
        if (r->satisfactionState == 0 && r->undefinedPositiveBody == 0 && r->undefinedNegativeBody == 0) return true;
    return false;
}

// ---- Candidates ----------------------------------------------------------------------

// A cache of no items could hold no choice, and closing the interpretation
// instead would lose answer sets: "--ptcache=0" keeps one item.
MODEL_GENERATOR::HeuristicPT::HeuristicPT(MODEL_GENERATOR& generator, GINTERPRET& I)
    : generator(generator), I(I), capacity(std::max(1u, PossiblyTrueCacheSize)), negativePTs(NegativePossiblyTrue) {}

bool MODEL_GENERATOR::HeuristicPT::positiveCandidate(uint32_t a) const {
    if (generator.handledPositive[a] || I[a] != TruthValue::UNDEFINED) return false;
    if (negativeMode()) return generator.isPositivePT(GATOM::fromIndex(a), I);
    // "--pospts": any head atom of an unsatisfied rule whose positive body
    // is true.
    for (const GRULE* r : generator.headOccurrences.of(a))
        if (r->satisfactionState == 0 && r->undefinedPositiveBody == 0) return true;
    return false;
}

bool MODEL_GENERATOR::HeuristicPT::negativeCandidate(uint32_t a) const {
    if (!negativeMode() || generator.handledNegative[a] || I[a] != TruthValue::UNDEFINED) return false;
    for (const GRULE* r : generator.negativeOccurrences.of(a))
        if (r->satisfactionState == 0 && r->undefinedPositiveBody == 0) return true;
    return false;
}

bool MODEL_GENERATOR::HeuristicPT::isValid(const HeuristicItem& item) const {
    const uint32_t a = item.atom.getIndex();
    if (I[a] != TruthValue::UNDEFINED) return false;
    if (!negativeMode()) {
        for (const GRULE* r : generator.headOccurrences.of(a))
            if (r->satisfactionState == 0 && r->undefinedPositiveBody == 0) return true;
        return false;
    }
    if (!item.negative) return generator.isPositivePT(item.atom, I);
    for (const GRULE* r : generator.negativeOccurrences.of(a))
        if (r->satisfactionState == 0 && r->undefinedPositiveBody == 0) return true;
    return false;
}

// ---- Refilling the cache -------------------------------------------------------------------

uint8_t MODEL_GENERATOR::HeuristicPT::scoreAtom(uint32_t i, unsigned& positive, unsigned& negative) const {
    const MODEL_GENERATOR& g = generator;
    uint8_t kinds = 0;
    positive = negative = 0;
    if (positiveCandidate(i)) {
        kinds |= 1;
        for (const GRULE* r : g.positiveOccurrences.of(i))
            if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++positive;
        for (unsigned c : g.positiveConstraintOccurrences.of(i))
            if (binaryConstraint((*g.constraints)[c])) ++positive;
    }
    if (negativeCandidate(i)) {
        kinds |= 2;
        for (const GRULE* r : g.headOccurrences.of(i))
            if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++negative;
        for (const GRULE* r : g.negativeOccurrences.of(i))
            if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++negative;
        for (unsigned c : g.negativeConstraintOccurrences.of(i))
            if (binaryConstraint((*g.constraints)[c])) ++negative;
    }
    return kinds;
}

// The first sweep of a refill starts from cleared scratch data, so its
// result for an atom is a function of the values of the atom and of the
// clauses holding it; it is recomputed for the atoms marked stale only. Each
// candidate kind adds the atom's scores so far to the sum, as the sweep adds
// them.
void MODEL_GENERATOR::HeuristicPT::refreshKeptScores() {
    MODEL_GENERATOR& g = generator;
    for (uint32_t a : g.staleScores) {
        g.scoreStale[a] = 0;
        KEPT_SCORE& k = g.keptScores[a];
        g.keptSum -= k.sum;
        g.keptCount -= unsigned(k.kinds & 1) + unsigned(k.kinds >> 1);
        k.kinds = scoreAtom(a, k.positive, k.negative);
        k.sum = ((k.kinds & 1) ? k.positive : 0) + ((k.kinds & 2) ? k.positive + k.negative : 0);
        g.keptSum += k.sum;
        g.keptCount += unsigned(k.kinds & 1) + unsigned(k.kinds >> 1);
        const uint64_t bit = uint64_t(1) << (a % 64);
        if (k.kinds != 0 && k.positive + k.negative != 0)
            g.scoredBits[a / 64] |= bit;
        else
            g.scoredBits[a / 64] &= ~bit;
    }
    g.staleScores.clear();
}

bool MODEL_GENERATOR::HeuristicPT::createPTs() {
    MODEL_GENERATOR& g = generator;
    count = 0;
    cache->order.clear();
    cache->front = 0;
    cache->freeSlots.clear();
    for (uint32_t s = uint32_t(cache->items.size()); s-- > 0;) cache->freeSlots.push_back(s);

    bool choicePointCounted = false;
    g.reviewLookaheadReuse();
    // The first sweep's result kept from earlier refills stands for the
    // sweep while the scratch data is clear.
    bool kept = g.lookaheadCache.isOn() && !negativeFallback;
    for (;;) {
        unsigned consistent = 0, inconsistent = 0;
        uint64_t sum = 0, n = 0;
        // Pass 1: scores.
        if (kept) {
            refreshKeptScores();
            sum = g.keptSum;
            n = g.keptCount;
        } else {
            for (uint32_t i = 0; i < g.atomCount; ++i) {
                if (positiveCandidate(i)) {
                    touchScratch(i);
                    unsigned& score = g.positiveScores[i];
                    for (const GRULE* r : g.positiveOccurrences.of(i))
                        if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++score;
                    for (unsigned c : g.positiveConstraintOccurrences.of(i))
                        if (binaryConstraint((*g.constraints)[c])) ++score;
                    sum += uint64_t(g.positiveScores[i]) + g.negativeScores[i];
                    ++n;
                }
                if (negativeCandidate(i)) {
                    touchScratch(i);
                    unsigned& score = g.negativeScores[i];
                    for (const GRULE* r : g.headOccurrences.of(i))
                        if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++score;
                    for (const GRULE* r : g.negativeOccurrences.of(i))
                        if (r->satisfactionState == 0 && openLiterals(*r) == 2) ++score;
                    for (unsigned c : g.negativeConstraintOccurrences.of(i))
                        if (binaryConstraint((*g.constraints)[c])) ++score;
                    sum += uint64_t(g.positiveScores[i]) + g.negativeScores[i];
                    ++n;
                }
            }
        }
        // The average score, below the first search level.
        uint64_t threshold = 0;
        if (n != 0 && g.level > 1) threshold = (sum > 0 && sum < n) ? 1 : sum / n;

        // Pass 2: lookaheads.
        auto handle = [&](uint32_t k, bool negative) {
            if (!choicePointCounted) {
                ++g.choicePoints;
                choicePointCounted = true;
            }
            return HandlePT(GATOM::fromIndex(k), negative, consistent, inconsistent);
        };
        auto scoreOf = [&](uint32_t k) {
            if (kept) return uint64_t(g.keptScores[k].positive) + g.keptScores[k].negative;
            return uint64_t(g.positiveScores[k]) + g.negativeScores[k];
        };
        auto visit = [&](uint32_t k) {
            if (positiveCandidate(k) && scoreOf(k) >= threshold && !handle(k, false)) return false;
            if (negativeCandidate(k) && scoreOf(k) >= threshold && !handle(k, true)) return false;
            return true;
        };
        if (threshold == 0) {
            for (uint32_t k = 0; k < g.atomCount; ++k)
                if (!visit(k)) return false;
        } else if (kept) {
            // The scored atoms, ascending, from their bits.
            for (size_t w = 0; w < g.scoredBits.size(); ++w)
                for (uint64_t bits = g.scoredBits[w]; bits != 0; bits &= bits - 1)
                    if (!visit(uint32_t(w * 64 + unsigned(__builtin_ctzll(bits))))) return false;
        } else {
            // Scores change only in pass 1, so an atom without a score
            // cannot reach a positive threshold: only the scored atoms are
            // visited, in ascending order as by the sweep.
            std::vector<uint32_t>& scored = g.scoredAtoms;
            scored.clear();
            for (uint32_t k : g.scratchAtoms)
                if (uint64_t(g.positiveScores[k]) + g.negativeScores[k] != 0) scored.push_back(k);
            std::sort(scored.begin(), scored.end());
            for (uint32_t k : scored)
                if (!visit(k)) return false;
        }
        if (consistent == 0 && inconsistent > 0) {
            if (kept) {
                // The sweep is repeated on the changed values and adds to
                // the scores found so far: they go to the scratch data.
                for (uint32_t a = 0; a < g.atomCount; ++a) {
                    const KEPT_SCORE& k = g.keptScores[a];
                    if (k.kinds == 0) continue;
                    touchScratch(a);
                    g.positiveScores[a] = k.positive;
                    g.negativeScores[a] = k.negative;
                }
                kept = false;
            }
            continue;
        }
        return true;
    }
}

bool MODEL_GENERATOR::HeuristicPT::HandlePT(GATOM const& atom, bool negative, unsigned& consistent,
                                            unsigned& inconsistent) {
    MODEL_GENERATOR& g = generator;
    const uint32_t a = atom.getIndex();
    const bool complementary = ComplementaryPossiblyTrue;
    HeuristicCounters* second = complementary ? &g.complementCounters : nullptr;
    (negative ? g.handledNegative : g.handledPositive)[a] = true;
    touchScratch(a);

    if (!g.LookaheadPT(atom, negative, I, &g.lookaheadCounters, second)) {
        ++inconsistent;
        return g.PropagateForcedByLookahead(I);
    }
    ++consistent;
    insertIntoCache(atom, negative, &g.lookaheadCounters, second);

    // The complementary partner: when a's only possible support is a rule
    // with a true body and two undefined head atoms, making a false makes
    // the other head atom c true, so a's complement lookahead is c's own.
    if (!complementary || negative || g.potentialSupport[a] != 1) return true;
    const GRULE* support = nullptr;
    for (const GRULE* r : g.headOccurrences.of(a)) {
        const bool supports = r->supportedPosition != 0 ? (*r->getHead())[r->supportedPosition - 1] == atom
                                                        : r->satisfactionState == 0;
        if (supports) {
            support = r;
            break;
        }
    }
    if (!support || support->undefinedPositiveBody != 0 || support->undefinedNegativeBody != 0) return true;
    unsigned undefinedHeads = 0;
    GATOM partner;
    bool found = false;
    for (GATOM h : *support->getHead()) {
        if (I[h.getIndex()] != TruthValue::UNDEFINED) continue;
        ++undefinedHeads;
        if (!found && h != atom) {
            partner = h;
            found = true;
        }
    }
    if (undefinedHeads != 2 || !found) return true;
    const uint32_t c = partner.getIndex();
    if (g.handledPositive[c]) return true;
    g.handledPositive[c] = true;
    touchScratch(c);
    if (g.potentialSupport[c] != 1) {
        // Only c's complement: c false.
        if (!g.LookaheadPT(partner, false, I, nullptr, &g.lookaheadCounters)) {
            // A candidate with an inconsistent branch is never cached: c is
            // forced true instead.
            ++inconsistent;
            return g.PropagateForcedByLookahead(I);
        }
        ++consistent;
    }
    // c true is what made a false caused; c false is its own lookahead, or,
    // when the rule is c's only support too, what made a true caused.
    insertIntoCache(partner, false, &g.complementCounters, &g.lookaheadCounters);
    return true;
}

void MODEL_GENERATOR::HeuristicPT::insertIntoCache(GATOM const& atom, bool negative, const HeuristicCounters* own,
                                                   const HeuristicCounters* complement) {
    if (capacity == 0) return;
    CACHE& c = *cache;
    uint32_t slot;
    if (c.freeSlots.empty()) {
        slot = uint32_t(c.items.size());
        c.items.emplace_back();
    } else {
        slot = c.freeSlots.back();
        c.freeSlots.pop_back();
    }
    HeuristicItem& x = c.items[slot];
    x.atom = atom;
    x.negative = negative;
    x.own = *own;
    x.hasComplement = complement != nullptr;
    if (complement) x.complementCounters = *complement;

    const GreaterEqualHeuristic h(&generator.criteria, &generator.combinations);
    const bool complementary = ComplementaryPossiblyTrue;
    auto compare = [&](const HeuristicItem& y) { return complementary ? h.compare(x, y) : h.compare(x.own, y.own); };

    if (count == 0) {
        c.order.push_back(slot);
        ++count;
        return;
    }
    // Not better than the last item: appended while there is room.
    if (compare(c.items[c.order.back()]) <= 0) {
        if (count < capacity) {
            c.order.push_back(slot);
            ++count;
        } else {
            c.freeSlots.push_back(slot);
        }
        return;
    }
    // Otherwise before the first item it beats or equals.
    size_t p = c.front;
    while (p + 1 < c.order.size() && compare(c.items[c.order[p]]) < 0) ++p;
    c.order.insert(c.order.begin() + std::ptrdiff_t(p), slot);
    if (count == capacity) {
        c.freeSlots.push_back(c.order.back());
        c.order.pop_back();
    } else {
        ++count;
    }
}

void MODEL_GENERATOR::HeuristicPT::dropFront() {
    cache->freeSlots.push_back(cache->order[cache->front]);
    ++cache->front;
    --count;
}

void MODEL_GENERATOR::HeuristicPT::getFirstRealPT() {
    while (count > 0 && !isValid(cache->items[cache->order[cache->front]])) dropFront();
}

// Only the atoms a refill touched are cleared, not every atom.
void MODEL_GENERATOR::HeuristicPT::clearScratch() {
    MODEL_GENERATOR& g = generator;
    if (g.scratchMarked.size() != g.atomCount) {
        g.scratchMarked.assign(g.atomCount, 0);
        g.scratchAtoms.clear();
        std::fill(g.handledPositive.begin(), g.handledPositive.end(), false);
        std::fill(g.handledNegative.begin(), g.handledNegative.end(), false);
        std::fill(g.positiveScores.begin(), g.positiveScores.end(), 0u);
        std::fill(g.negativeScores.begin(), g.negativeScores.end(), 0u);
        return;
    }
    for (uint32_t a : g.scratchAtoms) {
        g.handledPositive[a] = false;
        g.handledNegative[a] = false;
        g.positiveScores[a] = 0;
        g.negativeScores[a] = 0;
        g.scratchMarked[a] = 0;
    }
    g.scratchAtoms.clear();
}

void MODEL_GENERATOR::HeuristicPT::touchScratch(uint32_t a) {
    MODEL_GENERATOR& g = generator;
    if (g.scratchMarked[a]) return;
    g.scratchMarked[a] = 1;
    g.scratchAtoms.push_back(a);
}

// ---- The search's use -------------------------------------------------------------------------

// Refills until the front item is a PT. Under "--pospts" a must-be-true atom
// may still lack the support that only a false negative body atom can give,
// while no head atom is a PT; closing the interpretation then would reject
// it and lose its answer sets. Such a level chooses among the negative PTs
// instead, as under "--negpts".
bool MODEL_GENERATOR::HeuristicPT::fill(bool& inconsistent) {
    if (!cache) {
        const size_t l = size_t(generator.level);
        auto& caches = generator.heuristicCaches;
        if (caches.size() <= l) caches.resize(l + 1);
        if (!caches[l]) caches[l] = std::make_unique<CACHE>();
        cache = caches[l].get();
    }
    for (;;) {
        clearScratch();
        negativeFallback = false;
        if (!createPTs()) {
            inconsistent = true;
            return false;
        }
        if (count == 0 && !negativePTs && I.getMustBeTrueCount() != 0) {
            negativeFallback = true;
            clearScratch();
            if (!createPTs()) {
                inconsistent = true;
                return false;
            }
        }
        if (count == 0) {
            exhausted = true;
            return false;
        }
        getFirstRealPT();
        if (count > 0) return true;
    }
}

bool MODEL_GENERATOR::HeuristicPT::first(bool& inconsistent) {
    inconsistent = false;
    return fill(inconsistent);
}

bool MODEL_GENERATOR::HeuristicPT::next(bool& inconsistent) {
    inconsistent = false;
    if (exhausted) return false;
    if (count > 0) dropFront();
    getFirstRealPT();
    if (count > 0) return true;
    return fill(inconsistent);
}

MODEL_GENERATOR::LITERAL_CHOICE MODEL_GENERATOR::HeuristicPT::current() const {
    const HeuristicItem& front = item(0);
    return {front.atom, front.negative};
}

bool MODEL_GENERATOR::HeuristicPT::complementFirst() const {
    const HeuristicItem& front = item(0);
    if (!CanChooseComplementary || !front.complement()) return false;
    const GreaterEqualHeuristic h(&generator.criteria, &generator.combinations);
    return h.compare(front.own, front.complementCounters) < 0;
}

const HeuristicItem& MODEL_GENERATOR::HeuristicPT::item(unsigned position) const {
    return cache->items[cache->order[cache->front + position]];
}

}  // namespace quarn
