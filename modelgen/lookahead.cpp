// Lookahead: a literal is assumed in a level of its own, propagated, and
// taken back through the trails and the undo stacks; the live heuristic
// counters tell what the assumption caused. An inconsistent assumption
// queues the opposite literal as forced, and PropagateForcedByLookahead
// derives the forced literals at the current level.
//
// A lookahead costs one propagation and its undo; it allocates nothing
// (the trails, stacks and queues keep their room between lookaheads, and
// the counters are copied into sets of the same shape).
#include "model_generator.h"

namespace quarn {

bool MODEL_GENERATOR::Lookahead(GATOM const& atom, bool assumeFalse, bool byChoice, GINTERPRET& I) {
    I.pushChoiceMark();
    ++level;
    counters.reset();

    const uint32_t a = atom.getIndex();
    if (assumeFalse) {
        makeFalse(a, I);
    } else if (byChoice) {
        makeTrueByChoice(a, I);
        countNonHcf(a);
    } else {
        makeMustBeTrue(a, I);
    }
    const bool consistent = Propagate(I);
    if (counters.costAfter) *counters.costAfter = I.getCost();

    --level;
    I.undoToChoiceMark();
    undoCounters(level);

    if (consistent) return false;
    forcedQueue.emplace_back(assumeFalse ? TruthValue::MUST_BE_TRUE : TruthValue::FALSE, atom);
    return true;
}

bool MODEL_GENERATOR::LookaheadPT(GATOM const& a, bool negative, GINTERPRET& I, HeuristicCounters* first,
                                  HeuristicCounters* second) {
    const size_t chosenMark = chosenAtoms.size();
    bool inconsistent = false;
    // The candidate's first branch: a head atom true by choice, a negative
    // literal's atom false.
    if (first) {
        ++lookaheads;
        inconsistent =
            ReusableLookahead(a, negative ? LOOKAHEAD_CACHE::KIND_FALSE : LOOKAHEAD_CACHE::KIND_CHOSEN, I, *first);
        if (inconsistent) ++inconsistentLookaheads;
    }
    // Its complement: a head atom false, a negative literal's atom
    // must-be-true.
    if (second && !inconsistent) {
        ++lookaheads;
        inconsistent = ReusableLookahead(
            a, negative ? LOOKAHEAD_CACHE::KIND_MUST_BE_TRUE : LOOKAHEAD_CACHE::KIND_FALSE, I, *second);
        if (inconsistent) ++inconsistentLookaheads;
    }
    // Atoms the propagation marked as chosen were taken back with it.
    while (chosenAtoms.size() > chosenMark) {
        chosenFlags[chosenAtoms.back().getIndex()] = 0;
        chosenAtoms.pop_back();
    }
    return !inconsistent;
}

bool MODEL_GENERATOR::PropagateForcedByLookahead(GINTERPRET& I) {
    for (const auto& [v, atom] : forcedQueue) {
        const uint32_t a = atom.getIndex();
        const TruthValue current = I[a];
        bool contradiction = false;
        if (v == TruthValue::FALSE) {
            if (current == TruthValue::UNDEFINED)
                makeFalse(a, I);
            else
                contradiction = current != TruthValue::FALSE;
        } else {
            if (current == TruthValue::UNDEFINED)
                makeMustBeTrue(a, I);
            else
                contradiction = current == TruthValue::FALSE;
        }
        if (contradiction) {
            forcedQueue.clear();
            // Values already forced stay for the caller's undo, but nothing
            // may be left queued for a later propagation.
            queue.clear();
            queueHead = 0;
            return false;
        }
    }
    forcedQueue.clear();
    return Propagate(I);
}

}  // namespace quarn
