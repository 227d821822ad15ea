// OrderedBody: a clause body as the join will walk it. Built by the clause
// steps of the grounder (ground_store.cpp) for one clause instantiation, on
// their own stack; read and advanced by the join (body_instantiation.cpp);
// implemented in body_order.cpp.
//
// It holds the literals in the order in which they are matched, the
// semi-naive role of each literal (DeltaRole: which atoms it reads), the
// occurrence count of each variable, and for every variable the first
// position that binds it. Three orderings ("-OGo0/1/2"): the written order;
// positive literals sorted by their candidate counts with isolated atoms
// last; and that order reordered greedily by literal class and a cost
// estimate built on the predicate statistics (Reorder).
//
// Under semi-naive evaluation a recursive rule is joined once per recursive
// body literal: NextDeltaVariant moves the Delta role from one recursive
// literal to the next and re-sorts the body.
//
// Reorder picks one literal per position. A short body is scanned whole at
// each position; a long one keeps the selection key of every remaining
// literal in a heap and computes a key again only when a variable the key
// reads becomes bound or changes its selectivity (see body_order.cpp).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/rule.h"

namespace quarn {

class PREDICATE_STATISTICS;

// The semi-naive role of a body literal: 0 it reads I, 1 it reads Delta,
// 2 it reads both.
using DeltaRole = int32_t;

// A body literal with what the ordering and the join ask of it again and
// again, looked up once.
struct BODY_LITERAL {
    LITERAL* literal = nullptr;
    ATOM* atom = nullptr;
    uint64_t predicate = 0;
    PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::UNKNOWN;
    bool negative = false;
    bool isBuiltin = false;
    bool isAggregate = false;
    const BUILTIN_TYPE* builtin = nullptr;  // built-ins only
    int builtinId = -1;                     // built-ins only
    AGGREGATEATOM* aggregate = nullptr;     // aggregates only: the working object
    const ATOM* inner = nullptr;            // aggregates only: the atom it ranges over
    uint64_t innerPredicate = 0;
    // Slots of the literal's arguments (of the inner atom for an aggregate)
    // in the join's argument buffers: [argBase, argBase + argCount).
    uint32_t argBase = 0;
    uint32_t argCount = 0;
};

// Bodies of at least this many literals are reordered through the key heap,
// shorter ones by the scan, which is cheaper there; the order is the same.
// Tests set it to 0 (the heap for every body) and to the largest value (the
// scan for every body) to compare the two.
extern unsigned ReorderHeapFrom;

// Bodies of at least this many positive literals are placed by candidate
// count through a heap, shorter ones by insertion; the order is the same.
// Tests set it as ReorderHeapFrom to compare the two.
extern unsigned CountOrderHeapFrom;

// What an OrderedBody reads of the grounder (all borrowed).
struct BODY_CONTEXT {
    const unsigned* knownCounts = nullptr;  // per predicate
    const unsigned* deltaCounts = nullptr;  // per predicate; null for clauses without roles
    const uint8_t* solvedFlags = nullptr;
    const uint8_t* noUndefinedFlags = nullptr;
    PREDICATE_STATISTICS* statistics = nullptr;
    unsigned variableCount = 0;
};

class OrderedBody {
public:
    OrderedBody(CONJUNCTION& body, const BODY_CONTEXT& context, bool nonRecursive, unsigned iteration);
    OrderedBody(const OrderedBody&) = delete;
    OrderedBody& operator=(const OrderedBody&) = delete;

    // Moves the Delta role to the next recursive literal (see body_order.cpp).
    void NextDeltaVariant();
    // Position of the literal of written index i in the order.
    unsigned Position(unsigned i) const { return position[i]; }
    // The literal has arguments that are all variables occurring fewer than
    // `val` times in the body (compound arguments: see body_order.cpp).
    bool IsIsolated(unsigned i, unsigned val) const;
    // The "-OGo2" reordering.
    void Reorder();
    // "               Ordered Body:" and the literals in order.
    void Print(std::ostream& out) const;

    CONJUNCTION& body;
    const BODY_CONTEXT context;
    std::vector<BODY_LITERAL> literals;  // per written index, [0, size)
    std::vector<uint32_t> order;         // written index at each position, [0, size)
    bool nonRecursive;
    std::vector<uint8_t> recursive;      // per written index
    std::vector<DeltaRole> role;         // per written index
    std::vector<uint32_t> position;      // per written index
    int32_t deltaIndex = -1;             // written index of the Delta literal
    int32_t lastRecursive = -1;          // written index of the last recursive literal
    unsigned positiveCount = 0;
    unsigned size = 0;
    int32_t maxVariable = 0;             // highest variable with occurrences
    std::vector<unsigned> occurrences;   // per program variable
    unsigned current = 0;                // position of the join
    unsigned deltaEstimate = 0;
    unsigned postponed = 0;
    std::vector<int32_t> binder;         // per variable, [0, maxVariable]: first position using it, -1
    bool unsatisfiable = false;
    bool final = false;
    int32_t aggregateFlag = 0;           // 2: a cyclic assignment was reported
    int32_t builtinFlag = 0;             // 2: a cyclic built-in dependency was reported
    std::vector<std::vector<int32_t>> aggregateVariables;  // per written index
    uint32_t argSlots = 0;               // argument slots of all literals

    // The candidate count of the literal of written index i under a role.
    unsigned CandidateCount(unsigned i, DeltaRole r) const;

private:
    unsigned ordering;  // "-OGo" level
    bool semiNaive;
    // Working data of Reorder, per program variable.
    std::vector<double> domain, selectivity;
    std::vector<uint8_t> bound;
    std::vector<unsigned> uses;
    // Working data of the key heap, per written index [0, size) unless said
    // otherwise.
    std::vector<uint8_t> keyClass;       // LiteralClass
    std::vector<double> keyCost;         // class 3: EstimateCost
    std::vector<unsigned> keyCount;      // class 3: candidate count
    std::vector<unsigned> keyUnbound;    // class 3: arguments not bound
    std::vector<uint32_t> at;            // position in order
    std::vector<uint32_t> heap;          // the remaining literals; heap[0] is placed next
    std::vector<uint32_t> heapSlot;      // slot in heap; NOT_IN_HEAP once placed
    std::vector<uint32_t> keyStamp;      // last step that computed the key again
    std::vector<uint32_t> readerStart;   // per program variable + 1: start of its readers
    std::vector<uint32_t> readers;       // the literals whose key reads a variable, by variable
    std::vector<uint32_t> changed;       // scratch: variables changed by the last placement
    std::vector<uint32_t> changeStamp;   // per program variable: last step that noted it
    unsigned nanKeys = 0;                // remaining class-3 literals whose cost is not a number
    static constexpr uint32_t NOT_IN_HEAP = ~0u;

    bool PlacePositiveByInsertion(unsigned i);
    bool PlacePositiveByHeap();
    void ComputeAggregateVariables();
    // Does a literal of the body that is not an aggregate hold v?
    bool OccursOutsideAggregates(const TERM& v) const;
    void ComputeBinders();
    void InitVariableStatistics();
    void UpdateVariableSelectivity(unsigned i, bool track, unsigned step);
    void BindVariables(unsigned i, bool track, unsigned step);
    void ScanBest(unsigned a, unsigned& best, int& c) const;
    void Place(unsigned i, bool track, unsigned step);
    void NoteChanged(uint32_t v, unsigned step);
    void InitKeys();
    void ComputeKey(unsigned i);
    bool KeyBefore(uint32_t i, uint32_t k) const;
    void HeapUp(uint32_t slot);
    void HeapDown(uint32_t slot);
    void HeapRemove(uint32_t i);
    void UpdateKeys(unsigned step);
    int LiteralClass(unsigned i) const;
    bool IsBetter(unsigned best, unsigned candidate, int c, int d) const;
    double EstimateCost(unsigned i, unsigned f) const;
    unsigned CountBoundArgs(unsigned i) const;
    bool ArgBound(const TERM& t) const;
    bool NeededArgsBound(unsigned i, int k) const;
    bool AggregateEvaluable(unsigned i) const;
    bool AssignmentEvaluable(unsigned i) const;
    double Statistic(unsigned i, unsigned argument) const;
    bool withDeltaFor(uint64_t predicate, PREDICATE_NAMES::TYPE kind) const;
    void moveTo(unsigned from, unsigned to);
    bool IsSolved(uint64_t predicate) const { return context.solvedFlags[predicate] != 0; }
    bool HasNoUndefined(uint64_t predicate) const { return context.noUndefinedFlags[predicate] != 0; }
};

}  // namespace quarn
