// Propagation: the loop over the propagation queue and the four steps it
// calls by the value an atom has just been given (false, must-be-true, true
// from must-be-true, true from undefined), with the rule-level inferences
// they share and the constraint and weak-constraint counters.
//
// Every step walks only the occurrence lists of the changed atom; a rule is
// looked at again only when one of its counters reaches a threshold. Every
// counter change is recorded on an undo stack first. A step returns false on
// an inconsistency and leaves what it changed for the caller's undo.
#include "model_generator.h"

namespace quarn {

namespace {

// On a rule's counters (RULE_COUNTS).
// U(r): the literals of r still open; a must-be-true positive body atom
// counts as decided, a must-be-true head atom as open.
template <typename K>
inline int openLiterals(const K& r) {
    return int(r.undefinedHead) + int(r.undefinedPositiveBody) + int(r.undefinedNegativeBody) -
           int(r.mustBeTruePositiveBody);
}
template <typename K>
inline bool bodyClosed(const K& r) {
    return r.undefinedPositiveBody == 0 && r.undefinedNegativeBody == 0;
}
template <typename K>
inline bool bodyNotFalse(const K& r) {
    return r.satisfactionState == 0 || r.satisfactionState == 2;
}
// No undefined body literal is left but must-be-true positive ones.
template <typename K>
inline bool bodyOnlyMustBeTrueOpen(const K& r) {
    return r.undefinedNegativeBody + r.undefinedPositiveBody == r.mustBeTruePositiveBody;
}

}  // namespace

// ---- Setting values -------------------------------------------------------------

void MODEL_GENERATOR::makeFalse(uint32_t a, GINTERPRET& I) {
    ++counters.literalsDerived;
    assign(a, TruthValue::FALSE, I);
}

// An atom made false whose PropagateFalse would do nothing: it is set and
// counted as makeFalse does, but not queued. supportWithdrawn calls it for
// an inert atom (see markInertAtoms) that the satisfied rule r no longer
// supports. PropagateFalse acts only through the atom's occurrence lists
// and aggregate sets; an inert atom's one list entry is its head
// occurrence in r, and PropagateFalse passes over a satisfied rule. r
// stays satisfied until the propagation is undone, so the skipped queue
// entry would change no counter and derive nothing, and the entries that
// remain are taken in the same order. A lookahead with many head atoms
// losing their only support (one wide disjunction) thus makes no pass
// over them beyond the assignment itself.
void MODEL_GENERATOR::makeFalseUnqueued(uint32_t a, GINTERPRET& I) {
    ++counters.literalsDerived;
    I.setValue(a, TruthValue::FALSE);
    if (lookaheadCache.isOn()) noteAssigned(a, TruthValue::FALSE, I);
}

void MODEL_GENERATOR::markInertAtoms() {
    inertFalseOn = skipInertFalse;
    falseIsInert.assign(atomCount, 0);
    for (uint32_t a = 0; a < atomCount; ++a) {
        if (isAggregateAtom[a] || inAggregateSet(a)) continue;
        if (headOccurrences.of(a).end() - headOccurrences.of(a).begin() != 1) continue;
        if (!positiveOccurrences.of(a).empty() || !negativeOccurrences.of(a).empty()) continue;
        if (!positiveConstraintOccurrences.of(a).empty() || !negativeConstraintOccurrences.of(a).empty()) continue;
        if (!positiveWeakOccurrences.of(a).empty() || !negativeWeakOccurrences.of(a).empty()) continue;
        falseIsInert[a] = 1;
    }
}

void MODEL_GENERATOR::makeMustBeTrue(uint32_t a, GINTERPRET& I) {
    ++counters.literalsDerived;
    ++counters.mbtIntroduced;
    if (potentialSupport[a] == 2) ++counters.mbt2Introduced;
    if (potentialSupport[a] == 3) ++counters.mbt3Introduced;
    assign(a, TruthValue::MUST_BE_TRUE, I);
}

void MODEL_GENERATOR::makeTrueByChoice(uint32_t a, GINTERPRET& I) {
    ++counters.literalsDerived;
    assign(a, TruthValue::TRUE_BY_CHOICE, I);
}

void MODEL_GENERATOR::makeSupported(uint32_t a, GINTERPRET& I) {
    ++counters.mbtEliminated;
    if (potentialSupport[a] == 2) ++counters.mbt2Eliminated;
    if (potentialSupport[a] == 3) ++counters.mbt3Eliminated;
    assign(a, TruthValue::TRUE, I);
}

void MODEL_GENERATOR::countNonHcf(uint32_t a) {
    if (!isAggregateAtom[a] && inNonHcfComponent[a]) ++counters.nonHcfTrueAtoms;
}

void MODEL_GENERATOR::markChosen(uint32_t a) {
    chosenFlags[a] = 1;
    chosenAtoms.push_back(GATOM::fromIndex(a));
}

void MODEL_GENERATOR::queueComponentOf(uint32_t a) {
    if (gusOn) QueueComponentForGUS(atomComponent[a]);
}

void MODEL_GENERATOR::Propagate_Derive_False(GATOM const& a, GINTERPRET& I) { makeFalse(a.getIndex(), I); }

void MODEL_GENERATOR::Propagate_Derive_MustBeTrue(GATOM const& a, GINTERPRET& I) {
    makeMustBeTrue(a.getIndex(), I);
}

// ---- The loop --------------------------------------------------------------------

bool MODEL_GENERATOR::Propagate(GINTERPRET& I) {
    for (;;) {
        weakFlag = false;
        bool ok = true;
        while (ok && queueHead < queue.size()) {
            const auto [v, a] = queue[queueHead++];
            switch (v) {
            case TruthValue::FALSE: ok = PropagateFalse(a, I); break;
            case TruthValue::MUST_BE_TRUE: ok = PropagateMustBeTrue(a, I); break;
            case TruthValue::TRUE: ok = PropagateTrue(a, I); break;
            case TruthValue::TRUE_BY_CHOICE: ok = PropagatePositiveFromUndefined(a, I); break;
            default: break;
            }
        }
        if (ok) {
            queue.clear();
            queueHead = 0;
            if (gusOn) {
                while (ok && componentQueueHead < componentQueue.size()) {
                    const unsigned c = componentQueue[componentQueueHead];
                    ok = ComputeGUS(c, I);
                    componentQueued[c] = 0;
                    ++componentQueueHead;
                }
                if (componentQueueHead == componentQueue.size()) {
                    componentQueue.clear();
                    componentQueueHead = 0;
                }
            }
        }
        if (ok && !wellFoundedFlag && weakFlag) ok = weakConstraintRescan(I);
        if (!ok) {
            queue.clear();
            queueHead = 0;
            if (gusOn) {
                for (size_t i = componentQueueHead; i < componentQueue.size(); ++i)
                    componentQueued[componentQueue[i]] = 0;
                componentQueue.clear();
                componentQueueHead = 0;
            }
            return false;
        }
        if (queueHead == queue.size()) return true;
    }
}

// ---- The four steps ----------------------------------------------------------------
//
// The weak-constraint lists are not read when the program has no weak
// constraints, nor the aggregate lists when no aggregate set holds an atom:
// every one of them is empty then, and each would cost a cold read per step.

bool MODEL_GENERATOR::PropagateFalse(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    auto rulesOf = [a](const OCCURRENCES& list) -> std::span<const uint32_t> {
        const uint32_t* rules = list.rules.data();
        return {rules + list.offsets[a], rules + list.offsets[a + 1]};
    };
    const bool weak = !weakConstraints->empty();
    markStep(a, false);
    if (isAggregateAtom[a])
        PropagateFalseAggregate(atom, I);
    else if (inAggregateSet(a) && !PropagateInAggregate(atom, I, false))
        return false;

    for (uint32_t r : rulesOf(positiveOccurrences))
        if (!Propagate_RuleBecomesSatisfiedByBody(r, I)) return false;

    satisfyConstraints(constraintList(a, false));
    if (weak)
        for (unsigned w : positiveWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    for (uint32_t r : rulesOf(negativeOccurrences)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (!bodyNotFalse(k)) continue;
        recordCount(r, NEGATIVE_DECREASED);
        --k.undefinedNegativeBody;
        if (k.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            if (!bodyAdvanced(r, I)) return false;
            if (bodyOnlyMustBeTrueOpen(k)) ++counters.rulesClosed;
        }
    }

    for (uint32_t r : rulesOf(headOccurrences)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0) continue;
        recordCount(r, HEAD_DECREASED);
        --k.undefinedHead;
        if (openLiterals(k) < 2 && !Propagate_DeriveFromRule(r, I)) return false;
        if (k.undefinedHead == 0) ++counters.rulesClosed;
    }

    if (!shrinkConstraints<true>(constraintList(a, true), I)) return false;
    if (!weak) return true;
    for (unsigned w : negativeWeakOccurrences.of(a)) {
        GWEAKCONSTRAINT& c = (*weakConstraints)[w];
        if (c.satisfied) continue;
        record(c.undefinedNegative);
        --c.undefinedNegative;
        if (!weakConstraintShrunk(w, I)) return false;
    }
    return true;
}

bool MODEL_GENERATOR::PropagateMustBeTrue(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    const bool weak = !weakConstraints->empty();
    markStep(a, true);
    // The unfounded-set check's source rules: a rule with a in its head no
    // longer supports its other head atoms.
    sourceHeadMustBeTrue(a);
    if (isAggregateAtom[a])
        PropagateMustBeTrueAggregate(atom, I);
    else if (inAggregateSet(a) && !PropagateInAggregate(atom, I, true))
        return false;

    for (uint32_t r : negativeOccurrences.of(a))
        if (!Propagate_RuleBecomesSatisfiedByBody(r, I)) return false;

    satisfyConstraints(constraintList(a, true));
    if (weak)
        for (unsigned w : negativeWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (uint32_t r : headOccurrences.of(a)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0) continue;
        recordCount(r, MBT_HEAD_INCREASED);
        ++k.mustBeTrueHead;
        if (bodyClosed(k) && !wellFoundedFlag && !forceHeadAtom(r, I)) return false;
    }

    for (uint32_t r : positiveOccurrences.of(a)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0) continue;
        recordCount(r, MBT_POSITIVE_INCREASED);
        ++k.mustBeTruePositiveBody;
        if (openLiterals(k) < 2 && !Propagate_DeriveFromRule(r, I)) return false;
        if (bodyOnlyMustBeTrueOpen(k)) ++counters.rulesClosed;
    }

    if (!shrinkConstraints<false>(constraintList(a, false), I)) return false;
    if (!weak) return true;
    for (unsigned w : positiveWeakOccurrences.of(a)) {
        GWEAKCONSTRAINT& c = (*weakConstraints)[w];
        if (c.satisfied) continue;
        record(c.undefinedPositive);
        --c.undefinedPositive;
        if (!weakConstraintShrunk(w, I)) return false;
    }
    return true;
}

// Step 1 of PropagateTrue, also used by PropagatePositiveFromUndefined: the
// head atom a of r became true.
bool MODEL_GENERATOR::headTrue(uint32_t r, uint32_t a, GINTERPRET& I) {
    const RULE_COUNTS& k = ruleCounts[r];
    switch (k.satisfactionState) {
    case 1:
        setSatisfaction(r, 3);
        return true;
    case 2:
    case 3:
        return supportedAtomLosesRule(r);
    default: {
        if (k.undefinedHead == 0 || bodyOnlyMustBeTrueOpen(k)) ++counters.clausesSatisfiedClosed;
        ++counters.clausesSatisfied;
        setSatisfaction(r, 2);
        if (bodyClosed(k) && !k.outsideNonHcf) ++counters.nonHcfSupportingRules;
        const GATOM atom = GATOM::fromIndex(a);
        return Propagate_RuleSatisfaction_AdjustPotentialSupport(r, &atom, I);
    }
    }
}

void MODEL_GENERATOR::nonHcfSupportTest(uint32_t r) {
    const RULE_COUNTS& k = ruleCounts[r];
    if (bodyClosed(k) && !k.outsideNonHcf) ++counters.nonHcfSupportingRules;
}

bool MODEL_GENERATOR::PropagateTrue(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    for (uint32_t r : headOccurrences.of(a))
        if (!headTrue(r, a, I)) return false;

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (uint32_t r : positiveOccurrences.of(a)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (!bodyNotFalse(k)) continue;
        recordCount(r, POSITIVE_DECREASED);
        --k.undefinedPositiveBody;
        if (k.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            recordCount(r, MBT_POSITIVE_DECREASED);
            --k.mustBeTruePositiveBody;
            if (!bodyAdvanced(r, I)) return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::PropagatePositiveFromUndefined(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    const bool weak = !weakConstraints->empty();
    markStep(a, true);
    if (inAggregateSet(a) && !PropagateInAggregate(atom, I, true)) return false;

    for (uint32_t r : negativeOccurrences.of(a))
        if (!Propagate_RuleBecomesSatisfiedByBody(r, I)) return false;

    for (uint32_t r : headOccurrences.of(a))
        if (!headTrue(r, a, I)) return false;

    satisfyConstraints(constraintList(a, true));
    if (weak)
        for (unsigned w : negativeWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (uint32_t r : positiveOccurrences.of(a)) {
        RULE_COUNTS& k = ruleCounts[r];
        if (!bodyNotFalse(k)) continue;
        recordCount(r, POSITIVE_DECREASED);
        --k.undefinedPositiveBody;
        if (k.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            if (!bodyAdvanced(r, I)) return false;
            if (bodyOnlyMustBeTrueOpen(k)) ++counters.rulesClosed;
        }
    }

    if (!shrinkConstraints<false>(constraintList(a, false), I)) return false;
    if (!weak) return true;
    for (unsigned w : positiveWeakOccurrences.of(a)) {
        GWEAKCONSTRAINT& c = (*weakConstraints)[w];
        if (c.satisfied) continue;
        record(c.undefinedPositive);
        --c.undefinedPositive;
        if (!weakConstraintShrunk(w, I)) return false;
    }
    return true;
}

// ---- Rule-level inferences ------------------------------------------------------------

bool MODEL_GENERATOR::Propagate_DeriveFromRule(uint32_t ri, GINTERPRET& I) {
    const RULE_COUNTS& r = ruleCounts[ri];
    constexpr uint32_t NONE = UINT32_MAX;
    auto firstUndefined = [&I](std::span<const uint32_t> atoms) -> uint32_t {
        for (uint32_t x : atoms)
            if (I[x] == TruthValue::UNDEFINED) return x;
        return NONE;
    };
    const unsigned M = r.mustBeTruePositiveBody;
    if (r.undefinedHead == 1) {
        for (uint32_t x : ruleHead(ri)) {
            const TruthValue v = I[x];
            if (M > 0) {
                if (v == TruthValue::UNDEFINED) {
                    makeMustBeTrue(x, I);
                    break;
                }
            } else if (v == TruthValue::UNDEFINED || v == TruthValue::MUST_BE_TRUE) {
                if (v == TruthValue::UNDEFINED)
                    makeTrueByChoice(x, I);
                else
                    makeSupported(x, I);
                countNonHcf(x);
                break;
            }
        }
        return true;
    }
    if (r.undefinedPositiveBody - M == 1) {
        if (!wellFoundedFlag)
            if (const uint32_t x = firstUndefined(rulePositive(ri)); x != NONE) makeFalse(x, I);
        return true;
    }
    if (r.undefinedNegativeBody != 1) return false;
    if (!wellFoundedFlag)
        if (const uint32_t x = firstUndefined(ruleNegative(ri)); x != NONE) makeMustBeTrue(x, I);
    return true;
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByBody(uint32_t r, GINTERPRET& I) {
    const RULE_COUNTS& k = ruleCounts[r];
    switch (k.satisfactionState) {
    case 0: {
        if (k.undefinedHead == 0 || bodyOnlyMustBeTrueOpen(k)) ++counters.clausesSatisfiedClosed;
        ++counters.clausesSatisfied;
        setSatisfaction(r, 1);
        for (uint32_t h : ruleHead(r))
            if (!supportWithdrawn(r, h, I)) return false;
        return true;
    }
    case 2:
        setSatisfaction(r, 3);
        return supportedAtomLosesRule(r);
    default:
        return true;
    }
}

inline bool MODEL_GENERATOR::Propagate_RuleSatisfaction_AdjustPotentialSupport(uint32_t r, GATOM const* a,
                                                                               GINTERPRET& I) {
    const uint32_t supported = a->getIndex();
    for (uint32_t h : ruleHead(r)) {
        if (h == supported) {
            setSupportedAtom(r, supported);
        } else if (!supportWithdrawn(r, h, I)) {
            return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::Propagate_OnePotentiallySupportingRule(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    constexpr uint32_t NONE = UINT32_MAX;
    uint32_t found = NONE;
    for (uint32_t ri : headOccurrences.of(a)) {
        const RULE_COUNTS& k = ruleCounts[ri];
        if (k.supportedAtom == NO_SUPPORTED_ATOM ? k.satisfactionState == 0 : k.supportedAtom == a) {
            found = ri;
            break;
        }
    }
    if (inLookahead) noteSupportScan(a);
    if (found == NONE) return true;
    if (ruleCounts[found].mustBeTrueHead > 1) return false;
    const std::span<const uint32_t> positive = rulePositive(found), negative = ruleNegative(found);
    for (uint32_t b : positive)
        if (I[b] == TruthValue::FALSE) return false;
    for (uint32_t b : negative)
        if (isTrueOrMustBeTrueValue(I[b])) return false;
    for (uint32_t h : ruleHead(found)) {
        if (h == a) continue;
        const TruthValue v = I[h];
        if (v == TruthValue::FALSE) continue;
        if (v != TruthValue::UNDEFINED) return false;
        makeFalse(h, I);
    }
    for (uint32_t b : positive) {
        const TruthValue v = I[b];
        if (v == TruthValue::FALSE) return false;
        if (v == TruthValue::UNDEFINED) makeMustBeTrue(b, I);
    }
    for (uint32_t b : negative) {
        const TruthValue v = I[b];
        if (v == TruthValue::FALSE) continue;
        if (v != TruthValue::UNDEFINED) return false;
        makeFalse(b, I);
    }
    return true;
}

// ---- Shared sub-steps ---------------------------------------------------------------------

// S1: a body counter of the unsatisfied rule r changed.
bool MODEL_GENERATOR::bodyAdvanced(uint32_t r, GINTERPRET& I) {
    const RULE_COUNTS& k = ruleCounts[r];
    if (openLiterals(k) < 2) return Propagate_DeriveFromRule(r, I);
    if (k.mustBeTrueHead > 0 && bodyClosed(k) && !wellFoundedFlag) return forceHeadAtom(r, I);
    return true;
}

// S2: the body of r is true; its first must-be-true head atom is supported
// by r unless a head atom of r is true already.
bool MODEL_GENERATOR::forceHeadAtom(uint32_t r, GINTERPRET& I) {
    const std::span<const uint32_t> head = ruleHead(r);
    size_t i = 0;
    while (i < head.size()) {
        const TruthValue v = I[head[i]];
        if (v == TruthValue::MUST_BE_TRUE || isTrueValue(v)) break;
        ++i;
    }
    if (i == head.size()) return true;
    const uint32_t h = head[i];
    if (I[h] != TruthValue::MUST_BE_TRUE) return true;
    if (potentialSupport[h] == 1 && ruleCounts[r].mustBeTrueHead > 1) return false;
    for (size_t j = i + 1; j < head.size(); ++j)
        if (isTrueValue(I[head[j]])) return true;
    makeSupported(h, I);
    countNonHcf(h);
    markChosen(h);
    return true;
}

// S3: r, satisfied by a head atom, got a second reason to be satisfied; the
// atom it supported loses it.
bool MODEL_GENERATOR::supportedAtomLosesRule(uint32_t r) {
    const uint32_t h = ruleCounts[r].supportedAtom;
    if (h == NO_SUPPORTED_ATOM) return true;
    recordSupport(h);
    --potentialSupport[h];
    queueComponentOf(h);
    sourceRuleLost(r, h);
    if (potentialSupport[h] == 0) return false;
    setSupportedAtom(r, NO_SUPPORTED_ATOM);
    return true;
}

// S4: r can no longer support the head atom h.
bool MODEL_GENERATOR::supportWithdrawn(uint32_t r, uint32_t h, GINTERPRET& I) {
    sourceRuleLost(r, h);
    recordSupport(h);
    const unsigned n = --potentialSupport[h];
    const TruthValue v = I[h];
    if (v != TruthValue::FALSE) queueComponentOf(h);
    switch (n) {
    case 0:
        if (v == TruthValue::UNDEFINED) {
            if (inertFalseOn && falseIsInert[h])
                makeFalseUnqueued(h, I);
            else
                makeFalse(h, I);
        } else if (v == TruthValue::MUST_BE_TRUE) {
            return false;
        }
        break;
    case 1:
        if (isTrueOrMustBeTrueValue(v)) return Propagate_OnePotentiallySupportingRule(GATOM::fromIndex(h), I);
        break;
    case 2:
        if (v == TruthValue::MUST_BE_TRUE) {
            ++counters.mbt2Introduced;
            ++counters.mbt3Eliminated;
        }
        break;
    case 3:
        if (v == TruthValue::MUST_BE_TRUE) ++counters.mbt3Introduced;
        break;
    default:
        break;
    }
    return true;
}

namespace {

template <typename C>
const GLITERAL* firstUndefinedLiteral(const C& c, bool negative, const GINTERPRET& I) {
    const GCONJUNCTION& body = c.getBody();
    auto from = negative ? body.neg_begin() : body.pos_begin();
    auto to = negative ? body.neg_end() : body.pos_end();
    for (auto it = from; it != to; ++it)
        if (I[it->getAtom().getIndex()] == TruthValue::UNDEFINED) return &*it;
    return nullptr;
}

}  // namespace

// S5: an undefined counter of the unsatisfied constraint at position ci
// went down.
bool MODEL_GENERATOR::constraintShrunk(unsigned ci, GINTERPRET& I) {
    const unsigned P = constraintCounts[ci].undefinedPositive, N = constraintCounts[ci].undefinedNegative;
    if (P + N > 1) return true;
    const GCONSTRAINT& c = (*constraints)[ci];
    if (P == 1) {
        if (!wellFoundedFlag)
            if (const GLITERAL* l = firstUndefinedLiteral(c, false, I)) makeFalse(l->getAtom().getIndex(), I);
        return true;
    }
    if (N == 0) return false;
    if (!wellFoundedFlag)
        if (const GLITERAL* l = firstUndefinedLiteral(c, true, I)) makeMustBeTrue(l->getAtom().getIndex(), I);
    return true;
}

// S5 over every constraint holding a's literal of the given sign, in
// constraint order: a general one's undefined count goes down, a pair
// follows from its partner's step marks (see CONSTRAINT_LIST). Each part of
// the list is in constraint order, so a list of one part is walked as that
// part.
template <bool negative>
bool MODEL_GENERATOR::shrinkConstraints(const CONSTRAINT_LIST& list, GINTERPRET& I) {
    const uint32_t* const items = constraintItems.data();
    if (list.steps != list.positivePartners) return shrinkMixed<negative>(list, I);
    if (list.positivePartners != list.negativePartners)
        return shrinkPairs<false>(items + list.positivePartners, items + list.negativePartners, I);
    if (list.negativePartners != list.generals)
        return shrinkPairs<true>(items + list.negativePartners, items + list.generals, I);
    if (list.generals != list.end) return shrinkGeneralConstraints<negative>(items + list.generals, items + list.end, I);
    return true;
}

// A pair whose partner x has a negative literal (partnerNegative) or a
// positive one: skipped when the partner's literal is false by its step;
// inconsistent when it is true by its step (the count goes from 1 to 0);
// otherwise the count goes from 2 to 1 and the partner's literal is derived
// false when its atom is undefined.
template <bool partnerNegative>
inline bool MODEL_GENERATOR::shrinkPair(uint32_t x, GINTERPRET& I) {
    if ((partnerNegative ? steppedTrue : steppedFalse)[x]) return true;
    if ((partnerNegative ? steppedFalse : steppedTrue)[x]) return false;
    if (!wellFoundedFlag && I[x] == TruthValue::UNDEFINED) {
        if (partnerNegative)
            makeMustBeTrue(x, I);
        else
            makeFalse(x, I);
    }
    return true;
}

// Pairs whose partners' literals all have one sign.
template <bool partnerNegative>
bool MODEL_GENERATOR::shrinkPairs(const uint32_t* first, const uint32_t* last, GINTERPRET& I) {
    for (; first != last; ++first)
        if (!shrinkPair<partnerNegative>(*first, I)) return false;
    return true;
}

// General constraints: the undefined count goes down. Nothing in S5
// records a count, so the trail's room is taken once for the list's general
// constraints and handed back with what was written, also on an
// inconsistency (the caller's undo needs it).
template <bool negative>
inline bool MODEL_GENERATOR::shrinkGeneral(uint32_t ci, uint32_t*& at, GINTERPRET& I) {
    if (constraintSatisfied[ci]) return true;
    *at++ = 2 * ci + (negative ? 1 : 0);
    CONSTRAINT_COUNTS& k = constraintCounts[ci];
    --(negative ? k.undefinedNegative : k.undefinedPositive);
    return constraintShrunk(ci, I);
}

template <bool negative>
bool MODEL_GENERATOR::shrinkGeneralConstraints(const uint32_t* first, const uint32_t* last, GINTERPRET& I) {
    uint32_t* at = constraintCountTrail.reserve(size_t(last - first), level);
    for (; first != last; ++first)
        if (!shrinkGeneral<negative>(*first, at, I)) break;
    constraintCountTrail.commit(at);
    return first == last;
}

// Both kinds in one list: the steps in constraint order.
template <bool negative>
bool MODEL_GENERATOR::shrinkMixed(const CONSTRAINT_LIST& list, GINTERPRET& I) {
    const uint32_t* const items = constraintItems.data();
    uint32_t* at = list.generals == list.end ? nullptr : constraintCountTrail.reserve(list.end - list.generals, level);
    bool ok = true;
    for (uint32_t i = list.steps; ok && i < list.positivePartners; ++i) {
        const uint32_t item = items[i];
        ok = (item & 3) == 1   ? shrinkPair<false>(item >> 2, I)
             : (item & 3) == 2 ? shrinkPair<true>(item >> 2, I)
                               : shrinkGeneral<negative>(item >> 2, at, I);
    }
    if (at) constraintCountTrail.commit(at);
    return ok;
}

// S8: the bound test for the interpretation's cost with `weight` added at
// `atLevel` (from 1; 0 adds nothing): the cost exceeds the bound once the
// optimum is fixed, or fails to stay below it while it is sought.
bool MODEL_GENERATOR::boundTestWith(const GINTERPRET& I, unsigned atLevel, uint32_t weight) const {
    const COST& cost = I.getCost();
    for (unsigned i = levels; i-- > 0;) {
        const uint64_t x = cost[i] + (i + 1 == atLevel ? weight : 0);
        const uint64_t b = i < currentBound.getLevels() ? currentBound[i] : COST::NO_BOUND;
        if (x != b) return x > b;
    }
    return !optimumFound;
}

// S6: an undefined counter of the unsatisfied weak constraint w went down.
bool MODEL_GENERATOR::weakConstraintShrunk(unsigned w, GINTERPRET& I) {
    GWEAKCONSTRAINT& c = (*weakConstraints)[w];
    const unsigned P = c.undefinedPositive, N = c.undefinedNegative;
    if (P + N == 1) {
        if (!wellFoundedFlag && boundTestWith(I, weakLevel[w], weakWeight[w])) {
            if (const GLITERAL* l = firstUndefinedLiteral(c, P == 0, I)) {
                if (P == 1)
                    makeFalse(l->getAtom().getIndex(), I);
                else
                    makeMustBeTrue(l->getAtom().getIndex(), I);
            }
        }
        return true;
    }
    if (P + N == 0) {
        I.addCost(weakLevel[w], weakWeight[w]);
        if (boundTestWith(I, 0, 0)) return false;
        weakFlag = true;
    }
    return true;
}

// S7: a literal of each of the constraints became false. The newly
// satisfied ones are counted once at the end: nothing in the loop reads the
// counters. A pair is newly satisfied unless its partner's literal is false
// by a step that ran (see CONSTRAINT_LIST).
void MODEL_GENERATOR::satisfyConstraints(const CONSTRAINT_LIST& list) {
    const uint32_t* const items = constraintItems.data();
    unsigned satisfied = list.generals - list.positivePartners;
    const uint8_t* const stepFalse = steppedFalse.data();
#pragma GCC unroll 4
    for (uint32_t i = list.positivePartners; i < list.negativePartners; ++i) satisfied -= stepFalse[items[i]];
    const uint8_t* const stepTrue = steppedTrue.data();
#pragma GCC unroll 4
    for (uint32_t i = list.negativePartners; i < list.generals; ++i) satisfied -= stepTrue[items[i]];
    if (list.generals != list.end) satisfied += satisfyGeneralConstraints(list);
    counters.clausesSatisfied += satisfied;
    counters.clausesSatisfiedClosed += satisfied;
}

// The general constraints of S7: the number newly satisfied.
[[gnu::noinline]] unsigned MODEL_GENERATOR::satisfyGeneralConstraints(const CONSTRAINT_LIST& list) {
    // Branch-free: every position is written to the trail, and the write
    // pointer moves on only past the ones that were not satisfied.
    const uint32_t* const items = constraintItems.data();
    uint8_t* const flags = constraintSatisfied.data();
    uint32_t* const first = satisfiedTrail.reserve(list.end - list.generals, level);
    uint32_t* at = first;
#pragma GCC unroll 4
    for (uint32_t i = list.generals; i < list.end; ++i) {
        const uint32_t position = items[i];
        *at = position;
        at += flags[position] ^ 1;
        flags[position] = 1;
    }
    satisfiedTrail.commit(at);
    return unsigned(at - first);
}

void MODEL_GENERATOR::satisfyWeakConstraint(unsigned w) {
    GWEAKCONSTRAINT& c = (*weakConstraints)[w];
    if (c.satisfied) return;
    record(c.satisfied);
    c.satisfied = 1;
    if (counters.costSaved) counters.costSaved->add(weakLevel[w], weakWeight[w]);
}

// S9: after a weak constraint became violated the cost rose, so weak
// constraints with one undefined literal may now be forbidden to become
// violated.
bool MODEL_GENERATOR::weakConstraintRescan(GINTERPRET& I) {
    for (unsigned w = 0; w < weakConstraints->size(); ++w) {
        const GWEAKCONSTRAINT& c = (*weakConstraints)[w];
        if (c.satisfied || c.undefinedPositive + c.undefinedNegative != 1) continue;
        if (!boundTestWith(I, weakLevel[w], weakWeight[w])) continue;
        if (const GLITERAL* l = firstUndefinedLiteral(c, c.undefinedPositive == 0, I)) {
            if (c.undefinedPositive == 1)
                makeFalse(l->getAtom().getIndex(), I);
            else
                makeMustBeTrue(l->getAtom().getIndex(), I);
        }
    }
    return true;
}

}  // namespace quarn
