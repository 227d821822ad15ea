// GROUNDING: the grounder. Turns the rewritten non-ground program (IDB,
// Constraints, WConstraints over the facts in EDB) into the ground program
// (GroundIDB, GroundConstraints, GroundWConstraints, ViolatedWConstraints)
// over numbered ground atoms, and fills Interpretation with the atoms known
// after instantiation.
//
// Lifecycle: the driver builds the predicate dependency graph
// (DG_BY_PREDICATE | DG_SPECIAL_ORDERING), constructs one GROUNDING on it,
// calls Instantiate once and deletes the graph afterwards. Every way out of
// Instantiate releases the grounder's working state and the built-in objects
// (Cleanup). A ground program without built-ins and aggregates may take the
// propositional path instead (InstantiatePropositionalProgram), where no
// GROUNDING exists.
//
// Basic idea. Components are instantiated in the graph's order: first the
// exit rules, then the recursive rules in semi-naive iterations, each
// joining one recursive body literal with what the previous iteration
// derived (Delta) and the others with what is known (I). Atoms live in one
// store per predicate (atom_store.h): I, Delta and the new atoms of the
// running iteration are states of stored atoms plus id lists, so Delta and
// "new" swap without copying. A clause instance whose body is decided true
// and whose head is one atom becomes a derived fact; any other instance is
// stored as a ground clause over numbered ground atoms (GATOM).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <vector>

#include "analysis/depgraph.h"
#include "core/atomset.h"
#include "core/builtins.h"
#include "core/rule.h"
#include "instantiation/atom_store.h"
#include "instantiation/indices.h"
#include "instantiation/literal_marks.h"
#include "instantiation/ordered_body.h"
#include "instantiation/predicate_stats.h"
#include "instantiation/segmented_vector.h"

namespace quarn {

// Off: every recursive rule of a component is visited in every iteration
// (tests compare the two ways).
extern bool SkipRulesWithoutDelta;

// The kind of clause a join instantiates.
enum TYPECLAUSE : int32_t { CLAUSE_RULE = 0, CLAUSE_CONSTRAINT = 1, CLAUSE_WEAK_CONSTRAINT = 2 };

// The candidate iterator of one body literal at one position of the join
// (matching.cpp): which part of the interpretation it reads and where it
// stands there, as a scan of the part's id list or as a walk along an
// index chain. Also the enumeration record of a non-functional built-in.
struct cell {
    int32_t kind = PREDICATE_NAMES::UNKNOWN;  // kind of the literal's predicate
    DeltaRole role = 0;
    int32_t part = PART_FACTS;                // part being read
    bool allBound = false;                    // every argument bound at creation: a membership test
    bool exhausted = true;                    // no further candidate
    int32_t indexPosition = -1;               // argument position looked up, -1 for none
    PREDICATE_ATOMS* atoms = nullptr;
    const INDEX_TYPE* index = nullptr;
    PACKED_TERM key = 0;                      // the looked-up value
    const uint32_t* cursor = nullptr;         // scan: current id
    const uint32_t* end = nullptr;            // scan: end of the list
    uint32_t entry = NO_ENTRY;                // chain: current entry
    BuiltinEnumeration counter;               // non-functional built-ins
    uint32_t trailMark = 0;                   // trail height when the cell was made
    uint32_t argBase = 0;                     // first slot of the literal in the argument buffers
};

class GROUNDING {
public:
    // `graph`: components in instantiation order, with their subprograms;
    // not owned, must outlive Instantiate. `printFlag`: "-instantiate" was
    // given. `variableCount`: the highest variable number of the program
    // plus one (0 without variables); it sizes the substitution.
    GROUNDING(const DEPGRAPH<ATOM>& graph, bool printFlag, unsigned variableCount);
    GROUNDING(const GROUNDING&) = delete;
    GROUNDING& operator=(const GROUNDING&) = delete;
    ~GROUNDING();

    // Instantiates the whole program. True: success. False with `error`
    // set: an error was reported on standard error (the run ends with
    // status 1). False with `error` clear: a constraint is violated by every
    // instance of the program (the run ends with status 0, no answer set).
    bool Instantiate(bool& error);

    // Releases the working state, hands the ground constraints over to
    // GroundConstraints and destroys the built-in objects. Runs at the end
    // of Instantiate and on its failure paths; harmless to repeat.
    void Cleanup();

    // 0 ok; 1 a constraint is always violated; 2 and 3 an error was reported
    // while a body was ordered or an aggregate evaluated.
    int getStatus() const { return status; }
    void setStatus(int s) { status = s; }

private:
    struct BackjumpState;
    template <typename T>
    using CALLBACK = void (GROUNDING::*)(T& clause, bool& derived, bool withDelta, unsigned component);

    // ---- The run and the components, in grounding.cpp ----
    bool CheckAggregateRecursion(const RULE& rule, unsigned component);
    void UpdateInterpretation();
    template <typename T>
    bool failedInstantiation(const T& clause, bool& error);
    void PrintInstantiationTime();
    template <typename T>
    static void PrintClause(std::ostream& out, const T& clause);
    template <typename T>
    static void TraceClause(const T& clause);
    void EmptyDeltaAndNew();
    void SwapDeltaAndNew();
    void EndIteration();
    void ExportTrueAtoms();
    void ExportUndefinedAtoms();
    static void ReturnFreedMemory();
    bool IsRecursiveLiteral(const LITERAL& literal) const;
    void IndexRecursiveRules(const PROGRAM& program);
    const std::vector<uint32_t>& RulesWithDelta();

    // ---- Ground clause storage, in ground_store.cpp ----
    void InstantiateRule(RULE& rule, bool exitRule, bool& derived, unsigned iteration, unsigned component);
    void InstantiateConstraint(CONSTRAINT& constraint, unsigned iteration);
    void InstantiateWeakConstraint(WEAKCONSTRAINT& weakConstraint, unsigned iteration);
    void AddGroundRule(RULE& rule, bool& derived, bool withDelta, unsigned component);
    void AddGroundConstraint(CONSTRAINT& constraint, bool& derived, bool withDelta, unsigned component);
    void AddGroundWeakConstraint(WEAKCONSTRAINT& weakConstraint, bool& derived, bool withDelta, unsigned component);
    // The literals of a body instance that are not yet decided; a negated
    // "#min" or "#max" without a true element comes with the atom of its
    // function that holds when the aggregate has a value.
    void GroundBody(GCONJUNCTION& target, CONJUNCTION& body, bool withDelta);
    bool ViolatesTermLimits(const DISJUNCTION& head);
    // Grounds the head atoms and enters them in their stores (headAtoms).
    void EnterHeadAtoms(const DISJUNCTION& head);
    bool HeadAlreadyTrue() const;
    void CollectHeadVariables(const RULE& rule, std::vector<uint8_t>& relevant) const;
    // The instance of an ordinary atom's arguments under the substitution.
    void GroundArgs(const ATOM& atom, PACKED_TERM* out) const;
    // The ground-atom number of atom `id` of a predicate, made when new.
    GATOM NumberAtom(uint64_t predicate, uint32_t id);
    BODY_CONTEXT MakeContext(bool withDeltaCounts);
    // A weak constraint as the messages show it: ":~ body. [weight:level]",
    // the weight as its variable or its whole part.
    static void PrintWeakConstraint(std::ostream& out, const WEAKCONSTRAINT& weakConstraint);
    // The store of a predicate; one the grounder was not built with is an
    // internal error.
    PREDICATE_ATOMS& StoreOf(uint64_t predicate);
    // The predicate has atoms among the new atoms of this iteration.
    void NoteNewAtom(uint64_t predicate) {
        if (listed[predicate] & 2) return;
        listed[predicate] |= 2;
        newPredicates.push_back(uint32_t(predicate));
        if (listed[predicate] & 4) return;
        listed[predicate] |= 4;
        roomyPredicates.push_back(uint32_t(predicate));
    }

    // ---- Argument indices, in indices.cpp ----
    void CreateIndex(const ATOM& atom, unsigned position, bool withDelta);

    // ---- Post-processing and redundant constraints, in postprocess.cpp ----
    void RemoveSatisfiedRules();
    bool IsRedundantConstraint(const CONSTRAINT& constraint) const;
    bool FindSingleDefiningRule(const PROGRAM& program, const LITERAL& literal, const RULE*& found) const;
    bool IsTrueInI(GATOM atom) const;
    // FindSingleDefiningRule's answers by subprogram and predicate.
    mutable std::unordered_map<uint64_t, const RULE*> definingRules;

    // ---- Body instantiation, in body_instantiation.cpp ----
    template <typename T>
    void InstantiateBody(OrderedBody& body, TYPECLAUSE type, bool exitFlag, T& clause, bool& derived,
                         bool withDelta, CALLBACK<T> callback, unsigned component,
                         const std::vector<uint8_t>* relevant);
    void Backtrack(OrderedBody& body, int target);
    bool BackjumpAfterInstance(OrderedBody& body, BackjumpState& state, int& lastJump);
    bool NeedsCell(const BODY_LITERAL& literal) const;
    bool IsChoicePoint(const BODY_LITERAL& literal) const;

    // ---- Built-ins and aggregates in bodies, in builtins_aggregates.cpp ----
    bool EvaluateBuiltin(const BODY_LITERAL& literal, cell* c);
    bool MatchAggregate(const BODY_LITERAL& literal);
    bool EvaluateAggregate(const BODY_LITERAL& literal);
    // What the guards of an aggregate literal say about its function's
    // bounds under the substitution (EvaluateAggregate for the join,
    // GroundBody for what stays in the ground body).
    enum class AggregateVerdict { GUARD_NOT_INTEGER, CERTAINLY_FALSE, CERTAINLY_TRUE, OPEN };
    AggregateVerdict CompareAggregate(const AGGREGATEATOM& a) const;
    void ResetAggregate(const BODY_LITERAL& literal);

    // ---- Statistics and index positions, in predicate_stats.cpp ----
    int ChooseIndexPosition(const ATOM& atom, int p, const int* binder, int binderCount, bool withDelta);
    void CreateIndices(OrderedBody& body);

    // ---- Candidate iteration and matching, in matching.cpp ----
    void MakeCell(cell& c, const ATOM& atom, DeltaRole role, int indexPosition, uint32_t argBase);
    void Start(cell& c);
    bool SeekPart(cell& c, int part);
    void Advance(cell& c);
    void SkipStale(cell& c);
    uint32_t CurrentCandidate(const cell& c) const;
    bool PrepareArgs(const ATOM& atom, uint32_t base);
    bool MatchArgs(const ATOM& atom, uint32_t base, const PACKED_TERM* candidate);
    bool MatchNextCandidate(const ATOM& atom, cell& c);
    bool MatchComplexTerm(const TERM& pattern, const TERM& ground);
    bool MatchTerm(const TERM& pattern, const TERM& ground);
    // The atom of a cell whose arguments were all bound: among the atoms
    // that the cell's role reads (or among the facts)?
    bool IsKnownAtom(const cell& c);
    bool IsTrueAtom(const ATOM& atom);
    void ResetBindings(cell& c);
    void Bind(uint64_t variable, const TERM& value) {
        substitution[variable] = value;
        trail.push_back(uint32_t(variable));
    }
    void UndoTrail(uint32_t mark) {
        while (trail.size() > mark) {
            substitution[trail.back()] = TERM::null();
            trail.pop_back();
        }
    }

    // ---- State ----
    const DEPGRAPH<ATOM>& graph;
    bool printFlag;
    int status = 0;
    bool cleanedUp = false;
    unsigned predicateCount;
    unsigned variableCount;
    std::vector<TERM> substitution;          // per variable; null = unbound
    std::vector<uint32_t> trail;             // variables bound by matches, in order
    std::vector<uint8_t> noUndefined;        // per predicate: no atom derived undefined
    std::vector<uint8_t> solved;             // per predicate: all atoms known
    std::vector<unsigned> knownCounts;       // per predicate
    std::vector<unsigned> deltaCounts;       // per predicate
    std::vector<unsigned> newCounts;         // per predicate
    std::vector<PREDICATE_ATOMS> atoms;      // per predicate (empty for built-ins and aggregates)
    std::vector<std::unique_ptr<INDEX_TYPE>> indices;  // per predicate, null until made
    std::vector<uint64_t> indexed;           // predicates that have an index
    // Predicates with atoms in Delta, and with new atoms in the running
    // iteration: the bookkeeping between iterations visits only these.
    std::vector<uint32_t> deltaPredicates;
    std::vector<uint32_t> newPredicates;
    // Predicates with new atoms since the running component started: their
    // lists are released when it ends (EmptyDeltaAndNew).
    std::vector<uint32_t> roomyPredicates;
    // per predicate: bit 1 in deltaPredicates, bit 2 in newPredicates, bit 4
    // in roomyPredicates
    std::vector<uint8_t> listed;
    std::unique_ptr<PREDICATE_STATISTICS> statistics;
    // The recursive rules of the running component (indices into its
    // rules): those with no recursive literal, and (predicate, rule) for
    // each recursive literal, sorted; the rules visited in an iteration.
    std::vector<uint32_t> alwaysVisited;
    std::vector<std::pair<uint64_t, uint32_t>> rulesByPredicate;
    std::vector<uint32_t> visitedRules;
    bool haveDelta = false;                  // the join may read Delta (components only)
    bool undefinedPending = false;           // the undefined part of I awaits its export (Cleanup)
    // per ground-atom number: the atom's id in the store of its predicate
    // (the table's predicate of the number), NO_ATOM when no store has it
    std::vector<uint32_t> gatomOwner;
    // The ground-atom table held no atom when the grounder started: then
    // every ordinary atom it gets comes from a store that had no number for
    // it, and NumberAtom appends without a look-up.
    bool appendAtoms = false;
    // The ground constraints made so far, in order; they join
    // GroundConstraints, sized exactly, after the working state is released
    // (Cleanup, or the destructor on a way out that skipped it).
    SEGMENTED_VECTOR<GCONSTRAINT> groundConstraints;

    // Working buffers of the join, reused from clause to clause.
    std::vector<cell> cells;                 // per position
    std::vector<uint8_t> cellLive;           // per position
    std::vector<uint8_t> unboundArgs;        // per argument slot: unbound when the cell was made
    std::vector<PACKED_TERM> expectedArgs;   // per argument slot: value of a bound argument
    std::vector<PACKED_TERM> tuple;          // scratch ground tuple
    LITERAL_MARKS bodyLiterals;              // the literals of the ground body being built
    std::vector<std::pair<uint64_t, uint32_t>> headAtoms;  // the head atoms of an instance: predicate, id

    // Sorted views of solved predicates for the elements of aggregates
    // (builtins_aggregates.cpp): per predicate and position, the ids of I's
    // (or the facts') atoms grouped by value in the order of atoms.
    struct ELEMENT_INDEX {
        struct GROUP {
            PACKED_TERM key = 0;
            uint32_t begin[2] = {0, 0};  // per part read: [begin, end) in ids
            uint32_t end[2] = {0, 0};
        };
        std::vector<GROUP> groups;
        std::vector<uint32_t> table;  // open addressing: group or NO_ENTRY
        std::vector<uint32_t> ids[2];  // the facts or I's true atoms; I's undefined atoms

        const GROUP* find(PACKED_TERM key) const;
        uint32_t groupOf(PACKED_TERM key);
    };
    std::vector<std::vector<std::unique_ptr<ELEMENT_INDEX>>> elementIndices;  // per predicate, per position
    const ELEMENT_INDEX* ElementIndex(uint64_t predicate, unsigned position);
};

// The propositional path: converts a ground program without built-ins and
// aggregates clause by clause, deciding only the literals of EDB predicates
// by the facts. False when a constraint is violated by the facts alone (with
// `printFlag` the message block is printed and the rule and constraint
// outputs are emptied); true otherwise.
bool InstantiatePropositionalProgram(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                                     const std::vector<WEAKCONSTRAINT>& weakConstraints, const VATOMSET& edb,
                                     std::vector<GRULE>& groundRules, std::vector<GCONSTRAINT>& groundConstraints,
                                     std::vector<GWEAKCONSTRAINT>& groundWeakConstraints,
                                     std::vector<GWEAKCONSTRAINT>& violatedWeakConstraints, bool printFlag);

}  // namespace quarn
