// The process-wide program, as parsed and rewritten (over ATOM) and as
// instantiated (over GATOM), with the fact base and the interpretation built
// during instantiation. Defined in globals.cpp in start-up order.
//
//   IDB, Constraints, WConstraints   parser, rewritings, front-ends
//   Query                             parser (set), exit routine (clear)
//   EDB                               facts of predicates without rules:
//                                     rule storing, database import
//   GroundIDB, GroundConstraints,
//   GroundWConstraints (open ones),
//   ViolatedWConstraints (violated in every answer set),
//   Interpretation, MaxWeakLevel,
//   GroundAggregateCount,
//   GroundConstraintPlanOrigins       the instantiator
// Readers: the later stages of the run, the printers, the front-ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atomset.h"
#include "rule.h"

namespace quarn {

extern std::vector<RULE> IDB;
extern std::vector<CONSTRAINT> Constraints;
extern std::vector<WEAKCONSTRAINT> WConstraints;

// The query of the run, in its two forms, which are set and cleared together:
//   answered  what the run answers: each aggregate ranges over its one
//             auxiliary atom (or its one literal), as in a rule body; read by
//             query preparation, Magic Sets and the model generator;
//   written   the query as read: its printed form and the variables local
//             to its aggregates come from here.
// Both are null when no query was given. A second query replaces the first.
class RUN_QUERY {
public:
    explicit operator bool() const { return forms != nullptr; }
    const CONJUNCTION* answered() const { return forms ? &forms->answered : nullptr; }
    const CONJUNCTION* written() const { return forms ? &forms->written : nullptr; }
    void set(CONJUNCTION answered, CONJUNCTION written) {
        forms = std::make_unique<FORMS>(FORMS{std::move(answered), std::move(written)});
    }
    void clear() { forms.reset(); }

private:
    struct FORMS {
        CONJUNCTION answered;
        CONJUNCTION written;
    };
    std::unique_ptr<FORMS> forms;
};
extern RUN_QUERY Query;

extern std::vector<GRULE> GroundIDB;
extern std::vector<GCONSTRAINT> GroundConstraints;
extern std::vector<GWEAKCONSTRAINT> GroundWConstraints;
extern std::vector<GWEAKCONSTRAINT> ViolatedWConstraints;
extern INTERPRET Interpretation;
extern VATOMSET EDB;

// The planning origin of a ground constraint that instantiates a planning
// statement (PLAN_STATEMENT_ORIGIN::planStatement not 0): one entry per such
// ground constraint, in the order of GroundConstraints, with its position
// there, the statement and the value of the constraint's
// PLAN_STATEMENT_ORIGIN::stateTimeVariable in the substitution that made it
// (null for none or unbound), taken before the instance was simplified.
// Read by the planning front-end.
struct GROUND_CONSTRAINT_PLAN_ORIGIN {
    uint32_t position = 0;
    uint32_t planStatement = 0;
    TERM stateTime = TERM::null();
};
extern std::vector<GROUND_CONSTRAINT_PLAN_ORIGIN> GroundConstraintPlanOrigins;

// Number of weak-constraint levels: the length of every cost vector.
extern unsigned MaxWeakLevel;
extern unsigned GroundAggregateCount;

// Parser state for the variables of the statement being read: the count and
// the numbering of variable names from 0.
extern uint32_t StatementVariableCount;
extern std::map<std::string, uint32_t> StatementVariables;
// Predicates written with strong negation ("-p").
extern std::set<uint64_t> StronglyNegatedPredicates;

}  // namespace quarn
