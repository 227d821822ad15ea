// The deterministic consequences drawn before any choice, and the printer
// of the well-founded model ("-wf") and of the deterministic consequences
// ("-det").
#include <iostream>

#include "core/ground_atom.h"
#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

bool MODEL_GENERATOR::ComputeWellFounded(GINTERPRET& I) {
    // The bound of the run: the user's bound while the optimum is sought.
    if (!optimumFound) {
        currentBound = costBound;
        if (costBoundGiven) optimumFound = true;
    }

    // Atoms that no rule can support are false; those that no body reads
    // need no propagation. An element of an aggregate's ground set is read
    // through that aggregate: it is queued, so that the aggregate counts it
    // false (instantiation may have dropped its every rule after taking it
    // for possible in the set).
    for (uint32_t a = 0; a < atomCount; ++a) {
        if (potentialSupport[a] != 0 || isAggregateAtom[a]) continue;
        if (!inAggregateSet(a) && positiveOccurrences.of(a).empty() && negativeOccurrences.of(a).empty() &&
            positiveConstraintOccurrences.of(a).empty() && negativeConstraintOccurrences.of(a).empty() &&
            positiveWeakOccurrences.of(a).empty() && negativeWeakOccurrences.of(a).empty()) {
            I.setValueSilently(a, TruthValue::FALSE);
        } else {
            makeFalse(a, I);
        }
    }

    // Rules with at most one open literal (facts).
    for (uint32_t ri = 0; ri < rules->size(); ++ri) {
        const RULE_COUNTS& r = ruleCounts[ri];
        const int open = int(r.undefinedHead) + int(r.undefinedPositiveBody) + int(r.undefinedNegativeBody) -
                         int(r.mustBeTruePositiveBody);
        if (open <= 1 && !Propagate_DeriveFromRule(ri, I)) return false;
    }

    auto deriveSingle = [this, &I](const GCONSTRAINT& c, unsigned undefinedPositive) {
        const GCONJUNCTION& body = c.getBody();
        if (undefinedPositive == 1) {
            for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
                if (I[it->getAtom().getIndex()] == TruthValue::UNDEFINED) {
                    makeFalse(it->getAtom().getIndex(), I);
                    return;
                }
        } else {
            for (auto it = body.neg_begin(); it != body.neg_end(); ++it)
                if (I[it->getAtom().getIndex()] == TruthValue::UNDEFINED) {
                    makeMustBeTrue(it->getAtom().getIndex(), I);
                    return;
                }
        }
    };
    if (!wellFoundedFlag) {
        for (size_t ci = 0; ci < constraints->size(); ++ci) {
            const CONSTRAINT_COUNTS& k = constraintCounts[ci];
            const unsigned open = k.undefinedPositive + k.undefinedNegative;
            if (open >= 2) continue;
            if (open == 0) return false;
            deriveSingle((*constraints)[ci], k.undefinedPositive);
        }
        for (unsigned w = 0; w < weakConstraints->size(); ++w) {
            const GWEAKCONSTRAINT& c = (*weakConstraints)[w];
            if (c.undefinedPositive + c.undefinedNegative != 1) continue;
            if (boundTestWith(I, weakLevel[w], weakWeight[w])) deriveSingle(c, c.undefinedPositive);
        }
    }
    return Propagate(I);
}

void MODEL_GENERATOR::PrintWellFoundedModel(bool wf) {
    timers[TIMER_ALL_MODELS].start();
    timers[TIMER_FIRST_MODEL].start();
    wellFoundedFlag = wf;

    GINTERPRET I(atomCount, levels);
    level = 0;
    chosenFlags.assign(atomCount, 0);

    timers[TIMER_INIT].start();
    InitDataStructures(I);
    markInertAtoms();
    timers[TIMER_INIT].stop();
    if (gusOn) queueUnfoundedComponents();
    timers[TIMER_WELLFOUNDED].start();
    wfInconsistent = !ComputeWellFounded(I);
    timers[TIMER_WELLFOUNDED].stop();

    if (!wfInconsistent) {
        std::ostream& out = std::cout;
        out << (wf ? "True: {" : "{");
        bool printed = false;
        if (FactsInOutput && edb) printed = edb->printCensored(out, false);
        if (trueAtoms) printed = trueAtoms->printCensored(out, printed);
        for (uint32_t a = 0; a < atomCount; ++a) {
            if (!isTrueValue(I[a])) continue;
            const ATOM& atom = GroundAtomsTable.get(a);
            if (atom.isCensored()) continue;
            if (printed) out << ", ";
            if (SatLike)
                out << a;
            else
                out << atom;
            printed = true;
        }
        out << "}\n";
        if (wf) {
            out << "Undefined: {";
            bool first = true;
            for (uint32_t a = 0; a < atomCount; ++a) {
                if (I[a] != TruthValue::UNDEFINED || headOccurrences.of(a).empty()) continue;
                const ATOM& atom = GroundAtomsTable.get(a);
                if (atom.isCensored()) continue;
                if (!first) out << ", ";
                out << atom;
                first = false;
            }
            out << "}\n";
        }
    }

    unwindCounters();
    Cleanup();
    wellFoundedFlag = false;
    timers[TIMER_ALL_MODELS].stop();
    timers[TIMER_FIRST_MODEL].stop();
}

}  // namespace quarn
