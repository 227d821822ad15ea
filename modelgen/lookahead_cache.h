// LOOKAHEAD_CACHE: the outcomes of earlier lookaheads, kept so that a refill
// of the candidate cache reuses them instead of propagating again.
//
// Written and read by the model generator only (lookahead.cpp records and
// reuses outcomes, propagate.cpp and search.cpp report the changes of the
// search); set up at the start of a search, dropped at its end.
//
// Basic idea. A lookahead on a literal is a function of the state its
// propagation read: the clauses (ground rules and constraints) in the
// occurrence lists of every atom it assigned, the head occurrences scanned
// for an atom's only potential support, and the truth values and potential
// supports of the atoms of those clauses. A clause's counters change only
// when one of its atoms changes, so everything such a lookahead read stays
// as it was while no atom sharing a clause with an atom it assigned (or
// scanned) changes. A consistent outcome is stored per (atom, kind) and
// registered as a dependent of the atoms it assigned or scanned. When the
// search itself (not a lookahead) changes an atom's value or potential
// support, on the way down or when it is undone, the dependents of every
// atom sharing a clause with it are marked stale. A stored outcome that is
// not stale is therefore exactly what the propagation would compute again.
// Each dependent carries the version of the outcome it was registered for,
// so registrations of replaced outcomes are recognised and dropped lazily.
//
// The dependents of an atom are a chain of fixed-size chunks taken from one
// pool with a free list: recording a lookahead appends to the chains of the
// atoms it read, marking stale returns a whole chain to the free list, and
// nothing is allocated once the pool has grown to the search's needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quarn {

struct HeuristicCounters;

class LOOKAHEAD_CACHE {
public:
    // What a lookahead assumes of its atom.
    enum Kind : uint32_t {
        KIND_CHOSEN = 0,        // true by choice
        KIND_FALSE = 1,         // false
        KIND_MUST_BE_TRUE = 2,  // must-be-true
    };

    LOOKAHEAD_CACHE();
    ~LOOKAHEAD_CACHE();

    // Room for `atoms` atoms, nothing stored, no change logged; `on` tells
    // whether outcomes are recorded and reused at all.
    void start(size_t atoms, bool on);
    // Releases everything; off.
    void stop();
    bool isOn() const { return on; }
    // Counts the starts, so that a reader of outcomes knows they were all
    // dropped.
    unsigned generation() const { return starts; }
    // `list` receives the atom of every outcome stored or made stale (the
    // heuristic keeps summaries of the outcomes, heuristics.cpp).
    void watch(std::vector<uint32_t>* list) { watcher = list; }

    // The stored outcome of (atom, kind) when it is still exact, else null.
    const HeuristicCounters* find(uint32_t atom, Kind kind) const;

    // Recording one lookahead: begin, note every atom it depends on, then
    // store the outcome (a consistent lookahead) or drop the notes.
    void beginRecording();
    void noteRead(uint32_t atom) {
        if (readStamp[atom] == stamp) return;
        readStamp[atom] = stamp;
        readAtoms.push_back(atom);
    }
    // An outcome whose recording noted more than `maxReads` atoms is
    // dropped, not stored (tests lower the limit).
    void store(uint32_t atom, Kind kind, const HeuristicCounters& outcome);
    static inline size_t maxReads = 1024;

    // The search changed something the atom's dependents may have read:
    // they are stale.
    void touch(uint32_t atom) {
        if (chains[atom].head != NO_CHUNK) markStale(atom);
    }

    // The atoms the search changed, with the level of each change, so that
    // undoing a level touches them again.
    void logChange(uint32_t atom, int level) { changes.emplace_back(level, atom); }
    // Calls f(atom) for every change logged above `level`, newest first, and
    // forgets them.
    template <typename F>
    void undoChanges(int level, F&& f) {
        while (!changes.empty() && changes.back().first > level) {
            const uint32_t atom = changes.back().second;
            changes.pop_back();
            f(atom);
        }
    }

private:
    struct ENTRY;
    struct DEPENDENT {
        uint32_t entry;    // atom * 3 + kind
        uint32_t version;  // the entry's version when registered (odd: versions below)
    };
    // A piece of an atom's chain of dependents (64 bytes); new dependents
    // go to the first chunk of the chain, a full one gets a new chunk put
    // in front of it.
    static constexpr uint32_t CHUNK_ITEMS = 7;
    static constexpr uint32_t NO_CHUNK = UINT32_MAX;
    struct CHUNK {
        DEPENDENT items[CHUNK_ITEMS];
        uint32_t next;   // the next (older) chunk of the chain, or NO_CHUNK
        uint32_t count;  // items in use
    };
    void compact(uint32_t atom);
    void markStale(uint32_t atom);
    // Appends a dependent to the atom's chain.
    void append(uint32_t atom, DEPENDENT d);
    // Gives the atom's whole chain back to the free list; the chain is empty.
    void release(uint32_t atom);

    bool on = false;
    unsigned starts = 0;
    std::vector<uint32_t>* watcher = nullptr;
    std::vector<ENTRY> entries;                      // [0, 3 * atoms)
    // Per entry: its version times two, plus one while its outcome is
    // valid (what a dependent records). Apart from the outcomes, so that
    // the clean-ups and stale marks, which read many entries' versions and
    // no outcome, touch few lines of memory.
    std::vector<uint32_t> versions;
    std::vector<CHUNK> chunks;                       // the pool
    uint32_t freeChunks = NO_CHUNK;                  // first chunk of the free list, linked by `next`
    struct CHAIN {
        uint32_t head = NO_CHUNK;  // the chunk new dependents go to, or NO_CHUNK
        uint32_t length = 0;       // dependents in the chain
        uint32_t compactAt = 16;   // the length that triggers a clean-up
    };
    std::vector<CHAIN> chains;                       // per atom, [0, atoms)
    std::vector<uint32_t> readStamp;                 // per atom: the recording that noted it last
    uint32_t stamp = 0;                              // the current recording
    std::vector<uint32_t> readAtoms;                 // atoms noted by the current recording
    std::vector<std::pair<int, uint32_t>> changes;   // (level, atom), oldest first
};

}  // namespace quarn
