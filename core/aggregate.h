// Aggregate atoms and aggregate functions.
//
// An aggregate literal  L <= #sum{X : p(X,Y)} < U  is an ATOM of the
// aggregate predicate ("#sum", kind AGGREGATE) whose payload is an
// AGGREGATEATOM: the two guards with their "<=" / "<" flags and the
// function. The function (one class per kind) holds the aggregated
// variables, the inner conjunction (after parsing one auxiliary atom), the
// ground set once instantiated, and two running bounds: the least and the
// greatest value the aggregate can still take.
//
// Ground sets and ground functions are interned by the grounder in
// AggregateSetsTable and AggregateFunctionsTable (globals.cpp); ground
// aggregate atoms then refer to their function by index, so atoms of the
// same kind over the same set share one function and its bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rule.h"

namespace quarn {

// One element of a ground set: its value and the atom deciding whether it counts.
using AGGREGATE_ELEMENT = std::pair<TERM, GATOM>;
struct AGGREGATE_ELEMENT_less {
    bool operator()(const AGGREGATE_ELEMENT& a, const AGGREGATE_ELEMENT& b) const {
        if (int c = compare(a.first, b.first)) return c < 0;
        return a.second.getIndex() < b.second.getIndex();
    }
};
// Ordered by term, then by ground-atom number.
using AGGREGATESET = std::set<AGGREGATE_ELEMENT, AGGREGATE_ELEMENT_less>;

class AGGREGATEFUNCTION {
public:
    enum TYPE : unsigned { ANY = 0, AVG = 1, COUNT = 2, MAX = 3, MIN = 4, SUM = 5, TIMES = 6 };
    // "#any", "#avg", "#count", "#max", "#min", "#sum", "#times"; null above 6.
    static const char* typeName(unsigned type);

    AGGREGATEFUNCTION(TYPE type, std::vector<TERM> variables, CONJUNCTION conjunction);
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other);
    // Copy under a substitution: only the first literal of the conjunction is
    // kept, instantiated and positive; variables, set index, bounds, type kept.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other, const TERM* substitution);
    AGGREGATEFUNCTION& operator=(const AGGREGATEFUNCTION&) = delete;
    virtual ~AGGREGATEFUNCTION();

    // A full copy of the class given by the type; null for "#any"/"#avg".
    virtual std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const = 0;
    // The class's copy under a substitution.
    virtual std::unique_ptr<AGGREGATEFUNCTION> instantiate(const TERM* substitution) const = 0;
    // Three-way comparison of the class's own fields (same type assumed).
    virtual int compareClassFields(const AGGREGATEFUNCTION& other) const = 0;

    TYPE getType() const { return type; }
    const char* getName() const { return typeName(type); }
    const std::vector<TERM>& getVariables() const { return variables; }
    const CONJUNCTION& getConjunction() const { return conjunction; }
    CONJUNCTION& getConjunction() { return conjunction; }
    // The ground set: owned, or else the entry of AggregateSetsTable.
    const AGGREGATESET* getOwnGroundSet() const { return groundSet.get(); }
    const AGGREGATESET& getGroundSet() const;
    AGGREGATESET& ownGroundSet();  // creates an empty owned set when there is none
    void releaseGroundSet() { groundSet.reset(); }
    uint32_t getGroundSetIndex() const { return groundSetIndex; }
    void setGroundSetIndex(uint32_t i) { groundSetIndex = i; }

    int32_t lowerBound = 0;  // least value the aggregate can still take
    int32_t upperBound = 0;  // greatest value the aggregate can still take

protected:
    std::vector<TERM> variables;
    CONJUNCTION conjunction;
    uint32_t groundSetIndex = 0;
    std::unique_ptr<AGGREGATESET> groundSet;
    TYPE type;
};

class COUNTFUNCTION;
class SUMFUNCTION;
class TIMESFUNCTION;
class MAXFUNCTION;
class MINFUNCTION;

// Makes the function of the given type's class; null for "#any"/"#avg".
std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(unsigned type, std::vector<TERM> variables,
                                                          CONJUNCTION conjunction);

// Three-way comparison of two functions: conjunction emptiness, variables,
// first inner atoms, ground sets, bounds, class fields. Zero exactly when
// they are interchangeable.
int compare(const AGGREGATEFUNCTION& a, const AGGREGATEFUNCTION& b);

class AGGREGATEATOM {
public:
    AGGREGATEATOM() = default;
    AGGREGATEATOM(std::unique_ptr<AGGREGATEFUNCTION> f, TERM lower, bool lowerIncl, TERM upper, bool upperIncl,
                  bool assignment);
    // Deep copy; the function is cloned by its type.
    AGGREGATEATOM(const AGGREGATEATOM& other);
    AGGREGATEATOM& operator=(const AGGREGATEATOM&) = delete;

    // The function: the owned one, or else the entry of AggregateFunctionsTable.
    const AGGREGATEFUNCTION& getFunction() const;
    AGGREGATEFUNCTION& getFunction();
    bool ownsFunction() const { return function != nullptr; }

    std::unique_ptr<AGGREGATEFUNCTION> function;  // null once interned
    uint32_t functionIndex = 0;
    TERM lowerGuard;
    bool lowerInclusive = true;
    TERM upperGuard;
    bool upperInclusive = true;
    bool isAssignment = false;
};

int compare(const AGGREGATEATOM& a, const AGGREGATEATOM& b);

// Interning of ground sets: hash is the sum of ATOM_hasher over the atoms.
class AGGREGATESETSTABLE {
public:
    std::pair<uint32_t, bool> add(AGGREGATESET set);
    const AGGREGATESET& get(uint32_t i) const { return sets[i]; }
    uint32_t size() const { return uint32_t(sets.size()); }

private:
    std::vector<AGGREGATESET> sets;
    std::unordered_multimap<size_t, uint32_t> index;
};

// Interning of ground functions: equal when type and set index agree.
// Owns its copies of the functions.
class AGGREGATEFUNCTIONSTABLE {
public:
    std::pair<uint32_t, bool> add(const AGGREGATEFUNCTION& f);
    AGGREGATEFUNCTION& get(uint32_t i) { return *functions[i]; }
    uint32_t size() const { return uint32_t(functions.size()); }

private:
    std::vector<std::unique_ptr<AGGREGATEFUNCTION>> functions;
    std::unordered_map<uint64_t, uint32_t> index;  // (set index, type) -> function index
};

extern AGGREGATESETSTABLE AggregateSetsTable;
extern AGGREGATEFUNCTIONSTABLE AggregateFunctionsTable;

}  // namespace quarn
