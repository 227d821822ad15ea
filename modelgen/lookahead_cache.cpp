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
    on = reuse;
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
    for (uint32_t x : readAtoms) {
        append(x, {index, version});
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
            if (versions[d.entry] != d.version) continue;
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
            uint32_t& version = versions[d.entry];
            if ((version | 1) != d.version) continue;
            version = d.version & ~uint32_t(1);
            if (watcher) watcher->push_back(d.entry / 3);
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
