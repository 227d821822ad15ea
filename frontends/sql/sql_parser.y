/* The LALR(1) grammar of SQL files with its parse actions.
 *
 * No syntax tree of the whole file is built: the actions keep the
 * translation's per-parse tables up to date (schemas, views, FROM-list
 * correlations), build small statement trees for select lists and
 * conditions, and hand every SELECT to the translation when it ends, which
 * appends its rule to IDB at once (translation.h). A SELECT's rule defines
 * the current head: the query statement's "sql2dl__intern<k>", the view
 * being defined, or the auxiliary predicate of the right operand of EXCEPT
 * or INTERSECT.
 *
 * Ownership of semantic values: every pointer value on the parser's stack is
 * owned by the stack; an action takes each one over with own() or hands it
 * on as $$, and the %destructor frees whatever a failed parse leaves.
 *
 * Syntax errors: no error recovery; the parse ends at the first error (the
 * scanner's error token included), which the reader counts. The stack starts
 * with room for 200 entries and grows to at most 10000.
 */

%require "3.6"
%define api.prefix {sqlyy}
%define api.token.prefix {SQL_}
%define parse.error simple

%code top {
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontends/sql/sql_scanner.h"
#include "frontends/sql/translation.h"
#include "input/parse_state.h"

static int scanSqlTokenForParser() { return quarn::sqlNextToken(); }
static void reportSqlError(const char* message) { quarn::yyerror(message); }
}

%code requires {
#include <cstddef>
#include <string>
#include <vector>

#include "frontends/sql/statement_tree.h"

namespace quarn {
// The alias of a FROM entry and its column list (empty when none).
struct CorrelationAlias {
    std::string name;
    std::vector<std::string> columns;
};
}  // namespace quarn
}

%code {
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static int sqlyylex() { return scanSqlTokenForParser(); }
static void sqlyyerror(const char* message) { reportSqlError(message); }

namespace quarn {
namespace {

template <typename T>
std::unique_ptr<T> own(T* value) { return std::unique_ptr<T>(value); }

SSC_Tree* leaf(SSC_Node* node) { return new SSC_Tree(std::unique_ptr<SSC_Node>(node)); }
SSC_Tree* operatorTree(int code, SSC_Tree* left, SSC_Tree* right) {
    return new SSC_Tree(std::make_unique<SSC_Operator>(code), own(left), own(right));
}

}  // namespace
}  // namespace quarn

using namespace quarn;
}

%union {
    std::string* text;
    int number;
    std::size_t mark;
    quarn::SSC_Tree* tree;
    quarn::SelectList* items;
    std::vector<std::string>* names;
    quarn::CorrelationAlias* alias;
}

%destructor { delete $$; } <text> <tree> <items> <names> <alias>

%token <text> IDENTIFIER STRING
%token <number> COMPARISON
%token EXACT_NUMBER APPROXIMATE_NUMBER
%token WITH RECURSIVE AS UNION EXCEPT ALL INTERSECT SELECT DISTINCT FROM TABLE WHERE
%token BETWEEN VALUES IN AND OR UNLESS SUCH THAT EXISTS DATALOG_SCHEMA

%type <alias> correlation_opt
%type <number> all_opt
%type <mark> query_expression query_term query_primary select
%type <items> select_list select_items
%type <tree> select_item expression term factor primary column_ref where_opt condition conjunction comparison scalar
%type <names> identifier_list column_list_opt

%start input

%%

input
    : statement ';'
    | input statement ';'
    ;

statement
    : query_statement                   { endQueryStatement(); }
    | schema_declaration
    ;

/* ---- Schemas ---- */

schema_declaration
    : DATALOG_SCHEMA relation_schema
    | schema_declaration ',' relation_schema
    ;

relation_schema
    : IDENTIFIER '(' identifier_list ')'    { declareRelationSchema(*own($1), *own($3)); }
    ;

identifier_list
    : IDENTIFIER                        { $$ = new std::vector<std::string>{std::move(*own($1))}; }
    | identifier_list ',' IDENTIFIER    { $$ = $1; $$->push_back(std::move(*own($3))); }
    ;

/* ---- Query statements ---- */

query_statement
    : with_query
    | query_expression                  { (void)$1; }
    ;

with_query
    : WITH                              { beginWith(); }
      recursive_opt view_list exists_clauses with_body
                                        { endWith(); }
    ;

recursive_opt
    : %empty
    | RECURSIVE
    ;

view_list
    : view
    | view_list ',' view
    ;

view
    : IDENTIFIER column_list_opt AS '(' { beginView(*$1, *$2); } query_statement ')'
                                        { own($1); own($2); endView(); }
    ;

column_list_opt
    : %empty                            { $$ = new std::vector<std::string>; }
    | '(' identifier_list ')'           { $$ = $2; }
    ;

with_body
    : with_query
    | query_expression                  { (void)$1; }
    ;

/* The tests of UNLESS and SUCH THAT are refused as soon as they begin. */
exists_clauses
    : %empty
    | unless_clause
    | such_that_clause
    | unless_clause such_that_clause
    ;

unless_clause
    : UNLESS                            { refuseConstruct("UNLESS"); }
      exists_tests_or
    ;

such_that_clause
    : SUCH THAT                         { refuseConstruct("SUCH THAT"); }
      exists_tests_and
    ;

exists_tests_or
    : exists_test
    | exists_tests_or OR exists_test
    ;

exists_tests_and
    : exists_test
    | exists_tests_and AND exists_test
    ;

exists_test
    : '(' EXISTS select ')'             { (void)$3; }
    ;

/* ---- Set operations: the value is the first rule of the operand ---- */

query_expression
    : query_term
    | query_expression UNION all_opt query_term
                                        { $$ = $1; (void)$3; (void)$4; }
    | query_expression EXCEPT all_opt
                                        {
                                            /* The difference of bags is no difference of sets. */
                                            if ($3) refuseConstruct("EXCEPT ALL");
                                        }
      <mark>{ $$ = beginSetOperand(); } query_term
                                        { endSetOperand($1, $5, true); $$ = $1; (void)$6; }
    ;

query_term
    : query_primary
    | query_term INTERSECT all_opt <mark>{ $$ = beginSetOperand(); } query_primary
                                        { endSetOperand($1, $4, false); $$ = $1; (void)$3; (void)$5; }
    ;

query_primary
    : select
    | VALUES                            { refuseConstruct("VALUES"); }
      scalars                           { $$ = 0; }
    | TABLE                             { refuseConstruct("TABLE"); }
      IDENTIFIER                        { own($3); $$ = 0; }
    | '(' query_expression ')'          { $$ = $2; }
    ;

all_opt
    : %empty                            { $$ = 0; }
    | ALL                               { $$ = 1; }
    ;

scalars
    : scalar                            { own($1); }
    | scalars ',' scalar                { own($3); }
    ;

/* ---- SELECT ---- */

select
    : SELECT quantifier_opt select_list from_clause where_opt
                                        { $$ = translateSelect(*own($3), own($5).get()); }
    ;

quantifier_opt
    : %empty
    | ALL                               { std::cerr << "Warning: ALL: Datalog doesn't support duplicates"; }
    | DISTINCT
    ;

select_list
    : '*'                               {
                                            $$ = new SelectList;
                                            $$->push_back(own(leaf(new SSC_RelSpec("*", ""))));
                                        }
    | select_items
    ;

select_items
    : select_item                       { $$ = new SelectList; $$->push_back(own($1)); }
    | select_items ',' select_item      { $$ = $1; $$->push_back(own($3)); }
    ;

/* The alias of an item is dropped. */
select_item
    : expression
    | expression IDENTIFIER             { $$ = $1; own($2); }
    | expression AS IDENTIFIER          { $$ = $1; own($3); }
    ;

expression
    : term
    | expression '+' term               { $$ = operatorTree(SSC_Operator::PLUS, $1, $3); }
    | expression '-' term               { $$ = operatorTree(SSC_Operator::MINUS, $1, $3); }
    ;

term
    : factor
    | term '*' factor                   { $$ = operatorTree(SSC_Operator::TIMES, $1, $3); }
    | term '/' factor                   { $$ = operatorTree(SSC_Operator::DIVIDE, $1, $3); }
    ;

factor
    : primary
    | '+' primary                       { $$ = $2; }
    | '-' primary                       { $$ = operatorTree(SSC_Operator::UNARY_MINUS, $2, nullptr); }
    ;

/* A number has no node: the translation refuses the empty tree. */
primary
    : number                            { $$ = new SSC_Tree; }
    | column_ref
    ;

number
    : EXACT_NUMBER
    | APPROXIMATE_NUMBER
    ;

column_ref
    : IDENTIFIER                        { $$ = leaf(new SSC_RelSpec("", std::move(*own($1)))); }
    | IDENTIFIER '.' IDENTIFIER         { $$ = leaf(new SSC_RelSpec(std::move(*own($1)), std::move(*own($3)))); }
    ;

/* ---- FROM ---- */

from_clause
    : FROM table_refs
    ;

table_refs
    : table_ref
    | table_refs ',' table_ref
    ;

table_ref
    : IDENTIFIER correlation_opt        {
                                            auto relation = own($1);
                                            auto alias = own($2);
                                            if (alias) registerCorrelation(alias->name, *relation, alias->columns);
                                            else registerCorrelation(*relation, *relation, {});
                                        }
    | '('                               { refuseConstruct("Subqueries in FROM"); }
      query_statement ')' correlation_opt
                                        { own($5); }
    | TABLE '('                         { refuseConstruct("Subqueries in FROM"); }
      query_statement ')' correlation_opt
                                        { own($6); }
    ;

/* The column list renames the relation's columns for the SELECT, by
   position. */
correlation_opt
    : %empty                            { $$ = nullptr; }
    | as_opt IDENTIFIER                 { $$ = new CorrelationAlias{std::move(*own($2)), {}}; }
    | as_opt IDENTIFIER '(' identifier_list ')'
                                        { $$ = new CorrelationAlias{std::move(*own($2)), std::move(*own($4))}; }
    ;

as_opt
    : %empty
    | AS
    ;

/* ---- WHERE ---- */

where_opt
    : %empty                            { $$ = nullptr; }
    | WHERE condition                   { $$ = $2; }
    ;

condition
    : conjunction
    | condition OR conjunction          { $$ = operatorTree(SSC_Operator::OR, $1, $3); }
    ;

conjunction
    : comparison
    | conjunction AND comparison        { $$ = operatorTree(SSC_Operator::AND, $1, $3); }
    ;

comparison
    : scalar COMPARISON scalar          { $$ = operatorTree($2, $1, $3); }
    ;

scalar
    : number                            { $$ = new SSC_Tree; }
    | '+' number                        { $$ = new SSC_Tree; }
    | '-' number                        { $$ = new SSC_Tree; }
    | column_ref
    | STRING                            { $$ = leaf(new SSC_Constant(constantOfQuotedText(*own($1)))); }
    ;

%%
