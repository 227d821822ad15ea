// The translation of SQL statements into rules, called by the SQL parser's
// actions (sql_parser.y) while a file is parsed: every SELECT becomes one
// rule appended to IDB when it ends. Attribute references become variables:
// every (correlation, attribute) pair has a Binding, an equality unifies two
// Bindings, other comparisons become comparison built-ins (texts compared
// by their characters, text_comparisons.h); an equality with a quoted text
// tests the value by its characters too, through a built-in or, where
// built-ins are refused, a predicate of the text's spellings. The select
// list gives the head atom over the current head name, every correlation of
// the FROM list one body atom over its relation.
// A FROM entry none of whose attributes the SELECT names only asks whether
// its relation has a row: when the relation's arity is not known yet (facts
// read later or imported, a view without a column list before its rules),
// its literal is a row test, defined once the arity is known, at the latest
// by defineWaitingRowTests after the last input file and the imports. Such
// an entry with a column list may name the columns the list names: its row
// test then passes on the relation's first columns, as many as the list
// names.
//
// Set operations: UNION adds the rules of both sides to the same head.
// The right operand of EXCEPT and of INTERSECT defines an auxiliary
// predicate instead, and the rules of the left operand get "not aux(head)"
// or "aux(head)" added. An EXCEPT whose right operand depends on the head
// it takes away from is refused.
//
// Views: a view defines a predicate of its own, which hides the relation or
// outer view of the same name (its schema, the attribute names that
// unqualified references find, and its rows) within the WITH that defines
// the view, also before the view's definition; at the end of
// the WITH the relation or outer view is visible again. WITHs nest: within
// a view's query, or as the query of a WITH. Every view of a WITH is known
// by its column list from the WITH's start (the reader looks the views up
// before the parse, view_headers.h), so a view defined later in the WITH is
// read by its columns like one defined before: by qualified and unqualified
// references, and through column lists of FROM entries.
//
// Per-parse tables (schemas, head names, numbering) live from beginSqlParse
// to endSqlParse; per-WITH tables (views) from beginWith to endWith;
// per-statement tables (EXCEPTs) to the end of the query statement;
// per-SELECT tables from the first FROM entry to the end of the SELECT;
// row tests from their FROM entry to the end of the query statement, or
// to the end of the imports when their relation's arity is still unknown.
// Translation errors print their lines on standard error and end the
// process at once with a status of their own, 1 to 9.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontends/sql/statement_tree.h"
#include "frontends/sql/view_headers.h"

namespace quarn {

// The head predicate of the first query statement of the latest SQL file
// ("sql2dl__intern0"), whose tuples are the answer.
extern std::string sqlQueryPredicate;

// `views`: the views of the file's WITHs (findViewHeaders); a WITH beyond
// them has its views declared at their definitions.
void beginSqlParse(WithViews views = {});
void endSqlParse();

// After a query statement: ends the scope of its views (refusing an EXCEPT
// that a later view made depend on its own head) and takes the next
// statement's head name.
void endQueryStatement();

// One relation of a schema declaration.
void declareRelationSchema(const std::string& relation, const std::vector<std::string>& attributes);

// A WITH, from its keyword to the end of its query.
void beginWith();
void endWith();

// A view: its rules define the view's predicate in the innermost WITH. A
// second view of a name in one WITH is refused (status 1).
void beginView(const std::string& name, const std::vector<std::string>& columns);
void endView();

// One FROM-list entry (status 8 when the correlation exists already). Its
// column list, when it has one, renames the relation's columns for the
// SELECT by position: a shorter list renames the first columns, a longer
// one is refused when the SELECT is translated (status 1), or when the
// relation's arity becomes known if it is not known then.
void registerCorrelation(const std::string& correlation, const std::string& relation,
                         const std::vector<std::string>& columnList);

// Translates the SELECT that just ended; the index of its rule in IDB.
size_t translateSelect(const SelectList& selectList, const SSC_Tree* condition);

// Set operations. The operands' rules lie in IDB from the operand's first
// rule on. beginSetOperand starts the right operand of EXCEPT or INTERSECT
// (its rules go to a new auxiliary predicate) and answers where the left
// operand's rules end; endSetOperand adds the auxiliary predicate to the
// left operand's rules [leftFirst, leftEnd) of the current head.
size_t beginSetOperand();
void endSetOperand(size_t leftFirst, size_t leftEnd, bool negated);

// After the last input file and the imports (sql_reader.h): the row tests
// still waiting are defined over the arity their relations have now. A
// relation that still has no arity has neither facts nor rules nor
// imported rows, so its row test has no rule and stays false.
void defineWaitingRowTests();

// Forgets the row tests waiting, the text predicates (text_comparisons.h),
// the query's predicate, the tables of a parse that a fatal error ended and
// the numbering of the auxiliary, view and row-test predicates, along with
// the program they belong to (sql_reader.h's resetSqlState, tests).
void resetSqlTranslation();

// Constructs whose answer cannot be computed yet: reported with the
// construct's name and status 4.
[[noreturn]] void refuseConstruct(const char* construct);

}  // namespace quarn
