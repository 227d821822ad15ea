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

// U(r): the literals of r still open; a must-be-true positive body atom
// counts as decided, a must-be-true head atom as open.
inline int openLiterals(const GRULE& r) {
    return int(r.undefinedHead) + int(r.undefinedPositiveBody) + int(r.undefinedNegativeBody) -
           int(r.mustBeTruePositiveBody);
}
inline bool bodyClosed(const GRULE& r) { return r.undefinedPositiveBody == 0 && r.undefinedNegativeBody == 0; }
inline bool bodyNotFalse(const GRULE& r) { return r.satisfactionState == 0 || r.satisfactionState == 2; }
// No undefined body literal is left but must-be-true positive ones.
inline bool bodyOnlyMustBeTrueOpen(const GRULE& r) {
    return r.undefinedNegativeBody + r.undefinedPositiveBody == r.mustBeTruePositiveBody;
}

// The positive and the negative body literals of a rule, as pointer ranges.
struct BODY {
    const GLITERAL* pos = nullptr;
    const GLITERAL* neg = nullptr;
    const GLITERAL* end = nullptr;
    explicit BODY(const GRULE& r) {
        if (const GCONJUNCTION* b = r.getBody()) {
            const GLITERAL* base = b->empty() ? nullptr : &(*b)[0];
            pos = base;
            neg = base + b->getFirstNegative();
            end = base + b->size();
        }
    }
};

}  // namespace

// ---- Setting values -------------------------------------------------------------

void MODEL_GENERATOR::makeFalse(uint32_t a, GINTERPRET& I) {
    ++counters.literalsDerived;
    assign(a, TruthValue::FALSE, I);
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
    const bool weak = !weakConstraints->empty();
    if (isAggregateAtom[a])
        PropagateFalseAggregate(atom, I);
    else if (inAggregateSet(a) && !PropagateInAggregate(atom, I, false))
        return false;

    for (GRULE* r : positiveOccurrences.of(a))
        if (!Propagate_RuleBecomesSatisfiedByBody(*r, I)) return false;

    satisfyConstraints(positiveConstraintOccurrences.of(a));
    if (weak)
        for (unsigned w : positiveWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    for (GRULE* rp : negativeOccurrences.of(a)) {
        GRULE& r = *rp;
        if (!bodyNotFalse(r)) continue;
        record(r.undefinedNegativeBody);
        --r.undefinedNegativeBody;
        if (r.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            if (!bodyAdvanced(r, I)) return false;
            if (bodyOnlyMustBeTrueOpen(r)) ++counters.rulesClosed;
        }
    }

    for (GRULE* rp : headOccurrences.of(a)) {
        GRULE& r = *rp;
        if (r.satisfactionState != 0) continue;
        record(r.undefinedHead);
        --r.undefinedHead;
        if (openLiterals(r) < 2 && !Propagate_DeriveFromRule(r, I)) return false;
        if (r.undefinedHead == 0) ++counters.rulesClosed;
    }

    if (!shrinkConstraints<true>(negativeConstraintOccurrences.of(a), I)) return false;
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
    // The unfounded-set check's source rules: a rule with a in its head no
    // longer supports its other head atoms.
    sourceHeadMustBeTrue(a);
    if (isAggregateAtom[a])
        PropagateMustBeTrueAggregate(atom, I);
    else if (inAggregateSet(a) && !PropagateInAggregate(atom, I, true))
        return false;

    for (GRULE* r : negativeOccurrences.of(a))
        if (!Propagate_RuleBecomesSatisfiedByBody(*r, I)) return false;

    satisfyConstraints(negativeConstraintOccurrences.of(a));
    if (weak)
        for (unsigned w : negativeWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (GRULE* rp : headOccurrences.of(a)) {
        GRULE& r = *rp;
        if (r.satisfactionState != 0) continue;
        record(r.mustBeTrueHead);
        ++r.mustBeTrueHead;
        if (bodyClosed(r) && !wellFoundedFlag && !forceHeadAtom(r, I)) return false;
    }

    for (GRULE* rp : positiveOccurrences.of(a)) {
        GRULE& r = *rp;
        if (r.satisfactionState != 0) continue;
        record(r.mustBeTruePositiveBody);
        ++r.mustBeTruePositiveBody;
        if (openLiterals(r) < 2 && !Propagate_DeriveFromRule(r, I)) return false;
        if (bodyOnlyMustBeTrueOpen(r)) ++counters.rulesClosed;
    }

    if (!shrinkConstraints<false>(positiveConstraintOccurrences.of(a), I)) return false;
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
bool MODEL_GENERATOR::headTrue(GRULE& r, uint32_t a, GINTERPRET& I) {
    switch (r.satisfactionState) {
    case 1:
        record(r.satisfactionState);
        r.satisfactionState = 3;
        return true;
    case 2:
    case 3:
        return supportedAtomLosesRule(r);
    default: {
        if (r.undefinedHead == 0 || bodyOnlyMustBeTrueOpen(r)) ++counters.clausesSatisfiedClosed;
        ++counters.clausesSatisfied;
        record(r.satisfactionState);
        r.satisfactionState = 2;
        if (bodyClosed(r) && !r.outsideNonHcf) ++counters.nonHcfSupportingRules;
        const GATOM atom = GATOM::fromIndex(a);
        return Propagate_RuleSatisfaction_AdjustPotentialSupport(r, &atom, I);
    }
    }
}

void MODEL_GENERATOR::nonHcfSupportTest(const GRULE& r) {
    if (bodyClosed(r) && !r.outsideNonHcf) ++counters.nonHcfSupportingRules;
}

bool MODEL_GENERATOR::PropagateTrue(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    for (GRULE* r : headOccurrences.of(a))
        if (!headTrue(*r, a, I)) return false;

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (GRULE* rp : positiveOccurrences.of(a)) {
        GRULE& r = *rp;
        if (!bodyNotFalse(r)) continue;
        record(r.undefinedPositiveBody);
        --r.undefinedPositiveBody;
        if (r.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            record(r.mustBeTruePositiveBody);
            --r.mustBeTruePositiveBody;
            if (!bodyAdvanced(r, I)) return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::PropagatePositiveFromUndefined(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    const bool weak = !weakConstraints->empty();
    if (inAggregateSet(a) && !PropagateInAggregate(atom, I, true)) return false;

    for (GRULE* r : negativeOccurrences.of(a))
        if (!Propagate_RuleBecomesSatisfiedByBody(*r, I)) return false;

    for (GRULE* r : headOccurrences.of(a))
        if (!headTrue(*r, a, I)) return false;

    satisfyConstraints(negativeConstraintOccurrences.of(a));
    if (weak)
        for (unsigned w : negativeWeakOccurrences.of(a)) satisfyWeakConstraint(w);

    if (potentialSupport[a] == 1 && !Propagate_OnePotentiallySupportingRule(atom, I)) return false;

    for (GRULE* rp : positiveOccurrences.of(a)) {
        GRULE& r = *rp;
        if (!bodyNotFalse(r)) continue;
        record(r.undefinedPositiveBody);
        --r.undefinedPositiveBody;
        if (r.satisfactionState == 2) {
            nonHcfSupportTest(r);
        } else {
            if (!bodyAdvanced(r, I)) return false;
            if (bodyOnlyMustBeTrueOpen(r)) ++counters.rulesClosed;
        }
    }

    if (!shrinkConstraints<false>(positiveConstraintOccurrences.of(a), I)) return false;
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

bool MODEL_GENERATOR::Propagate_DeriveFromRule(GRULE const& r, GINTERPRET& I) {
    const GDISJUNCTION& head = *r.getHead();
    const BODY body(r);
    auto firstUndefined = [&I](const GLITERAL* from, const GLITERAL* to) -> const GLITERAL* {
        for (const GLITERAL* l = from; l != to; ++l)
            if (I[l->getAtom().getIndex()] == TruthValue::UNDEFINED) return l;
        return nullptr;
    };
    const unsigned M = r.mustBeTruePositiveBody;
    if (r.undefinedHead == 1) {
        for (GATOM h : head) {
            const uint32_t x = h.getIndex();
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
            if (const GLITERAL* l = firstUndefined(body.pos, body.neg)) makeFalse(l->getAtom().getIndex(), I);
        return true;
    }
    if (r.undefinedNegativeBody != 1) return false;
    if (!wellFoundedFlag)
        if (const GLITERAL* l = firstUndefined(body.neg, body.end)) makeMustBeTrue(l->getAtom().getIndex(), I);
    return true;
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByBody(GRULE& r, GINTERPRET& I) {
    switch (r.satisfactionState) {
    case 0: {
        if (r.undefinedHead == 0 || bodyOnlyMustBeTrueOpen(r)) ++counters.clausesSatisfiedClosed;
        ++counters.clausesSatisfied;
        record(r.satisfactionState);
        r.satisfactionState = 1;
        for (GATOM h : *r.getHead())
            if (!supportWithdrawn(r, h.getIndex(), I)) return false;
        return true;
    }
    case 2:
        record(r.satisfactionState);
        r.satisfactionState = 3;
        return supportedAtomLosesRule(r);
    default:
        return true;
    }
}

bool MODEL_GENERATOR::Propagate_RuleSatisfaction_AdjustPotentialSupport(GRULE& r, GATOM const* a, GINTERPRET& I) {
    const GDISJUNCTION& head = *r.getHead();
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == *a) {
            record(r.supportedPosition);
            r.supportedPosition = uint16_t(i + 1);
        } else if (!supportWithdrawn(r, head[i].getIndex(), I)) {
            return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::Propagate_OnePotentiallySupportingRule(GATOM const& atom, GINTERPRET& I) {
    const uint32_t a = atom.getIndex();
    GRULE* found = nullptr;
    for (GRULE* r : headOccurrences.of(a)) {
        if ((r->supportedPosition != 0 && (*r->getHead())[r->supportedPosition - 1] == atom) ||
            (r->satisfactionState == 0 && r->supportedPosition == 0)) {
            found = r;
            break;
        }
    }
    if (inLookahead) noteSupportScan(a);
    if (!found) return true;
    GRULE& r = *found;
    if (r.mustBeTrueHead > 1) return false;
    const BODY body(r);
    for (const GLITERAL* l = body.pos; l != body.neg; ++l)
        if (I[l->getAtom().getIndex()] == TruthValue::FALSE) return false;
    for (const GLITERAL* l = body.neg; l != body.end; ++l)
        if (isTrueOrMustBeTrueValue(I[l->getAtom().getIndex()])) return false;
    for (GATOM h : *r.getHead()) {
        if (h == atom) continue;
        const TruthValue v = I[h.getIndex()];
        if (v == TruthValue::FALSE) continue;
        if (v != TruthValue::UNDEFINED) return false;
        makeFalse(h.getIndex(), I);
    }
    for (const GLITERAL* l = body.pos; l != body.neg; ++l) {
        const uint32_t b = l->getAtom().getIndex();
        const TruthValue v = I[b];
        if (v == TruthValue::FALSE) return false;
        if (v == TruthValue::UNDEFINED) makeMustBeTrue(b, I);
    }
    for (const GLITERAL* l = body.neg; l != body.end; ++l) {
        const uint32_t b = l->getAtom().getIndex();
        const TruthValue v = I[b];
        if (v == TruthValue::FALSE) continue;
        if (v != TruthValue::UNDEFINED) return false;
        makeFalse(b, I);
    }
    return true;
}

// ---- Shared sub-steps ---------------------------------------------------------------------

// S1: a body counter of the unsatisfied rule r changed.
bool MODEL_GENERATOR::bodyAdvanced(GRULE& r, GINTERPRET& I) {
    if (openLiterals(r) < 2) return Propagate_DeriveFromRule(r, I);
    if (r.mustBeTrueHead > 0 && bodyClosed(r) && !wellFoundedFlag) return forceHeadAtom(r, I);
    return true;
}

// S2: the body of r is true; its first must-be-true head atom is supported
// by r unless a head atom of r is true already.
bool MODEL_GENERATOR::forceHeadAtom(GRULE& r, GINTERPRET& I) {
    const GDISJUNCTION& head = *r.getHead();
    size_t i = 0;
    while (i < head.size()) {
        const TruthValue v = I[head[i].getIndex()];
        if (v == TruthValue::MUST_BE_TRUE || isTrueValue(v)) break;
        ++i;
    }
    if (i == head.size()) return true;
    const uint32_t h = head[i].getIndex();
    if (I[h] != TruthValue::MUST_BE_TRUE) return true;
    if (potentialSupport[h] == 1 && r.mustBeTrueHead > 1) return false;
    for (size_t j = i + 1; j < head.size(); ++j)
        if (isTrueValue(I[head[j].getIndex()])) return true;
    makeSupported(h, I);
    countNonHcf(h);
    markChosen(h);
    return true;
}

// S3: r, satisfied by a head atom, got a second reason to be satisfied; the
// atom it supported loses it.
bool MODEL_GENERATOR::supportedAtomLosesRule(GRULE& r) {
    if (r.supportedPosition == 0) return true;
    const uint32_t h = (*r.getHead())[r.supportedPosition - 1].getIndex();
    recordSupport(h);
    --potentialSupport[h];
    queueComponentOf(h);
    sourceRuleLost(r, h);
    if (potentialSupport[h] == 0) return false;
    record(r.supportedPosition);
    r.supportedPosition = 0;
    return true;
}

// S4: r can no longer support the head atom h.
bool MODEL_GENERATOR::supportWithdrawn(GRULE& r, uint32_t h, GINTERPRET& I) {
    sourceRuleLost(r, h);
    recordSupport(h);
    const unsigned n = --potentialSupport[h];
    const TruthValue v = I[h];
    if (v != TruthValue::FALSE) queueComponentOf(h);
    switch (n) {
    case 0:
        if (v == TruthValue::UNDEFINED) makeFalse(h, I);
        else if (v == TruthValue::MUST_BE_TRUE) return false;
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

// S5 over every constraint holding a's literal of the given sign, whose
// undefined count goes down. Nothing in S5 records a count, so the trail's
// room is taken once for the whole list and handed back with what was
// written, also on an inconsistency (the caller's undo needs it).
template <bool negative>
bool MODEL_GENERATOR::shrinkConstraints(std::span<const unsigned> positions, GINTERPRET& I) {
    if (positions.empty()) return true;
    uint32_t* at = constraintCountTrail.reserve(positions.size(), level);
    for (unsigned ci : positions) {
        if (constraintSatisfied[ci]) continue;
        *at++ = 2 * ci + (negative ? 1 : 0);
        CONSTRAINT_COUNTS& k = constraintCounts[ci];
        --(negative ? k.undefinedNegative : k.undefinedPositive);
        if (!constraintShrunk(ci, I)) {
            constraintCountTrail.commit(at);
            return false;
        }
    }
    constraintCountTrail.commit(at);
    return true;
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
// counters.
void MODEL_GENERATOR::satisfyConstraints(std::span<const unsigned> positions) {
    // Branch-free: every position is written to the trail, and the write
    // pointer moves on only past the ones that were not satisfied.
    if (positions.empty()) return;
    uint8_t* const flags = constraintSatisfied.data();
    uint32_t* const first = satisfiedTrail.reserve(positions.size(), level);
    uint32_t* at = first;
    for (unsigned position : positions) {
        *at = position;
        at += flags[position] ^ 1;
        flags[position] = 1;
    }
    satisfiedTrail.commit(at);
    const unsigned satisfied = unsigned(at - first);
    counters.clausesSatisfied += satisfied;
    counters.clausesSatisfiedClosed += satisfied;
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
