// Closing in steps: where no PT is left but closing the whole interpretation
// could wake a rule through an aggregate, FindChoice closes one unfounded
// component at a time and looks for PTs again (search.cpp). This file holds
// the tests that decide when and what to close, and the sweep that lets one
// FindChoice call take many such steps without going over every atom and
// every rule at each of them.
//
// Basic idea of the sweep. Every step takes the same decisions as a step
// taken from scratch; what the sweep saves is re-deriving the answers that
// no change since the last step can have altered. It starts at the call's
// first closing with the open components in the graph's order and a cursor
// at the first, and from then on reads the trail. An atom that changed
// reaches the rules it occurs in (and, through the aggregate atoms whose set
// holds it, the rules that read those); whatever depends only on untouched
// rules still holds:
//   - a component below the cursor that was not closable stays so unless a
//     rule with a head atom in it was reached (it is then re-tested);
//   - "no PT left" and OnlyNegatedAggregatePTs stay as they were unless a
//     reached rule could now offer a PT, or reads a negated aggregate atom;
//   - a rule's ruleWakes is re-tested only when the rule was reached, or an
//     element of an aggregate it reads became true.
// The lowest closable component is then the lowest re-tested one below the
// cursor, or else the first closable one from the cursor on, which is what
// the search from scratch (lowestClosableFromScratch) finds. Debug builds
// check every answer of the sweep against the answer from scratch.
#include <algorithm>
#include <cassert>

#include "analysis/depgraph.h"
#include "core/internal_error.h"
#include "core/settings.h"
#include "model_generator.h"

namespace quarn {

// ---- Waking aggregates -------------------------------------------------------------

// Closing the interpretation when no PT is left (HandleCandidate) makes
// every undefined atom false. That loses no answer set as long as every
// unsatisfied rule keeps a positive body atom that is not true. Suppose an
// answer set M agrees with the interpretation on every decided atom and
// holds some undefined or must-be-true atoms T besides its true ones. M
// without T is no model of M's reduct, so some rule with a head atom in T
// has a body that is true over M without T: its positive atoms are true,
// each of its aggregate atoms holds over the true atoms alone, and none of
// its default-negated ones does. An ordinary atom that is not true blocks
// a PT for a reason (it is false over M without T), but an aggregate atom
// blocks it also when it is open and yet holds over the true atoms alone:
// "#count{X : p(X)} < 3" while the p(X) are open, or one that is
// must-be-true. Such a rule, unsatisfied with an undefined or must-be-true
// head atom, would be made applicable by the closing, which would then
// decide its head by the order of the atoms (or fail, a head atom made
// false before the body became true), losing the answer sets with another
// head atom. When there is no such rule, no answer set holds an atom of T,
// and closing loses nothing.
//
// Where such a rule is left, the closing is done in steps instead: the
// lowest component whose open atoms no answer set can hold
// (CloseLowestComponent) is closed and propagated, and the PTs are looked
// for again. Closing the atoms an aggregate reads decides it, so the rule
// it woke derives its one open head atom or offers its head atoms as PTs;
// a component holding such a rule's head atom is not closable while the
// rule could still fire, so no step decides that head by itself. Only
// where no component can be closed is the rule's open aggregate atom
// chosen, true first: an undefined one is assumed true and, in the
// complement, false; a must-be-true one is made true, which is no choice
// (its complement ends the level). Each step closes a component or
// decides an aggregate atom, so the search returns to closing after
// finitely many; an aggregate atom assumed true is kept honest by its
// elements, whose decisions make it certainly true or make the branch
// inconsistent.
bool MODEL_GENERATOR::FindWakingAggregate(const GINTERPRET& I, uint32_t& atom) const {
    for (uint32_t r : aggregateBodyRules)
        if (ruleWakes(r, I, atom)) return true;
    return false;
}

bool MODEL_GENERATOR::ruleWakes(uint32_t r, const GINTERPRET& I, uint32_t& atom) const {
    const RULE_COUNTS& k = ruleCounts[r];
    if (k.satisfactionState != 0 || k.undefinedPositiveBody == 0 || k.undefinedHead == 0) return false;
    bool found = false;
    for (uint32_t b : rulePositive(r)) {
        if (isTrueValue(I[b])) continue;
        if (!isAggregateAtom[b] || !holdsOverTrueElements(b, I)) return false;
        // An undefined one is preferred: it is a real choice.
        if (!found || (I[atom] == TruthValue::MUST_BE_TRUE && I[b] == TruthValue::UNDEFINED)) atom = b;
        found = true;
    }
    if (!found) return false;
    // The closing keeps the body false through a negative literal whose
    // atom is must-be-true, or an aggregate one that it makes true.
    for (uint32_t b : ruleNegative(r))
        if (I[b] == TruthValue::MUST_BE_TRUE || (isAggregateAtom[b] && holdsOverTrueElements(b, I))) return false;
    return true;
}

// A default-negated aggregate atom is a PT of its own: "not #count{X :
// p(X)} >= 2" while the p(X) are open is assumed false and then
// must-be-true. Where the p(X) stay open until the closing (a head cycle
// that only supports itself), one of the two branches fails only when the
// closing refutes it, so a level whose PTs are all of this kind would be
// searched through every combination of them; closing a component first
// decides them instead.
bool MODEL_GENERATOR::OnlyNegatedAggregatePTs(const GINTERPRET& I) const {
    bool some = false;
    for (uint32_t r : negatedAggregateBodyRules) {
        const RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0 || k.undefinedPositiveBody != 0) continue;
        if (!NegativePossiblyTrue && k.undefinedHead == 0) continue;
        for (uint32_t b : ruleNegative(r))
            if (isAggregateAtom[b] && I[b] == TruthValue::UNDEFINED) some = true;
        if (some) break;
    }
    if (!some) return false;
    // No other PT: under "--negpts" no rule ready for a head atom or an
    // ordinary negative literal; under "--pospts" no rule ready for a head
    // atom without an open default-negated aggregate atom (its head atom is
    // the PT, and its complement needs the aggregate atom true).
    for (uint32_t r = 0; r < uint32_t(ruleCounts.size()); ++r) {
        const RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0 || k.undefinedPositiveBody != 0) continue;
        if (k.undefinedNegativeBody == 0) {
            if (k.undefinedHead != 0) return false;
            continue;
        }
        bool aggregate = false;
        for (uint32_t b : ruleNegative(r)) {
            if (I[b] != TruthValue::UNDEFINED) continue;
            if (!isAggregateAtom[b]) {
                if (NegativePossiblyTrue) return false;
            } else {
                aggregate = true;
            }
        }
        if (!NegativePossiblyTrue && !aggregate && k.undefinedHead != 0) return false;
    }
    return true;
}

bool MODEL_GENERATOR::onlyNegatedAggregatePTsNow(const GINTERPRET& I) {
    if (negatedAggregateBodyRules.empty()) return false;
    CLOSING_SWEEP& sweep = closingSweep;
    if (!sweep.active) return OnlyNegatedAggregatePTs(I);
    TrackClosingChanges(I);
    if (!sweep.onlyNegatedKnown) {
        sweep.onlyNegated = OnlyNegatedAggregatePTs(I);
        sweep.onlyNegatedKnown = true;
    }
    assert(sweep.onlyNegated == OnlyNegatedAggregatePTs(I));
    return sweep.onlyNegated;
}

bool MODEL_GENERATOR::aggregateWakesNow(const GINTERPRET& I) {
    if (aggregateBodyRules.empty()) return false;
    uint32_t atom = 0;
    if (!closingSweep.active) return FindWakingAggregate(I, atom);
    TrackClosingChanges(I);
    assert((closingSweep.wakingRules != 0) == FindWakingAggregate(I, atom));
    return closingSweep.wakingRules != 0;
}

// ---- Unfounded components ----------------------------------------------------------

// The open (undefined, ordinary) atoms U of one component may all be made
// false when U is unfounded: every unsatisfied rule with a head atom in U
// has a head atom that is must-be-true, or a body literal that no answer
// set extending I makes true together with U false. Suppose an answer set
// M extending I held the atoms X of U. M without X is no model of M's
// reduct, so some rule whose body is true in M has a body true over M
// without X and no head atom there; its head holds an atom of X, so the
// rule is unsatisfied in I and has a head atom in U. None of its head
// atoms is must-be-true (such an atom is in M and not in X), and each body
// literal holds over M without X: a positive atom is true, or
// must-be-true, or open outside U (an open atom of U is in X or not in M);
// a positive aggregate atom is not false and does not fail over elements
// that are all decided; a default-negated atom is neither true nor
// must-be-true, and a default-negated aggregate atom does not hold over
// decided elements. mayFireInComponent answers true for at least every
// such rule (it may answer true for more: it reads an aggregate as
// failing only once its elements are all decided), so a component for
// which it answers false for every rule holds no atom of any answer set.
// The graph's components are the unit because a head cycle's atoms support
// each other: one of them alone is not unfounded.
bool MODEL_GENERATOR::mayFireInComponent(uint32_t r, unsigned c, const GINTERPRET& I) const {
    for (uint32_t h : ruleHead(r))
        if (I[h] == TruthValue::MUST_BE_TRUE) return false;
    bool holds = false;
    for (uint32_t b : rulePositive(r)) {
        const TruthValue v = I[b];
        if (isTrueValue(v)) continue;
        if (v == TruthValue::FALSE) return false;
        if (isAggregateAtom[b]) {
            if (decidedAggregateValue(b, I, holds) && !holds) return false;
            continue;
        }
        if (v == TruthValue::UNDEFINED && atomComponent[b] == c) return false;
    }
    for (uint32_t b : ruleNegative(r)) {
        const TruthValue v = I[b];
        if (isTrueOrMustBeTrueValue(v)) return false;
        if (v == TruthValue::UNDEFINED && isAggregateAtom[b] && decidedAggregateValue(b, I, holds) && holds)
            return false;
    }
    return true;
}

bool MODEL_GENERATOR::componentClosable(unsigned c, const GINTERPRET& I) const {
    for (unsigned a : graph->components[c]) {
        if (a >= atomCount || I[a] != TruthValue::UNDEFINED || isAggregateAtom[a]) continue;
        for (uint32_t r : headOccurrences.of(a))
            if (ruleCounts[r].satisfactionState == 0 && mayFireInComponent(r, c, I)) return false;
    }
    return true;
}

bool MODEL_GENERATOR::componentOpen(unsigned c, const GINTERPRET& I) const {
    for (unsigned a : graph->components[c])
        if (a < atomCount && I[a] == TruthValue::UNDEFINED && !isAggregateAtom[a]) return true;
    return false;
}

// The components are tried in the graph's order, in which a component
// comes after those it depends on: the atoms an aggregate reads lie below
// the rules that read it, and the lowest open component is closable
// unless one of its rules could still fire.
unsigned MODEL_GENERATOR::lowestClosableFromScratch(const GINTERPRET& I) {
    collectOpenComponents(I, openComponents);
    for (unsigned c : openComponents)
        if (componentClosable(c, I)) return c;
    return NO_COMPONENT;
}

void MODEL_GENERATOR::collectOpenComponents(const GINTERPRET& I, std::vector<unsigned>& open) const {
    open.clear();
    for (uint32_t a = 0; a < atomCount; ++a)
        if (I[a] == TruthValue::UNDEFINED && !isAggregateAtom[a] && atomComponent[a] != DG_NO_COMPONENT)
            open.push_back(atomComponent[a]);
    std::sort(open.begin(), open.end());
    open.erase(std::unique(open.begin(), open.end()), open.end());
}

MODEL_GENERATOR::CLOSING MODEL_GENERATOR::CloseLowestComponent(GINTERPRET& I) {
    CLOSING_SWEEP& sweep = closingSweep;
    unsigned chosen = NO_COMPONENT;
    if (!I.isTrailOn()) {
        chosen = lowestClosableFromScratch(I);
    } else {
        if (sweep.active)
            TrackClosingChanges(I);
        else
            StartClosingSweep(I);
        // Below the cursor, only the components the changes reached can
        // have become closable: the lowest of them, if any, goes first. The
        // ones above it stay listed for the next step; those from the
        // cursor on are tested there anyway.
        const unsigned limit = sweep.cursor < sweep.open.size() ? sweep.open[sweep.cursor] : NO_COMPONENT;
        std::sort(sweep.dirty.begin(), sweep.dirty.end());
        size_t kept = 0;
        for (unsigned c : sweep.dirty) {
            if (c < limit && chosen != NO_COMPONENT) {
                sweep.dirty[kept++] = c;
                continue;
            }
            sweep.componentDirty[c] = 0;
            if (c < limit && componentOpen(c, I) && componentClosable(c, I)) chosen = c;
        }
        sweep.dirty.resize(kept);
        while (chosen == NO_COMPONENT && sweep.cursor < sweep.open.size()) {
            const unsigned c = sweep.open[sweep.cursor++];
            if (componentOpen(c, I) && componentClosable(c, I)) chosen = c;
        }
        assert(chosen == lowestClosableFromScratch(I));
    }
    if (chosen == NO_COMPONENT) return CLOSING::NOT_CLOSABLE;
    for (unsigned a : graph->components[chosen])
        if (a < atomCount && I[a] == TruthValue::UNDEFINED && !isAggregateAtom[a]) makeFalse(a, I);
    return Propagate(I) ? CLOSING::CLOSED : CLOSING::INCONSISTENT;
}

// ---- The sweep -----------------------------------------------------------------------

#ifndef NDEBUG
// Whether a first search would find a PT now: the iterator's, or under the
// lookahead heuristic any candidate of a refill (HeuristicPT's
// positiveCandidate and negativeCandidate, its fallback to negative
// candidates included). The sweep's check that skipping a search skips
// nothing.
bool MODEL_GENERATOR::somePTLeft(GINTERPRET& I) {
    if (!LookaheadHeuristic) return PT(*this, I).first();
    const auto candidate = [&](bool negativeMode) {
        for (uint32_t a = 0; a < atomCount; ++a) {
            if (I[a] != TruthValue::UNDEFINED) continue;
            if (negativeMode && isPositivePT(GATOM::fromIndex(a), I)) return true;
            if (!negativeMode)
                for (uint32_t r : headOccurrences.of(a))
                    if (positiveBodyTrue(r)) return true;
            if (negativeMode)
                for (uint32_t r : negativeOccurrences.of(a))
                    if (positiveBodyTrue(r)) return true;
        }
        return false;
    };
    if (candidate(NegativePossiblyTrue)) return true;
    return !NegativePossiblyTrue && I.getMustBeTrueCount() != 0 && candidate(true);
}
#endif

void MODEL_GENERATOR::StartClosingSweep(const GINTERPRET& I) {
    CLOSING_SWEEP& sweep = closingSweep;
    if (sweep.ruleFlags.size() != ruleCounts.size()) {
        sweep.ruleFlags.assign(ruleCounts.size(), 0);
        for (uint32_t r : aggregateBodyRules) sweep.ruleFlags[r] |= CLOSING_SWEEP::RULE_AGGREGATE;
        for (uint32_t r : negatedAggregateBodyRules) sweep.ruleFlags[r] |= CLOSING_SWEEP::RULE_NEGATED_AGGREGATE;
        sweep.componentDirty.assign(graph->componentCount(), 0);
        sweep.aggregateReached.assign(atomCount, 0);
    }
    for (unsigned c : sweep.dirty) sweep.componentDirty[c] = 0;
    sweep.dirty.clear();

    collectOpenComponents(I, sweep.open);
    sweep.cursor = 0;

    sweep.wakingRules = 0;
    for (uint32_t r : aggregateBodyRules) {
        sweep.ruleFlags[r] &= uint8_t(~CLOSING_SWEEP::RULE_WAKES);
        refreshRuleWakes(r, I);
    }
    sweep.noPTKnown = false;
    sweep.onlyNegatedKnown = false;
    sweep.trailMark = I.trailSize();
    sweep.active = true;
}

// Asks ruleWakes of aggregate rule r again, keeping its RULE_WAKES flag and
// the count of waking rules.
void MODEL_GENERATOR::refreshRuleWakes(uint32_t r, const GINTERPRET& I) {
    CLOSING_SWEEP& sweep = closingSweep;
    uint8_t& flags = sweep.ruleFlags[r];
    uint32_t atom = 0;
    const bool wakes = ruleWakes(r, I, atom);
    if (wakes == bool(flags & CLOSING_SWEEP::RULE_WAKES)) return;
    flags ^= CLOSING_SWEEP::RULE_WAKES;
    if (wakes)
        ++sweep.wakingRules;
    else
        --sweep.wakingRules;
}

void MODEL_GENERATOR::markComponentDirty(uint32_t r) {
    CLOSING_SWEEP& sweep = closingSweep;
    for (uint32_t h : ruleHead(r)) {
        const unsigned c = atomComponent[h];
        if (c == DG_NO_COMPONENT || sweep.componentDirty[c]) continue;
        sweep.componentDirty[c] = 1;
        sweep.dirty.push_back(c);
    }
}

// A rule one of whose atoms changed: it may now offer a PT, it may read a
// negated aggregate atom that OnlyNegatedAggregatePTs counted, its head
// components are to be re-tested, and it may wake or stop waking.
void MODEL_GENERATOR::touchClosingRule(uint32_t r) {
    CLOSING_SWEEP& sweep = closingSweep;
    uint8_t& flags = sweep.ruleFlags[r];
    if (flags & CLOSING_SWEEP::RULE_TOUCHED) return;
    const RULE_COUNTS& k = ruleCounts[r];
    if (k.satisfactionState == 0 && k.undefinedPositiveBody == 0 &&
        (k.undefinedHead != 0 || k.undefinedNegativeBody != 0)) {
        sweep.noPTKnown = false;
        sweep.onlyNegatedKnown = false;
    }
    if (flags & CLOSING_SWEEP::RULE_NEGATED_AGGREGATE) sweep.onlyNegatedKnown = false;
    markComponentDirty(r);
    listClosingRule(r, (flags & CLOSING_SWEEP::RULE_AGGREGATE) ? CLOSING_SWEEP::RULE_TOUCHED | CLOSING_SWEEP::RULE_RETEST
                                                               : CLOSING_SWEEP::RULE_TOUCHED);
}

void MODEL_GENERATOR::listClosingRule(uint32_t r, uint8_t marks) {
    CLOSING_SWEEP& sweep = closingSweep;
    uint8_t& flags = sweep.ruleFlags[r];
    if (!(flags & (CLOSING_SWEEP::RULE_TOUCHED | CLOSING_SWEEP::RULE_RETEST))) sweep.touched.push_back(r);
    flags |= marks;
}

void MODEL_GENERATOR::TrackClosingChanges(const GINTERPRET& I) {
    CLOSING_SWEEP& sweep = closingSweep;
    const size_t end = I.trailSize();
    if (end < sweep.trailMark) internalError("closing sweep: trail shorter than its mark");
    for (size_t i = sweep.trailMark; i < end; ++i) {
        const int entry = I.trailAtom(i);
        if (entry == GINTERPRET::MARK) continue;
        const uint32_t x = uint32_t(entry);
        for (uint32_t r : headOccurrences.of(x)) touchClosingRule(r);
        for (uint32_t r : positiveOccurrences.of(x)) touchClosingRule(r);
        for (uint32_t r : negativeOccurrences.of(x)) touchClosingRule(r);
        if (!inAggregateSet(x)) continue;
        // An element changed: the aggregate atoms over its set may have
        // become decided (the closability test), and, where it became
        // true, may hold over the true elements (ruleWakes).
        const uint8_t need = isTrueValue(I[x]) ? 3 : 1;
        for (const std::pair<unsigned, TERM>& occurrence : aggregateOccurrences[x]) {
            if (occurrence.first >= aggregateAtoms.size()) continue;
            for (const AGGREGATE_USE& use : aggregateAtoms[occurrence.first]) {
                const uint32_t g = use.atom.getIndex();
                uint8_t& done = sweep.aggregateReached[g];
                if ((done & need) == need) continue;
                if (done == 0) sweep.reached.push_back(g);
                const uint8_t fresh = uint8_t(need & ~done);
                done |= need;
                for (const OCCURRENCES* list : {&positiveOccurrences, &negativeOccurrences})
                    for (uint32_t r : list->of(g)) {
                        if (fresh & 1) markComponentDirty(r);
                        if ((fresh & 2) && (sweep.ruleFlags[r] & CLOSING_SWEEP::RULE_AGGREGATE))
                            listClosingRule(r, CLOSING_SWEEP::RULE_RETEST);
                    }
            }
        }
    }
    sweep.trailMark = end;

    for (uint32_t r : sweep.touched) {
        uint8_t& flags = sweep.ruleFlags[r];
        const bool retest = flags & CLOSING_SWEEP::RULE_RETEST;
        flags &= uint8_t(~(CLOSING_SWEEP::RULE_TOUCHED | CLOSING_SWEEP::RULE_RETEST));
        if (retest) refreshRuleWakes(r, I);
    }
    sweep.touched.clear();
    for (uint32_t g : sweep.reached) sweep.aggregateReached[g] = 0;
    sweep.reached.clear();
    // Under "--pospts" the search falls back to negative PTs once an atom
    // is must-be-true (PT::fallback): a rule it did not read before may
    // now offer one.
    if (sweep.noPTKnown && !NegativePossiblyTrue && sweep.noMustBeTrueAtSearch && I.getMustBeTrueCount() != 0)
        sweep.noPTKnown = false;
}

}  // namespace quarn
