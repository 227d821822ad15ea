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
// Each dependent carries the stamp (version and validity) of the outcome it
// was registered for, so registrations of replaced or stale outcomes are
// recognised and dropped lazily. The stamps are kept apart from the outcomes,
// in one small array, because marking stale and cleaning up chains read a
// stamp per dependent and never the outcome itself.
//
// The dependents of an atom lie in one array of its own, so that marking
// them stale and cleaning them up read memory in order: recording a
// lookahead appends to the arrays of the atoms it read, marking stale
// empties an array and keeps its room, and nothing is allocated once the
// arrays have grown to the search's needs.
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
        if (!dependents[atom].items.empty()) markStale(atom);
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
    struct DEPENDENT {
        uint32_t entry;  // atom * 3 + kind
        uint32_t stamp;  // the entry's stamp when registered (valid)
    };
    void compact(uint32_t atom);
    void markStale(uint32_t atom);

    bool on = false;
    unsigned starts = 0;
    std::vector<uint32_t>* watcher = nullptr;
    // Per entry (atom * 3 + kind), [0, 3 * atoms): the outcome, and its
    // stamp: version * 2 + 1 while it is stored and exact, version * 2 when
    // it is not (the version counts the stores of the entry).
    std::vector<HeuristicCounters> outcomes;
    std::vector<uint32_t> stamps;
    struct DEPENDENTS {
        std::vector<DEPENDENT> items;
        uint32_t compactAt = 16;  // the length that triggers a clean-up
    };
    std::vector<DEPENDENTS> dependents;              // per atom, [0, atoms)
    std::vector<uint32_t> readStamp;                 // per atom: the recording that noted it last
    uint32_t stamp = 0;                              // the current recording
    std::vector<uint32_t> readAtoms;                 // atoms noted by the current recording
    std::vector<std::pair<int, uint32_t>> changes;   // (level, atom), oldest first
};

}  // namespace quarn
