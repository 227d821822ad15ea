// GINTERPRET: the partial interpretation of the model generator, one
// TruthValue per ground atom, with the count of must-be-true atoms, an undo
// trail of (atom, previous value) pairs with choice marks, a second trail
// for the cost, and the cost of the interpretation per weak-constraint level.
//
// Written by the model generator only (its search interpretation, the copy
// of the best model, the working interpretation of the unfounded-set check).
// Read by the answer-set and candidate-check callbacks, the model checker and
// the printers of answer sets: outside the generator only the truth values
// matter, and an atom is true when its value is greater than 3.
// Header-only, so that the model checker can read it without linking the
// generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/cost.h"
#include "core/ground_atom.h"

namespace quarn {

// A value greater than 3 means true; 3, 5, 6 and 7 are never stored.
// TRUE is reached only from MUST_BE_TRUE (support found); TRUE_BY_CHOICE is
// set directly from UNDEFINED (a choice, a rule whose other literals are all
// decided, an aggregate whose guards are certainly met) and stays 8.
enum class TruthValue : int32_t {
    UNDEFINED = 0,
    FALSE = 1,
    MUST_BE_TRUE = 2,
    TRUE = 4,
    TRUE_BY_CHOICE = 8,
};

inline bool isTrueValue(TruthValue v) { return int32_t(v) > 3; }
inline bool isTrueOrMustBeTrueValue(TruthValue v) { return int32_t(v) > 3 || v == TruthValue::MUST_BE_TRUE; }

class GINTERPRET {
public:
    // A choice mark on either trail.
    static constexpr int MARK = -1;

    GINTERPRET() = default;
    // `atoms` values UNDEFINED, cost zero with `levels` entries, trail off.
    GINTERPRET(size_t atoms, unsigned levels) : values(atoms, TruthValue::UNDEFINED), cost(levels) {}

    // ---- Truth values --------------------------------------------------------
    size_t size() const { return values.size(); }
    TruthValue getValue(GATOM a) const { return values[a.getIndex()]; }
    TruthValue operator[](size_t atom) const { return values[atom]; }
    bool isTrue(GATOM a) const { return isTrueValue(values[a.getIndex()]); }
    bool isFalse(GATOM a) const { return values[a.getIndex()] == TruthValue::FALSE; }
    bool isUndefined(GATOM a) const { return values[a.getIndex()] == TruthValue::UNDEFINED; }
    bool isMustBeTrue(GATOM a) const { return values[a.getIndex()] == TruthValue::MUST_BE_TRUE; }
    bool isTrueOrMustBeTrue(GATOM a) const { return isTrueOrMustBeTrueValue(values[a.getIndex()]); }
    unsigned getMustBeTrueCount() const { return mustBeTrueCount; }

    // Sets a value: recorded on the trail while it is on; the must-be-true
    // count follows (+1 on becoming MUST_BE_TRUE, -1 on leaving it).
    void setValue(uint32_t atom, TruthValue v) {
        TruthValue& slot = values[atom];
        if (trailOn) trail.emplace_back(int(atom), slot);
        if (slot == TruthValue::MUST_BE_TRUE) --mustBeTrueCount;
        if (v == TruthValue::MUST_BE_TRUE) ++mustBeTrueCount;
        slot = v;
    }
    // Sets a value with no trail entry and no counting (used before the
    // search for atoms that nothing reads back).
    void setValueSilently(uint32_t atom, TruthValue v) { values[atom] = v; }
    // Every value UNDEFINED, no must-be-true atom, both trails empty.
    void resetValues() {
        for (TruthValue& v : values) v = TruthValue::UNDEFINED;
        mustBeTrueCount = 0;
        trail.clear();
        costTrail.clear();
    }

    // ---- Cost ----------------------------------------------------------------
    const COST& getCost() const { return cost; }
    unsigned getLevels() const { return cost.getLevels(); }
    // Adds a weight at `level` (from 1), recorded on the cost trail while on.
    void addCost(unsigned level, uint64_t weight) {
        if (trailOn) costTrail.emplace_back(int(level - 1), cost[level - 1]);
        cost[level - 1] += weight;
    }
    void setCost(const COST& c) { cost = c; }

    // ---- Trails --------------------------------------------------------------
    bool isTrailOn() const { return trailOn; }
    void setTrailOn(bool on) { trailOn = on; }
    // Appends a choice mark to both trails, whether or not the trail is on.
    void pushChoiceMark() {
        trail.emplace_back(MARK, TruthValue::UNDEFINED);
        costTrail.emplace_back(MARK, uint64_t(0));
    }
    // Takes both trails back to their last choice mark, restoring every
    // recorded value and the must-be-true count, and removes the marks.
    void undoToChoiceMark() {
        while (!trail.empty()) {
            const auto [atom, previous] = trail.back();
            trail.pop_back();
            if (atom == MARK) break;
            TruthValue& slot = values[size_t(atom)];
            if (slot == TruthValue::MUST_BE_TRUE)
                --mustBeTrueCount;
            else if (previous == TruthValue::MUST_BE_TRUE)
                ++mustBeTrueCount;
            slot = previous;
        }
        while (!costTrail.empty()) {
            const auto [position, previous] = costTrail.back();
            costTrail.pop_back();
            if (position == MARK) break;
            cost[size_t(position)] = previous;
        }
    }
    // Room for `n` entries on each trail, so that recording does not
    // allocate during the search.
    void reserveTrail(size_t n) {
        trail.reserve(n);
        if (cost.getLevels() > 0) costTrail.reserve(n);
    }
    size_t trailSize() const { return trail.size(); }
    // The atom of trail entry i, [0, trailSize()); MARK for a choice mark.
    int trailAtom(size_t i) const { return trail[i].first; }

private:
    std::vector<TruthValue> values;                      // one per GATOM, [0, GroundAtomCount)
    unsigned mustBeTrueCount = 0;                        // atoms that are MUST_BE_TRUE
    bool trailOn = false;
    std::vector<std::pair<int, TruthValue>> trail;       // (atom, previous value); (MARK, 0) a choice mark
    std::vector<std::pair<int, uint64_t>> costTrail;     // (level - 1, previous total); (MARK, 0) a mark
    COST cost;                                           // [0, levels)
};

}  // namespace quarn
