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
#include <cassert>

#include "analysis/depgraph.h"
#include "core/internal_error.h"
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
    // After a waking aggregate atom the PTs are looked for afresh: the
    // level's iterator or cache had none left.
    if (frame.aggregateChoice) {
        frame.aggregateChoice = false;
        first = true;
    }
    closingSweep.active = false;
    // Where the PTs left are all default-negated aggregate atoms, or none
    // is left but closing would wake a rule through an aggregate, the
    // lowest closable component is closed and the PTs looked for again
    // (closing.cpp). A level whose negated aggregate atoms found nothing
    // to close looks for its PTs as they are (`negatedTried`).
    bool negatedTried = false;
    for (;;) {
        const bool negatedOnly = !negatedTried && onlyNegatedAggregatePTsNow(I);
        if (!negatedOnly) {
            bool inconsistent = false;
            if (SearchPT(frame, first, inconsistent, I)) return CHOICE_OUTCOME::FOUND;
            if (inconsistent) return CHOICE_OUTCOME::INCONSISTENT_LOOKAHEAD;
            if (!aggregateWakesNow(I)) return CHOICE_OUTCOME::NONE;
        }
        const CLOSING closing = CloseLowestComponent(I);
        if (closing == CLOSING::INCONSISTENT) {
            // A rejected candidate, as in HandleCandidate.
            CountCandidate();
            unfoundedSetFound = 0;
            return CHOICE_OUTCOME::REJECTED;
        }
        if (closing == CLOSING::CLOSED) {
            first = true;
            negatedTried = false;
            continue;
        }
        if (negatedOnly) {
            negatedTried = true;
            continue;
        }
        if (!FindWakingAggregate(I, frame.aggregateAtom)) internalError("closing sweep: waking aggregate lost");
        frame.aggregateChoice = true;
        ++choicePoints;
        return CHOICE_OUTCOME::FOUND;
    }
}

bool MODEL_GENERATOR::SearchPT(CHOICE_FRAME& frame, bool first, bool& inconsistent, GINTERPRET& I) {
    CLOSING_SWEEP& sweep = closingSweep;
    if (sweep.active && first) {
        TrackClosingChanges(I);
        if (sweep.noPTKnown) {
            assert(!somePTLeft(I));
            return false;
        }
    }
    bool found;
    if (LookaheadHeuristic) {
        found = first ? frame.cache.first(inconsistent) : frame.cache.next(inconsistent);
    } else {
        found = first ? frame.pt.first() : frame.pt.next();
        if (found && first) ++choicePoints;
    }
    if (sweep.active && first && !found && !inconsistent) {
        // The lookaheads may have forced literals on the way.
        TrackClosingChanges(I);
        sweep.noPTKnown = true;
        sweep.noMustBeTrueAtSearch = I.getMustBeTrueCount() == 0;
    }
    return found;
}

void MODEL_GENERATOR::HandleCandidate(GINTERPRET& I) {
    CountCandidate();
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
