// Rule storing: the one way every rule and fact of the program gets in.
//
// The grammar hands each rule of a statement to storeRule, and the aggregate
// processing hands it the auxiliary rules it makes. storeRule eliminates
// equalities, checks safety, and files the rule as a fact (EDB, or the facts
// of the object being read) or as a rule (IDB, or the object's rules),
// keeping the predicate kinds EDB/IDB up to date. It ends the variable scope
// of the statement being parsed.
//
// The three ground flags live here; the driver reads them after parsing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/rule.h"

namespace quarn {

// True until a stored rule has a variable (cleared by storeRule).
extern bool RulesGround;
// True until a stored integrity constraint has a variable (constraint action).
extern bool ConstraintsGround;
// True until a stored weak constraint has a variable (weak-constraint check).
extern bool WConstraintsGround;

// Stores a copy of the rule. Equality elimination rewrites the caller's
// head and body in place; an unsafe rule is reported ("Rule is not safe"),
// counted and not stored. Always resets StatementVariableCount and
// StatementVariables.
void storeRule(RULE& rule);
inline void storeRule(RULE&& rule) { storeRule(rule); }
// storeRule for the fact of `arity` arguments of an interned predicate,
// without building the rule: a fact of ground arguments whose predicate
// has no rules goes straight into the flat fact set of its predicate (no
// allocation per fact). The result is the same as storeRule's.
void storeFact(uint64_t predicate, const TERM* args, unsigned arity);
// Reserves a predicate for the rules a front-end writes itself (the head
// of an SQL statement, whose tuples are the answer): a rule, a fact or an
// import read under it would change that answer, and is refused. The
// imports already read into it are refused at once, at their directives
// (ODBCImports loses them). Emptied by clearReservedHeads.
void reserveHeadPredicate(uint64_t predicate);
bool isReservedHead(uint64_t predicate);
void clearReservedHeads();
// When the predicate is reserved, report and count one parse error and
// answer true; otherwise answer false and do nothing. The caller then
// drops what it was about to store. refuseReservedHead is for a rule or a
// fact at the statement being read ("the predicate <name> is the answer of
// an SQL statement and takes no rules or facts"; storeRule, storeFact);
// refuseReservedImport for an "#import" directive ("... and takes no
// imported rows"), at the directive being read or at `file` and `line` for
// one read earlier.
bool refuseReservedHead(uint64_t predicate);
bool refuseReservedImport(uint64_t predicate);
bool refuseReservedImport(uint64_t predicate, const std::string& file, unsigned line);
// Settles the kind of the predicate of a fact, for every path that adds
// facts (the rule path, the plain-fact path, the database import): one
// without rules is extensional and keeps its facts as facts (true); one
// with rules takes the fact as a rule (false).
bool takesFacts(uint64_t predicate);

// For each positive equality "X == c" (or "c == X") between a variable and a
// constant or integer, replaces X by c everywhere in the head (when not null)
// and in every body literal, inside function and list terms too. Negated
// equalities are left alone: they bind nothing. Linear in the size of the
// rule plus the places each bound variable occupies.
void eliminateEqualityBuiltins(DISJUNCTION* head, CONJUNCTION& body);
inline void eliminateEqualityBuiltins(CONJUNCTION& body) { eliminateEqualityBuiltins(nullptr, body); }

// ---- Statements longer than a ground clause may be ----
// A ground rule holds at most MAX_CLAUSE_LITERALS head atoms and as many
// body literals, a ground constraint or weak constraint as many literals
// (core/rule.h). Grounding may shorten a statement (decided literals leave
// a ground body, a satisfied rule goes), so a longer statement is not
// refused when read: it is noted with its file and line, and the driver
// names the noted statements when a ground clause turns out too long.
enum class LONG_PART : uint8_t { RULE_HEAD, RULE_BODY, CONSTRAINT, WEAK_CONSTRAINT, QUERY };
struct LONG_STATEMENT {
    LONG_PART part;
    std::string file;
    unsigned line;
};
// Notes the statement being read (the scanner's file and line) when its
// head (when not null) has more than MAX_CLAUSE_LITERALS atoms, as
// RULE_HEAD, or its body (when not null) more literals, as `bodyPart`.
void noteLongStatement(const DISJUNCTION* head, const CONJUNCTION* body, LONG_PART bodyPart);
// The statements noted, in the order read; emptied by clearLongStatements.
const std::vector<LONG_STATEMENT>& longStatements();
void clearLongStatements();
// Reports each noted statement of one of the parts at its file and line:
// "Rule head is too long (at most <limit> atoms)", "Rule body ...",
// "Constraint ...", "Weak constraint ...", "Query is too long (at most
// <limit> literals)". Counts nothing.
void reportLongStatements(std::initializer_list<LONG_PART> parts, size_t limit);

// Replaces the term `replaced` by `replacement` in every literal of the body
// (both signs), at any depth of function and list terms; in an aggregate
// literal, in its guards and the literals of its conjunction.
void substituteTermInPositiveBody(CONJUNCTION& body, TERM replacement, TERM replaced);

}  // namespace quarn
