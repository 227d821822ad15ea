// Unfounded-set propagation over the cyclic head-cycle-free components of
// the ground dependency graph.
//
// Basic idea. A component is queued when one of its atoms loses a potential
// support. Its check marks as supported every atom with a rule whose body is
// not false, whose head has no true or must-be-true atom outside the
// component, and whose positive body has no atom inside the component; then
// support travels along the rules internal to the component, one counter per
// rule (the positive body atoms inside the component not yet supported).
// What stays unsupported is the greatest unfounded set of the component: its
// undefined atoms become false, and a true or must-be-true one is a conflict.
#include "analysis/depgraph.h"
#include "model_generator.h"

namespace quarn {

void MODEL_GENERATOR::QueueComponentForGUS(unsigned component) {
    if (component == DG_NO_COMPONENT || component >= componentGus.size()) return;
    if (!componentGus[component] || componentQueued[component]) return;
    componentQueued[component] = 1;
    componentQueue.push_back(component);
}

bool MODEL_GENERATOR::ComputeGUS(unsigned c, GINTERPRET& I) {
    bool someNotFalse = false;
    for (unsigned a : graph->components[c]) {
        const bool aFalse = I[a] == TruthValue::FALSE;
        if (aFalse) {
            unfoundedInterpretation.setValueSilently(a, TruthValue::FALSE);
        } else {
            unfoundedInterpretation.setValueSilently(a, TruthValue::UNDEFINED);
            someNotFalse = true;
        }
        bool supported = false;
        for (GRULE* rp : headOccurrences.of(a)) {
            GRULE& r = *rp;
            if (aFalse || supported) {
                r.waiting = false;
                continue;
            }
            if (r.getBody() && (r.satisfactionState == 1 || r.satisfactionState == 3)) {
                r.waiting = false;
                continue;
            }
            if (r.satisfactionState == 2 || r.satisfactionState == 3 || r.mustBeTrueHead > 0) {
                bool outsideTrue = false;
                for (GATOM h : *r.getHead()) {
                    const uint32_t x = h.getIndex();
                    if (atomComponent[x] != c && isTrueOrMustBeTrueValue(I[x])) {
                        outsideTrue = true;
                        break;
                    }
                }
                if (outsideTrue) {
                    r.waiting = false;
                    continue;
                }
            }
            int inside = 0;
            if (const GCONJUNCTION* body = r.getBody())
                for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
                    const uint32_t b = it->getAtom().getIndex();
                    if (atomComponent[b] == c && !isAggregateAtom[b]) ++inside;
                }
            r.unsupportedCount = inside;
            if (inside > 0) {
                r.waiting = true;
                continue;
            }
            if (unfoundedInterpretation[a] != TruthValue::TRUE_BY_CHOICE) {
                unfoundedInterpretation.setValueSilently(a, TruthValue::TRUE_BY_CHOICE);
                supportQueue.push_back(a);
            }
            supported = true;
            r.waiting = false;
        }
    }
    if (!someNotFalse) return true;
    return PropagateGUSSupport(c, I);
}

bool MODEL_GENERATOR::PropagateGUSSupport(unsigned c, GINTERPRET& I) {
    while (supportQueueHead < supportQueue.size()) {
        const uint32_t a = supportQueue[supportQueueHead++];
        for (GRULE* rp : positiveOccurrences.of(a).internal()) {
            GRULE& r = *rp;
            if (!r.waiting) continue;
            if (--r.unsupportedCount != 0) continue;
            for (GATOM h : *r.getHead()) {
                const uint32_t x = h.getIndex();
                if (atomComponent[x] != c) continue;
                if (unfoundedInterpretation[x] != TruthValue::TRUE_BY_CHOICE) {
                    unfoundedInterpretation.setValueSilently(x, TruthValue::TRUE_BY_CHOICE);
                    supportQueue.push_back(x);
                }
                break;
            }
        }
    }
    supportQueue.clear();
    supportQueueHead = 0;
    for (unsigned x : graph->components[c]) {
        if (unfoundedInterpretation[x] != TruthValue::UNDEFINED || isAggregateAtom[x]) continue;
        const TruthValue v = I[x];
        if (isTrueOrMustBeTrueValue(v)) return false;
        if (v == TruthValue::UNDEFINED) makeFalse(x, I);
    }
    return true;
}

}  // namespace quarn
