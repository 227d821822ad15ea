// Weak-constraint optimisation: the branch and bound over the cost of the
// interpretation. Accepted answer sets set the bound, are kept as the best
// model and are reported once their cost is proved optimal (at once under
// "-wctrace" and "-costbound="); after a branch that lowered the bound, the
// weak constraints with one open literal that may no longer become violated
// are turned into derivations.
//
// The bound test: violating a weak constraint is forbidden when the new cost
// is not below the bound while the optimum is sought (only strictly better
// answer sets are wanted), and when it is above the bound once the bound is
// final (every answer set up to it is wanted). Costs compare level by level
// from the highest down.
#include "model_generator.h"

namespace quarn {

namespace {

// The bound test for `cost` with `weight` added at `atLevel` (from 1; 0 adds
// nothing). Totals stay far below 2^64 (see COST), so the sum cannot wrap.
bool boundExceeded(const COST& cost, unsigned atLevel, uint32_t weight, const COST& bound, bool final) {
    for (unsigned i = cost.getLevels(); i-- > 0;) {
        const uint64_t x = cost[i] + (i + 1 == atLevel ? weight : 0);
        const uint64_t b = i < bound.getLevels() ? bound[i] : COST::NO_BOUND;
        if (x != b) return x > b;
    }
    return !final;
}

}  // namespace

void MODEL_GENERATOR::FoundModel(GINTERPRET& I) {
    if (!optimumFound) {
        currentBound = I.getCost();
        ++boundUpdates;
    }
    if (bestModel)
        *bestModel = I;
    else
        bestModel = std::make_unique<GINTERPRET>(I);

    if (optimumFound) {
        ++modelsComputed;
    } else if (compare(I.getCost(), referenceCost) == 0) {
        // No answer set can cost less than the deterministic consequences.
        optimumFound = true;
        ++modelsComputed;
    }

    if (!modelCallback) return;
    GINTERPRET* model = nullptr;
    if (!hasWeakConstraints)
        model = &I;
    else if (optimumFound || traceWeakModels || costBoundGiven)
        model = bestModel.get();
    if (!model) return;
    timers[TIMER_CALLBACKS].start();
    const bool goOn = modelCallback(this, trueAtoms, model);
    timers[TIMER_CALLBACKS].stop();
    if (!goOn) searchState = SEARCH_STOP;
}

bool MODEL_GENERATOR::possibleInferenceFromWeakConstraint(GWEAKCONSTRAINT const& w, COST const& cost) const {
    if (wellFoundedFlag || w.undefinedPositive + w.undefinedNegative != 1) return false;
    const unsigned atLevel = unsigned(w.getLevel().getInt());
    const uint32_t weight = uint32_t(w.getWeight().getInt());
    return boundExceeded(cost, atLevel, weight, currentBound, optimumFound);
}

bool MODEL_GENERATOR::Propagate_DeriveFromConstraint(GCONSTRAINT const& c, GINTERPRET& I) {
    if (wellFoundedFlag) return true;
    const GCONJUNCTION& body = c.getBody();
    if (c.undefinedPositive == 1) {
        for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
            if (I.isUndefined(it->getAtom())) {
                makeFalse(it->getAtom().getIndex(), I);
                break;
            }
        return true;
    }
    if (c.undefinedNegative == 1) {
        for (auto it = body.neg_begin(); it != body.neg_end(); ++it)
            if (I.isUndefined(it->getAtom())) {
                makeMustBeTrue(it->getAtom().getIndex(), I);
                break;
            }
        return true;
    }
    return false;
}

// After the first branch of a choice, while the optimum is sought. A branch
// that found an answer set lowered the bound: when the bound has come down
// to the cost of this level, nothing strictly better lies below and the
// level is done (false). Otherwise the weak constraints with one open
// literal whose violation the new bound forbids derive that literal's
// complement, and the derivations are propagated at once, so that the
// complement of the branch starts from them; an inconsistency there also
// ends the level.
bool MODEL_GENERATOR::PruneAfterBranch(GINTERPRET& I, unsigned boundUpdatesBefore) {
    if (optimumFound) return true;
    if (compare(I.getCost(), currentBound) == 0) return false;
    if (boundUpdates == boundUpdatesBefore) return true;
    bool derived = false;
    for (const GWEAKCONSTRAINT& w : *weakConstraints) {
        if (w.satisfied || !possibleInferenceFromWeakConstraint(w, I.getCost())) continue;
        derived = Propagate_DeriveFromConstraint(w, I) || derived;
    }
    return !derived || Propagate(I);
}

}  // namespace quarn
