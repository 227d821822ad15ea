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
//
// With stored lookahead outcomes (lookahead_cache.h) the refill takes
// shortcuts that change nothing it reports: rankings are compared through
// integer keys, a candidate whose outcomes are stored is ranked without
// copying them, and a visit whose items cannot enter the full cache (by a
// per-atom summary of the stored outcomes) only sets its flags and counts
// its lookaheads (see "Summaries of stored outcomes" below). Whole blocks
// of atoms whose visits are all of that kind are counted at once, and a
// block's atoms under the threshold are not visited at all (see "Blocks of
// summaries").
#include <algorithm>

#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

bool MODEL_GENERATOR::isPositivePT(GATOM const& atom, GINTERPRET const& I) const {
    const uint32_t a = atom.getIndex();
    if (I[a] != TruthValue::UNDEFINED) return false;
    if (hasAggregates && isAggregateAtom[a]) {
        // An aggregate atom is worth assuming when a rule it feeds derives
        // an atom of its own component (atoms outside the graph share one).
        const unsigned c = atomComponent[a];
        for (uint32_t r : positiveOccurrences.of(a))
            for (uint32_t h : ruleHead(r))
                if (h != a && atomComponent[h] == c) return true;
        return false;
    }
    for (uint32_t r : headOccurrences.of(a)) {
        const RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState == 0 && k.undefinedPositiveBody == 0 && k.undefinedNegativeBody == 0) return true;
    }
    return false;
}

// ---- Candidates ----------------------------------------------------------------------

// A cache of no items could hold no choice, and closing the interpretation
// instead would lose answer sets: "--ptcache=0" keeps one item.
MODEL_GENERATOR::HeuristicPT::HeuristicPT(MODEL_GENERATOR& generator, GINTERPRET& I)
    : generator(generator),
      I(I),
      capacity(std::max(1u, PossiblyTrueCacheSize)),
      negativePTs(NegativePossiblyTrue),
      keyLength(GreaterEqualHeuristic(&generator.criteria, &generator.combinations).keyLength()) {}

bool MODEL_GENERATOR::HeuristicPT::positiveCandidate(uint32_t a) const {
    if (generator.handledPositive[a] || I[a] != TruthValue::UNDEFINED) return false;
    if (negativeMode()) return generator.isPositivePT(GATOM::fromIndex(a), I);
    // "--pospts": any head atom of an unsatisfied rule whose positive body
    // is true.
    for (uint32_t r : generator.headOccurrences.of(a))
        if (generator.positiveBodyTrue(r)) return true;
    return false;
}

bool MODEL_GENERATOR::HeuristicPT::negativeCandidate(uint32_t a) const {
    if (!negativeMode() || generator.handledNegative[a] || I[a] != TruthValue::UNDEFINED) return false;
    for (uint32_t r : generator.negativeOccurrences.of(a))
        if (generator.positiveBodyTrue(r)) return true;
    return false;
}

bool MODEL_GENERATOR::HeuristicPT::isValid(const HeuristicItem& item) const {
    const uint32_t a = item.atom.getIndex();
    if (I[a] != TruthValue::UNDEFINED) return false;
    if (!negativeMode()) {
        for (uint32_t r : generator.headOccurrences.of(a))
            if (generator.positiveBodyTrue(r)) return true;
        return false;
    }
    if (!item.negative) return generator.isPositivePT(item.atom, I);
    for (uint32_t r : generator.negativeOccurrences.of(a))
        if (generator.positiveBodyTrue(r)) return true;
    return false;
}

// ---- Refilling the cache -------------------------------------------------------------------

uint8_t MODEL_GENERATOR::HeuristicPT::scoreAtom(uint32_t i, unsigned& positive, unsigned& negative) const {
    const MODEL_GENERATOR& g = generator;
    uint8_t kinds = 0;
    positive = negative = 0;
    if (positiveCandidate(i)) {
        kinds |= 1;
        for (uint32_t r : g.positiveOccurrences.of(i))
            if (g.binaryRule(r)) ++positive;
        positive += g.binaryConstraints(i, false);
    }
    if (negativeCandidate(i)) {
        kinds |= 2;
        for (uint32_t r : g.headOccurrences.of(i))
            if (g.binaryRule(r)) ++negative;
        for (uint32_t r : g.negativeOccurrences.of(i))
            if (g.binaryRule(r)) ++negative;
        negative += g.binaryConstraints(i, true);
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
    // Every atom is stale when a search starts.
    if (g.candidateBits.size() != g.scoredBits.size()) g.candidateBits.assign(g.scoredBits.size(), 0);
    for (uint32_t a : g.staleScores) {
        g.scoreStale[a] = 0;
        KEPT_SCORE& k = g.keptScores[a];
        g.keptSum -= k.sum;
        g.keptCount -= unsigned(k.kinds & 1) + unsigned(k.kinds >> 1);
        k.kinds = scoreAtom(a, k.positive, k.negative);
        k.partner = (k.kinds & 1) && ComplementaryPossiblyTrue ? partnerOf(a) : NO_PARTNER;
        k.sum = ((k.kinds & 1) ? k.positive : 0) + ((k.kinds & 2) ? k.positive + k.negative : 0);
        if (!g.summaryPending.empty() && !g.summaryPending[a]) {
            g.summaryPending[a] = 1;
            g.summaryPendingAtoms.push_back(a);
        }
        markBlockDirty(a);
        g.keptSum += k.sum;
        g.keptCount += unsigned(k.kinds & 1) + unsigned(k.kinds >> 1);
        const uint64_t bit = uint64_t(1) << (a % 64);
        if (k.kinds != 0 && k.positive + k.negative != 0)
            g.scoredBits[a / 64] |= bit;
        else
            g.scoredBits[a / 64] &= ~bit;
        if (k.kinds != 0)
            g.candidateBits[a / 64] |= bit;
        else
            g.candidateBits[a / 64] &= ~bit;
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
    g.reviewLookaheadReuse(I);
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
                    for (uint32_t r : g.positiveOccurrences.of(i))
                        if (g.binaryRule(r)) ++score;
                    score += g.binaryConstraints(i, false);
                    sum += uint64_t(g.positiveScores[i]) + g.negativeScores[i];
                    ++n;
                }
                if (negativeCandidate(i)) {
                    touchScratch(i);
                    unsigned& score = g.negativeScores[i];
                    for (uint32_t r : g.headOccurrences.of(i))
                        if (g.binaryRule(r)) ++score;
                    for (uint32_t r : g.negativeOccurrences.of(i))
                        if (g.binaryRule(r)) ++score;
                    score += g.binaryConstraints(i, true);
                    sum += uint64_t(g.positiveScores[i]) + g.negativeScores[i];
                    ++n;
                }
            }
        }
        // The average score, below the first search level.
        uint64_t threshold = 0;
        if (n != 0 && g.level > 1) threshold = (sum > 0 && sum < n) ? 1 : sum / n;

        // Pass 2: lookaheads.
        auto countChoicePoint = [&]() {
            if (!choicePointCounted) {
                ++g.choicePoints;
                choicePointCounted = true;
            }
        };
        auto handle = [&](uint32_t k, bool negative) {
            countChoicePoint();
            return HandlePT(GATOM::fromIndex(k), negative, consistent, inconsistent);
        };
        auto handleKnown = [&](uint32_t k, bool negative) {
            countChoicePoint();
            return HandleKnownPT(k, negative, consistent, inconsistent);
        };
        auto scoreOf = [&](uint32_t k) {
            if (kept) return uint64_t(g.keptScores[k].positive) + g.keptScores[k].negative;
            return uint64_t(g.positiveScores[k]) + g.negativeScores[k];
        };
        // With the kept sweep, an atom's candidate kinds are those of the
        // sweep until a forced literal changes the values (inconsistent > 0):
        // lookaheads take back everything they assign, and a candidate is
        // handled once. Until then a candidate whose lookaheads are all
        // stored is handled without looking ahead (handleKnown).
        const bool shortcuts = kept && g.refillShortcuts;
        const bool summaries = shortcuts && updateSummaries();
        auto visit = [&](uint32_t k) {
            if (shortcuts && inconsistent == 0) {
                const KEPT_SCORE& s = g.keptScores[k];
                if (s.kinds == 0 || uint64_t(s.positive) + s.negative < threshold) return true;
                if (summaries && count == capacity) {
                    // Outcomes stored by this refill are summarised first.
                    if (!g.changedOutcomes.empty() || !g.summaryPendingAtoms.empty()) updateSummaries();
                    const OUTCOME_SUMMARY& o = g.outcomeSummaries[k];
                    if (o.known && notAboveLast(o.greatest)) {
                        if (countKnownVisit(k, consistent)) countChoicePoint();
                        return true;
                    }
                }
                if ((s.kinds & 1) && !g.handledPositive[k] && !handleKnown(k, false))
                    return false;
                if (inconsistent == 0) {
                    if ((s.kinds & 2) && !g.handledNegative[k] && !handleKnown(k, true))
                        return false;
                    return true;
                }
                if (negativeCandidate(k) && !handle(k, true)) return false;
                return true;
            }
            if (positiveCandidate(k) && scoreOf(k) >= threshold && !handle(k, false)) return false;
            if (negativeCandidate(k) && scoreOf(k) >= threshold && !handle(k, true)) return false;
            return true;
        };
        if (kept) {
            // The candidates of the kept sweep (with a positive threshold the
            // scored ones), ascending, from their bits, block by block: any
            // other atom's visit does nothing until a forced literal changes
            // the values. After that, with no threshold, every atom is
            // visited, its candidacy read anew.
            refillThreshold = threshold;
            const bool blocks = summaries && !g.summaryBlocks.empty();
            const std::vector<uint64_t>& members = threshold == 0 ? g.candidateBits : g.scoredBits;
            const unsigned size = g.refillBlockSize;
            const uint64_t mask = size == 64 ? ~uint64_t(0) : (uint64_t(1) << size) - 1;
            const uint32_t blockCount = uint32_t((g.atomCount + size - 1) / size);
            for (uint32_t b = 0; b < blockCount; ++b) {
                const uint32_t first = b * size;
                const uint64_t all = g.atomCount - first >= size ? mask : (uint64_t(1) << (g.atomCount - first)) - 1;
                const bool everyAtom = threshold == 0 && inconsistent > 0;
                uint64_t bits = everyAtom ? all : (members[first / 64] >> (first % 64)) & mask;
                if (bits == 0) continue;
                if (blocks && !everyAtom) {
                    // An atom under the threshold is passed over by its
                    // visit, before and after a forced literal: only the
                    // block's leading entries by score are visited.
                    const bool full = inconsistent == 0 && count == capacity;
                    if (full && (!g.changedOutcomes.empty() || !g.summaryPendingAtoms.empty())) updateSummaries();
                    const SUMMARY_BLOCK& block = g.summaryBlocks[b];
                    if (block.dirty) rebuildBlock(b);
                    if (!block.run.valid || block.run.threshold != threshold) analyseBlock(b, threshold);
                    const unsigned m = block.run.m;
                    if (m == 0) continue;
                    const unsigned before = consistent;
                    if (full && skipBlock(b, m, threshold, consistent)) {
                        if (consistent != before) countChoicePoint();
                        continue;
                    }
                    bits = g.blockMasks[first + m - 1];
                }
                while (bits != 0) {
                    const unsigned i = unsigned(__builtin_ctzll(bits));
                    bits &= bits - 1;
                    if (!visit(first + i)) return false;
                    if (!everyAtom && threshold == 0 && inconsistent > 0) bits = all & ~((uint64_t(2) << i) - 1);
                }
            }
        } else if (threshold == 0) {
            for (uint32_t k = 0; k < g.atomCount; ++k)
                if (!visit(k)) return false;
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

// ---- Summaries of stored outcomes -------------------------------------------------------------
//
// Why a summarised visit is exact. Until a forced literal changes the
// values in a refill, a visit of candidate atom k with all outcomes stored
// does this: per candidate kind not yet handled, it marks the kind handled,
// counts the lookaheads as performed and reused and the candidate as
// consistent, and offers the item to the cache; a positive one under
// complementary lookahead then marks its partner c handled and, when c's
// only support is the rule itself (no lookahead), offers c's item. An offer
// to a full cache that does not rank above its last item changes nothing.
// The summary's greatest key G is whole (every criterion of the key has a
// component), and every item x of k has x <= G component by component in
// order. When G is below the last item's key L on their common components,
// every x is below L at the first component where they differ, and the
// comparison of keys decides there with the sign of the criteria; when G
// equals L on all components and they cover every criterion, x is below or
// equal. Either way no offer enters the cache, so the visit leaves only the
// flags and counts that countKnownVisit sets.
//
// The summary reads k's kept kinds and partner, the partner's potential
// support (which marks k's score stale when it changes, as c and k share
// their rule) and k's stored outcomes: it is recomputed when k's kept score
// is refreshed or lookaheadCache reports one of k's outcomes stored or
// stale.

bool MODEL_GENERATOR::HeuristicPT::updateSummaries() {
    MODEL_GENERATOR& g = generator;
    if (keyLength == 0) return false;
    if (g.outcomeSummaries.size() != g.atomCount || g.summaryGeneration != g.lookaheadCache.generation()) {
        // Nothing is known yet; every outcome stored from now on is reported.
        g.outcomeSummaries.assign(g.atomCount, OUTCOME_SUMMARY{});
        g.summaryPending.assign(g.atomCount, 0);
        g.summaryPendingAtoms.clear();
        g.changedOutcomes.clear();
        g.summaryGeneration = g.lookaheadCache.generation();
        g.lookaheadCache.watch(&g.changedOutcomes);
        const unsigned size = g.refillBlockSize;
        if (!g.refillBlocks || size == 0 || size > 64 || (size & (size - 1)) != 0) {
            g.summaryBlocks.clear();
        } else {
            const size_t blockCount = (g.atomCount + size - 1) / size;
            g.summaryBlocks.assign(blockCount, SUMMARY_BLOCK{});
            g.blockScores.assign(blockCount * size, 0);
            g.blockKinds.assign(blockCount * size, 0);
            g.blockMasks.assign(blockCount * size, 0);
            g.blockUnknown.assign(blockCount * size, 0);
            g.blockGreatest.assign(blockCount * size, NO_GREATEST);
            g.blockSkipped.assign(blockCount, 0);
            g.partnerMarks.assign(blockCount, 0);
            g.skippedBlocks.clear();
            g.markedBlocks.clear();
        }
    }
    for (uint32_t a : g.changedOutcomes) {
        if (g.summaryPending[a]) continue;
        g.summaryPending[a] = 1;
        g.summaryPendingAtoms.push_back(a);
    }
    g.changedOutcomes.clear();
    for (uint32_t a : g.summaryPendingAtoms) {
        g.summaryPending[a] = 0;
        summarise(a);
    }
    g.summaryPendingAtoms.clear();
    return true;
}

void MODEL_GENERATOR::HeuristicPT::summarise(uint32_t a) {
    MODEL_GENERATOR& g = generator;
    OUTCOME_SUMMARY& o = g.outcomeSummaries[a];
    o.known = false;
    markBlockDirty(a);
    const KEPT_SCORE& s = g.keptScores[a];
    if (s.kinds == 0) return;
    const bool complementary = ComplementaryPossiblyTrue;
    const GreaterEqualHeuristic h(&g.criteria, &g.combinations);
    bool any = false;
    // Adds an item's key to the greatest one; false when it is not whole.
    auto add = [&](const HeuristicCounters* own, const HeuristicCounters* complement) {
        RANK_KEY key;
        bool ends = false;
        h.extendKey(keyLength, complementary, key, ends, *own, complement);
        if (key.valid != keyLength) return false;
        bool greater = !any;
        for (unsigned i = 0; !greater && i < keyLength && key.values[i] >= o.greatest.values[i]; ++i)
            greater = key.values[i] > o.greatest.values[i];
        if (greater) o.greatest = key;
        any = true;
        return true;
    };
    for (const bool negative : {false, true}) {
        if (!(s.kinds & (negative ? 2 : 1))) continue;
        const HeuristicCounters* own =
            g.lookaheadCache.find(a, negative ? LOOKAHEAD_CACHE::KIND_FALSE : LOOKAHEAD_CACHE::KIND_CHOSEN);
        const HeuristicCounters* complement =
            complementary && own ? g.lookaheadCache.find(a, negative ? LOOKAHEAD_CACHE::KIND_MUST_BE_TRUE
                                                                     : LOOKAHEAD_CACHE::KIND_FALSE)
                                 : nullptr;
        if (!own || (complementary && !complement) || !add(own, complement)) return;
        if (negative || !complementary || s.partner == NO_PARTNER) continue;
        if (g.potentialSupport[s.partner] != 1 || !add(complement, own)) return;
    }
    o.known = true;
}

bool MODEL_GENERATOR::HeuristicPT::notAboveLast(const RANK_KEY& key) const {
    const RANK_KEY& last = cache->keys[cache->order.back()];
    const unsigned common = std::min(keyLength, last.valid);
    for (unsigned i = 0; i < common; ++i)
        if (key.values[i] != last.values[i]) return key.values[i] < last.values[i];
    return common == generator.criteria.size();
}

bool MODEL_GENERATOR::HeuristicPT::countKnownVisit(uint32_t a, unsigned& consistent) {
    MODEL_GENERATOR& g = generator;
    const KEPT_SCORE& s = g.keptScores[a];
    const bool complementary = ComplementaryPossiblyTrue;
    const unsigned performed = complementary ? 2 : 1;
    bool handled = false;
    // One kind of the atom, not yet handled: counted as its reused lookahead.
    auto count = [&](std::vector<bool>::reference flag) {
        flag = true;
        touchScratch(a);
        g.lookaheads += performed;
        g.reusedLookaheads += performed;
        ++consistent;
        handled = true;
    };
    if ((s.kinds & 1) && !g.handledPositive[a]) {
        count(g.handledPositive[a]);
        if (complementary && s.partner != NO_PARTNER && !positiveHandled(s.partner)) markPartnerHandled(s.partner);
    }
    if ((s.kinds & 2) && !g.handledNegative[a]) count(g.handledNegative[a]);
    return handled;
}

// ---- Blocks of summaries -------------------------------------------------------------------
//
// Why counting a block at once is exact. Take a pass of a refill with the
// kept sweep, a positive threshold t, no forced literal yet and a full
// cache, arriving at block B. Its atoms visited are the scored ones with a
// score of at least t: by the block's order, its first m entries. Suppose
// that every summary among them is known (but see the last point below)
// and that the greatest of their keys M does not rank above the cache's
// last item. Each visited atom's own key is at most M in the order of
// keys, so each is not above the last item either (a prefix of a smaller
// or equal key is smaller or equal, and notAboveLast decides on
// prefixes), and the last item does not change
// while offers are refused. So every one of the m visits takes the
// summarised way (countKnownVisit): the offers change nothing, and what is
// left are flags and counts, whatever the order of the visits.
// - Counts: per visited atom, one per candidate kind not handled when it
//   is visited. Its negative kind is handled only by its own visit; its
//   positive kind also by a partner mark, set either before B (by a visit
//   of an atom outside B; partnerMarks tells which blocks hold such marks,
//   and the block's handled flags which of its atoms: `incoming`) or
//   within B by a visited atom k before it whose positive kind was not
//   handled yet. The replay starts from the incoming marks, takes one count
//   off for each that lies on a visited positive candidate (and skips such
//   a candidate as a source: its visit marks nothing), then replays the
//   marks of the block's sources in atom order and takes one count off for
//   each that lands on a later visited positive candidate of B.
// - Flags: the marks on partners are set as the visits would set them. The
//   visited atoms' own flags are not set; only a partner mark reads a flag
//   of an atom behind the pass (every other read is of the atom visited
//   next or later), and positiveHandled derives it: a visited positive
//   candidate of a counted block is handled. A flag of an atom in a
//   counted block is set only by marks, which are recorded (touchScratch),
//   so that clearScratch clears them with the blocks' marks. The incoming
//   marks are set already and are not applied again.
// - A visited atom whose summary is not known stands for a visit that does
//   nothing: that holds when it is a positive candidate alone whose
//   positive kind is marked before its visit (incoming or by the replay).
// - The choice point is counted already (the cache holds items), and the
//   cache's order and its free slots are untouched. The pass goes on at
//   the next block as it would after B's last visit: no visit of the block
//   stored an outcome, forced a literal or changed the threshold.

void MODEL_GENERATOR::HeuristicPT::markBlockDirty(uint32_t a) {
    MODEL_GENERATOR& g = generator;
    if (!g.summaryBlocks.empty()) g.summaryBlocks[a / g.refillBlockSize].dirty = true;
}

namespace {

// Whether key a is greater than key b on their first `length` components.
bool greaterKey(const RANK_KEY& a, const RANK_KEY& b, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        if (a.values[i] != b.values[i]) return a.values[i] > b.values[i];
    return false;
}

}  // namespace

void MODEL_GENERATOR::HeuristicPT::rebuildBlock(uint32_t b) {
    MODEL_GENERATOR& g = generator;
    SUMMARY_BLOCK& block = g.summaryBlocks[b];
    const unsigned size = g.refillBlockSize;
    const uint32_t first = b * size;
    const uint64_t mask = size == 64 ? ~uint64_t(0) : (uint64_t(1) << size) - 1;
    uint32_t* scores = g.blockScores.data() + first;
    uint32_t atoms[64];
    unsigned n = 0;
    block.sources = 0;
    // The candidates by score, highest first (insertion into at most 64).
    for (uint64_t bits = (g.candidateBits[first / 64] >> (first % 64)) & mask; bits != 0; bits &= bits - 1) {
        const unsigned i = unsigned(__builtin_ctzll(bits));
        const KEPT_SCORE& s = g.keptScores[first + i];
        const uint32_t score = s.positive + s.negative;
        unsigned p = n++;
        for (; p > 0 && scores[p - 1] < score; --p) {
            scores[p] = scores[p - 1];
            atoms[p] = atoms[p - 1];
        }
        scores[p] = score;
        atoms[p] = first + i;
        if ((s.kinds & 1) && s.partner != NO_PARTNER) block.sources |= uint64_t(1) << i;
    }
    block.size = uint8_t(n);
    uint32_t kinds = 0, greatest = NO_GREATEST;
    uint64_t members = 0, unknown = 0;
    for (unsigned p = 0; p < n; ++p) {
        const uint32_t a = atoms[p];
        const uint64_t bit = uint64_t(1) << (a - first);
        const uint8_t k = g.keptScores[a].kinds;
        kinds += unsigned(k & 1) + unsigned(k >> 1);
        members |= bit;
        g.blockKinds[first + p] = kinds;
        g.blockMasks[first + p] = members;
        const OUTCOME_SUMMARY& o = g.outcomeSummaries[a];
        if (!o.known) unknown |= bit;
        g.blockUnknown[first + p] = unknown;
        // A known summary's key is whole, at least one component long.
        if (o.known &&
            (greatest == NO_GREATEST || greaterKey(o.greatest, g.outcomeSummaries[greatest].greatest, keyLength)))
            greatest = a;
        g.blockGreatest[first + p] = greatest;
    }
    block.dirty = false;
    block.run.valid = false;
}

bool MODEL_GENERATOR::HeuristicPT::visitedPositive(uint32_t a, uint64_t threshold) const {
    const KEPT_SCORE& s = generator.keptScores[a];
    return (s.kinds & 1) && uint64_t(s.positive) + s.negative >= threshold;
}

// The partner marks of the block's visited positive candidates, in atom
// order, from those in `marked`: the marks inside the block are added to
// `marked`, those landing on a visited positive candidate before its visit
// to `covered` (one kind less each); a source marked before its visit marks
// nothing. The sources whose partner lies outside the block are returned.
uint64_t MODEL_GENERATOR::HeuristicPT::replayPartnerMarks(uint32_t b, uint64_t threshold, uint64_t& marked,
                                                          uint64_t& covered, unsigned& kinds) const {
    const MODEL_GENERATOR& g = generator;
    const unsigned size = g.refillBlockSize;
    const uint32_t first = b * size;
    uint64_t outside = 0;
    for (uint64_t bits = g.summaryBlocks[b].sources; bits != 0; bits &= bits - 1) {
        const unsigned i = unsigned(__builtin_ctzll(bits));
        const uint32_t k = first + i;
        if (!visitedPositive(k, threshold) || ((marked >> i) & 1)) continue;
        const uint32_t c = g.keptScores[k].partner;
        if (c / size != b) {
            outside |= uint64_t(1) << i;
            continue;
        }
        const uint64_t bit = uint64_t(1) << (c - first);
        if ((marked & bit) || (c < k && visitedPositive(c, threshold))) continue;
        marked |= bit;
        if (c > k && visitedPositive(c, threshold)) {
            covered |= bit;
            --kinds;
        }
    }
    return outside;
}

// An entry among the block's first m without a known summary is visited for
// nothing only when it is a positive candidate alone and marked before its
// visit (in `covered`).
bool MODEL_GENERATOR::HeuristicPT::unknownVisited(uint32_t b, unsigned m, uint64_t covered) const {
    const MODEL_GENERATOR& g = generator;
    const uint32_t first = b * g.refillBlockSize;
    for (uint64_t bits = g.blockUnknown[first + m - 1]; bits != 0; bits &= bits - 1) {
        const unsigned i = unsigned(__builtin_ctzll(bits));
        if (!((covered >> i) & 1) || g.keptScores[first + i].kinds != 1) return true;
    }
    return false;
}

void MODEL_GENERATOR::HeuristicPT::analyseBlock(uint32_t b, uint64_t threshold) {
    MODEL_GENERATOR& g = generator;
    SUMMARY_BLOCK& block = g.summaryBlocks[b];
    BLOCK_RUN& run = block.run;
    const unsigned size = g.refillBlockSize;
    const uint32_t first = b * size;
    const uint32_t* scores = g.blockScores.data() + first;
    const unsigned m = unsigned(
        std::partition_point(scores, scores + block.size, [threshold](uint32_t s) { return s >= threshold; }) -
        scores);
    run = BLOCK_RUN{};
    run.threshold = threshold;
    run.valid = true;
    run.m = uint8_t(m);
    if (m == 0) return;
    const uint32_t greatest = g.blockGreatest[first + m - 1];
    run.hasKey = greatest != NO_GREATEST;
    run.firstKey = run.hasKey ? g.outcomeSummaries[greatest].greatest.values[0] : 0;
    unsigned kinds = g.blockKinds[first + m - 1];
    // The replay with no mark set before the block (see "Blocks of
    // summaries"); the marks on atoms outside it depend on what is handled
    // when it is counted, so only their sources are kept.
    uint64_t marked = 0, covered = 0;
    run.outside = replayPartnerMarks(b, threshold, marked, covered, kinds);
    run.unknownVisited = unknownVisited(b, m, covered);
    run.kinds = kinds;
    run.marked = marked;
}

bool MODEL_GENERATOR::HeuristicPT::skipBlock(uint32_t b, unsigned m, uint64_t threshold, unsigned& consistent) {
    MODEL_GENERATOR& g = generator;
    const SUMMARY_BLOCK& block = g.summaryBlocks[b];
    const BLOCK_RUN& run = block.run;
    const unsigned size = g.refillBlockSize;
    const uint32_t first = b * size;
    if (run.hasKey) {
        // The first components decide when they differ (keys are whole and
        // at least one component long).
        const RANK_KEY& last = cache->keys[cache->order.back()];
        if (last.valid == 0 || run.firstKey == last.values[0]) {
            if (!notAboveLast(g.outcomeSummaries[g.blockGreatest[first + m - 1]].greatest)) return false;
        } else if (run.firstKey > last.values[0]) {
            return false;
        }
    }
    uint32_t outside[64];
    unsigned outsideCount = 0;
    auto addOutside = [&](uint32_t c) {
        if (!positiveHandled(c) && std::find(outside, outside + outsideCount, c) == outside + outsideCount)
            outside[outsideCount++] = c;
    };
    unsigned kinds;
    uint64_t marked, outsideSources;
    if (g.partnerMarks[b] == 0) {
        // The block's record holds.
        if (run.unknownVisited) return false;
        kinds = run.kinds;
        marked = run.marked;
        outsideSources = run.outside;
    } else {
        kinds = g.blockKinds[first + m - 1];
        // The replay from the atoms of the block marked before it
        // (`incoming`); the marks are applied only when the block is
        // counted.
        uint64_t covered = 0, incoming = 0;
        const unsigned atoms = unsigned(std::min<size_t>(size, g.atomCount - first));
        for (unsigned i = 0; i < atoms; ++i) {
            if (!g.handledPositive[first + i]) continue;
            incoming |= uint64_t(1) << i;
            if (visitedPositive(first + i, threshold)) {
                covered |= uint64_t(1) << i;
                --kinds;
            }
        }
        marked = incoming;
        outsideSources = replayPartnerMarks(b, threshold, marked, covered, kinds);
        if (unknownVisited(b, m, covered)) return false;
        marked &= ~incoming;
    }
    for (uint64_t bits = outsideSources; bits != 0; bits &= bits - 1)
        addOutside(g.keptScores[first + unsigned(__builtin_ctzll(bits))].partner);
    for (; marked != 0; marked &= marked - 1) markPartnerHandled(first + unsigned(__builtin_ctzll(marked)));
    for (unsigned i = 0; i < outsideCount; ++i) markPartnerHandled(outside[i]);
    const unsigned performed = ComplementaryPossiblyTrue ? 2 : 1;
    g.lookaheads += performed * kinds;
    g.reusedLookaheads += performed * kinds;
    consistent += kinds;
    g.blockSkipped[b] = 1;
    g.skippedBlocks.push_back(b);
    ++g.countedBlocks;
    return true;
}

bool MODEL_GENERATOR::HeuristicPT::positiveHandled(uint32_t a) const {
    const MODEL_GENERATOR& g = generator;
    if (g.handledPositive[a]) return true;
    if (g.skippedBlocks.empty() || !g.blockSkipped[a / g.refillBlockSize]) return false;
    const KEPT_SCORE& s = g.keptScores[a];
    return (s.kinds & 1) && uint64_t(s.positive) + s.negative >= refillThreshold;
}

void MODEL_GENERATOR::HeuristicPT::markPartnerHandled(uint32_t a) {
    MODEL_GENERATOR& g = generator;
    g.handledPositive[a] = true;
    touchScratch(a);
    if (g.partnerMarks.empty()) return;
    const uint32_t b = a / g.refillBlockSize;
    if (g.partnerMarks[b]++ == 0) g.markedBlocks.push_back(b);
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
    if (!complementary || negative) return true;
    return handlePartner(partnerOf(a), &g.lookaheadCounters, &g.complementCounters, consistent, inconsistent);
}

// HandlePT for a candidate whose lookaheads are all stored and still exact:
// they are counted as performed and their outcomes ranked where they are
// stored, without copying them. Otherwise HandlePT itself.
bool MODEL_GENERATOR::HeuristicPT::HandleKnownPT(uint32_t a, bool negative, unsigned& consistent,
                                                 unsigned& inconsistent) {
    MODEL_GENERATOR& g = generator;
    const bool complementary = ComplementaryPossiblyTrue;
    const HeuristicCounters* own =
        g.lookaheadCache.find(a, negative ? LOOKAHEAD_CACHE::KIND_FALSE : LOOKAHEAD_CACHE::KIND_CHOSEN);
    const HeuristicCounters* complement =
        complementary && own
            ? g.lookaheadCache.find(a, negative ? LOOKAHEAD_CACHE::KIND_MUST_BE_TRUE : LOOKAHEAD_CACHE::KIND_FALSE)
            : nullptr;
    if (!own || (complementary && !complement)) return HandlePT(GATOM::fromIndex(a), negative, consistent, inconsistent);
    (negative ? g.handledNegative : g.handledPositive)[a] = true;
    touchScratch(a);
    const unsigned performed = complementary ? 2 : 1;
    g.lookaheads += performed;
    g.reusedLookaheads += performed;
    ++consistent;
    const GATOM atom = GATOM::fromIndex(a);
    insertIntoCache(atom, negative, own, complement);
    if (!complementary || negative) return true;
    // The values are those of the kept sweep (see createPTs).
    return handlePartner(g.keptScores[a].partner, own, complement, consistent, inconsistent);
}

// The complementary partner of a positive candidate a: when a's only
// possible support is a rule with a true body and two undefined head atoms,
// making a false makes the other head atom c true, so a's complement
// lookahead is c's own. c, or NO_PARTNER. A function of a's potential
// support and of the rules a heads, like a's kept score.
uint32_t MODEL_GENERATOR::HeuristicPT::partnerOf(uint32_t a) const {
    const MODEL_GENERATOR& g = generator;
    if (g.potentialSupport[a] != 1) return NO_PARTNER;
    uint32_t support = UINT32_MAX;
    for (uint32_t r : g.headOccurrences.of(a)) {
        const RULE_COUNTS& k = g.ruleCounts[r];
        const bool supports =
            k.supportedAtom != NO_SUPPORTED_ATOM ? k.supportedAtom == a : k.satisfactionState == 0;
        if (supports) {
            support = r;
            break;
        }
    }
    if (support == UINT32_MAX || g.ruleCounts[support].undefinedPositiveBody != 0 ||
        g.ruleCounts[support].undefinedNegativeBody != 0)
        return NO_PARTNER;
    unsigned undefinedHeads = 0;
    uint32_t partner = NO_PARTNER;
    for (uint32_t h : g.ruleHead(support)) {
        if (I[h] != TruthValue::UNDEFINED) continue;
        ++undefinedHeads;
        if (partner == NO_PARTNER && h != a) partner = h;
    }
    return undefinedHeads == 2 ? partner : NO_PARTNER;
}

// The partner c of a (see partnerOf) is handled with a, once: `own` and
// `complement` are a's outcomes.
bool MODEL_GENERATOR::HeuristicPT::handlePartner(uint32_t c, const HeuristicCounters* own,
                                                 const HeuristicCounters* complement, unsigned& consistent,
                                                 unsigned& inconsistent) {
    MODEL_GENERATOR& g = generator;
    if (c == NO_PARTNER || positiveHandled(c)) return true;
    markPartnerHandled(c);
    const GATOM partner = GATOM::fromIndex(c);
    if (g.potentialSupport[c] != 1) {
        // The lookahead below may store outcomes: a's complement is read
        // from a copy.
        if (complement != &g.complementCounters) {
            g.complementCounters = *complement;
            complement = &g.complementCounters;
        }
        // Only c's complement: c false.
        if (!g.LookaheadPT(partner, false, I, nullptr, &g.lookaheadCounters)) {
            // A candidate with an inconsistent branch is never cached: c is
            // forced true instead.
            ++inconsistent;
            return g.PropagateForcedByLookahead(I);
        }
        ++consistent;
        own = &g.lookaheadCounters;
    }
    // c true is what made a false caused; c false is its own lookahead, or,
    // when the rule is c's only support too, what made a true caused.
    insertIntoCache(partner, false, complement, own);
    return true;
}

// A newcomer is compared with the items before it is copied into a slot, so
// that one that is not kept costs its comparisons only. The comparisons go
// through the items' ranking keys as far as they reach (see RANK_KEY); the
// newcomer's components are computed when first needed.
void MODEL_GENERATOR::HeuristicPT::insertIntoCache(GATOM const& atom, bool negative, const HeuristicCounters* own,
                                                   const HeuristicCounters* complement) {
    if (capacity == 0) return;
    CACHE& c = *cache;
    const GreaterEqualHeuristic h(&generator.criteria, &generator.combinations);
    const bool complementary = ComplementaryPossiblyTrue;
    const unsigned keyed = generator.refillShortcuts ? keyLength : 0;
    RANK_KEY key;
    bool keyEnds = false;  // the newcomer has no component at key.valid
    auto compare = [&](uint32_t slot) {
        const HeuristicItem& y = c.items[slot];
        return h.compareKeyed(keyed, complementary, key, keyEnds, *own, complement, c.keys[slot], y.own,
                              y.complement());
    };
    auto store = [&]() {
        uint32_t slot;
        if (c.freeSlots.empty()) {
            slot = uint32_t(c.items.size());
            c.items.emplace_back();
            c.keys.emplace_back();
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
        h.extendKey(keyed, complementary, key, keyEnds, *own, complement);
        c.keys[slot] = key;
        return slot;
    };

    if (count == 0) {
        c.order.push_back(store());
        ++count;
        return;
    }
    // Not better than the last item: appended while there is room.
    if (compare(c.order.back()) <= 0) {
        if (count < capacity) {
            c.order.push_back(store());
            ++count;
        }
        return;
    }
    // Otherwise before the first item it beats or equals.
    size_t p = c.front;
    while (p + 1 < c.order.size() && compare(c.order[p]) < 0) ++p;
    c.order.insert(c.order.begin() + std::ptrdiff_t(p), store());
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
    for (uint32_t b : g.skippedBlocks) g.blockSkipped[b] = 0;
    for (uint32_t b : g.markedBlocks) g.partnerMarks[b] = 0;
    g.skippedBlocks.clear();
    g.markedBlocks.clear();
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
        if (count > 0) {
            // A level may look for PTs afresh after it ran out of them (a
            // waking aggregate atom was chosen in between).
            exhausted = false;
            return true;
        }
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
