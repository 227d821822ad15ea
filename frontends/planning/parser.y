/* The LALR(1) grammar of the planning language with its parse actions.
 *
 * Declarations, statements and the goal are recorded as text records by the
 * actions of parse_actions.cpp; nothing is translated here.
 *
 * Ownership of semantic values: every pointer value on the parser's stack is
 * owned by the stack. An action takes each of its pointer values over with
 * own() (or hands it on as $$), so every value is freed exactly once; values
 * that error recovery pops or discards are freed by the %destructor.
 *
 * Syntax errors: the error token can only be shifted in the start state
 * (input: error). The first token no production accepts is reported once as
 * "syntax error"; every recovery step is counted, and the rest of the file is
 * skipped token by token, because nothing but the end of the input may follow
 * the error production. What was recorded before the error stays recorded.
 * Once the file has reported MaxErrorsPerInput errors (the scanner goes on
 * reporting while tokens are skipped), "too many errors" is reported and the
 * rest of the file is not read, so that a file that is no planning problem at
 * all (a binary file, an endless stream) ends with a bounded report.
 */

%require "3.5"
%define api.prefix {planyy}
%define api.token.prefix {PLAN_}
%define parse.error simple

%code top {
#include <memory>
#include <string>
#include <utility>

#include "frontends/planning/parse_actions.h"
#include "frontends/planning/plan_scanner.h"
#include "input/parse_state.h"
#include "input/scanner.h"

/* The generated parser renames yyerror to planyyerror; the shared reporter
   is reached before that renaming is in force. */
static void reportPlanError(const char* message) { quarn::yyerror(message); }
}

%code requires {
#include <string>
#include "frontends/planning/parse_actions.h"
}

%code {
namespace {
template <typename T>
std::unique_ptr<T> own(T* value) { return std::unique_ptr<T>(value); }

quarn::KATOM* builtin(const char* name, std::initializer_list<std::string*> terms) {
    auto* atom = new quarn::KATOM(name, false);
    atom->params.emplace();
    for (std::string* t : terms) {
        atom->params->push_back(*t);
        delete t;
    }
    return atom;
}
}  // namespace

using namespace quarn;

namespace {
// The errors of the file being parsed: the shared count when the parse
// began, and the steps of the recovery after a syntax error (each skipped
// token is one step, counted but not reported).
int ErrorsBeforeFile = 0;
int RecoverySteps = 0;

// True when the file has reported MaxErrorsPerInput errors: the scanner's
// and the parse actions' reports and the one "syntax error", not the silent
// recovery steps after it.
bool tooManyErrorsInFile() {
    const int silentSteps = RecoverySteps > 0 ? RecoverySteps - 1 : 0;
    return tooManyErrors(ParseErrors - ErrorsBeforeFile - silentSteps);
}
}  // namespace
}

%initial-action {
    ErrorsBeforeFile = ParseErrors;
    RecoverySteps = 0;
}

%union {
    std::string* text;
    int number;
    std::vector<std::string>* terms;
    quarn::KATOM* atom;
    quarn::KLITERAL* literal;
    quarn::KLITERALS* literals;
    quarn::KCONDITIONS* conditions;
    const char* op;
}

%token INITIALLY "initially" GOAL "goal" CAUSED "caused" IF "if" AFTER "after"
%token ACTIONS "actions" FLUENTS "fluents" NONEXECUTABLE "nonexecutable" EXECUTABLE "executable"
%token NOCONCURRENCY "noConcurrency" SECUREPLAN "securePlan" INERTIAL "inertial" ALWAYS "always"
%token DEFAULT "default" REQUIRES "requires" COSTS "costs" WHERE "where" TOTAL "total"
%token FORBIDDEN "forbidden" TIME "time" FALSE "false" NOT "not" NEG "-" NEQ "!="
%token COMMA "," DOT "." COLON ":" PLUS "+" TIMES "*" EQUALS "=" BAR "|" LPAREN "(" RPAREN ")"
%token EQ "==" LT "<" GT ">" LE "<=" GE ">=" QUERY "?" ANONYMOUS "_"
%token MAXINT "#maxint" INT "#int" SUCC "#succ"
%token <text> NAME NUMBER
%token LEXERROR

%type <text> name term cost_term cost_spec
%type <number> integer number
%type <terms> term_list
%type <atom> atom simple_atom builtin caused_head
%type <literal> literal
%type <literals> literal_list requires_part where_part
%type <conditions> conditions
%type <op> comparison arithmetic

%destructor { delete $$; } <text> <terms> <atom> <literal> <literals> <conditions>

%%

input
    : program
    | error                             {
                                          ++ParseErrors;
                                          ++RecoverySteps;
                                          if (tooManyErrorsInFile()) {
                                              reportPlanError("too many errors");
                                              YYABORT;
                                          }
                                        }
    ;

program
    : %empty
    | program declaration_section
    | program statement_section
    ;

declaration_section
    : "actions" ":"                     { currentSection = 0; } declaration_list
    | "fluents" ":"                     { currentSection = 1; } declaration_list
    ;

declaration_list
    : declaration
    | declaration_list declaration
    ;

declaration
    : atom requires_part "."
                                        { auto a = own($1); auto r = own($2);
                                          quarn::declaration(*a, r.get(), nullptr, nullptr); }
    | atom requires_part "costs" cost_spec { timeAllowed = true; } where_part "."
                                        { timeAllowed = false;
                                          auto a = own($1); auto r = own($2); auto c = own($4); auto w = own($6);
                                          quarn::declaration(*a, r.get(), c.get(), w.get()); }
    ;

requires_part
    : %empty                            { $$ = nullptr; }
    | "requires" literal_list           { $$ = $2; }
    ;

where_part
    : %empty                            { $$ = nullptr; }
    | "where" literal_list              { $$ = $2; }
    ;

cost_spec
    : cost_term                         { costsUsed = true; $$ = $1; $$->append(":1"); }
    | cost_term ":" cost_term           { costsUsed = true; costLevelsUsed = true;
                                          auto level = own($3); $$ = $1; $$->append(":" + *level); }
    ;

cost_term
    : "time"                            { $$ = new std::string("T$1"); }
    | number                            { $$ = new std::string(std::to_string($1)); }
    | name                              { $$ = new std::string(costTermName(*own($1))); }
    ;

statement_section
    : "initially" ":"                   { initiallySection = true; } statement_list
    | "always" ":"                      { initiallySection = false; } statement_list
    | "goal" ":" goal_spec
    ;

statement_list
    : statement "."
    | statement_list statement "."
    ;

statement
    : "caused" caused_head conditions   { auto h = own($2); auto c = own($3); causedStatement(h.get(), *c); }
    | atom                              { factStatement(*own($1)); }
    | "nonexecutable" literal_list conditions
                                        { auto l = own($2); auto c = own($3); nonexecutableStatement(l.get(), *c); }
    | "forbidden" literal_list          { auto l = own($2); forbiddenStatement(l.get(), nullptr); }
    | "forbidden" literal_list "after" literal_list
                                        { auto l = own($2); auto d = own($4); forbiddenStatement(l.get(), d.get()); }
    | "executable" atom conditions      { auto a = own($2); auto c = own($3); executableStatement(*a, *c); }
    | "inertial" literal_list conditions
                                        { auto l = own($2); auto c = own($3); inertialStatement(l.get(), *c); }
    | "total" atom conditions           { auto a = own($2); auto c = own($3); totalStatement(*a, *c); }
    | "default" literal_list            { defaultStatement(own($2).get()); }
    | "noConcurrency"                   { noConcurrencyStatement(); }
    | "securePlan"                      { securePlanStatement(); }
    ;

caused_head
    : atom                              { $$ = $1; }
    | "false"                           { $$ = nullptr; }
    ;

conditions
    : %empty                            { $$ = new KCONDITIONS; }
    | "if" literal_list                 { $$ = new KCONDITIONS; auto l = own($2); if (l) $$->ifPart = *l; }
    | "after" literal_list              { $$ = new KCONDITIONS; auto l = own($2); if (l) $$->afterPart = *l; }
    | "if" literal_list "after" literal_list
                                        { $$ = new KCONDITIONS; auto l = own($2); auto d = own($4);
                                          if (l) $$->ifPart = *l;
                                          if (d) $$->afterPart = *d; }
    ;

goal_spec
    : literal_list "?" "(" integer ")"  { setGoal(own($1).get(), $4); }
    | literal_list "?"                  { setGoal(own($1).get(), -1); }
    ;

literal_list
    : %empty                            { $$ = nullptr; }
    | literal                           { $$ = new KLITERALS; $$->push_back(*own($1)); }
    | literal_list "," literal          { auto l = own($3); $$ = $1 ? $1 : new KLITERALS; $$->push_back(*l); }
    ;

literal
    : atom                              { $$ = new KLITERAL(makeLiteral(*own($1), false)); }
    | "not" atom                        { $$ = new KLITERAL(makeLiteral(*own($2), true)); }
    | builtin                           { $$ = new KLITERAL(makeLiteral(*own($1), false)); }
    ;

atom
    : simple_atom                       { $$ = $1; }
    | name "(" term_list ")"            { $$ = new KATOM(*own($1), false); $$->params = std::move(*own($3)); }
    | "-" name "(" term_list ")"        { $$ = new KATOM(*own($2), true); $$->params = std::move(*own($4)); }
    ;

simple_atom
    : name                              { $$ = new KATOM(*own($1), false); }
    | "-" name                          { $$ = new KATOM(*own($2), true); }
    ;

builtin
    : "#int" "(" term ")"               { $$ = builtin("#int", {$3}); }
    | "#succ" "(" term "," term ")"     { $$ = builtin("#succ", {$3, $5}); }
    | comparison "(" term "," term ")"  { $$ = builtin($1, {$3, $5}); }
    | term comparison term              { $$ = builtin($2, {$1, $3}); }
    | arithmetic "(" term "," term "," term ")"
                                        { $$ = builtin($1, {$3, $5, $7}); }
    | term "=" term arithmetic term     { $$ = builtin($4, {$3, $5, $1}); }
    ;

term_list
    : term                              { $$ = new std::vector<std::string>; $$->push_back(*own($1)); }
    | term_list "," term                { $$ = $1; $$->push_back(*own($3)); }
    ;

comparison
    : "=="                              { $$ = "=="; }
    | "!="                              { $$ = "!="; }
    | "<"                               { $$ = "<"; }
    | ">"                               { $$ = ">"; }
    | "<="                              { $$ = "<="; }
    | ">="                              { $$ = ">="; }
    ;

arithmetic
    : "+"                               { $$ = "+"; }
    | "*"                               { $$ = "*"; }
    ;

number
    : integer                           { $$ = checkedNumber($1); }
    | "#maxint"                         { $$ = maxintValue(); }
    ;

integer
    : NUMBER                            { $$ = integerValue(*own($1)); }
    ;

term
    : name                              { $$ = $1; }
    | number                            { $$ = new std::string(std::to_string($1)); }
    | "_"                               { $$ = new std::string("_"); }
    | "time"                            { $$ = new std::string(timeTerm()); }
    ;

name
    : NAME                              { $$ = $1; }
    ;

%%

void planyyerror(const char* message) { reportPlanError(message); }
