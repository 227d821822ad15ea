// The store of lookahead outcomes and its dependents (LOOKAHEAD_CACHE), and
// the model generator's side of it: which clauses a lookahead read, which
// clauses a change of the search touches, and when reuse is exact at all.
#include "lookahead_cache.h"

#include <algorithm>

#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

LOOKAHEAD_CACHE::LOOKAHEAD_CACHE() = default;
LOOKAHEAD_CACHE::~LOOKAHEAD_CACHE() = default;

void LOOKAHEAD_CACHE::start(size_t atoms, bool reuse) {
    stop();
    ++starts;
    on = reuse;
    if (!on) return;
    outcomes.resize(3 * atoms);
    stamps.assign(3 * atoms, 0);
    dependents.assign(atoms, DEPENDENTS{});
    readStamp.assign(atoms, 0);
    stamp = 0;
}

void LOOKAHEAD_CACHE::stop() {
    on = false;
    outcomes = {};
    stamps = {};
    dependents = {};
    readStamp = {};
    readAtoms = {};
    changes = {};
}

const HeuristicCounters* LOOKAHEAD_CACHE::find(uint32_t atom, Kind kind) const {
    const size_t index = size_t(atom) * 3 + kind;
    return (stamps[index] & 1) ? &outcomes[index] : nullptr;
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
    outcomes[index] = outcome;
    const uint32_t stamp = ((stamps[index] >> 1) + 1) << 1 | 1;
    stamps[index] = stamp;
    if (watcher) watcher->push_back(atom);
    for (uint32_t x : readAtoms) {
        DEPENDENTS& list = dependents[x];
        list.items.push_back({index, stamp});
        if (list.items.size() >= list.compactAt) compact(x);
    }
    readAtoms.clear();
}

// Drops the registrations of outcomes that are stale or were replaced, in
// place. The next clean-up waits until the list has doubled again.
void LOOKAHEAD_CACHE::compact(uint32_t atom) {
    std::vector<DEPENDENT>& list = dependents[atom].items;
    size_t kept = 0;
    for (const DEPENDENT d : list)
        if (stamps[d.entry] == d.stamp) list[kept++] = d;
    list.resize(kept);
    dependents[atom].compactAt = std::max<uint32_t>(16, 2 * uint32_t(kept));
}

void LOOKAHEAD_CACHE::markStale(uint32_t atom) {
    std::vector<DEPENDENT>& list = dependents[atom].items;
    for (const DEPENDENT& d : list) {
        uint32_t& stamp = stamps[d.entry];
        if (stamp != d.stamp) continue;
        stamp &= ~uint32_t(1);
        if (watcher) watcher->push_back(d.entry / 3);
    }
    list.clear();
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
    lookaheadAssigned.clear();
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
void MODEL_GENERATOR::reviewLookaheadReuse() {
    if (!lookaheadCache.isOn()) return;
    if (refillsReviewed < 2) {
        ++refillsReviewed;
        computedLookaheads = 0;
        reuseCountedFrom = reusedLookaheads;
        return;
    }
    if (computedLookaheads >= reuseTrial && reusedLookaheads - reuseCountedFrom < computedLookaheads)
        stopLookaheadReuse();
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

void MODEL_GENERATOR::searchChanged(uint32_t a) {
    lookaheadCache.logChange(a, level);
    forEachNeighbourOf(a, [this](uint32_t x) {
        lookaheadCache.touch(x);
        markScoreStale(x);
    });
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
    lookaheadAssigned.clear();
    inLookahead = true;
    const bool inconsistent = Lookahead(atom, assumeFalse, byChoice, I);
    inLookahead = false;
    if (inconsistent) return true;
    for (uint32_t x : lookaheadAssigned) lookaheadCache.noteRead(x);
    lookaheadCache.store(a, kind, counters);
    outcome = counters;
    return false;
}

}  // namespace quarn
