// MODEL_GENERATOR: the answer-set search over the ground program.
//
// Built by the driver over the process-wide ground program (and by the
// planning front-end over programs of its own, and, never run, by the
// statistics printer); run once, or twice when weak constraints leave the
// optimum unproven; destroyed by its builder. Every answer set goes to the
// answer-set callback; every candidate that passed the model check goes to
// the candidate-check callback first.
//
// Basic idea. A partial interpretation (GINTERPRET) is extended by choices
// of possibly-true literals; after every change the propagation steps walk
// the changed atom's occurrence lists and update a few counters kept in
// dense arrays per rule (undefined head atoms, undefined body literals,
// must-be-true atoms, the satisfaction state, the head atom a rule supports)
// and per constraint (satisfied, undefined literals), and one
// potential-support count per atom. A counter that
// reaches a threshold forces a literal or reports a conflict. Cyclic
// head-cycle-free components are searched for unfounded sets whenever one of
// their atoms lost a potential support. Every change is recorded (trail for
// truth values, STACK<T>, INDEX_TRAIL and VALUE_TRAIL for counters) and
// undone when a branch is left; the search never copies interpretations.
//
// Per-atom tables are indexed by GATOM number, [0, GroundAtomCount); the
// occurrence lists are flat arrays with one range per atom, built once per
// run, and hold rule and constraint positions. Nothing is allocated while
// propagating.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/atomset.h"
#include "core/cost.h"
#include "core/rule.h"
#include "core/timer.h"
#include "modelgen/ginterpret.h"
#include "modelgen/lookahead_cache.h"
#include "modelgen/undo_stack.h"

namespace quarn {

template <typename A>
class DEPGRAPH;
class MODEL_GENERATOR;
class AGGREGATEFUNCTION;

// Both callbacks: the generator (null when no search ran), the atoms true
// after instantiation, and the interpretation holding the answer set (null
// when no search ran). An atom is in the answer set when it is in trueAtoms
// or its value in the interpretation is greater than 3. The answer-set
// callback returns false to stop the search; the candidate-check callback
// returns false to reject the candidate.
using MODEL_CALLBACK = bool (*)(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* model);

// The first kind of ground clause, in the order rules (head, then body),
// constraints, weak constraints, that is too long for the generator's
// 16-bit clause counters (MAX_CLAUSE_LITERALS); NONE when all fit. Every
// constraint must leave room for `constraintReserve` more literals (a
// front-end that extends constraints for a nested generator). The driver
// asks before it builds a generator, so that a long clause is a user error.
enum class OVERSIZED_CLAUSE { NONE, RULE_HEAD, RULE_BODY, CONSTRAINT, WEAK_CONSTRAINT };
OVERSIZED_CLAUSE findOversizedClause(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                                     const std::vector<GWEAKCONSTRAINT>& weakConstraints, size_t constraintReserve);

// What a propagation caused; incremented by every propagation step, compared
// by the choice heuristics.
struct HeuristicCounters {
    unsigned mbtEliminated = 0;           // must-be-true atoms that became true
    unsigned mbt2Eliminated = 0;          // ... of them with two potential supports
    unsigned mbt3Eliminated = 0;          // ... with three, or whose support fell from three to two
    unsigned mbtIntroduced = 0;           // atoms that became must-be-true
    unsigned mbt2Introduced = 0;          // ... with two potential supports (or fell from three to two)
    unsigned mbt3Introduced = 0;          // ... with three potential supports
    unsigned clausesSatisfied = 0;        // rules satisfied by a head atom, constraints satisfied
    unsigned clausesSatisfiedClosed = 0;  // ... with nothing left open
    unsigned rulesClosed = 0;             // unsatisfied rules left without open head or body
    unsigned literalsDerived = 0;         // literals assumed or derived
    unsigned nonHcfSupportingRules = 0;   // rules of non-HCF components with true head and body
    unsigned nonHcfTrueAtoms = 0;         // atoms of non-HCF components that became true
    std::optional<COST> costAfter;        // the cost after a lookahead (only with levels)
    std::optional<COST> costSaved;        // weights of weak constraints that became satisfied

    // Zeroes the twelve counters and the entries of both costs.
    void reset();
    // A copy with every counter and every cost entry multiplied by n
    // (32-bit, wrapping) (heuristic_criteria.cpp).
    HeuristicCounters operator*(int n) const;
};

// A candidate of the lookahead heuristic: a head atom (negative false) or
// the negative body literal "not atom" (negative true), with the counters of
// the lookahead on its own first branch and, under complementary lookahead
// ("--complpt"), those of the lookahead on its other branch.
struct HeuristicItem {
    GATOM atom;
    bool negative = false;
    HeuristicCounters own;
    HeuristicCounters complementCounters;  // meaningful only when hasComplement
    bool hasComplement = false;
    const HeuristicCounters* complement() const { return hasComplement ? &complementCounters : nullptr; }
};

// The leading criteria of a ranking as integers (GreaterEqualHeuristic::
// extendKey): a candidate precedes another when its first differing component
// is greater; components past `valid` are unknown and the criteria from
// there on are compared in full.
struct RANK_KEY {
    static constexpr unsigned MAX_LENGTH = 16;
    int32_t values[MAX_LENGTH];
    unsigned valid = 0;
};

// Ranks lookahead results by the criteria list ("--heuristic=") and, for
// candidates with both polarities, the combination codes paired with it
// ("--combineheuristic="); a positive result prefers the first argument.
// An invalid criterion ends the run the first time it is evaluated
// (heuristic_criteria.cpp).
class GreaterEqualHeuristic {
public:
    GreaterEqualHeuristic(const std::vector<unsigned>* criteria, const std::vector<unsigned>* combinations);
    int compareByIndex(unsigned criterion, const HeuristicCounters& a, const HeuristicCounters& b) const;
    int compareByIndex(unsigned criterion, unsigned code, const HeuristicItem& a, const HeuristicItem& b) const;
    int CombineHeuristics(unsigned code, int own, int complement) const;
    HeuristicCounters CombineHeuristics(unsigned code, const HeuristicItem& item) const;
    bool exactlyOneHCHasNoMBTEliminated(unsigned code, const HeuristicItem& a, const HeuristicItem& b) const;
    // The first non-zero result over the whole criteria list (0 when none):
    // counter sets, and items with the code at each criterion's position.
    int compare(const HeuristicCounters& a, const HeuristicCounters& b) const;
    int compare(const HeuristicItem& a, const HeuristicItem& b) const;

    // Ranking keys. Most criteria compare one value of each side by their
    // wrapped 32-bit difference; while both values lie in [-2^30, 2^30) the
    // sign of that difference is the sign of the plain difference, so the
    // criterion is an integer comparison of the two values, and the values
    // are computed once per candidate. `candidates`: candidates with both
    // polarities (complementary lookahead), else the own counters alone.
    // The number of leading criteria that are such values (at most
    // RANK_KEY::MAX_LENGTH).
    unsigned keyLength() const;
    // Criterion i's key component; false when it has none (out of range,
    // costs to compare, or a candidate without complement).
    bool keyValue(unsigned i, bool candidates, const HeuristicCounters& own, const HeuristicCounters* complement,
                  int32_t& out) const;
    // Extends a key over the first `length` (at most keyLength()) criteria
    // as far as its components exist; `keyEnds` tells that the next one does
    // not (set and read by the key's extensions and comparisons).
    void extendKey(unsigned length, bool candidates, RANK_KEY& key, bool& keyEnds, const HeuristicCounters& own,
                   const HeuristicCounters* complement) const;
    // compare() of a with b through their keys over the first `length`
    // criteria, a's key extended when a component is needed, and in full
    // from the first criterion either key lacks on.
    int compareKeyed(unsigned length, bool candidates, RANK_KEY& aKey, bool& aKeyEnds, const HeuristicCounters& aOwn,
                     const HeuristicCounters* aComplement, const RANK_KEY& bKey, const HeuristicCounters& bOwn,
                     const HeuristicCounters* bComplement) const;
    // compare() from criterion `first` on.
    int compareFrom(unsigned first, bool candidates, const HeuristicCounters& aOwn, const HeuristicCounters* aComplement,
                    const HeuristicCounters& bOwn, const HeuristicCounters* bComplement) const;

private:
    const std::vector<unsigned>* criteria;
    const std::vector<unsigned>* combinations;
};

// How the unfounded-set check finds a component's greatest unfounded set:
// by re-examining only the atoms that lost their source rule (the default),
// by recomputing the whole component, or both with the results compared
// (counted in UnfoundedSetMismatches; the whole-component result is used).
// An internal switch for tests and measurements.
enum class UnfoundedSetMethod { INCREMENTAL, FROM_SCRATCH, CHECKED };
extern UnfoundedSetMethod UnfoundedSets;
extern unsigned long UnfoundedSetMismatches;

class MODEL_GENERATOR {
public:
    // Bits of the flag word (argument 9).
    enum ModeFlag : int {
        MODE_HCF = 1,           // the caller found the program head-cycle-free
        MODE_MODEL_CHECK = 2,   // model checks on ("-OM-" clears it)
        MODE_GUS = 4,           // unfounded-set propagation on ("--noGUS" clears it)
    };
    // The ten timers of the generator (timers[...]).
    enum TimerIndex : unsigned {
        TIMER_ALL_MODELS = 0,       // the whole run
        TIMER_FIRST_MODEL = 1,      // until the first answer set is reported
        TIMER_INIT = 2,             // InitDataStructures
        TIMER_WELLFOUNDED = 3,      // ComputeWellFounded
        TIMER_DEPGRAPH = 4,         // the ground dependency graph
        TIMER_MODEL_CHECK = 5,      // model checks of candidates
        TIMER_PARTIAL_CHECK = 6,    // forward and back-jumping checks
        TIMER_QUICK_CHECK = 7,      // quick partial checks
        TIMER_PT = 8,               // choosing the next possibly-true literal
        TIMER_CALLBACKS = 9,        // every call of a callback
    };
    // Search state (searchState).
    enum SearchState : int { SEARCH_GO_ON = 0, SEARCH_STOP = 1, SEARCH_BACKJUMP = 2 };

    // The 21 arguments, in order: the ground rules, constraints and weak
    // constraints (kept, not owned; their vectors must not change size while
    // the generator lives); the query (kept, unused); the facts and the atoms
    // true after instantiation (kept); the answer-set limit (copied, 0 = all);
    // the cost bound (copied; null: empty); the flag word (ModeFlag bits);
    // the answer-set and candidate-check callbacks (either may be null); the
    // program has aggregates; the base cost (copied into referenceCost; null:
    // empty); ground weak constraints exist; weak constraints exist in the
    // input; "-wctrace"; "-costbound=" given; the number of weak-constraint
    // levels; the number of ground aggregate functions; the heuristic
    // criteria and combination codes (copied). A head atom repeated in one
    // rule is dropped from that head; a clause longer than
    // MAX_CLAUSE_LITERALS (callers check with findOversizedClause first),
    // or an atom beyond GroundAtomCount, is an internal error.
    MODEL_GENERATOR(std::vector<GRULE>* rules, std::vector<GCONSTRAINT>* constraints,
                    std::vector<GWEAKCONSTRAINT>* weakConstraints, const CONJUNCTION* query, VATOMSET* edb,
                    VATOMSET* trueAtoms, const int* maxModels, const COST* costBound, int modeFlags,
                    MODEL_CALLBACK modelCallback, MODEL_CALLBACK candidateCallback, bool hasAggregates,
                    const COST* baseCost, bool hasWeakConstraints, bool hasNonGroundWeakConstraints,
                    bool traceWeakModels, bool costBoundGiven, unsigned levels, unsigned aggregateCount,
                    const std::vector<unsigned>& criteria, const std::vector<unsigned>& combinations);
    MODEL_GENERATOR(const MODEL_GENERATOR&) = delete;
    MODEL_GENERATOR& operator=(const MODEL_GENERATOR&) = delete;
    ~MODEL_GENERATOR();

    // One search; answer sets reach the callback. May be called again.
    void Run();
    // Instead of Run: prints the well-founded model (true) or the
    // deterministic consequences (false) on standard output.
    void PrintWellFoundedModel(bool wellFounded);
    // The search counters and the timings, each line ended by a newline.
    void printSearchStatistics(std::ostream& out) const;
    void printTimings(std::ostream& out) const;

    // ---- Read and written by the callers and the callbacks ----------------------
    int maxModels = 0;             // answer sets wanted, 0 = all (the callbacks enforce it)
    unsigned modelsComputed = 0;   // answer sets found while the optimum is fixed
    unsigned modelsPrinted = 0;    // answer sets reported (the callbacks count them)
    int searchState = SEARCH_GO_ON;
    bool optimumFound = false;     // the cost bound is final (set from the start without levels)
    bool hasWeakConstraints = false;           // ground weak constraints exist
    bool hasNonGroundWeakConstraints = false;  // weak constraints exist in the input
    bool traceWeakModels = false;              // "-wctrace": report every improved model
    bool costBoundGiven = false;               // "-costbound=" was given
    std::array<TIMER, 10> timers;              // TimerIndex
    std::unique_ptr<GINTERPRET> bestModel;     // copy of the last answer set found, or null
    COST referenceCost;            // the base cost; after the deterministic consequences a lower bound
    COST costBound;                // the user's bound, NO_BOUND at a level without bound
    COST currentBound;             // the bound of the branch and bound
    MODEL_CALLBACK modelCallback = nullptr;
    MODEL_CALLBACK candidateCallback = nullptr;
    VATOMSET* edb = nullptr;        // facts; not owned
    VATOMSET* trueAtoms = nullptr;  // atoms true after instantiation; not owned

    // ---- Program and settings ------------------------------------------------------
    std::vector<GRULE>* rules = nullptr;
    std::vector<GCONSTRAINT>* constraints = nullptr;
    std::vector<GWEAKCONSTRAINT>* weakConstraints = nullptr;
    const CONJUNCTION* query = nullptr;
    int modeFlags = 0;
    bool hasAggregates = false;
    unsigned levels = 0;           // weak-constraint levels: the length of every cost
    unsigned aggregateCount = 0;   // ground aggregate functions
    std::vector<unsigned> criteria;
    std::vector<unsigned> combinations;
    HeuristicCounters counters;            // the live counters of the propagation steps
    HeuristicCounters lookaheadCounters;
    HeuristicCounters complementCounters;

    // ---- Search state and statistics (search.cpp, statistics.cpp) -----------------
    int level = 0;
    unsigned maxLevel = 0;
    std::vector<unsigned> levelCounts;     // at "-stats++": entry k counts Generate at level k + 1
    unsigned inconsistentChoices = 0;
    unsigned choicePoints = 0;
    unsigned internalChoicePoints = 0;
    unsigned candidates = 0;
    unsigned modelChecks = 0;
    unsigned forwardChecks = 0;
    unsigned failedForwardChecks = 0;
    unsigned backtrackingChecks = 0;
    unsigned quickChecks = 0;
    unsigned lookaheads = 0;
    unsigned inconsistentLookaheads = 0;
    unsigned pruningLookaheads = 0;
    bool wfInconsistent = false;           // the deterministic consequences were inconsistent
    std::vector<char> chosenFlags;         // one byte per atom: made true by a choice
    std::vector<GATOM> chosenAtoms;        // the same atoms, in choice order
    std::vector<char> unfoundedAtoms;      // one byte per atom: the set of a failed model check
    char unfoundedSetFound = 0;
    std::vector<const GRULE*> quickCheckRules;  // rules of the quick partial check
    unsigned backjumpAtom = 0;
    unsigned recoveryLevel = 0;
    unsigned candidateLevel = 0;

    // ---- Set-up and run (model_generator.cpp) --------------------------------------
    void ResetNonHcfRules();

    // ---- Weak-constraint optimisation (weak_constraints.cpp) ----------------------
    // Answer sets: bound, best model, counting, the callback.
    void FoundModel(GINTERPRET& I);
    // Whether w has one open literal whose violation the bound test forbids
    // for `cost` with w's weight added.
    bool possibleInferenceFromWeakConstraint(GWEAKCONSTRAINT const& w, COST const& cost) const;
    // Derives the complement of the one open literal of a (weak) constraint;
    // false when it has not exactly one. Queues, does not propagate.
    bool Propagate_DeriveFromConstraint(GCONSTRAINT const& c, GINTERPRET& I);
    // After the first branch of a choice while the optimum is sought: false
    // when the level holds nothing better; else the derivations the lowered
    // bound allows, propagated (false on an inconsistency).
    bool PruneAfterBranch(GINTERPRET& I, unsigned boundUpdatesBefore);
    unsigned boundUpdates = 0;     // times FoundModel lowered currentBound

    // ---- Occurrence lists and clause counters (occurrences.cpp) ----------------
    // The rules of one atom's list, as positions in *rules; with the
    // unfounded-set check on, the rules before `boundary` are internal to
    // the atom's component.
    struct RULEINDICES {
        const uint32_t* first;
        const uint32_t* last;
        unsigned boundary;
        const uint32_t* begin() const { return first; }
        const uint32_t* end() const { return last; }
        std::span<const uint32_t> internal() const { return {first, first + boundary}; }
        bool empty() const { return first == last; }
    };
    bool InitDataStructures(GINTERPRET& I);
    bool InitRules(GINTERPRET& I);
    bool InitConstraints(GINTERPRET& I);
    void buildConstraintLists(const GINTERPRET& I);
    void InitWeakConstraints(GINTERPRET& I);
    void Cleanup();
    void ClearOccurrenceLists();

    // ---- Deterministic consequences (wellfounded.cpp) ------------------------------
    bool ComputeWellFounded(GINTERPRET& I);

    // ---- Search (search.cpp) --------------------------------------------------------
    // A choice literal: a head atom (negative false) or a negative body
    // literal "not atom" (negative true).
    struct LITERAL_CHOICE {
        GATOM atom;
        bool negative = false;
    };
    struct CHOICE_FRAME;
    // Explores the subtree below the interpretation at `level`.
    void Generate(GINTERPRET& I);
    // The level statistics, the forward partial check and the first PT of a
    // new level: true with the level's frame pushed when there is a PT;
    // false when the level ended at once (inconsistent lookahead, failed
    // check, or a candidate handed to HandleCandidate).
    bool OpenLevel(GINTERPRET& I, std::vector<CHOICE_FRAME>& frames);
    // The frame's current PT, assumed in a new level and propagated: true
    // when consistent (the level below is then to be opened).
    bool TakeChoice(CHOICE_FRAME& frame, GINTERPRET& I);
    // Leaves the new level of the last TakeChoice, undoing its changes.
    void LeaveChoice(const CHOICE_FRAME& frame, GINTERPRET& I);
    // After a branch: the check on back-jumping, the pruning, the complement
    // and the next PT. True when there is another PT to take; false when
    // the level ends (a candidate reached HandleCandidate on the way).
    bool NextChoice(CHOICE_FRAME& frame, GINTERPRET& I);
    void HandleCandidate(GINTERPRET& I);
    // Counts a candidate reached at this level (HandleCandidate, or a
    // closing step that proved the level inconsistent).
    void CountCandidate() {
        ++candidates;
        candidateLevel = unsigned(level);
    }
    bool ModelCheck(GINTERPRET& I, char** unfounded, char* found);
    // What FindChoice found: a PT or an aggregate atom to choose (FOUND);
    // nothing, so the candidate is to be closed (NONE); the lookaheads
    // proved the level inconsistent (INCONSISTENT_LOOKAHEAD); closing a
    // component made it inconsistent, counted as a rejected candidate
    // (REJECTED).
    enum class CHOICE_OUTCOME { FOUND, NONE, INCONSISTENT_LOOKAHEAD, REJECTED };
    // The next PT of a frame (`first`: of a new level); where none is left
    // but closing would wake a rule through an aggregate, the lowest
    // closable component is closed first and the PTs looked for again, and
    // only where no component can be closed is the waking aggregate atom
    // chosen. The steps of one call share a closing sweep (closing.cpp).
    CHOICE_OUTCOME FindChoice(CHOICE_FRAME& frame, bool first, GINTERPRET& I);

    // The frame's first (`first`) or next PT, by the iterator or the cache.
    // Within a closing sweep a first search is skipped where the sweep
    // knows that none is left.
    bool SearchPT(CHOICE_FRAME& frame, bool first, bool& inconsistent, GINTERPRET& I);

    // ---- Closing in steps (closing.cpp) ---------------------------------------------
    // With no PT left, an aggregate atom that closing the interpretation
    // would not decide soundly: the first open aggregate atom of the first
    // rule that closing could make applicable (ruleWakes); false when there
    // is none, and closing loses nothing.
    bool FindWakingAggregate(const GINTERPRET& I, uint32_t& atom) const;
    bool ruleWakes(uint32_t r, const GINTERPRET& I, uint32_t& atom) const;
    // Whether there are PTs and all of them are default-negated aggregate
    // atoms (under "--pospts": head atoms of rules with such an atom open).
    bool OnlyNegatedAggregatePTs(const GINTERPRET& I) const;
    // The two tests as FindChoice asks them: from scratch, or from what the
    // closing sweep knows.
    bool onlyNegatedAggregatePTsNow(const GINTERPRET& I);
    bool aggregateWakesNow(const GINTERPRET& I);
    // Closes the lowest component of the ground graph whose open atoms no
    // answer set extending I can hold: they become false and are
    // propagated. CLOSED, or NOT_CLOSABLE (nothing changed), or
    // INCONSISTENT (the level holds no answer set).
    enum class CLOSING { CLOSED, NOT_CLOSABLE, INCONSISTENT };
    CLOSING CloseLowestComponent(GINTERPRET& I);
    // The lowest closable component, searched from every atom (the sweep's
    // reference, and its stand-in while the trail is off); NO_COMPONENT
    // when there is none.
    static constexpr unsigned NO_COMPONENT = UINT32_MAX;
    unsigned lowestClosableFromScratch(const GINTERPRET& I);
    // The components with an open atom, ascending, into `open`.
    void collectOpenComponents(const GINTERPRET& I, std::vector<unsigned>& open) const;
    // Whether rule r, unsatisfied, could support an open atom of component c
    // in an answer set extending I (componentClosable's test of one rule).
    bool mayFireInComponent(uint32_t r, unsigned c, const GINTERPRET& I) const;
    bool componentClosable(unsigned c, const GINTERPRET& I) const;
    // Whether component c still has an open (undefined, ordinary) atom.
    bool componentOpen(unsigned c, const GINTERPRET& I) const;
    // An aggregate atom whose elements are all true or false: whether it
    // holds over them (`holds`); false when an element is open or
    // must-be-true.
    bool decidedAggregateValue(uint32_t g, const GINTERPRET& I, bool& holds) const;
    // The sweep of one FindChoice call: started by its first closing, it
    // follows the trail from then on (TrackClosingChanges), so that each
    // later step re-tests only what the changes reached.
    void StartClosingSweep(const GINTERPRET& I);
#ifndef NDEBUG
    bool somePTLeft(GINTERPRET& I);
#endif
    void TrackClosingChanges(const GINTERPRET& I);
    void touchClosingRule(uint32_t r);
    void listClosingRule(uint32_t r, uint8_t marks);
    void refreshRuleWakes(uint32_t r, const GINTERPRET& I);
    void markComponentDirty(uint32_t r);

    // What the closing sweep of the current FindChoice call knows. Every
    // vector is sized once per generator and reused.
    struct CLOSING_SWEEP {
        bool active = false;
        size_t trailMark = 0;              // trail entries before it are taken into account
        std::vector<unsigned> open;        // components with open atoms at the start, ascending
        size_t cursor = 0;                 // open[cursor..] are not tested yet
        std::vector<unsigned> dirty;       // components whose rules changed since their test
        std::vector<char> componentDirty;  // per component: listed in `dirty`
        // Per rule: RULE_AGGREGATE, RULE_NEGATED_AGGREGATE (fixed), RULE_WAKES
        // (ruleWakes at the last look); while changes are tracked,
        // RULE_TOUCHED (an atom of it changed) and RULE_RETEST (ruleWakes to
        // be asked again), either listed once in `touched`.
        enum : uint8_t {
            RULE_AGGREGATE = 1,
            RULE_NEGATED_AGGREGATE = 2,
            RULE_WAKES = 4,
            RULE_TOUCHED = 8,
            RULE_RETEST = 16
        };
        std::vector<uint8_t> ruleFlags;
        std::vector<uint32_t> touched;
        unsigned wakingRules = 0;          // rules with RULE_WAKES
        // Per atom: the aggregate atoms whose elements changed, reached once
        // per tracking for the closability test (1) and for ruleWakes (2).
        std::vector<uint8_t> aggregateReached;
        std::vector<uint32_t> reached;
        // A first search found no PT, with no must-be-true atom then; no rule
        // that could offer one changed since.
        bool noPTKnown = false;
        bool noMustBeTrueAtSearch = false;
        // OnlyNegatedAggregatePTs's value, while no rule it reads changed.
        bool onlyNegatedKnown = false;
        bool onlyNegated = false;
    };
    CLOSING_SWEEP closingSweep;

    // The possibly-true-literal iterator of the plain choice: the first rule
    // that offers a PT, then onwards through the rules.
    class PT {
    public:
        PT(MODEL_GENERATOR& generator, GINTERPRET& I);
        // Whether the rule offers a PT; records its position and kind.
        bool findPT(const GRULE& rule);
        // First PT from the first rule; false when there is none.
        bool first();
        // The next PT after the current one; false when there is none.
        bool next();
        LITERAL_CHOICE current() const;

    private:
        bool scanRules(std::vector<GRULE>::iterator from, std::vector<GRULE>::iterator to);
        bool fallback();

        MODEL_GENERATOR& generator;
        std::vector<GRULE>::iterator begin, cur, end;
        size_t headPosition = 0;      // the PT's position in the current rule's head
        size_t negativePosition = 0;  // its position in the current rule's negative body
        GINTERPRET& I;
        bool isHead = false;
        bool exhausted = true;
        bool negativeFallback = false;  // "--pospts" choosing negative PTs (see fallback)
    };

    // ---- Choice heuristics and lookahead (lookahead.cpp, heuristics.cpp) ------------
    // Assumes a literal in a level of its own, propagates and takes it back;
    // true when it is inconsistent (the opposite literal is then queued as
    // forced). The live counters describe the assumption afterwards.
    bool Lookahead(GATOM const& a, bool assumeFalse, bool byChoice, GINTERPRET& I);
    // The lookahead on a candidate's first branch (into `first`) and then on
    // its complement (into `second`), each when given; false when one was
    // inconsistent.
    bool LookaheadPT(GATOM const& a, bool negative, GINTERPRET& I, HeuristicCounters* first,
                     HeuristicCounters* second);
    // Derives the literals forced by inconsistent lookaheads at the current
    // level and propagates; false on a contradiction.
    bool PropagateForcedByLookahead(GINTERPRET& I);
    bool isPositivePT(GATOM const& a, GINTERPRET const& I) const;

    // The candidate cache of one Generate call: the candidates found by
    // lookahead, best first by the criteria, at most "--ptcache=" of them.
    // Basic idea: every PT whose binary-clause score reaches the average is
    // assumed in both polarities and ranked by what its propagation caused;
    // a PT with an inconsistent polarity forces the other one at once. The
    // cache is refilled when the PTs it holds are used up or decided.
    // first() takes the storage of the generator's current search level;
    // the other operations work on it and are called after first().
    class HeuristicPT {
    public:
        HeuristicPT(MODEL_GENERATOR& generator, GINTERPRET& I);
        // One refill: false when the interpretation was found inconsistent.
        bool createPTs();
        bool HandlePT(GATOM const& a, bool negative, unsigned& consistent, unsigned& inconsistent);
        // HandlePT answered from stored lookahead outcomes when they all are.
        bool HandleKnownPT(uint32_t a, bool negative, unsigned& consistent, unsigned& inconsistent);
        void insertIntoCache(GATOM const& a, bool negative, const HeuristicCounters* own,
                             const HeuristicCounters* complement);
        // Drops items from the front until the front item is still a PT.
        void getFirstRealPT();
        // The search's use: the first PT of the level, and the next one after
        // the front item was used; false when there is none (`inconsistent`
        // set when the lookaheads proved the level inconsistent).
        bool first(bool& inconsistent);
        bool next(bool& inconsistent);
        // The front item, and whether its complement is to be tried first.
        LITERAL_CHOICE current() const;
        bool complementFirst() const;
        // The items, best first.
        unsigned size() const { return count; }
        const HeuristicItem& item(unsigned position) const;

        // The storage of one search level's cache, reused by every Generate
        // call at that level so that refills do not allocate: item slots,
        // their order (best first, from `front`) and the free slots.
        struct CACHE {
            std::vector<HeuristicItem> items;
            std::vector<RANK_KEY> keys;  // per slot, the item's ranking key
            std::vector<uint32_t> order;
            size_t front = 0;
            std::vector<uint32_t> freeSlots;
        };

    private:
        bool negativeMode() const { return negativePTs || negativeFallback; }
        bool positiveCandidate(uint32_t a) const;
        bool negativeCandidate(uint32_t a) const;
        bool isValid(const HeuristicItem& item) const;
        void dropFront();
        void clearScratch();
        void touchScratch(uint32_t a);
        bool fill(bool& inconsistent);
        // HandlePT's step after a consistent positive candidate with the
        // outcomes `own` and `complement` under complementary lookahead: its
        // partner c (partnerOf) when there is one.
        static constexpr uint32_t NO_PARTNER = UINT32_MAX;
        uint32_t partnerOf(uint32_t a) const;
        bool handlePartner(uint32_t c, const HeuristicCounters* own, const HeuristicCounters* complement,
                           unsigned& consistent, unsigned& inconsistent);
        // The binary-clause scores of atom a as a positive and as a negative
        // candidate (each 0 when a is not that candidate); returns the kinds.
        uint8_t scoreAtom(uint32_t a, unsigned& positive, unsigned& negative) const;
        // Brings the kept first sweep up to date with the current values.
        void refreshKeptScores();
        // Brings the outcome summaries up to date (the values must be those
        // of the kept sweep); false when they are not in use.
        bool updateSummaries();
        void summarise(uint32_t a);
        // Whether a key of whole length ranks no higher than the last item
        // of the cache (under every criterion).
        bool notAboveLast(const RANK_KEY& key) const;
        // The visit of a candidate atom whose items are all known not to
        // enter the cache: the flags and counts HandleKnownPT would leave;
        // false when it handled nothing.
        bool countKnownVisit(uint32_t a, unsigned& consistent);
        // Blocks of summaries: marks an atom's block for rebuilding; rebuilds
        // one; counts the visits of the first m entries of a block (those
        // reaching the threshold) at once when that is exact, else false.
        void markBlockDirty(uint32_t a);
        void rebuildBlock(uint32_t b);
        // The record of block b's run for a threshold (BLOCK_RUN).
        void analyseBlock(uint32_t b, uint64_t threshold);
        bool skipBlock(uint32_t b, unsigned m, uint64_t threshold, unsigned& consistent);
        // The parts of counting a block shared by its record and by a count
        // with marks set before the block: whether atom a is visited as a
        // positive candidate; the replay of the partner marks; whether an
        // entry without a known summary would be visited for something.
        bool visitedPositive(uint32_t a, uint64_t threshold) const;
        uint64_t replayPartnerMarks(uint32_t b, uint64_t threshold, uint64_t& marked, uint64_t& covered,
                                    unsigned& kinds) const;
        bool unknownVisited(uint32_t b, unsigned m, uint64_t covered) const;
        // Whether the positive kind of a is handled in this refill, also for
        // an atom of a block whose visits were counted at once; marks it
        // handled as a partner.
        bool positiveHandled(uint32_t a) const;
        void markPartnerHandled(uint32_t a);
        uint64_t refillThreshold = 0;   // the threshold of the refill's current pass

        MODEL_GENERATOR& generator;
        GINTERPRET& I;
        bool exhausted = false;
        CACHE* cache = nullptr;         // the storage of this search level
        unsigned capacity = 0;          // "--ptcache="
        unsigned count = 0;             // items held
        bool negativePTs = true;        // "--negpts"
        bool negativeFallback = false;  // "--pospts" choosing negative PTs (see fill)
        unsigned keyLength = 0;         // GreaterEqualHeuristic::keyLength()
    };

    // One open search level: its PT iterator or heuristic cache (only one is
    // used, by "-OH"), whether it made a consistent choice yet, and the
    // branch being explored: its literal, whether the literal's own branch
    // came first, the bound updates before it, and the length of
    // chosenAtoms before it.
    struct CHOICE_FRAME {
        CHOICE_FRAME(MODEL_GENERATOR& generator, GINTERPRET& I) : pt(generator, I), cache(generator, I) {}
        PT pt;
        HeuristicPT cache;
        bool choiceMade = false;
        bool ownFirst = true;
        LITERAL_CHOICE literal;
        // The choice is a waking aggregate atom (FindWakingAggregate), not
        // a PT of the iterator or the cache.
        bool aggregateChoice = false;
        uint32_t aggregateAtom = 0;
        unsigned boundUpdatesBefore = 0;
        size_t chosenMark = 0;
    };

    // The refill's shortcuts (heuristics.cpp): candidates answered from
    // stored lookahead outcomes without copying them, and rankings compared
    // by key. An internal switch for tests and measurements; off, every
    // candidate takes the general path.
    bool refillShortcuts = true;
    // With the shortcuts, blocks of refillBlockSize atoms (a power of two up
    // to 64) whose visits can change nothing but flags and counts are
    // counted at once (see SUMMARY_BLOCK). Internal switches like the one
    // above.
    bool refillBlocks = true;
    unsigned refillBlockSize = 16;
    unsigned countedBlocks = 0;  // blocks counted at once (not printed)

    // ---- Propagation (propagate.cpp) ------------------------------------------------
    bool Propagate(GINTERPRET& I);
    void Propagate_Derive_False(GATOM const& a, GINTERPRET& I);
    void Propagate_Derive_MustBeTrue(GATOM const& a, GINTERPRET& I);
    bool PropagateFalse(GATOM const& a, GINTERPRET& I);
    bool PropagateMustBeTrue(GATOM const& a, GINTERPRET& I);
    bool PropagateTrue(GATOM const& a, GINTERPRET& I);
    bool PropagatePositiveFromUndefined(GATOM const& a, GINTERPRET& I);
    bool Propagate_DeriveFromRule(uint32_t r, GINTERPRET& I);
    bool Propagate_RuleBecomesSatisfiedByBody(uint32_t r, GINTERPRET& I);
    bool Propagate_RuleSatisfaction_AdjustPotentialSupport(uint32_t r, GATOM const* a, GINTERPRET& I);
    bool Propagate_OnePotentiallySupportingRule(GATOM const& a, GINTERPRET& I);

    // ---- Aggregate propagation (aggregate_propagation.cpp) ------------------------
    bool PropagateInAggregate(GATOM const& a, GINTERPRET& I, bool becameTrue);
    void PropagateMustBeTrueAggregate(GATOM const& a, GINTERPRET& I);
    void PropagateFalseAggregate(GATOM const& a, GINTERPRET& I);

    // ---- Unfounded sets (unfounded.cpp) ---------------------------------------------
    void QueueComponentForGUS(unsigned component);
    bool ComputeGUS(unsigned component, GINTERPRET& I);
    bool PropagateGUSSupport(unsigned component, GINTERPRET& I);
    // The whole-component computation: marks the supported atoms of the
    // component in unfoundedInterpretation (TRUE_BY_CHOICE).
    void MarkGUSSupportFromScratch(unsigned component, GINTERPRET& I);
    void SpreadGUSSupport(unsigned component);

private:
    // ---- Helpers of aggregate propagation (aggregate_propagation.cpp) -------------
    // The values an aggregate atom admits, [lo, hi]: its guards, a strict
    // one moved inwards by one; in 64 bits, as all arithmetic on bounds.
    struct AGGREGATE_RANGE {
        int64_t lo = 0;
        int64_t hi = 0;
    };
    // An aggregate atom in its function's list.
    struct AGGREGATE_USE {
        GATOM atom;
        AGGREGATE_RANGE range;
    };
    // Lists the aggregate atom with its function and the function's elements
    // with their atoms (once each).
    void RecordAggregateData(GATOM g);
    // What a must-be-true / false aggregate atom over function c (the
    // function f, whose set is set) with range r forces on the elements.
    void MustBeTrueAggregate(uint32_t c, const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r, GINTERPRET& I);
    void FalseAggregate(uint32_t c, const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r, GINTERPRET& I);
    void FalseMax(const AGGREGATEFUNCTION& f, AGGREGATE_RANGE r, GINTERPRET& I);
    // Whether the aggregate atom g holds when its open and must-be-true
    // element atoms are false, that is over its true elements alone (and
    // those true since instantiation, aggregateBase).
    bool holdsOverTrueElements(uint32_t g, const GINTERPRET& I) const;
    // Whether every must-be-true atom is an aggregate atom.
    bool onlyAggregatesMustBeTrue(const GINTERPRET& I) const;
    // "#max" / "#min": the extremes looked for again after the element of
    // value v was decided.
    void RefreshExtremeBounds(AGGREGATEFUNCTION& f, const TERM& element, GINTERPRET& I);
    void RecomputeMinBounds(AGGREGATEFUNCTION& f, GINTERPRET& I);
    void RecomputeMaxBounds(AGGREGATEFUNCTION& f, GINTERPRET& I);
    // Function c's set has no undefined element atom (an index outside the
    // list: not known).
    bool setDecided(uint32_t c) const { return c < aggregateSetDecided.size() && aggregateSetDecided[c]; }
    void markSetDecided(uint32_t c) {
        if (c >= aggregateSetDecided.size() || aggregateSetDecided[c]) return;
        intStack.record(&aggregateSetDecided[c], level);
        aggregateSetDecided[c] = 1;
    }

    // ---- Helpers of the propagation steps (propagate.cpp) -------------------------
    struct CONSTRAINT_LIST;  // one atom's literals of one sign in constraints (below)
    // Sets a value (trail, must-be-true count) and queues it.
    void assign(uint32_t a, TruthValue v, GINTERPRET& I) {
        I.setValue(a, v);
        queue.push_back({v, GATOM::fromIndex(a)});
        if (lookaheadCache.isOn()) noteAssigned(a, v, I);
    }
    // Whether a is an element of an aggregate's ground set. Recording an
    // element also lists its aggregate atom in aggregateAtoms, so without
    // such lists every per-atom list is empty and is not read.
    bool inAggregateSet(uint32_t a) const { return !aggregateAtoms.empty() && !aggregateOccurrences[a].empty(); }
    void makeFalse(uint32_t a, GINTERPRET& I);
    void makeMustBeTrue(uint32_t a, GINTERPRET& I);
    void makeTrueByChoice(uint32_t a, GINTERPRET& I);
    void makeSupported(uint32_t a, GINTERPRET& I);
    void countNonHcf(uint32_t a);
    void markChosen(uint32_t a);
    void queueComponentOf(uint32_t a);
    void record(uint16_t& field) { shortStack.record(&field, level); }
    void recordSupport(uint32_t a) {
        supportStack.record(&potentialSupport[a], level);
        if (lookaheadCache.isOn() && !inLookahead) searchSupportChanged(a);
    }
    bool bodyAdvanced(uint32_t r, GINTERPRET& I);               // S1
    bool forceHeadAtom(uint32_t r, GINTERPRET& I);              // S2
    bool supportedAtomLosesRule(uint32_t r);                    // S3
    bool supportWithdrawn(uint32_t r, uint32_t h, GINTERPRET& I);  // S4
    bool constraintShrunk(unsigned c, GINTERPRET& I);           // S5
    template <bool negative>
    bool shrinkConstraints(const CONSTRAINT_LIST& list, GINTERPRET& I);
    bool weakConstraintShrunk(unsigned w, GINTERPRET& I);       // S6
    void satisfyConstraints(const CONSTRAINT_LIST& list);      // S7
    void satisfyWeakConstraint(unsigned w);                     // S7
    bool boundTestWith(const GINTERPRET& I, unsigned level, uint32_t weight) const;  // S8
    bool weakConstraintRescan(GINTERPRET& I);                   // S9
    bool headTrue(uint32_t r, uint32_t a, GINTERPRET& I);       // a head atom of r became true
    void nonHcfSupportTest(uint32_t r);
    void queueUnfoundedComponents();
    // Source rules (unfounded.cpp): r no longer supports h; a head atom of
    // the rules in a's head list became must-be-true.
    void sourceRuleLost(uint32_t r, uint32_t h) {
        if (sourcesOn) sourceRuleLostSlow(r, h);
    }
    void sourceHeadMustBeTrue(uint32_t a) {
        if (sourcesOn) sourceHeadMustBeTrueSlow(a);
    }
    void sourceRuleLostSlow(uint32_t r, uint32_t h);
    void sourceHeadMustBeTrueSlow(uint32_t a);
    void ResetSources();
    void syncSources();
    void noteSourceless(uint32_t a);
    void addSourcePending(uint32_t a);
    bool sourceRuleHolds(uint32_t r, unsigned component, const GINTERPRET& I) const;
    void FindGUSBySources(unsigned component, GINTERPRET& I);

    // ---- Lookahead state (lookahead.cpp, heuristics.cpp) ------------------------------
    // Literals forced by inconsistent lookaheads, drained by
    // PropagateForcedByLookahead.
    std::vector<std::pair<TruthValue, GATOM>> forcedQueue;
    std::vector<std::unique_ptr<HeuristicPT::CACHE>> heuristicCaches;  // per search level, [0, deepest level]

    // ---- Queues and undo stacks --------------------------------------------------------
    std::vector<std::pair<TruthValue, GATOM>> queue;  // propagation queue, FIFO from queueHead
    size_t queueHead = 0;
    STACK<uint16_t> shortStack;    // 16-bit weak-constraint counters and flags
    STACK<unsigned> supportStack;  // potential-support counts
    STACK<int> intStack;           // aggregate bounds
    // Writes back every change recorded at a level above `d` (all stacks
    // and trails); unwinding writes back everything, clearing forgets it.
    void undoCounters(int d);
    void unwindCounters() { undoCounters(-1); }
    void clearCounters();

    // ---- Constraint counters, apart from the constraint objects ---------------------
    // Per constraint, by its position in *constraints: 1 once a literal is
    // false, and its undefined positive and negative literals. A false atom
    // satisfies every constraint it occurs in positively, so the steps touch
    // many constraints per atom: dense arrays make that a byte or a word
    // each instead of a constraint object. A flag only goes from 0 to 1 and a
    // count only goes down, so the trails hold constraint numbers alone
    // (counts: 2 * position, plus 1 for the negative count).
    struct CONSTRAINT_COUNTS {
        uint16_t undefinedPositive = 0;
        uint16_t undefinedNegative = 0;
    };
    // Constraints of two atoms (PAIR_CONSTRAINT, see below) keep neither:
    // their flag reads PAIR_CONSTRAINT and their counts keep the values of
    // the set-up.
    static constexpr uint8_t PAIR_CONSTRAINT = 2;
    std::vector<uint8_t> constraintSatisfied;
    std::vector<CONSTRAINT_COUNTS> constraintCounts;
    INDEX_TRAIL satisfiedTrail;
    INDEX_TRAIL constraintCountTrail;

    // ---- Constraints of two atoms: their state derived from their atoms -------------
    // A constraint of two literals on two different atoms, both undefined
    // when the run starts (a "pair"), keeps no counters: its state follows
    // from which of its two atoms' steps have run. Per atom, steppedFalse is
    // 1 once the step of its becoming false ran, steppedTrue once the step of
    // its becoming must-be-true or true by choice ran (one of the two per
    // assignment; the later step to true from must-be-true touches no
    // constraint), recorded on stepTrail (2 * atom, + 1 for steppedTrue) at
    // the search level of the step, so that undoing the level clears it.
    // Only atoms of pairs (pairAtom) are marked.
    //
    // Why this gives every count the flag and the counts gave. A general
    // constraint's flag is set by the first step that makes one of its
    // literals false, and its undefined counts go down at steps that make a
    // literal true while the flag is clear; both are undone with the level
    // of the step. For a pair that is a function of the set of its two
    // atoms' steps that ran (at levels not undone), not of their order:
    //   - satisfied  iff a step making a literal false ran;
    //   - otherwise, open literals = 2 - the steps making a literal true.
    // The steps read and write that state at the same moments as before (a
    // step's walk over its lists, at the step's level), so:
    //   - S7 counts a pair satisfied at a step making its literal false iff
    //     the partner's step making the partner's literal false has not run:
    //     at the first false literal, never at the second, whatever the
    //     order of the assignments and of the queue (an atom assigned but
    //     not yet propagated counts as open, as it did);
    //   - S5 at a step making its literal true: skipped when the partner's
    //     false step ran; inconsistent when the partner's true step ran (the
    //     count goes from 1 to 0); otherwise the count goes from 2 to 1 and
    //     the partner's literal is derived false when its atom is undefined;
    //   - the heuristic's binary counts (binaryConstraints) see a pair with
    //     two open literals iff neither atom's step ran.
    // The order of every derivation and inconsistency is kept because the
    // step walks its atom's literals in constraint order (`steps`), pairs
    // and general constraints interleaved as they come; the sums walk the
    // partners grouped by their literal's sign instead.
    //
    // Per atom and sign (index 2 * atom + 1 for negative literals), one
    // range of constraintItems in four parts: the steps, the atoms of the
    // pairs' partners with a positive literal, those with a negative one,
    // and the general constraints' positions. Each of the last three parts
    // is in constraint order, so the steps are listed only when two of them
    // are not empty: a pair as its partner's atom * 4 + 1 for a positive and
    // + 2 for a negative partner literal, a general constraint as its
    // position * 4. Built at the start of each run; with pairConstraints off
    // every constraint is general.
    struct CONSTRAINT_LIST {
        uint32_t steps = 0;
        uint32_t positivePartners = 0;
        uint32_t negativePartners = 0;
        uint32_t generals = 0;
        uint32_t end = 0;
    };
    std::vector<CONSTRAINT_LIST> constraintLists;  // [0, 2 * GroundAtomCount)
    std::vector<uint32_t> constraintItems;
    std::vector<uint8_t> steppedFalse, steppedTrue, pairAtom;  // per atom
    INDEX_TRAIL stepTrail;
    const CONSTRAINT_LIST& constraintList(uint32_t a, bool negative) const { return constraintLists[2 * a + negative]; }
    // The step of a's assignment (to true or must-be-true when toTrue) runs.
    void markStep(uint32_t a, bool toTrue) {
        if (!pairAtom[a]) return;
        (toTrue ? steppedTrue : steppedFalse)[a] = 1;
        stepTrail.record(2 * a + toTrue, level);
    }
    bool stepped(uint32_t a) const { return steppedFalse[a] | steppedTrue[a]; }
    template <bool partnerNegative>
    bool shrinkPair(uint32_t x, GINTERPRET& I);
    template <bool partnerNegative>
    bool shrinkPairs(const uint32_t* first, const uint32_t* last, GINTERPRET& I);
    template <bool negative>
    bool shrinkGeneral(uint32_t ci, uint32_t*& at, GINTERPRET& I);
    template <bool negative>
    bool shrinkGeneralConstraints(const uint32_t* first, const uint32_t* last, GINTERPRET& I);
    template <bool negative>
    bool shrinkMixed(const CONSTRAINT_LIST& list, GINTERPRET& I);
    unsigned satisfyGeneralConstraints(const CONSTRAINT_LIST& list);
    // The general constraint at position c is not satisfied and has two
    // open literals.
    bool binaryGeneralConstraint(unsigned c) const {
        const CONSTRAINT_COUNTS& k = constraintCounts[c];
        return !constraintSatisfied[c] && k.undefinedPositive + k.undefinedNegative == 2;
    }

public:
    // The number of constraints holding a's literal of the given sign that
    // are not satisfied and have two open literals (each as often as it
    // holds the literal).
    unsigned binaryConstraints(uint32_t a, bool negative) const {
        const CONSTRAINT_LIST& l = constraintList(a, negative);
        const uint32_t* items = constraintItems.data();
        unsigned n = 0;
        if (!stepped(a))
            for (uint32_t i = l.positivePartners; i < l.generals; ++i) n += !stepped(items[i]);
        for (uint32_t i = l.generals; i < l.end; ++i) n += binaryGeneralConstraint(items[i]);
        return n;
    }
    // Constraints of two atoms keep their state in their atoms (above); an
    // internal switch for tests and measurements: off, every constraint
    // keeps its own flag and counts.
    bool pairConstraints = true;

private:

    // ---- Rule counters, apart from the rule objects ------------------------------------
    // Per rule, by its position in *rules, the counters the propagation
    // steps and the heuristics read (the meanings of the rule's own fields
    // of the same names). Set up in the rule's fields at the start of each
    // run and copied here; the search changes only these, so the rule
    // objects keep the values of the set-up. One rule's counters share a
    // 16-byte slot instead of being spread over a rule object. The head
    // atom the rule may still support is kept as the atom itself
    // (NO_SUPPORTED_ATOM for a supported position of 0), so that asking
    // whether a rule supports an atom reads no head.
    static constexpr uint32_t NO_SUPPORTED_ATOM = UINT32_MAX;
    struct RULE_COUNTS {
        uint8_t satisfactionState = 0;  // 0 not satisfied, 1 body false, 2 a head atom true, 3 both
        uint8_t outsideNonHcf = 1;
        uint16_t undefinedHead = 0;
        uint16_t undefinedPositiveBody = 0;
        uint16_t undefinedNegativeBody = 0;
        uint16_t mustBeTrueHead = 0;
        uint16_t mustBeTruePositiveBody = 0;
        uint32_t supportedAtom = NO_SUPPORTED_ATOM;
    };
    std::vector<RULE_COUNTS> ruleCounts;
    // Per rule, its head atoms, positive body atoms and negative body atoms,
    // back to back in ruleAtoms from the rule's `first`: the steps read a
    // rule's literals from there instead of through the rule object's head
    // and body. Built at the start of each run.
    struct RULE_SHAPE {
        uint32_t first = 0;
        uint16_t heads = 0;
        uint16_t positives = 0;
        uint16_t negatives = 0;
    };
    std::vector<RULE_SHAPE> ruleShapes;
    std::vector<uint32_t> ruleAtoms;
    std::span<const uint32_t> ruleHead(uint32_t r) const {
        const RULE_SHAPE& s = ruleShapes[r];
        return {ruleAtoms.data() + s.first, s.heads};
    }
    std::span<const uint32_t> rulePositive(uint32_t r) const {
        const RULE_SHAPE& s = ruleShapes[r];
        return {ruleAtoms.data() + s.first + s.heads, s.positives};
    }
    std::span<const uint32_t> ruleNegative(uint32_t r) const {
        const RULE_SHAPE& s = ruleShapes[r];
        return {ruleAtoms.data() + s.first + s.heads + s.positives, s.negatives};
    }
    void copyRuleCounts(uint32_t r);  // from the rule's own fields
    // The rule at position r is not satisfied and has two open literals (a
    // must-be-true positive body atom counting as decided).
    bool binaryRule(uint32_t r) const {
        const RULE_COUNTS& k = ruleCounts[r];
        return k.satisfactionState == 0 && int(k.undefinedHead) + int(k.undefinedPositiveBody) +
                                                   int(k.undefinedNegativeBody) - int(k.mustBeTruePositiveBody) ==
                                               2;
    }
    // The rule at position r is not satisfied and its positive body is true.
    bool positiveBodyTrue(uint32_t r) const {
        const RULE_COUNTS& k = ruleCounts[r];
        return k.satisfactionState == 0 && k.undefinedPositiveBody == 0;
    }
    // Changes of a rule's counters, undone by index: a count change keeps
    // 8 * rule + the kind of change (RuleCountChange); the satisfaction
    // state and the supported atom keep 2 * rule (+ 1 for the atom) with
    // the previous value.
    enum RuleCountChange : uint32_t {
        HEAD_DECREASED = 0,           // undefinedHead went down
        POSITIVE_DECREASED = 1,       // undefinedPositiveBody went down
        NEGATIVE_DECREASED = 2,       // undefinedNegativeBody went down
        MBT_HEAD_INCREASED = 3,       // mustBeTrueHead went up
        MBT_POSITIVE_INCREASED = 4,   // mustBeTruePositiveBody went up
        MBT_POSITIVE_DECREASED = 5,   // mustBeTruePositiveBody went down
    };
    INDEX_TRAIL ruleCountTrail;
    VALUE_TRAIL ruleValueTrail;
    void recordCount(uint32_t r, RuleCountChange change) { ruleCountTrail.record(8 * r + change, level); }
    void setSatisfaction(uint32_t r, uint8_t state) {
        ruleValueTrail.record(2 * r, ruleCounts[r].satisfactionState, level);
        ruleCounts[r].satisfactionState = state;
    }
    void setSupportedAtom(uint32_t r, uint32_t atom) {
        ruleValueTrail.record(2 * r + 1, ruleCounts[r].supportedAtom, level);
        ruleCounts[r].supportedAtom = atom;
    }

    // ---- Occurrence lists: one range per atom in flat arrays --------------------------
    // Rules (their positions in *rules): head, positive body, negative
    // body; positions of constraints and weak constraints with the atom in
    // a positive or negative literal.
    struct OCCURRENCES {
        std::vector<uint32_t> offsets;  // [0, GroundAtomCount]
        std::vector<uint32_t> rules;
        std::vector<unsigned> boundary;  // internal rules per atom (head and positive body only)
        RULEINDICES of(uint32_t a) const {
            const unsigned b = boundary.empty() ? 0 : boundary[a];
            return {rules.data() + offsets[a], rules.data() + offsets[a + 1], b};
        }
    };
    struct POSITIONS {
        std::vector<uint32_t> offsets;  // [0, GroundAtomCount]
        std::vector<unsigned> items;
        std::span<const unsigned> of(uint32_t a) const {
            return {items.data() + offsets[a], items.data() + offsets[a + 1]};
        }
    };
    OCCURRENCES headOccurrences, positiveOccurrences, negativeOccurrences;
    POSITIONS positiveConstraintOccurrences, negativeConstraintOccurrences;
    POSITIONS positiveWeakOccurrences, negativeWeakOccurrences;
    std::vector<unsigned> potentialSupport;  // per atom, [0, GroundAtomCount)
    // Per atom: (function index, element term) of every aggregate set that
    // holds it; per aggregate function: its aggregate atoms, each with the
    // values its guards admit; per aggregate function: 1 while every
    // element atom of its set is decided (recorded on intStack, so
    // backtracking takes it back).
    std::vector<std::vector<std::pair<unsigned, TERM>>> aggregateOccurrences;
    std::vector<std::vector<AGGREGATE_USE>> aggregateAtoms;  // [0, aggregateCount)
    std::vector<int> aggregateSetDecided;                    // [0, aggregateCount)
    // Per aggregate function, what the elements true since instantiation
    // (not in its ground set) give: a count, sum or product, or the
    // greatest or least value (hasValue false for "#max" and "#min"
    // without one). Taken when a run lists the function, before any
    // element is decided.
    struct AGGREGATE_BASE {
        int64_t value = 0;
        bool hasValue = true;
    };
    std::vector<AGGREGATE_BASE> aggregateBase;               // [0, aggregateCount)
    // Heuristic scratch data, per atom, and the atoms a refill touched in
    // it (each once, marked in scratchMarked) so that clearing it does not
    // sweep every atom; scoredAtoms: the refill's scored atoms, ascending.
    std::vector<bool> handledPositive, handledNegative;
    std::vector<unsigned> positiveScores, negativeScores;
    std::vector<char> scratchMarked;
    std::vector<uint32_t> scratchAtoms, scoredAtoms;
    // Weight (x1000) and level of each ground weak constraint.
    std::vector<uint32_t> weakWeight;
    std::vector<unsigned> weakLevel;

    // ---- Per-atom facts, fixed for the generator's life --------------------------------
    std::vector<char> isAggregateAtom;     // [0, GroundAtomCount)
    std::vector<unsigned> atomComponent;   // component in the ground graph, DG_NO_COMPONENT for none
    std::vector<char> inNonHcfComponent;   // the atom's component is cyclic and not HCF
    std::vector<char> componentGus;        // per component: cyclic and HCF
    std::vector<uint32_t> aggregateAtomList;   // the aggregate atoms, ascending
    std::vector<uint32_t> aggregateBodyRules;  // rules with an aggregate atom in the positive body, ascending
    std::vector<uint32_t> negatedAggregateBodyRules;  // ... in the negative body, ascending
    std::vector<unsigned> openComponents;  // lowestClosableFromScratch's scratch: components with open atoms

    // ---- Unfounded-set check (unfounded.cpp) --------------------------------------------
    std::unique_ptr<DEPGRAPH<GATOM>> graph;
    bool gusOn = false;                    // the per-component queued flags exist
    std::vector<char> componentQueued;     // per component
    std::vector<unsigned> componentQueue;  // FIFO from componentQueueHead
    size_t componentQueueHead = 0;
    std::vector<unsigned> gusComponents;   // the cyclic HCF components, in order
    std::vector<uint32_t> supportQueue;    // FIFO from supportQueueHead
    size_t supportQueueHead = 0;
    GINTERPRET unfoundedInterpretation;    // working values of ComputeGUS

    // ---- Source rules of the unfounded-set check (unfounded.cpp) ------------------------
    // Every atom of a checked component that is not false keeps a source
    // rule: one that can support it and whose positive body atoms inside
    // the component have sources of their own, acyclically. An event that
    // may invalidate a source lists the atom as pending for its component;
    // the check re-examines the pending atoms and those whose source reads
    // them, and only they can be unfounded. Sources survive backtracking
    // (one that held deeper in the search holds above it); the atoms a
    // check left without a source are kept on a trail per search level,
    // whose entries stand while the level's flag in sourceLevelLive is 1
    // (the flag is recorded on supportStack, so that backtracking clears
    // it), and are taken lazily by syncSources, which lists them as pending
    // again.
    struct SOURCE_CHANGE {
        uint32_t atom;
        int level;
    };
    bool sourcesOn = false;                            // incremental check in use for this run
    std::vector<uint32_t> sourceRule;                  // per atom: 1 + index of its source rule, 0 for none
    std::vector<uint32_t> componentPosition;           // per atom: its position in its component
    std::vector<std::vector<uint32_t>> sourcePending;  // per component: atoms to re-examine
    std::vector<char> sourcePendingFlag;               // per atom: listed in sourcePending
    std::vector<SOURCE_CHANGE> sourceTrail;
    std::deque<unsigned> sourceLevelLive;              // per search level (stable addresses)
    std::vector<uint32_t> atomEpoch;                   // per atom: == sourceEpoch when re-examined now
    std::vector<uint32_t> ruleEpoch;                   // per rule: == sourceEpoch when waiting now
    std::vector<int> ruleWaiting;                      // per rule: inside body atoms still unsupported
    uint32_t sourceEpoch = 0;
    std::vector<uint32_t> reexamined;                  // the atoms re-examined by the current check
    std::vector<uint32_t> unfoundedFound;              // its unfounded atoms, in component order

    // ---- Atoms whose falsity propagates nothing (propagate.cpp) -------------------------
public:
    // Lets rule support skip the queue for such atoms; tests clear it to
    // compare against the propagation that queues every false atom.
    bool skipInertFalse = true;

private:
    // Per atom, [0, GroundAtomCount): 1 when its only occurrence anywhere is
    // one rule head (no body, constraint, weak constraint or aggregate set
    // holds it, and it is no aggregate atom). Set by markInertAtoms after
    // the occurrence lists are built; read by supportWithdrawn while
    // inertFalseOn (set there from skipInertFalse; off for a generator set
    // up without it).
    std::vector<char> falseIsInert;
    bool inertFalseOn = false;
    void markInertAtoms();
    void makeFalseUnqueued(uint32_t a, GINTERPRET& I);

    // ---- Reuse of lookahead outcomes (lookahead_cache.cpp) -----------------------------
public:
    // Lets a search reuse lookahead outcomes where that is exact; tests
    // clear it to compare against the search that recomputes every one.
    bool lookaheadReuseAllowed = true;
    // Reuse stops for the rest of a search once this many lookaheads were
    // computed below the first refill and fewer were reused: where every
    // choice changes most of what lookaheads read, recording costs more
    // than it saves.
    unsigned reuseTrial = 2000;
    unsigned reusedLookaheads = 0;    // lookaheads answered from stored outcomes (not printed)
    unsigned computedLookaheads = 0;  // lookaheads computed while reuse was on, after the first refill
    // Tests set it to check, at the start of every refill, each stored
    // outcome of an undefined atom that is not stale against the lookahead
    // computed afresh: the outcomes compared, and those that differed
    // (counters or consistency).
    bool lookaheadReuseChecked = false;
    unsigned checkedOutcomes = 0;
    unsigned outcomeMismatches = 0;

private:
    // Turns reuse on for one search when the program allows it, and off.
    void startLookaheadReuse();
    void stopLookaheadReuse();
    // Before a refill: stops reuse when it does not pay (see reuseTrial).
    void reviewLookaheadReuse(GINTERPRET& I);
    // lookaheadReuseChecked's comparison.
    void checkStoredOutcomes(GINTERPRET& I);
    unsigned reuseCountedFrom = 0;  // reusedLookaheads when the trial started
    unsigned refillsReviewed = 0;   // up to 2: the trial starts with the second refill
    // The lookahead of one kind on an atom (true when inconsistent), its
    // outcome reused when it is still exact and recorded when computed; a
    // consistent one's counters go to `outcome` (the live counters then
    // hold them only when it was computed).
    bool ReusableLookahead(GATOM const& a, LOOKAHEAD_CACHE::Kind kind, GINTERPRET& I, HeuristicCounters& outcome);
    // An atom's value was set to v: inside a lookahead it is one the
    // lookahead read, noted at once, so that an atom it assigns is noted
    // with its first value before any scan of its support; otherwise a
    // change of the search.
    // Out of line, so that the propagation steps that assign stay small
    // where reuse is off.
    void noteAssigned(uint32_t a, TruthValue v, const GINTERPRET& I);
    // The search changed an atom's value (to v) or its potential support:
    // the stored outcomes that may have read the change are made stale or
    // brought up to date (lookahead_cache.cpp), the kept scores of the
    // atoms sharing a clause with it are marked stale, and the change is
    // logged, so that its undoing makes every outcome that may have read
    // it stale.
    void searchChanged(uint32_t a, TruthValue v, const GINTERPRET& I);
    void searchSupportChanged(uint32_t a);
    // The search left the levels above `toLevel` (after its own undo).
    void searchUndone(int toLevel);
    // A lookahead scanned a's head occurrences for its only potential
    // support.
    void noteSupportScan(uint32_t a) { lookaheadCache.noteRead(a); }
    template <typename F>
    void forEachNeighbourOf(uint32_t a, F&& f) const;

    // The first sweep of a refill kept between refills (heuristics.cpp): per
    // atom its candidate kinds and binary-clause scores as a refill's first
    // sweep finds them, recomputed only for the atoms marked stale (an atom
    // sharing a clause with them changed) since.
    struct KEPT_SCORE {
        unsigned positive = 0;  // score as a positive candidate, 0 when not one
        unsigned negative = 0;  // score as a negative candidate, 0 when not one
        unsigned sum = 0;       // what the atom adds to the sum of the scores
        uint8_t kinds = 0;      // 1: positive candidate, 2: negative candidate
        uint32_t partner = UINT32_MAX;  // under complementary lookahead, HeuristicPT::partnerOf
    };
    void markScoreStale(uint32_t a) {
        if (scoreStale[a]) return;
        scoreStale[a] = 1;
        staleScores.push_back(a);
    }
    std::vector<KEPT_SCORE> keptScores;  // [0, atomCount) while reuse is on
    std::vector<char> scoreStale;        // per atom
    std::vector<uint32_t> staleScores;   // the atoms marked stale
    std::vector<uint64_t> scoredBits;    // atoms with a candidate kind and a non-zero score
    std::vector<uint64_t> candidateBits; // atoms with a candidate kind (heuristics.cpp sizes it)
    uint64_t keptSum = 0, keptCount = 0;  // the sweep's sum of scores and number of candidate kinds

    // ---- Stored outcomes as the refill ranks them (heuristics.cpp) -----------------
    // Per atom: whether every item a visit of the atom would rank comes from
    // stored outcomes and has a whole ranking key (and no partner needs a
    // lookahead), and the greatest of those keys. A visit of such an atom
    // whose greatest key does not rank above the last item of a full cache
    // only counts its lookaheads (HeuristicPT::createPTs). Recomputed for
    // the atoms whose outcomes changed (lookaheadCache reports them) or whose
    // kept score was refreshed, while the values are those of the kept sweep.
    struct OUTCOME_SUMMARY {
        RANK_KEY greatest;   // over the atom's items
        bool known = false;  // all of the above holds
    };
    std::vector<OUTCOME_SUMMARY> outcomeSummaries;  // [0, atomCount) once the refill's shortcuts ran
    std::vector<char> summaryPending;                // per atom
    std::vector<uint32_t> summaryPendingAtoms;       // the atoms marked pending
    std::vector<uint32_t> changedOutcomes;           // atoms reported by lookaheadCache
    unsigned summaryGeneration = 0;                  // lookaheadCache.generation() of the summaries

    // ---- Blocks of summaries (heuristics.cpp) --------------------------------------
    // The atoms in blocks of refillBlockSize consecutive ones (a power of
    // two up to 64, so that a block lies in one word of scoredBits). Per
    // block, its candidates ordered by kept score, highest first, and over
    // each leading run of them: the atoms, the candidate kinds they hold,
    // those whose summaries are not known, and the one of the others with
    // the greatest key. A refill finds the atoms of a block that reach the
    // threshold as such a run and, when their greatest key cannot enter the
    // full cache, counts the block's visits at once (HeuristicPT::skipBlock).
    // Rebuilt lazily when a member's kept score or summary changed.
    //
    // What the count of a block's visits needs for one threshold is kept
    // with the block (`run`, HeuristicPT::analyseBlock): the thresholds of a
    // search are few, so most refills count a block from this record alone,
    // one line of memory, without reading its entries or its atoms. It holds
    // for the block's visits when no atom of the block was marked as a
    // partner before them.
    struct BLOCK_RUN {
        uint64_t threshold = 0;  // the threshold analysed
        uint64_t marked = 0;     // the block's atoms its visits mark as partners, as bits
        uint64_t outside = 0;    // the visited sources whose partner lies outside the block, as bits
        uint32_t kinds = 0;      // candidate kinds counted: those of the run less the ones marked before their visit
        int32_t firstKey = 0;    // the run's greatest key's first component
        uint8_t m = 0;           // entries reaching the threshold
        bool hasKey = false;     // the run has a greatest key of at least one component
        bool unknownVisited = false;  // an entry without a known summary would be visited for something
        bool valid = false;      // analysed since the block was last rebuilt
    };
    struct SUMMARY_BLOCK {
        uint8_t size = 0;       // candidates in the block
        bool dirty = true;      // to be rebuilt before it is read
        uint64_t sources = 0;   // bit i: atom first + i is a positive candidate with a partner
        BLOCK_RUN run;
    };
    std::vector<SUMMARY_BLOCK> summaryBlocks;   // [0, blockCount) while the summaries are in use
    std::vector<uint32_t> blockScores;          // per entry (block * size + rank): score, descending
    std::vector<uint32_t> blockKinds;           // per entry: candidate kinds of the entries up to it
    std::vector<uint64_t> blockMasks;           // per entry: the entries up to it, as bits from the block's first atom
    std::vector<uint64_t> blockUnknown;         // per entry: those up to it without a known summary, as bits
    // Per entry: the atom whose summary has the greatest key of the known
    // ones up to it (the first of equal ones), or NO_GREATEST. The key is
    // read from the summary: a summary that changes marks its block for
    // rebuilding.
    static constexpr uint32_t NO_GREATEST = UINT32_MAX;
    std::vector<uint32_t> blockGreatest;
    // Per refill: blocks whose visits were counted at once (their atoms'
    // handled flags are derived, HeuristicPT::positiveHandled), and per
    // block the partner marks set on its atoms; cleared with the scratch.
    std::vector<char> blockSkipped;
    std::vector<uint32_t> partnerMarks;
    std::vector<uint32_t> skippedBlocks, markedBlocks;

    LOOKAHEAD_CACHE lookaheadCache;
    bool inLookahead = false;                // a recorded lookahead is propagating

    bool weakFlag = false;         // a weak constraint became violated in this propagation
    bool wellFoundedFlag = false;  // the well-founded printer is running
    size_t atomCount = 0;          // GroundAtomCount when the generator was built
};

}  // namespace quarn
