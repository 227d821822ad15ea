// Unfounded-set propagation over the cyclic head-cycle-free components of
// the ground dependency graph.
//
// Basic idea. A component is queued when one of its atoms loses a potential
// support. Its check finds the component's greatest unfounded set: an atom
// is supported when it is not false and has a rule whose body is not false,
// whose head has no true or must-be-true atom outside the component, and
// whose positive body atoms inside the component are all supported (least
// fixpoint). What stays unsupported is unfounded: in the order of the
// component, an undefined atom becomes false, and a true or must-be-true
// one is a conflict.
//
// The whole-component computation marks as supported every atom with such a
// rule without positive body atoms inside the component, then lets support
// travel along the rules internal to the component, one counter per rule
// (the positive body atoms inside the component not yet supported).
//
// The incremental computation keeps one source rule per atom (see
// model_generator.h) and re-examines only the pending atoms whose source no
// longer holds and, transitively, the atoms whose source reads one of them:
// everything else keeps a well-founded support. The re-examined atoms are
// supported again by the same fixpoint with the others as its base; those
// left without a source are the greatest unfounded set, the same set as
// the whole-component computation gives.
#include <algorithm>

#include "analysis/depgraph.h"
#include "core/internal_error.h"
#include "model_generator.h"

namespace quarn {

// Built with QU_UNFOUNDED_CHECK, every check compares both computations
// and a difference is an internal error (a build for differential runs).
#ifdef QU_UNFOUNDED_CHECK
UnfoundedSetMethod UnfoundedSets = UnfoundedSetMethod::CHECKED;
#else
UnfoundedSetMethod UnfoundedSets = UnfoundedSetMethod::INCREMENTAL;
#endif
unsigned long UnfoundedSetMismatches = 0;

void MODEL_GENERATOR::QueueComponentForGUS(unsigned component) {
    if (component == DG_NO_COMPONENT || component >= componentGus.size()) return;
    if (!componentGus[component] || componentQueued[component]) return;
    componentQueued[component] = 1;
    componentQueue.push_back(component);
}

bool MODEL_GENERATOR::ComputeGUS(unsigned c, GINTERPRET& I) {
    if (!sourcesOn) {
        MarkGUSSupportFromScratch(c, I);
        return PropagateGUSSupport(c, I);
    }
    FindGUSBySources(c, I);
    if (UnfoundedSets == UnfoundedSetMethod::CHECKED) {
        MarkGUSSupportFromScratch(c, I);
        size_t i = 0;
        bool same = true;
        for (unsigned x : graph->components[c]) {
            if (x >= atomCount || isAggregateAtom[x] || unfoundedInterpretation[x] != TruthValue::UNDEFINED) continue;
            if (i == unfoundedFound.size() || unfoundedFound[i] != x) {
                same = false;
                break;
            }
            ++i;
        }
        if (!same || i != unfoundedFound.size()) {
            ++UnfoundedSetMismatches;
#ifdef QU_UNFOUNDED_CHECK
            internalError("incremental unfounded set differs from the whole-component one");
#endif
            return PropagateGUSSupport(c, I);
        }
    }
    for (uint32_t x : unfoundedFound) {
        const TruthValue v = I[x];
        if (isTrueOrMustBeTrueValue(v)) return false;
        if (v == TruthValue::UNDEFINED) makeFalse(x, I);
    }
    return true;
}

// ---- The whole-component computation ----------------------------------------------

void MODEL_GENERATOR::MarkGUSSupportFromScratch(unsigned c, GINTERPRET& I) {
    for (unsigned a : graph->components[c]) {
        const bool aFalse = I[a] == TruthValue::FALSE;
        if (aFalse) {
            unfoundedInterpretation.setValueSilently(a, TruthValue::FALSE);
        } else {
            unfoundedInterpretation.setValueSilently(a, TruthValue::UNDEFINED);
        }
        bool supported = false;
        for (uint32_t ri : headOccurrences.of(a)) {
            GRULE& r = (*rules)[ri];
            if (aFalse || supported || !sourceRuleHolds(ri, c, I)) {
                r.waiting = false;
                continue;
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
    SpreadGUSSupport(c);
}

void MODEL_GENERATOR::SpreadGUSSupport(unsigned c) {
    while (supportQueueHead < supportQueue.size()) {
        const uint32_t a = supportQueue[supportQueueHead++];
        for (uint32_t ri : positiveOccurrences.of(a).internal()) {
            GRULE& r = (*rules)[ri];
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
}

bool MODEL_GENERATOR::PropagateGUSSupport(unsigned c, GINTERPRET& I) {
    for (unsigned x : graph->components[c]) {
        if (unfoundedInterpretation[x] != TruthValue::UNDEFINED || isAggregateAtom[x]) continue;
        const TruthValue v = I[x];
        if (isTrueOrMustBeTrueValue(v)) return false;
        if (v == TruthValue::UNDEFINED) makeFalse(x, I);
    }
    return true;
}

// Whether r can support its head atom in component c: its body is not
// false and no head atom outside c is true or must-be-true.
inline bool MODEL_GENERATOR::sourceRuleHolds(uint32_t ri, unsigned c, const GINTERPRET& I) const {
    // (Only a body literal makes the body false.)
    const RULE_COUNTS& k = ruleCounts[ri];
    if (k.satisfactionState == 1 || k.satisfactionState == 3) return false;
    if (k.satisfactionState == 2 || k.mustBeTrueHead > 0) {
        for (uint32_t x : ruleHead(ri)) {
            if (atomComponent[x] != c && isTrueOrMustBeTrueValue(I[x])) return false;
        }
    }
    return true;
}

// ---- Source rules ------------------------------------------------------------------

// A new run: no atom has a source, every atom of a checked component is
// pending.
void MODEL_GENERATOR::ResetSources() {
    sourcesOn = gusOn && UnfoundedSets != UnfoundedSetMethod::FROM_SCRATCH;
    if (!sourcesOn) return;
    sourceRule.assign(atomCount, 0);
    componentPosition.assign(atomCount, 0);
    sourcePendingFlag.assign(atomCount, 0);
    atomEpoch.assign(atomCount, 0);
    ruleEpoch.assign(rules->size(), 0);
    ruleWaiting.assign(rules->size(), 0);
    sourceEpoch = 0;
    sourceTrail.clear();
    for (unsigned& live : sourceLevelLive) live = 0;
    sourcePending.resize(graph->componentCount());
    for (unsigned c : gusComponents) {
        std::vector<uint32_t>& pending = sourcePending[c];
        pending.clear();
        uint32_t position = 0;
        for (unsigned a : graph->components[c]) {
            if (a >= atomCount) continue;
            componentPosition[a] = position++;
            if (isAggregateAtom[a]) continue;
            sourcePendingFlag[a] = 1;
            pending.push_back(a);
        }
    }
    reexamined.reserve(atomCount);
    sourceTrail.reserve(atomCount);
    unfoundedFound.reserve(atomCount);
}

void MODEL_GENERATOR::addSourcePending(uint32_t a) {
    if (sourcePendingFlag[a]) return;
    sourcePendingFlag[a] = 1;
    sourcePending[atomComponent[a]].push_back(a);
}

// A source found deeper in the search stays valid when the search goes back
// up: it held on an interpretation that extends the current one, and
// whether a rule can support an atom (its body not false, no head atom
// outside the component true or must-be-true) only gets easier to satisfy
// as values are taken back. So backtracking keeps every source; only the
// atoms a check of a level since left found without one are listed as
// pending again, as they may no longer be false.
void MODEL_GENERATOR::syncSources() {
    while (!sourceTrail.empty()) {
        const SOURCE_CHANGE& e = sourceTrail.back();
        if (sourceLevelLive[size_t(e.level)]) break;
        if (sourceRule[e.atom] == 0) addSourcePending(e.atom);
        sourceTrail.pop_back();
    }
}

// a was left without a source by a check at the current level.
void MODEL_GENERATOR::noteSourceless(uint32_t a) {
    while (sourceLevelLive.size() <= size_t(level)) sourceLevelLive.push_back(0);
    unsigned& live = sourceLevelLive[size_t(level)];
    if (!live) {
        supportStack.record(&live, level);
        live = 1;
    }
    sourceTrail.push_back({a, level});
}

void MODEL_GENERATOR::sourceRuleLostSlow(uint32_t r, uint32_t h) {
    if (sourceRule[h] == r + 1) addSourcePending(h);
}

// a became must-be-true: a rule with a in its head no longer supports its
// other head atoms (a is outside their components).
void MODEL_GENERATOR::sourceHeadMustBeTrueSlow(uint32_t a) {
    for (uint32_t ri : headOccurrences.of(a)) {
        const uint32_t s = ri + 1;
        for (uint32_t x : ruleHead(ri)) {
            if (x != a && sourceRule[x] == s) addSourcePending(x);
        }
    }
}

// Fills unfoundedFound with the greatest unfounded set of component c, in
// the component's order, and keeps the sources up to date.
void MODEL_GENERATOR::FindGUSBySources(unsigned c, GINTERPRET& I) {
    syncSources();
    if (++sourceEpoch == 0) {
        std::fill(atomEpoch.begin(), atomEpoch.end(), 0);
        std::fill(ruleEpoch.begin(), ruleEpoch.end(), 0);
        sourceEpoch = 1;
    }
    const uint32_t epoch = sourceEpoch;
    reexamined.clear();
    unfoundedFound.clear();
    auto reexamine = [&](uint32_t a) {
        atomEpoch[a] = epoch;
        reexamined.push_back(a);
        sourceRule[a] = 0;
    };

    // The pending atoms whose source no longer holds.
    std::vector<uint32_t>& pending = sourcePending[c];
    for (uint32_t a : pending) {
        sourcePendingFlag[a] = 0;
        if (atomEpoch[a] == epoch) continue;
        const uint32_t s = sourceRule[a];
        if (s != 0 && I[a] != TruthValue::FALSE && sourceRuleHolds(s - 1, c, I)) continue;
        reexamine(a);
    }
    pending.clear();
    if (reexamined.empty()) return;

    // The atoms whose source reads a re-examined atom, transitively.
    for (size_t i = 0; i < reexamined.size(); ++i) {
        for (uint32_t ri : positiveOccurrences.of(reexamined[i]).internal()) {
            const uint32_t s = ri + 1;
            for (uint32_t x : ruleHead(ri)) {
                if (sourceRule[x] == s && atomComponent[x] == c && atomEpoch[x] != epoch) reexamine(x);
            }
        }
    }

    // New sources: rules that hold with no re-examined atom in the inside
    // positive body support at once; the others wait for those atoms.
    const size_t count = reexamined.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = reexamined[i];
        if (I[a] == TruthValue::FALSE || isAggregateAtom[a]) continue;
        for (uint32_t ri : headOccurrences.of(a)) {
            if (!sourceRuleHolds(ri, c, I)) continue;
            int waiting = 0;
            for (uint32_t b : rulePositive(ri))
                if (atomEpoch[b] == epoch && atomComponent[b] == c && !isAggregateAtom[b]) ++waiting;
            if (waiting > 0) {
                ruleEpoch[ri] = epoch;
                ruleWaiting[ri] = waiting;
                continue;
            }
            sourceRule[a] = ri + 1;
            supportQueue.push_back(a);
            break;
        }
    }
    while (supportQueueHead < supportQueue.size()) {
        const uint32_t a = supportQueue[supportQueueHead++];
        for (uint32_t ri : positiveOccurrences.of(a).internal()) {
            if (ruleEpoch[ri] != epoch || --ruleWaiting[ri] != 0) continue;
            for (uint32_t x : ruleHead(ri)) {
                if (atomComponent[x] != c) continue;
                if (sourceRule[x] == 0) {
                    sourceRule[x] = ri + 1;
                    supportQueue.push_back(x);
                }
                break;
            }
        }
    }
    supportQueue.clear();
    supportQueueHead = 0;

    // Every atom left without a source, false ones too, is recorded so
    // that backtracking lists it as pending again.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = reexamined[i];
        if (sourceRule[a] != 0) continue;
        noteSourceless(a);
        if (I[a] != TruthValue::FALSE && !isAggregateAtom[a]) unfoundedFound.push_back(a);
    }
    std::sort(unfoundedFound.begin(), unfoundedFound.end(),
              [this](uint32_t x, uint32_t y) { return componentPosition[x] < componentPosition[y]; });
}

}  // namespace quarn
