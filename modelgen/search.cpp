// The search: Generate picks a possibly-true literal (PT), explores it in a
// new level (TakeChoice), derives its complement at its own level and goes
// on until no PT is left, one frame per open level on an explicit stack; HandleCandidate closes the total interpretation,
// has it model-checked and offered to the candidate-check callback, and
// hands it to FoundModel. A failed check travels up as search state 2
// (back-jumping) until a level's check passes again.
//
// PT: an undecided literal that an unsatisfied rule with no undefined
// positive body atom is ready to make true: a head atom when no negative
// body literal is open either, else (under "--negpts") an open negative body
// literal. Under "--pospts" only head atoms are PTs.
#include <algorithm>

#include "analysis/depgraph.h"
#include "core/settings.h"
#include "model_generator.h"
#include "modelcheck/model_check.h"

namespace quarn {

// ---- The PT iterator ------------------------------------------------------------

MODEL_GENERATOR::PT::PT(MODEL_GENERATOR& generator, GINTERPRET& I)
    : generator(generator),
      begin(generator.rules->begin()),
      cur(generator.rules->begin()),
      end(generator.rules->end()),
      I(I) {}

bool MODEL_GENERATOR::PT::findPT(const GRULE& rule) {
    const RULE_COUNTS& k = generator.ruleCounts[size_t(&rule - generator.rules->data())];
    if (k.satisfactionState != 0 || k.undefinedPositiveBody != 0) return false;
    if ((NegativePossiblyTrue || negativeFallback) && k.undefinedNegativeBody != 0) {
        const GCONJUNCTION& body = *rule.getBody();
        for (size_t i = body.getFirstNegative(); i < body.size(); ++i)
            if (I[body[i].getAtom().getIndex()] == TruthValue::UNDEFINED) {
                isHead = false;
                negativePosition = i;
                return true;
            }
        return false;
    }
    const GDISJUNCTION& head = *rule.getHead();
    for (size_t i = 0; i < head.size(); ++i)
        if (I[head[i].getIndex()] == TruthValue::UNDEFINED) {
            isHead = true;
            headPosition = i;
            return true;
        }
    return false;
}

bool MODEL_GENERATOR::PT::scanRules(std::vector<GRULE>::iterator from, std::vector<GRULE>::iterator to) {
    for (auto it = from; it != to; ++it)
        if (findPT(*it)) {
            cur = it;
            exhausted = false;
            return true;
        }
    exhausted = true;
    return false;
}

bool MODEL_GENERATOR::PT::first() {
    negativeFallback = false;
    if (scanRules(begin, end)) return true;
    return fallback();
}

bool MODEL_GENERATOR::PT::next() {
    if (exhausted) return false;
    if (negativeFallback) return first();
    // The next undefined atom in the same part of the current rule.
    if (isHead) {
        const GDISJUNCTION& head = *cur->getHead();
        for (size_t i = headPosition + 1; i < head.size(); ++i)
            if (I[head[i].getIndex()] == TruthValue::UNDEFINED) {
                headPosition = i;
                return true;
            }
    } else {
        const GCONJUNCTION& body = *cur->getBody();
        for (size_t i = negativePosition + 1; i < body.size(); ++i)
            if (I[body[i].getAtom().getIndex()] == TruthValue::UNDEFINED) {
                negativePosition = i;
                return true;
            }
    }
    // Then the later rules, then all rules again from the first.
    const auto at = cur;
    if (scanRules(at + 1, end)) return true;
    if (scanRules(begin, at + 1)) return true;
    return fallback();
}

// Under "--pospts" a must-be-true atom may still lack the support that only
// a false negative body atom can give, while no head atom is a PT; closing
// the interpretation then would reject it and lose its answer sets. Such a
// level chooses among the negative PTs instead, as under "--negpts". Without
// must-be-true atoms no answer set is lost by closing.
bool MODEL_GENERATOR::PT::fallback() {
    if (NegativePossiblyTrue || I.getMustBeTrueCount() == 0) return false;
    negativeFallback = true;
    if (scanRules(begin, end)) return true;
    negativeFallback = false;
    return false;
}

MODEL_GENERATOR::LITERAL_CHOICE MODEL_GENERATOR::PT::current() const {
    if (isHead) return {(*cur->getHead())[headPosition], false};
    return {(*cur->getBody())[negativePosition].getAtom(), true};
}

// ---- Search ------------------------------------------------------------------------

namespace {

// The lowest atom of the set that is true or must-be-true, from `start`;
// `start` itself when it qualifies. False when there is none.
bool lowestMarkedTrue(const std::vector<char>& set, const GINTERPRET& I, unsigned start, unsigned& atom) {
    for (size_t a = start; a < set.size(); ++a)
        if (set[a] && isTrueOrMustBeTrueValue(I[a])) {
            atom = unsigned(a);
            return true;
        }
    return false;
}

}  // namespace

// The search keeps one frame per open level on a stack of its own instead of
// recursing, so that its depth is bounded by memory, not by the process
// stack. A frame holds what a level needs across the exploration of a
// branch: the PT iterator or heuristic cache, the literal of the current
// branch and what to undo when the branch is left. The steps run in the
// order of the recursive form: open a level (OpenLevel), take a branch
// (TakeChoice), explore the level below, leave the branch (LeaveChoice),
// derive the complement and find the next PT (NextChoice).
void MODEL_GENERATOR::Generate(GINTERPRET& I) {
    // Lookahead outcomes are reused only within this search.
    struct REUSE {
        MODEL_GENERATOR& g;
        explicit REUSE(MODEL_GENERATOR& g) : g(g) { g.startLookaheadReuse(); }
        ~REUSE() { g.stopLookaheadReuse(); }
    } reuse(*this);
    std::vector<CHOICE_FRAME> frames;  // the open levels, innermost last
    if (!OpenLevel(I, frames)) return;
    bool branchExplored = false;  // the top frame's current branch has been explored
    for (;;) {
        if (!branchExplored && TakeChoice(frames.back(), I) && OpenLevel(I, frames)) continue;
        // The top frame's branch is done: either inconsistent, or the
        // level below it ended without a frame of its own, or that level's
        // frame was just removed.
        if (searchState == SEARCH_STOP) return;
        LeaveChoice(frames.back(), I);
        if (NextChoice(frames.back(), I)) {
            branchExplored = false;
            continue;
        }
        frames.pop_back();
        if (frames.empty()) return;
        branchExplored = true;
    }
}

bool MODEL_GENERATOR::OpenLevel(GINTERPRET& I, std::vector<CHOICE_FRAME>& frames) {
    if (unsigned(level) > maxLevel) {
        maxLevel = unsigned(level);
        if (StatisticsLevel >= 2) {
            if (levelCounts.size() < maxLevel) levelCounts.resize(maxLevel, 0);
            levelCounts[maxLevel - 1] = 1;
        }
    } else if (StatisticsLevel >= 2 && level >= 1 && size_t(level) <= levelCounts.size()) {
        ++levelCounts[size_t(level) - 1];
    }

    // The forward partial check: once per descent, a third of the way from
    // the last recovery level to the level of the last candidate.
    if ((modeFlags & MODE_MODEL_CHECK) && ForwardPartialChecks && !chosenAtoms.empty() && !graph->isHCF()) {
        const unsigned r = recoveryLevel, c = candidateLevel;
        const unsigned t = r + (c - r) / 3;
        if (r != 0 && t > r && unsigned(level) == t) {
            ++forwardChecks;
            timers[TIMER_PARTIAL_CHECK].start();
            char* set = unfoundedAtoms.data();
            const bool passed = ModelCheck(I, &set, &unfoundedSetFound);
            timers[TIMER_PARTIAL_CHECK].stop();
            if (!passed) {
                ++failedForwardChecks;
                searchState = SEARCH_BACKJUMP;
                quickCheckRules.clear();
                lowestMarkedTrue(unfoundedAtoms, I, 0, backjumpAtom);
                return false;
            }
        }
    }

    // The first PT: by the lookahead heuristic's cache under "-OH", else by
    // the iterator.
    CHOICE_FRAME& frame = frames.emplace_back(*this, I);
    timers[TIMER_PT].start();
    const CHOICE_OUTCOME outcome = FindChoice(frame, true, I);
    timers[TIMER_PT].stop();
    if (outcome == CHOICE_OUTCOME::FOUND) return true;
    frames.pop_back();
    if (outcome == CHOICE_OUTCOME::INCONSISTENT_LOOKAHEAD)
        ++pruningLookaheads;
    else if (outcome == CHOICE_OUTCOME::NONE)
        HandleCandidate(I);
    return false;
}

bool MODEL_GENERATOR::TakeChoice(CHOICE_FRAME& frame, GINTERPRET& I) {
    const bool heuristic = LookaheadHeuristic;
    if (frame.aggregateChoice) {
        frame.literal = {GATOM::fromIndex(frame.aggregateAtom), false};
        frame.ownFirst = true;
    } else {
        frame.literal = heuristic ? frame.cache.current() : frame.pt.current();
        frame.ownFirst = !heuristic || !frame.cache.complementFirst();
    }
    frame.boundUpdatesBefore = boundUpdates;

    I.pushChoiceMark();
    frame.chosenMark = chosenAtoms.size();
    ++level;

    const LITERAL_CHOICE literal = frame.literal;
    const bool positive = frame.ownFirst;
    const uint32_t a = literal.atom.getIndex();
    if (frame.aggregateChoice) {
        // A waking aggregate atom needs no support (its elements decide
        // it), so it is not marked chosen for the model check. A
        // must-be-true one is made true, and its complement ends the level.
        if (I[a] == TruthValue::MUST_BE_TRUE)
            makeSupported(a, I);
        else
            makeTrueByChoice(a, I);
    } else if (!literal.negative && positive) {
        makeTrueByChoice(a, I);
        countNonHcf(a);
        markChosen(a);
    } else if (literal.negative && !positive) {
        makeMustBeTrue(a, I);
    } else {
        makeFalse(a, I);
    }

    if (!Propagate(I)) {
        ++inconsistentChoices;
        return false;
    }
    if (!frame.choiceMade) {
        frame.choiceMade = true;
        ++internalChoicePoints;
    }
    return true;
}

void MODEL_GENERATOR::LeaveChoice(const CHOICE_FRAME& frame, GINTERPRET& I) {
    --level;
    I.undoToChoiceMark();
    undoCounters(level);
    searchUndone(level);
    while (chosenAtoms.size() > frame.chosenMark) {
        chosenFlags[chosenAtoms.back().getIndex()] = 0;
        chosenAtoms.pop_back();
    }
}

bool MODEL_GENERATOR::NextChoice(CHOICE_FRAME& frame, GINTERPRET& I) {
    if (searchState == SEARCH_BACKJUMP) {
        if (!(modeFlags & MODE_MODEL_CHECK) || chosenAtoms.empty()) {
            searchState = SEARCH_GO_ON;
        } else {
            // The check on back-jumping: stay in state 2 (leave this level)
            // while the unfounded set is still unfounded here.
            ++backtrackingChecks;
            timers[TIMER_PARTIAL_CHECK].start();
            if (unfoundedSetFound && lowestMarkedTrue(unfoundedAtoms, I, backjumpAtom, backjumpAtom)) {
                timers[TIMER_QUICK_CHECK].start();
                const bool still = quickCheckRules.empty()
                                       ? QuickPartialCheck(unfoundedAtoms.data(), I, *rules, &quickCheckRules)
                                       : QuickPartialCheck(unfoundedAtoms.data(), I, quickCheckRules);
                timers[TIMER_QUICK_CHECK].stop();
                if (still) {
                    ++quickChecks;
                    timers[TIMER_PARTIAL_CHECK].stop();
                    return false;
                }
            }
            char* set = unfoundedAtoms.data();
            const bool passed = ModelCheck(I, &set, &unfoundedSetFound);
            quickCheckRules.clear();
            timers[TIMER_PARTIAL_CHECK].stop();
            if (!passed) return false;
            recoveryLevel = unsigned(level);
            searchState = SEARCH_GO_ON;
        }
    }

    // Weak-constraint pruning: a branch that lowered the bound may leave
    // nothing better at this level, or forbid some violations.
    if (!optimumFound && !PruneAfterBranch(I, frame.boundUpdatesBefore)) return false;

    // The complement of the first branch, at this level: false after a
    // branch that made the atom true or must-be-true, else must-be-true.
    const LITERAL_CHOICE literal = frame.literal;
    const uint32_t a = literal.atom.getIndex();
    const TruthValue v = I[a];
    if (literal.negative != frame.ownFirst) {
        if (v == TruthValue::MUST_BE_TRUE || isTrueValue(v)) return false;
        if (v == TruthValue::UNDEFINED) makeFalse(a, I);
    } else {
        if (v == TruthValue::FALSE) return false;
        if (v == TruthValue::UNDEFINED) makeMustBeTrue(a, I);
    }
    if (!Propagate(I)) return false;

    timers[TIMER_PT].start();
    const CHOICE_OUTCOME outcome = FindChoice(frame, false, I);
    timers[TIMER_PT].stop();
    if (outcome == CHOICE_OUTCOME::INCONSISTENT_LOOKAHEAD) {
        ++pruningLookaheads;
        return false;
    }
    if (outcome == CHOICE_OUTCOME::NONE) {
        HandleCandidate(I);
        return false;
    }
    return outcome == CHOICE_OUTCOME::FOUND;
}

MODEL_GENERATOR::CHOICE_OUTCOME MODEL_GENERATOR::FindChoice(CHOICE_FRAME& frame, bool first, GINTERPRET& I) {
    const bool heuristic = LookaheadHeuristic;
    // After a waking aggregate atom the PTs are looked for afresh: the
    // level's iterator or cache had none left.
    if (frame.aggregateChoice) {
        frame.aggregateChoice = false;
        first = true;
    }
    // A component closed here is a rejected candidate when its closing
    // is inconsistent, as in HandleCandidate.
    auto rejected = [&] {
        ++candidates;
        candidateLevel = unsigned(level);
        unfoundedSetFound = 0;
        return CHOICE_OUTCOME::REJECTED;
    };
    for (;;) {
        // The PTs left are all default-negated aggregate atoms: a closable
        // component goes first, and the PTs are looked for again.
        if (!negatedAggregateBodyRules.empty() && OnlyNegatedAggregatePTs(I)) {
            const CLOSING closing = CloseLowestComponent(I);
            if (closing == CLOSING::INCONSISTENT) return rejected();
            if (closing == CLOSING::CLOSED) {
                first = true;
                continue;
            }
        }
        bool inconsistent = false;
        bool found;
        if (heuristic) {
            found = first ? frame.cache.first(inconsistent) : frame.cache.next(inconsistent);
        } else {
            found = first ? frame.pt.first() : frame.pt.next();
            if (found && first) ++choicePoints;
        }
        if (found) return CHOICE_OUTCOME::FOUND;
        if (inconsistent) return CHOICE_OUTCOME::INCONSISTENT_LOOKAHEAD;
        if (aggregateBodyRules.empty() || !FindWakingAggregate(I, frame.aggregateAtom)) return CHOICE_OUTCOME::NONE;
        const CLOSING closing = CloseLowestComponent(I);
        if (closing == CLOSING::INCONSISTENT) return rejected();
        if (closing == CLOSING::CLOSED) {
            first = true;
            continue;
        }
        frame.aggregateChoice = true;
        ++choicePoints;
        return CHOICE_OUTCOME::FOUND;
    }
}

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
    for (uint32_t r : aggregateBodyRules) {
        const RULE_COUNTS& k = ruleCounts[r];
        if (k.satisfactionState != 0 || k.undefinedPositiveBody == 0 || k.undefinedHead == 0) continue;
        bool wakes = true;
        bool found = false;
        for (uint32_t b : rulePositive(r)) {
            if (isTrueValue(I[b])) continue;
            if (!isAggregateAtom[b] || !holdsOverTrueElements(b, I)) {
                wakes = false;
                break;
            }
            // An undefined one is preferred: it is a real choice.
            if (!found || (I[atom] == TruthValue::MUST_BE_TRUE && I[b] == TruthValue::UNDEFINED)) atom = b;
            found = true;
        }
        if (!wakes || !found) continue;
        // The closing keeps the body false through a negative literal whose
        // atom is must-be-true, or an aggregate one that it makes true.
        for (uint32_t b : ruleNegative(r))
            if (I[b] == TruthValue::MUST_BE_TRUE || (isAggregateAtom[b] && holdsOverTrueElements(b, I))) {
                wakes = false;
                break;
            }
        if (wakes) return true;
    }
    return false;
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
// decided elements. mayFireInComponent is exactly that test, so a
// component without such a rule holds no atom of any answer set. The
// graph's components are the unit because a head cycle's atoms support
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

bool MODEL_GENERATOR::ComponentClosable(unsigned c, const GINTERPRET& I) const {
    for (unsigned a : graph->components[c]) {
        if (a >= atomCount || I[a] != TruthValue::UNDEFINED || isAggregateAtom[a]) continue;
        for (uint32_t r : headOccurrences.of(a))
            if (ruleCounts[r].satisfactionState == 0 && mayFireInComponent(r, c, I)) return false;
    }
    return true;
}

// The components are tried in the graph's order, in which a component
// comes after those it depends on: the atoms an aggregate reads lie below
// the rules that read it, and the lowest open component is closable
// unless one of its rules could still fire.
MODEL_GENERATOR::CLOSING MODEL_GENERATOR::CloseLowestComponent(GINTERPRET& I) {
    std::vector<unsigned>& open = openComponents;
    open.clear();
    for (uint32_t a = 0; a < atomCount; ++a)
        if (I[a] == TruthValue::UNDEFINED && !isAggregateAtom[a] && atomComponent[a] != DG_NO_COMPONENT)
            open.push_back(atomComponent[a]);
    std::sort(open.begin(), open.end());
    open.erase(std::unique(open.begin(), open.end()), open.end());
    for (unsigned c : open) {
        if (!ComponentClosable(c, I)) continue;
        for (unsigned a : graph->components[c])
            if (a < atomCount && I[a] == TruthValue::UNDEFINED && !isAggregateAtom[a]) makeFalse(a, I);
        return Propagate(I) ? CLOSING::CLOSED : CLOSING::INCONSISTENT;
    }
    return CLOSING::NOT_CLOSABLE;
}

void MODEL_GENERATOR::HandleCandidate(GINTERPRET& I) {
    ++candidates;
    candidateLevel = unsigned(level);
    // A must-be-true atom is left without a rule that could still support
    // it; a must-be-true aggregate atom needs none, its elements decide it
    // as they are closed.
    if (I.getMustBeTrueCount() != 0 && (aggregateAtomList.empty() || !onlyAggregatesMustBeTrue(I))) {
        unfoundedSetFound = 0;
        return;
    }
    // Close the interpretation: every undefined atom becomes false.
    for (uint32_t a = 0; a < atomCount; ++a) {
        const TruthValue v = I[a];
        if (v == TruthValue::MUST_BE_TRUE) {
            if (isAggregateAtom[a]) continue;
            unfoundedSetFound = 0;
            return;
        }
        if (v != TruthValue::UNDEFINED) continue;
        makeFalse(a, I);
        if (!Propagate(I)) {
            unfoundedSetFound = 0;
            return;
        }
    }
    if (I.getMustBeTrueCount() != 0) {
        unfoundedSetFound = 0;
        return;
    }

    timers[TIMER_MODEL_CHECK].start();
    const bool redundant = (modeFlags & MODE_HCF) && (modeFlags & MODE_GUS);
    if ((modeFlags & MODE_MODEL_CHECK) && !chosenAtoms.empty() && !redundant) {
        ++modelChecks;
        char* set = unfoundedAtoms.data();
        if (!ModelCheck(I, &set, &unfoundedSetFound)) {
            if (unfoundedSetFound) lowestMarkedTrue(unfoundedAtoms, I, 0, backjumpAtom);
            searchState = SEARCH_BACKJUMP;
            quickCheckRules.clear();
        }
    }
    timers[TIMER_MODEL_CHECK].stop();
    if (searchState == SEARCH_BACKJUMP) return;

    if (candidateCallback) {
        timers[TIMER_CALLBACKS].start();
        const bool accepted = candidateCallback(this, trueAtoms, &I);
        timers[TIMER_CALLBACKS].stop();
        if (!accepted) {
            searchState = SEARCH_BACKJUMP;
            unfoundedSetFound = 0;
            return;
        }
    }
    FoundModel(I);
    unfoundedSetFound = 0;
}

bool MODEL_GENERATOR::ModelCheck(GINTERPRET& I, char** unfounded, char* found) {
    const bool trail = I.isTrailOn();
    I.setTrailOn(false);
    char* chosen = chosenFlags.data();
    const bool passed = CheckModel(&I, *rules, (modeFlags & MODE_HCF) != 0, graph.get(), &chosen, unfounded, found);
    I.setTrailOn(trail);
    return passed;
}

}  // namespace quarn
