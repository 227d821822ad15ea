// Aggregate atoms and aggregate functions.
//
// An aggregate literal  L <= #sum{X : p(X,Y)} < U  is an ATOM of the
// aggregate predicate ("#sum", kind AGGREGATE) whose payload is an
// AGGREGATEATOM: the two guards with their "<=" / "<" flags and the
// function. The function (one class per kind, aggregate_functions.h) holds
// the aggregated variables, the inner conjunction (after parsing one
// auxiliary atom), the ground set once instantiated, and two running bounds:
// the least and the greatest value the aggregate can still take.
//
// Lifecycle: the parser builds an AGGREGATEPRED and makes the function of its
// class from it. The grounder resets the function (initBounds, ground set
// emptied) for each binding, feeds it the elements (updateBounds) and closes
// it (finishBounds); then it interns the ground set in AggregateSetsTable and
// the function in AggregateFunctionsTable (globals.cpp), and ground aggregate
// atoms refer to their function by index, so atoms of the same kind over the
// same set share one function and its bounds. The model generator moves the
// shared bounds as element atoms become true or false.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ground_atom.h"
#include "rule.h"

namespace quarn {

// One element of a ground set: its term and the atom deciding whether it
// counts, with the term's integer kept beside it (0 for a non-integer) so
// that the search reads values without the integers table.
struct AGGREGATE_ELEMENT {
    AGGREGATE_ELEMENT() = default;
    AGGREGATE_ELEMENT(TERM t, GATOM a) : term(t), atom(a), value(t.isInt() ? t.getInt() : 0) {}

    TERM term;
    GATOM atom;
    int32_t value = 0;

    friend bool operator==(const AGGREGATE_ELEMENT& a, const AGGREGATE_ELEMENT& b) {
        return a.term == b.term && a.atom == b.atom;
    }
};
// Ordered by term (integers by value), then by ground-atom number.
struct AGGREGATE_ELEMENT_less {
    bool operator()(const AGGREGATE_ELEMENT& a, const AGGREGATE_ELEMENT& b) const {
        if (int c = compare(a.term, b.term)) return c < 0;
        return a.atom.getIndex() < b.atom.getIndex();
    }
};

// A ground set: its distinct elements in AGGREGATE_ELEMENT_less order, in
// one array, so that the search walks it by index. After instantiation it
// holds the elements whose atom was undefined; true elements are only
// counted in the bounds, false ones are left out.
//
// Two ways to fill it: insert keeps it ordered and free of duplicates at
// every step (for sets built element by element); append only adds at the
// end, and finish then sorts and drops duplicates once (the grounder, which
// meets elements in atom order). Readers need a finished set; one filled by
// append is finished while it happens to stay in order.
class AGGREGATESET {
public:
    using const_iterator = const AGGREGATE_ELEMENT*;

    void insert(const AGGREGATE_ELEMENT& e);
    void append(const AGGREGATE_ELEMENT& e) {
        if (!elements.empty() && ordered) {
            const AGGREGATE_ELEMENT& last = elements.back();
            if (last == e) return;
            if (!AGGREGATE_ELEMENT_less{}(last, e)) ordered = false;
        }
        elements.push_back(e);
    }
    void finish();
    void clear() {
        elements.clear();
        ordered = true;
    }
    // Gives back the room an append-filled set may have left over.
    void shrink() { elements.shrink_to_fit(); }

    bool isFinished() const { return ordered; }
    size_t size() const { return elements.size(); }
    bool empty() const { return elements.empty(); }
    // The i-th element in order, [0, size()).
    const AGGREGATE_ELEMENT& operator[](size_t i) const { return elements[i]; }
    const_iterator begin() const { return elements.data(); }
    const_iterator end() const { return elements.data() + elements.size(); }

    friend bool operator==(const AGGREGATESET& a, const AGGREGATESET& b) { return a.elements == b.elements; }

private:
    std::vector<AGGREGATE_ELEMENT> elements;
    bool ordered = true;  // in order and without duplicates
};

// Hash of a ground set: the sum of ATOM_hasher over its ground atoms, so it
// does not depend on the order of the elements.
struct AGGREGATESET_hasher {
    size_t operator()(const AGGREGATESET& set) const;
};

// Everything that AGGREGATEFUNCTION::updateBounds(element, becameTrue) may
// change: both bounds and the class's own fields (unused slots stay 0). The
// model generator takes one before an update and puts it back on backtracking.
struct AGGREGATESTATE {
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    int32_t fields[3] = {0, 0, 0};

    friend bool operator==(const AGGREGATESTATE&, const AGGREGATESTATE&) = default;
};

class AGGREGATEFUNCTION;

// The aggregate as the parser first builds it.
struct AGGREGATEPRED {
    AGGREGATEPRED() = default;
    AGGREGATEPRED(unsigned type, std::vector<TERM> variables, CONJUNCTION conjunction)
        : type(type), variables(std::move(variables)), conjunction(std::move(conjunction)) {}
    AGGREGATEPRED(const AGGREGATEPRED& other);
    AGGREGATEPRED& operator=(const AGGREGATEPRED& other);
    AGGREGATEPRED(AGGREGATEPRED&&) noexcept = default;
    AGGREGATEPRED& operator=(AGGREGATEPRED&&) noexcept = default;

    unsigned type = 0;                      // AGGREGATEFUNCTION::TYPE
    std::vector<TERM> variables;            // aggregated variables, before ":"
    CONJUNCTION conjunction;                // the literals after ":"
    std::unique_ptr<AGGREGATESET> groundSet;  // owned, or null
};

// Base of the five function classes. The base itself is concrete: it stands
// for the kinds without a class ("#any", "#avg"), whose copies are null and
// whose bound operations do nothing.
class AGGREGATEFUNCTION {
public:
    enum TYPE : unsigned { ANY = 0, AVG = 1, COUNT = 2, MAX = 3, MIN = 4, SUM = 5, TIMES = 6 };
    // "#any", "#avg", "#count", "#max", "#min", "#sum", "#times"; null above 6.
    static const char* typeName(unsigned type);

    // A fresh function with an empty owned ground set and both bounds 0.
    AGGREGATEFUNCTION(TYPE type, std::vector<TERM> variables, CONJUNCTION conjunction);
    // From the parser's record: variables and conjunction copied, set index 0,
    // bounds 0, the record's ground set deep-copied (else a new empty one).
    explicit AGGREGATEFUNCTION(const AGGREGATEPRED& pred);
    // Full copy; the ground set is deep-copied when owned, else stays null.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other);
    // Copy under a substitution: only the first literal of the conjunction is
    // kept, instantiated and positive; variables, set index, bounds, type kept.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other, const TERM* substitution);
    AGGREGATEFUNCTION& operator=(const AGGREGATEFUNCTION&) = delete;
    virtual ~AGGREGATEFUNCTION();

    // ---- Copies -------------------------------------------------------------
    // A full copy of the class given by the type (class fields included);
    // null for "#any" and "#avg".
    virtual std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const;
    // The class's copy under a substitution; null for "#any" and "#avg".
    virtual std::unique_ptr<AGGREGATEFUNCTION> instantiate(const TERM* substitution) const;
    // Three-way comparison of the class's own fields (same type assumed).
    virtual int compareClassFields(const AGGREGATEFUNCTION& other) const;

    // ---- Bounds -------------------------------------------------------------
    // Called by the grounder per instantiation, in this order:
    //   initBounds();                 (and the ground set emptied)
    //   per true element:       updateBounds(v, true); updateBounds(v);
    //   per undefined element:  (pair added to the ground set) updateBounds(v);
    //   finishBounds();
    // and by the model generator for every element atom of the ground set
    // that becomes true or false: updateBounds(v, true / false), once per
    // element and branch, after saving getState() (restored on backtracking).
    // None of them allocates; only TIMESFUNCTION's and SUMFUNCTION's
    // finishBounds look at the ground set.
    //
    // An element that is not an integer ends the process with status 1:
    //   "Error: free variables inside the <name> aggregate must only be
    //    instantiated with integer values."
    // ("#sum" and "#times" test it in both updates, "#max" and "#min" in all
    // but a change to false, "#count" never looks at the value.)
    //
    // Values are 32-bit; sums and products are worked out in 64 bits and
    // clamped to [-2147483648, 2147483647], so an aggregate whose value
    // leaves that range counts as the nearest end of it. An upper bound that
    // has reached 2147483647 is not lowered again by single elements (its
    // exact value is not known any more); it becomes exact once the last
    // element of the ground set is decided. Whether a bound was clamped at
    // the top is kept apart for the grounder (lowerValue, upperValue), so
    // that it can tell the value 2147483647 from a value beyond it.

    // Puts both bounds and the class fields back to their initial values.
    virtual void initBounds() {}
    // The element may be true (its atom is true or undefined).
    virtual void updateBounds(const TERM& element) { (void)element; }
    // The element's atom is or became true (true) or became false (false).
    virtual void updateBounds(const TERM& element, bool becameTrue) { (void)element, (void)becameTrue; }
    // Once after the last element of an instantiation.
    virtual void finishBounds() {}
    // True for a "#max" / "#min" without any element: it has no value.
    virtual bool isUndefinedOnEmptySet() const { return false; }
    // The extremes of "#max" and "#min" (0 and no effect for other kinds),
    // NO_ELEMENT while there is no element to take them of. They do not
    // touch the bounds; the model generator recomputes the undefined
    // extreme through them after an element became false.
    static constexpr int32_t NO_ELEMENT = INT32_MIN;
    virtual int32_t getMaxUndef() const { return 0; }
    virtual int32_t getMaxTrue() const { return 0; }
    virtual int32_t getMinUndef() const { return 0; }
    virtual int32_t getMinTrue() const { return 0; }
    virtual void setMaxUndef(int32_t) {}
    virtual void setMaxTrue(int32_t) {}
    virtual void setMinUndef(int32_t) {}
    virtual void setMinTrue(int32_t) {}
    // Whether the true elements alone give the aggregate a value: "#max" and
    // "#min" have none until an element is true; the other kinds always
    // have one. The grounder and the model generator take an aggregate for
    // certainly true only then.
    virtual bool hasTrueValue() const { return true; }
    // The whole mutable state (bounds and class fields), and its restore.
    AGGREGATESTATE getState() const {
        AGGREGATESTATE s;
        s.lowerBound = lowerBound;
        s.upperBound = upperBound;
        saveClassFields(s.fields);
        return s;
    }
    void setState(const AGGREGATESTATE& s) {
        lowerBound = s.lowerBound;
        upperBound = s.upperBound;
        restoreClassFields(s.fields);
    }

    // The bounds as the grounder compares them: lowerBound and upperBound,
    // but PAST_THE_RANGE where the sum or product a bound stands for (of the
    // true elements; of the true or undefined ones) has passed 2147483647
    // since initBounds, while the bound itself holds 2147483647. Element
    // values are never negative in a run, so a value that passed the range
    // stays past it, until a true 0 makes a "#times" 0 again. Only "#sum"
    // and "#times" can pass the range. Kept by the grounder's updates
    // (updateBounds with one argument, and with true); the search neither
    // reads nor restores them (getState leaves them out).
    static constexpr int64_t PAST_THE_RANGE = int64_t(INT32_MAX) + 1;
    int64_t lowerValue() const { return lowerPastRange && lowerBound == INT32_MAX ? PAST_THE_RANGE : lowerBound; }
    int64_t upperValue() const { return upperPastRange && upperBound == INT32_MAX ? PAST_THE_RANGE : upperBound; }

    // Returns when the term is an integer, else the fatal message above.
    void verifyIsInt(const TERM& t) const {
        if (!t.isInt()) [[unlikely]]
            failNotInteger();
    }

    // ---- Data ---------------------------------------------------------------
    TYPE getType() const { return type; }
    const char* getName() const { return typeName(type); }
    const std::vector<TERM>& getVariables() const { return variables; }
    const CONJUNCTION& getConjunction() const { return conjunction; }
    CONJUNCTION& getConjunction() { return conjunction; }
    // The ground set: owned, or else the entry of AggregateSetsTable (an
    // index outside the table is an internal error).
    const AGGREGATESET* getOwnGroundSet() const { return groundSet.get(); }
    const AGGREGATESET& getGroundSet() const;
    AGGREGATESET& ownGroundSet();  // creates an empty owned set when there is none
    void releaseGroundSet() { groundSet.reset(); }
    uint32_t getGroundSetIndex() const { return groundSetIndex; }
    void setGroundSetIndex(uint32_t i) { groundSetIndex = i; }

    int32_t lowerBound = 0;  // least value the aggregate can still take
    int32_t upperBound = 0;  // greatest value the aggregate can still take

protected:
    virtual void saveClassFields(int32_t*) const {}
    virtual void restoreClassFields(const int32_t*) {}
    [[noreturn]] void failNotInteger() const;

    std::vector<TERM> variables;
    CONJUNCTION conjunction;
    uint32_t groundSetIndex = 0;              // meaningful when groundSet is null
    std::unique_ptr<AGGREGATESET> groundSet;  // owned, or null once interned
    TYPE type;
    bool lowerPastRange = false;  // lowerValue
    bool upperPastRange = false;  // upperValue
};

class COUNTFUNCTION;
class SUMFUNCTION;
class TIMESFUNCTION;
class MAXFUNCTION;
class MINFUNCTION;

// Makes the function of the given type's class, initialised as by
// initBounds; null for "#any"/"#avg" (and any type above 6).
std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(unsigned type, std::vector<TERM> variables,
                                                          CONJUNCTION conjunction);
std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(const AGGREGATEPRED& pred);

// Three-way comparison of two functions: type, conjunction emptiness,
// variables, conjunctions (first inner atoms, then every literal), ground
// sets, bounds, class fields. Zero exactly when they are interchangeable; a
// total order.
int compare(const AGGREGATEFUNCTION& a, const AGGREGATEFUNCTION& b);

class AGGREGATEATOM {
public:
    AGGREGATEATOM() = default;
    AGGREGATEATOM(std::unique_ptr<AGGREGATEFUNCTION> f, TERM lower, bool lowerIncl, TERM upper, bool upperIncl,
                  bool assignment);
    // Deep copy; the function is cloned by its type (none for "#any"/"#avg").
    AGGREGATEATOM(const AGGREGATEATOM& other);
    AGGREGATEATOM& operator=(const AGGREGATEATOM&) = delete;

    // The function: the owned one, or else the entry of AggregateFunctionsTable.
    const AGGREGATEFUNCTION& getFunction() const;
    AGGREGATEFUNCTION& getFunction();
    bool ownsFunction() const { return function != nullptr; }

    std::unique_ptr<AGGREGATEFUNCTION> function;  // null once interned
    uint32_t functionIndex = 0;
    TERM lowerGuard;  // a variable or an integer; absent: 0
    bool lowerInclusive = true;
    TERM upperGuard;  // a variable or an integer; absent: 2147483647
    bool upperInclusive = true;
    bool isAssignment = false;  // X = #f{...}: both guards the same variable
};

int compare(const AGGREGATEATOM& a, const AGGREGATEATOM& b);

// Owning handle of a function whose copy clones it (by its type).
class AGGREGATEFUNCTIONPTR {
public:
    explicit AGGREGATEFUNCTIONPTR(std::unique_ptr<AGGREGATEFUNCTION> f) : function(std::move(f)) {}
    AGGREGATEFUNCTIONPTR(const AGGREGATEFUNCTIONPTR& o)
        : function(o.function ? o.function->newAggregateFunction() : nullptr) {}
    AGGREGATEFUNCTIONPTR(AGGREGATEFUNCTIONPTR&&) noexcept = default;
    AGGREGATEFUNCTIONPTR& operator=(AGGREGATEFUNCTIONPTR&&) noexcept = default;
    AGGREGATEFUNCTIONPTR& operator=(const AGGREGATEFUNCTIONPTR& o) {
        if (this != &o) function = o.function ? o.function->newAggregateFunction() : nullptr;
        return *this;
    }
    AGGREGATEFUNCTION* get() const { return function.get(); }

private:
    std::unique_ptr<AGGREGATEFUNCTION> function;
};

// Interning of finished ground sets. Equal sets: same size, pairwise equal
// in order.
// Writer: the grounder. Readers: everyone holding a set index.
class AGGREGATESETSTABLE {
public:
    // (index, true when new); a new set gets the next index.
    std::pair<uint32_t, bool> add(AGGREGATESET set);
    // The set of index i, [0, size()); outside it is an internal error.
    const AGGREGATESET& get(uint32_t i) const {
        if (i >= sets.size()) [[unlikely]]
            failIndex();
        return sets[i];
    }
    uint32_t size() const { return uint32_t(sets.size()); }

private:
    [[noreturn]] static void failIndex();

    std::vector<AGGREGATESET> sets;                   // index -> set
    std::unordered_multimap<size_t, uint32_t> index;  // AGGREGATESET_hasher -> index
};

// Interning of ground functions: two are the same entry when type and set
// index agree, whatever their bounds, so aggregate atoms of one kind over one
// set share one function. Owns its own copy of every function.
// Writer: the grounder. Readers and bound updates: the model generator.
class AGGREGATEFUNCTIONSTABLE {
public:
    // (index, true when new); a new function is cloned and gets the next
    // index. A function of a kind without class is an internal error.
    std::pair<uint32_t, bool> add(const AGGREGATEFUNCTION& f);
    // The function of index i, [0, size()); outside it is an internal error.
    AGGREGATEFUNCTION& get(uint32_t i) {
        if (i >= functions.size()) [[unlikely]]
            failIndex();
        return *functions[i].get();
    }
    uint32_t size() const { return uint32_t(functions.size()); }

private:
    [[noreturn]] static void failIndex();

    std::vector<AGGREGATEFUNCTIONPTR> functions;      // index -> function
    std::unordered_map<uint64_t, uint32_t> index;     // (set index, type) -> index
};

extern AGGREGATESETSTABLE AggregateSetsTable;
extern AGGREGATEFUNCTIONSTABLE AggregateFunctionsTable;

inline const AGGREGATESET& AGGREGATEFUNCTION::getGroundSet() const {
    return groundSet ? *groundSet : AggregateSetsTable.get(groundSetIndex);
}

}  // namespace quarn
