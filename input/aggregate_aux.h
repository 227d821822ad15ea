// Auxiliary predicates and rules for aggregates. processAggregates
// (aggregates.h) hands over each aggregate with its extended conjunction (its
// own literals plus the body literals that bind its other terms); this file
// defines a hidden predicate "aux#..." by  aux#...(globals, aggregated) :-
// extended conjunction.  (stored through storeRule) and lets the aggregate
// range over that one atom. Predicates and rules live for the whole run.
//
// Basic idea: the name encodes the conjunction's shape, with variables
// numbered by first appearance, so aggregates of equal shape in any
// statement find the same predicate and its rule is stored once. An
// aggregate that uses the value assigned by another (Z = #count{...}) gets
// its rule after that one, with the assignment in its body.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"

namespace quarn {

// A conjunction kept in literal order: positive literals first, each part in
// ascending atom order, no literal twice. `ok` is cleared when the
// conjunction could not be made safe.
class AggregateConjunction {
public:
    // Inserts the literal into the part of its sign before the first literal
    // whose atom compares greater; nothing when an equal one is there.
    void addInLiteralOrder(const LITERAL& literal);

    size_t size() const { return positive.size() + negative.size(); }
    // The literal at position i, [0, size()): positive ones first.
    const LITERAL& operator[](size_t i) const {
        return i < positive.size() ? positive[i] : negative[i - positive.size()];
    }
    // The literals as a rule body, in the same order.
    CONJUNCTION toConjunction() const;

    bool ok = false;

private:
    std::vector<LITERAL> positive;
    std::vector<LITERAL> negative;
};

// What processAggregates keeps per body position while it works on one body
// (only aggregate positions are used), [0, body size).
struct AggregateRecords {
    explicit AggregateRecords(size_t positions)
        : dependencies(positions), extended(positions), global(positions), binding(positions) {}

    // Body positions of the assignments whose value this aggregate uses.
    std::vector<std::vector<size_t>> dependencies;
    // The aggregate's conjunction with the imported binders.
    std::vector<AggregateConjunction> extended;
    // The body literals imported for this aggregate, in import order.
    std::vector<CONJUNCTION> global;
    // Dependency entries not yet resolved, over all positions.
    unsigned unresolved = 0;
    // Built-ins whose inputs are being bound right now (bindTermFromBody),
    // so that built-ins computing each other's inputs end the search.
    std::vector<bool> binding;
};

// Codes of the variables of one auxiliary name: 0, 1, 2, ... by first
// appearance in the name.
struct AuxVariableMap {
    unsigned next = 0;
    std::map<uint64_t, unsigned> codes;  // variable number -> code

    unsigned codeOf(TERM variable);
};

// Appends the code of one term to the name:
//   variable  "_" and its code in the map (a new variable gets the next code)
//   constant  "$" and its index in the constant table
//   integer   "#" and its value, signed decimal
//   function or list term  "&" and its index in the complex-term table; a
//             term holding variables is first rewritten with its variables
//             replaced by their codes (as variables), so that the index
//             names the same shape whatever the statement's numbering
// A null term has no code.
void encodeAggregateTerms(TERM term, std::string& name, AuxVariableMap& variables);

// Is t a global term of the aggregate not taken yet? Not among `taken`, not
// aggregated, and occurring in a positive non-aggregate literal of the body
// or assigned by a positive assignment aggregate of the body.
bool conjunctionIncludesTerm(TERM t, const std::vector<TERM>& taken, const AGGREGATEATOM& aggregate,
                             const CONJUNCTION& body);

// Sets `out` to the auxiliary atom of the aggregate over the extended
// conjunction: arguments its global terms, then its aggregated variables;
// name "aux#", the codes of those terms, then per literal "!" when negative,
// "~" and the predicate index and the codes of its arguments (an aggregate
// literal: its guards, comparisons, aggregated variables and inner literals
// between braces), then "|" and the number of terms. True when the
// predicate did not exist before.
bool makeAggregateAuxAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body,
                          const AggregateConjunction& extended, ATOM& out);

// Replaces the conjunction of the aggregate literal by its auxiliary atom;
// stores the auxiliary rule (storeRule) when the predicate is new.
void makeAggregateAuxRule(LITERAL& aggregateLiteral, const CONJUNCTION& body, const AggregateConjunction& extended);

// Makes the auxiliary rules of the aggregates that depend on assignments,
// each once all of its assignments are done, with the assignment literals
// and their imported binders added to its extended conjunction. False when
// dependencies are left over (a cycle).
bool resolveAggregateDependencies(AggregateRecords& records, CONJUNCTION& body);

}  // namespace quarn
