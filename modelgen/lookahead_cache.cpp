// The store of lookahead outcomes and its dependents (LOOKAHEAD_CACHE), and
// the model generator's side of it: which clauses a lookahead read, which
// clauses a change of the search touches, and when reuse is exact at all.
#include "lookahead_cache.h"

#include <algorithm>

#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

struct LOOKAHEAD_CACHE::ENTRY {
    HeuristicCounters outcome;
};

LOOKAHEAD_CACHE::LOOKAHEAD_CACHE() = default;
LOOKAHEAD_CACHE::~LOOKAHEAD_CACHE() = default;

void LOOKAHEAD_CACHE::start(size_t atoms, bool reuse) {
    stop();
    ++starts;
    // An entry index must leave the top bits of a dependent free.
    on = reuse && atoms <= INDEX_MASK / 3;
    if (!on) return;
    entries.resize(3 * atoms);
    versions.assign(3 * atoms, 0);
    chains.assign(atoms, CHAIN{});
    readStamp.assign(atoms, 0);
    stamp = 0;
}

void LOOKAHEAD_CACHE::stop() {
    on = false;
    entries = {};
    versions = {};
    chunks = {};
    freeChunks = NO_CHUNK;
    chains = {};
    readStamp = {};
    readAtoms = {};
    changes = {};
}

const HeuristicCounters* LOOKAHEAD_CACHE::find(uint32_t atom, Kind kind) const {
    const size_t index = size_t(atom) * 3 + kind;
    return (versions[index] & 1) ? &entries[index].outcome : nullptr;
}

void LOOKAHEAD_CACHE::beginRecording() {
    readAtoms.clear();
    if (++stamp == 0) {
        std::fill(readStamp.begin(), readStamp.end(), 0u);
        stamp = 1;
    }
}

void LOOKAHEAD_CACHE::store(uint32_t atom, Kind kind, const HeuristicCounters& outcome) {
    // An outcome that read very many atoms is not kept: registering it
    // costs memory in proportion to its reads, and lookaheads that all read
    // one wide clause (a disjunction of thousands of atoms) would register
    // quadratically many dependents. Such an outcome is simply computed
    // again when asked for, as without reuse.
    if (readAtoms.size() > maxReads) {
        readAtoms.clear();
        return;
    }
    const uint32_t index = atom * 3 + kind;
    entries[index].outcome = outcome;
    // The next version, valid.
    const uint32_t version = (versions[index] | 1) + 2;
    versions[index] = version;
    if (watcher) watcher->push_back(atom);
    for (uint32_t noted : readAtoms) {
        const uint32_t x = noted & INDEX_MASK;
        append(x, {index | (noted & ~INDEX_MASK), version});
        if (chains[x].length >= chains[x].compactAt) compact(x);
    }
    readAtoms.clear();
}

void LOOKAHEAD_CACHE::append(uint32_t atom, DEPENDENT d) {
    CHAIN& chain = chains[atom];
    uint32_t c = chain.head;
    if (c == NO_CHUNK || chunks[c].count == CHUNK_ITEMS) {
        uint32_t fresh = freeChunks;
        if (fresh != NO_CHUNK) {
            freeChunks = chunks[fresh].next;
        } else {
            fresh = uint32_t(chunks.size());
            chunks.emplace_back();
        }
        chunks[fresh].next = c;
        chunks[fresh].count = 0;
        chain.head = c = fresh;
    }
    CHUNK& chunk = chunks[c];
    chunk.items[chunk.count++] = d;
    ++chain.length;
}

void LOOKAHEAD_CACHE::release(uint32_t atom) {
    CHAIN& chain = chains[atom];
    const uint32_t first = chain.head;
    if (first == NO_CHUNK) return;
    uint32_t last = first;
    while (chunks[last].next != NO_CHUNK) last = chunks[last].next;
    chunks[last].next = freeChunks;
    freeChunks = first;
    chain.head = NO_CHUNK;
    chain.length = 0;
}

// Drops the registrations of outcomes that are stale or were replaced, in
// place: the kept ones are packed into the first chunks of the chain (the
// writing position never passes the reading one) and the chunks left over
// go back to the free list. The next clean-up waits until the chain has
// tripled: a clean-up walks the chain's chunks one by one, and waiting
// longer makes fewer of the walks for little more memory.
void LOOKAHEAD_CACHE::compact(uint32_t atom) {
    CHAIN& chain = chains[atom];
    const uint32_t first = chain.head;
    uint32_t to = first, toCount = 0, kept = 0;
    for (uint32_t c = first; c != NO_CHUNK; c = chunks[c].next) {
        const uint32_t count = chunks[c].count;
        for (uint32_t i = 0; i < count; ++i) {
            const DEPENDENT d = chunks[c].items[i];
            if (versions[d.index()] != d.version) continue;
            if (toCount == CHUNK_ITEMS) {
                chunks[to].count = toCount;
                to = chunks[to].next;
                toCount = 0;
            }
            chunks[to].items[toCount++] = d;
            ++kept;
        }
    }
    if (kept == 0) {
        release(atom);
    } else {
        chunks[to].count = toCount;
        const uint32_t rest = chunks[to].next;
        chunks[to].next = NO_CHUNK;
        if (rest != NO_CHUNK) {
            uint32_t last = rest;
            while (chunks[last].next != NO_CHUNK) last = chunks[last].next;
            chunks[last].next = freeChunks;
            freeChunks = rest;
        }
        chain.length = kept;
    }
    chain.compactAt = std::max<uint32_t>(16, 3 * kept);
}

void LOOKAHEAD_CACHE::markStale(uint32_t atom) {
    CHAIN& chain = chains[atom];
    uint32_t c = chain.head;
    for (;;) {
        CHUNK& chunk = chunks[c];
        for (uint32_t i = 0; i < chunk.count; ++i) {
            const DEPENDENT& d = chunk.items[i];
            uint32_t& version = versions[d.index()];
            if ((version | 1) != d.version) continue;
            version = d.version & ~uint32_t(1);
            if (watcher) watcher->push_back(d.index() / 3);
        }
        if (chunk.next == NO_CHUNK) break;
        c = chunk.next;
    }
    // c is the chain's last chunk: the whole chain goes to the free list.
    chunks[c].next = freeChunks;
    freeChunks = chain.head;
    chain.head = NO_CHUNK;
    chain.length = 0;
}

// The dependents that stay valid stay in the chain; the stale ones are
// dropped by the next clean-up, as those of replaced outcomes.
void LOOKAHEAD_CACHE::lowerCounts(uint32_t atom, Read falsifying) {
    for (uint32_t c = chains[atom].head; c != NO_CHUNK; c = chunks[c].next) {
        const CHUNK& chunk = chunks[c];
        for (uint32_t i = 0; i < chunk.count; ++i) {
            const DEPENDENT& d = chunk.items[i];
            const uint32_t index = d.index();
            uint32_t& version = versions[index];
            if (version != d.version) continue;
            if (d.read() == falsifying) {
                HeuristicCounters& outcome = entries[index].outcome;
                --outcome.clausesSatisfied;
                --outcome.clausesSatisfiedClosed;
            } else {
                version = d.version & ~uint32_t(1);
            }
            if (watcher) watcher->push_back(index / 3);
        }
    }
}

// ---- The model generator's side ------------------------------------------------------

// Reuse is exact only where a lookahead reads nothing but the clauses of the
// atoms it assigns: aggregates (whole ground sets), weak constraints (the
// cost), unfounded-set checks (whole components) and non-head-cycle-free
// components read beyond them, and the plain choice makes no lookaheads.
void MODEL_GENERATOR::startLookaheadReuse() {
    bool on = lookaheadReuseAllowed && LookaheadHeuristic && !hasAggregates && aggregateCount == 0 && !gusOn &&
              levels == 0 && weakConstraints->empty();
    for (size_t a = 0; on && a < atomCount; ++a)
        if (inNonHcfComponent[a]) on = false;
    lookaheadCache.start(atomCount, on);
    inLookahead = false;
    keptScores.assign(on ? atomCount : 0, KEPT_SCORE{});
    scoreStale.assign(on ? atomCount : 0, 1);
    staleScores.clear();
    for (uint32_t a = 0; on && a < atomCount; ++a) staleScores.push_back(a);
    scoredBits.assign(on ? (atomCount + 63) / 64 : 0, 0);
    keptSum = keptCount = 0;
    computedLookaheads = 0;
    reuseCountedFrom = reusedLookaheads;
    refillsReviewed = 0;
}

// The first refill computes every lookahead; the trial counts from the
// second one on.
void MODEL_GENERATOR::reviewLookaheadReuse(GINTERPRET& I) {
    if (!lookaheadCache.isOn()) return;
    if (lookaheadReuseChecked) checkStoredOutcomes(I);
    if (refillsReviewed < 2) {
        ++refillsReviewed;
        computedLookaheads = 0;
        reuseCountedFrom = reusedLookaheads;
        return;
    }
    if (computedLookaheads >= reuseTrial && reusedLookaheads - reuseCountedFrom < computedLookaheads)
        stopLookaheadReuse();
}

namespace {

bool sameCounters(const HeuristicCounters& a, const HeuristicCounters& b) {
    return a.mbtEliminated == b.mbtEliminated && a.mbt2Eliminated == b.mbt2Eliminated &&
           a.mbt3Eliminated == b.mbt3Eliminated && a.mbtIntroduced == b.mbtIntroduced &&
           a.mbt2Introduced == b.mbt2Introduced && a.mbt3Introduced == b.mbt3Introduced &&
           a.clausesSatisfied == b.clausesSatisfied && a.clausesSatisfiedClosed == b.clausesSatisfiedClosed &&
           a.rulesClosed == b.rulesClosed && a.literalsDerived == b.literalsDerived &&
           a.nonHcfSupportingRules == b.nonHcfSupportingRules && a.nonHcfTrueAtoms == b.nonHcfTrueAtoms &&
           a.costAfter == b.costAfter && a.costSaved == b.costSaved;
}

}  // namespace

// The lookaheads run as recorded ones, so that what they assign is not
// taken for changes of the search; their notes are dropped (no recording
// is open before a refill). Nothing else of them stays: the level and the
// values are restored by Lookahead, and a forced literal of an inconsistent
// one is taken back.
void MODEL_GENERATOR::checkStoredOutcomes(GINTERPRET& I) {
    const HeuristicCounters saved = counters;
    const size_t chosen = chosenAtoms.size();
    for (uint32_t a = 0; a < atomCount; ++a) {
        if (I[a] != TruthValue::UNDEFINED) continue;
        for (const auto kind :
             {LOOKAHEAD_CACHE::KIND_CHOSEN, LOOKAHEAD_CACHE::KIND_FALSE, LOOKAHEAD_CACHE::KIND_MUST_BE_TRUE}) {
            const HeuristicCounters* stored = lookaheadCache.find(a, kind);
            if (!stored) continue;
            ++checkedOutcomes;
            lookaheadCache.beginRecording();
            inLookahead = true;
            const bool inconsistent = Lookahead(GATOM::fromIndex(a), kind == LOOKAHEAD_CACHE::KIND_FALSE,
                                                kind == LOOKAHEAD_CACHE::KIND_CHOSEN, I);
            inLookahead = false;
            if (inconsistent) forcedQueue.pop_back();
            if (inconsistent || !sameCounters(*stored, counters)) ++outcomeMismatches;
            while (chosenAtoms.size() > chosen) {
                chosenFlags[chosenAtoms.back().getIndex()] = 0;
                chosenAtoms.pop_back();
            }
        }
    }
    lookaheadCache.beginRecording();
    counters = saved;
}

void MODEL_GENERATOR::stopLookaheadReuse() {
    lookaheadCache.stop();
    keptScores = {};
    scoreStale = {};
    staleScores = {};
    scoredBits = {};
}

// Every atom that shares a clause with a, and a itself (perhaps more than
// once).
template <typename F>
void MODEL_GENERATOR::forEachNeighbourOf(uint32_t a, F&& f) const {
    f(a);
    for (const OCCURRENCES* list : {&headOccurrences, &positiveOccurrences, &negativeOccurrences})
        for (uint32_t r : list->of(a)) {
            // Head atoms, then the body's in its order.
            const RULE_SHAPE& s = ruleShapes[r];
            const uint32_t* first = ruleAtoms.data() + s.first;
            for (const uint32_t* x = first; x != first + s.heads + s.positives + s.negatives; ++x) f(*x);
        }
    for (const POSITIONS* list : {&positiveConstraintOccurrences, &negativeConstraintOccurrences})
        for (unsigned c : list->of(a))
            for (const GLITERAL& l : (*constraints)[c].getBody()) f(l.getAtom().getIndex());
}

void MODEL_GENERATOR::noteAssigned(uint32_t a, TruthValue v, const GINTERPRET& I) {
    if (inLookahead)
        lookaheadCache.noteRead(a, v == TruthValue::FALSE  ? LOOKAHEAD_CACHE::READ_FALSE
                                   : v == TruthValue::TRUE ? LOOKAHEAD_CACHE::READ_OTHER
                                                           : LOOKAHEAD_CACHE::READ_TRUE);
    else
        searchChanged(a, v, I);
}

// A value change of the search, on the way down: z was undefined (or
// must-be-true, when v is TRUE). What holds throughout: an outcome that is
// not stale is what a lookahead would compute on the values reached once
// the search's propagation has ended. Every change of an atom that shares
// a clause with an atom a lookahead read either makes its outcome stale, or
// is one of two kinds that leave it exact, in a constraint C holding z:
// (a) C has a false literal besides z's, before the change and after it;
// (b) the change makes z's literal false and so satisfies C, the outcome
//     being lowered by one satisfied clause (below).
// Undoing a change makes stale every outcome that may have read it
// (searchUndone), so between an outcome's computation and its use the
// search only assigns values, and a constraint that is satisfied stays so.
//
// z itself and every atom of a rule holding z are touched: the rule's
// counters, satisfaction and supported atom change with z. In a constraint
// C holding z:
// (a) C has a false literal other than z's. A lookahead that reads C finds
//     it satisfied, and a satisfied constraint is neither counted nor
//     shrunk: nothing else of it is read. C was satisfied when such an
//     outcome was computed as well, or satisfied later by a change of kind
//     (b), which the outcome accounts for: C's atoms did not change in
//     between, as each change of them would have been of a kind that makes
//     the outcome stale, or of kind (a) or (b), both with C satisfied after.
// (b) C has no false literal, z occurs in it once and v makes z's literal
//     false, and of its other atoms exactly one, x, is undefined, and it
//     occurs in C once. C was not satisfied before this change, so none of
//     its atoms changed since any outcome that reads x was computed (a change
//     of kind (a) or (b) leaves C satisfied; any other would have made the
//     outcome stale): x and z were undefined then, the other atoms decided.
//     An outcome whose lookahead made x's literal false (READ_...) is one
//     that satisfied C when it propagated x, counting it once among the
//     satisfied clauses; C was not shrunk before, since only atoms the
//     lookahead assigned shrink it, and it assigned no atom of C but x (an
//     outcome that read z was made stale when z was touched, first). C
//     derived nothing and was counted once: a lookahead now finds C
//     satisfied, skips it where it meets it, propagates the same and counts
//     one satisfied clause less. Any other outcome that read x is stale.
//     The other, decided, atoms of C are touched: no lookahead assigned
//     them, but one may have looked at them.
// (c) Otherwise every atom of C is touched.
// The kept scores read C's counters whatever they are: every atom sharing a
// clause with z is marked for them, as before.
void MODEL_GENERATOR::searchChanged(uint32_t z, TruthValue v, const GINTERPRET& I) {
    lookaheadCache.logChange(z, level);
    lookaheadCache.touch(z);
    markScoreStale(z);
    for (const OCCURRENCES* list : {&headOccurrences, &positiveOccurrences, &negativeOccurrences})
        for (uint32_t r : list->of(z)) {
            const RULE_SHAPE& s = ruleShapes[r];
            const uint32_t* first = ruleAtoms.data() + s.first;
            for (const uint32_t* x = first; x != first + s.heads + s.positives + s.negatives; ++x) {
                lookaheadCache.touch(*x);
                markScoreStale(*x);
            }
        }
    constexpr uint32_t NONE = UINT32_MAX;
    for (const POSITIONS* list : {&positiveConstraintOccurrences, &negativeConstraintOccurrences})
        for (unsigned c : list->of(z)) {
            const GCONJUNCTION& body = (*constraints)[c].getBody();
            bool otherFalse = false, zFalse = false;
            unsigned zCount = 0, undefined = 0;
            uint32_t x = NONE;
            bool xNegative = false;
            for (const GLITERAL& l : body) {
                const uint32_t y = l.getAtom().getIndex();
                markScoreStale(y);
                if (y == z) {
                    ++zCount;
                    zFalse = l.isNegative() ? v == TruthValue::MUST_BE_TRUE || v == TruthValue::TRUE_BY_CHOICE
                                            : v == TruthValue::FALSE;
                    continue;
                }
                const TruthValue w = I[y];
                if (l.isNegative() ? isTrueOrMustBeTrueValue(w) : w == TruthValue::FALSE) otherFalse = true;
                if (w == TruthValue::UNDEFINED) {
                    ++undefined;
                    x = y;
                    xNegative = l.isNegative();
                }
            }
            if (otherFalse) continue;  // (a)
            if (zFalse && zCount == 1 && undefined == 1) {
                // (b); x is undefined once (the other atoms are decided).
                lookaheadCache.satisfiedBySearch(
                    x, xNegative ? LOOKAHEAD_CACHE::READ_TRUE : LOOKAHEAD_CACHE::READ_FALSE);
                for (const GLITERAL& l : body)
                    if (const uint32_t y = l.getAtom().getIndex(); y != x && y != z) lookaheadCache.touch(y);
                continue;
            }
            for (const GLITERAL& l : body) lookaheadCache.touch(l.getAtom().getIndex());  // (c)
        }
}

// A change of z's potential support by the search, on the way down. A
// lookahead reads an atom's potential support only when it assigns or scans
// the atom (makeMustBeTrue, makeSupported, the steps of a true or
// must-be-true atom, Propagate_OnePotentiallySupportingRule) or when it
// propagates through a rule with the atom in its head (supportWithdrawn,
// supportedAtomLosesRule, forceHeadAtom): z and the atoms of the rules
// heading z are touched. No counter of a clause changes with it. The kept
// scores, which read more (a partner's support), are marked for every atom
// sharing a clause with z, as before.
void MODEL_GENERATOR::searchSupportChanged(uint32_t z) {
    lookaheadCache.logChange(z, level);
    lookaheadCache.touch(z);
    for (uint32_t r : headOccurrences.of(z)) {
        const RULE_SHAPE& s = ruleShapes[r];
        const uint32_t* first = ruleAtoms.data() + s.first;
        for (const uint32_t* x = first; x != first + s.heads + s.positives + s.negatives; ++x)
            lookaheadCache.touch(*x);
    }
    forEachNeighbourOf(z, [this](uint32_t x) { markScoreStale(x); });
}

void MODEL_GENERATOR::searchUndone(int toLevel) {
    if (!lookaheadCache.isOn()) return;
    lookaheadCache.undoChanges(toLevel, [this](uint32_t a) {
        forEachNeighbourOf(a, [this](uint32_t x) {
            lookaheadCache.touch(x);
            markScoreStale(x);
        });
    });
}

bool MODEL_GENERATOR::ReusableLookahead(GATOM const& atom, LOOKAHEAD_CACHE::Kind kind, GINTERPRET& I,
                                        HeuristicCounters& outcome) {
    const uint32_t a = atom.getIndex();
    const bool assumeFalse = kind == LOOKAHEAD_CACHE::KIND_FALSE;
    const bool byChoice = kind == LOOKAHEAD_CACHE::KIND_CHOSEN;
    if (!lookaheadCache.isOn()) {
        if (Lookahead(atom, assumeFalse, byChoice, I)) return true;
        outcome = counters;
        return false;
    }
    if (const HeuristicCounters* stored = lookaheadCache.find(a, kind)) {
        outcome = *stored;
        ++reusedLookaheads;
        return false;
    }
    ++computedLookaheads;
    lookaheadCache.beginRecording();
    inLookahead = true;
    const bool inconsistent = Lookahead(atom, assumeFalse, byChoice, I);
    inLookahead = false;
    if (inconsistent) return true;
    lookaheadCache.store(a, kind, counters);
    outcome = counters;
    return false;
}

}  // namespace quarn
