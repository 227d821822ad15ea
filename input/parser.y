/* The LALR(1) grammar of the rule language with its parse actions.
 *
 * The parser builds no syntax tree: each production builds its piece of the
 * program bottom-up (terms, atoms, literals, bodies) and the statement
 * productions store finished statements at once into the process-wide
 * program. Term-level actions live in term_actions.cpp, weak constraints in
 * weak_constraints.cpp, rule storing in rule_store.cpp, objects in
 * objects.cpp, directive records in directives.cpp and aggregates in
 * aggregates.cpp (with their auxiliary rules in aggregate_aux.cpp).
 *
 * Ownership of semantic values: every pointer value on the parser's stack is
 * owned by the stack. An action takes each of its pointer values over with
 * own() (or hands it on as $$), so every value is freed exactly once; values
 * that error recovery pops or discards are freed by the %destructor. Terms
 * and numbers are plain values. Texts freed by actions are recycled for
 * later tokens.
 *
 * The arguments of term lists lie on one term stack: a term list is its
 * start there, and whatever takes the list (an atom, a function or list
 * term, an aggregate) takes the terms from that start to the top off the
 * stack. An atom is kept pending (its predicate and its place on the term
 * stack) until a body literal or a head of several atoms needs it built; a
 * plain fact is stored from the term stack without ever being built as an
 * atom or a rule, so reading facts allocates nothing per fact.
 *
 * Syntax errors: the only place where the error token can be shifted is the
 * initial state (program: error), so a bad statement is dropped as a whole,
 * every token that cannot begin a statement is discarded and counted, and
 * parsing goes on with the next statement. After MaxErrorsPerInput counted
 * errors in one input the parse gives up the rest of it ("too many errors").
 * The stack starts with room for
 * 200 entries and grows to at most 10000; beyond that "memory exhausted" is
 * reported and the parse ends (quarn::yyparse counts it).
 */

%require "3.5"
%define api.prefix {quyy}
%define api.token.prefix {TOK_}
%define parse.error simple

%code top {
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "core/program.h"
#include "core/settings.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/safety.h"
#include "input/scanner.h"
#include "input/term_actions.h"

/* The generated parser's own names carry the prefix quyy; these two reach
   the scanner and the reporter before that renaming is in force. */
static int scanRuleToken() { return quarn::yylex(); }
static void reportRuleError(const char* message) { quarn::yyerror(message); }
}

%code requires {
#include <cstdint>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"
#include "input/aggregates.h"
#include "input/body_builder.h"
#include "input/weak_constraints.h"

namespace quarn {
// A TERM as a plain value of the parser's stack.
struct TermSlot {
    int32_t kind;
    uint64_t payload;
    TERM get() const { return TERM(TERM::TYPE(kind), payload); }
    static TermSlot of(TERM t) { return {t.getType(), t.getIndex()}; }
};
// A NUMBER token: its value and its number of digits as written (leading
// zeros included; at most 9 digits, so the value fits).
struct NumberToken {
    int32_t value;
    int32_t length;
};
// An atom read but not built: its interned predicate and its arguments,
// which lie on the term stack at [first, first + arity).
struct PendingAtom {
    uint64_t predicate;
    uint32_t first;
    uint32_t arity;
};
// A rule head: its atoms, or null while the head is the one atom `single`.
struct HeadValue {
    DISJUNCTION* atoms;
    PendingAtom single;
};
// The rules of a rule statement, or null for the one plain fact `fact`.
struct ReadRules {
    std::vector<RULE>* rules;
    PendingAtom fact;
};
}  // namespace quarn
}

%code {
/* The parse stack: room for 200 entries at first, at most 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static int quyylex();
static void quyyerror(const char* message) { reportRuleError(message); }

namespace quarn {
namespace {

template <typename T>
std::unique_ptr<T> own(T* value) { return std::unique_ptr<T>(value); }

// Texts of IDENT tokens come from a free list of strings that the actions
// give back, so that scanning names allocates nothing once the list holds
// a few strings. Unusually long strings are freed instead of kept.
std::vector<std::unique_ptr<std::string>> FreeTexts;
constexpr size_t KeptTextCapacity = 256;

std::string* newText(std::string_view text) {
    if (FreeTexts.empty()) return new std::string(text);
    std::string* s = FreeTexts.back().release();
    FreeTexts.pop_back();
    s->assign(text);
    return s;
}

struct RecycleText {
    void operator()(std::string* text) const {
        if (text->capacity() > KeptTextCapacity)
            delete text;
        else
            FreeTexts.emplace_back(text);
    }
};
using TEXT = std::unique_ptr<std::string, RecycleText>;
TEXT own(std::string* text) { return TEXT(text); }

// The arguments of the term lists being read (see the banner).
std::vector<TERM> TermStack;

uint32_t startTerms(TERM first) {
    const uint32_t start = uint32_t(TermStack.size());
    TermStack.push_back(first);
    return start;
}

uint32_t termsFrom(uint32_t start) { return uint32_t(TermStack.size()) - start; }

// The terms from `start` to the top, taken off the stack.
std::vector<TERM> takeTerms(uint32_t start) {
    std::vector<TERM> terms(TermStack.begin() + start, TermStack.end());
    TermStack.resize(start);
    return terms;
}

// The predicate of a plain atom as ATOM::internPredicate gives it. Facts
// come in runs of one predicate: the predicate of the previous atom is
// tried first, and taken when it has this name and arity (a known name of
// the right arity is all that interning checks for an atom of unset
// kind), so a run is read without hashing its name.
uint64_t PreviousPredicate = UINT64_MAX;

uint64_t atomPredicate(const std::string& name, unsigned arity) {
    const uint64_t p = PreviousPredicate;
    if (p < PredicatesTable.size() && PredicatesTable.getArity(p) == arity && PredicatesTable.getName(p) == name)
        return p;
    PreviousPredicate = ATOM::internPredicate(name, arity, PREDICATE_NAMES::UNKNOWN);
    return PreviousPredicate;
}

PendingAtom pendingAtom(uint64_t predicate, uint32_t start) { return {predicate, start, termsFrom(start)}; }
PendingAtom pendingPropositionalAtom(uint64_t predicate) { return {predicate, uint32_t(TermStack.size()), 0}; }

// The atom built; its arguments (the top of the term stack) are taken off.
ATOM builtAtom(PendingAtom atom) {
    const auto first = TermStack.begin() + atom.first;
    ATOM built(atom.predicate, std::vector<TERM>(first, first + atom.arity));
    TermStack.resize(atom.first);
    return built;
}

HeadValue singleHead(PendingAtom atom) { return {nullptr, atom}; }
void appendHeadAtom(HeadValue& head, PendingAtom atom);
std::unique_ptr<DISJUNCTION> builtHead(HeadValue head);

TermSlot slot(TERM t) { return TermSlot::of(t); }

std::unique_ptr<CONJUNCTION> finished(std::unique_ptr<BODY_BUILDER> body) {
    return std::make_unique<CONJUNCTION>(body->finish());
}

// Statement actions, defined after the grammar.
ReadRules factRule(HeadValue head);
ReadRules ruleWithBody(std::unique_ptr<DISJUNCTION> head, std::unique_ptr<CONJUNCTION> body);
ReadRules rangeFacts(bool trueNegated, TEXT name, TermSlot lower, TermSlot upper);
void storeRules(ReadRules read, bool strict);
void storeConstraint(std::unique_ptr<CONJUNCTION> body);
void storeWeakConstraint(std::unique_ptr<CONJUNCTION> body, std::unique_ptr<WeightLevel> weightLevel);
void storeQuery(std::unique_ptr<CONJUNCTION> body);
void beginObject(const std::string& name, const std::vector<unsigned>* parents);
std::string* unquoted(TEXT text, const char* complaint);
void checkTypeKeyword(const std::string& word);
void addExport(TEXT dataSource, TEXT user, TEXT password, const std::string& table, const std::string& predicate,
               TEXT replace);
NumberToken numberToken(std::string_view digits);
std::string writtenDigits(NumberToken number);
LITERAL* newLiteral(std::unique_ptr<ATOM> atom, bool negated);
LITERAL* newLiteral(PendingAtom atom, bool negated);
ATOM* builtinAtom(const char* name, std::vector<TERM> args);
// A guard as written: its term and whether the comparison includes it.
struct WrittenGuard {
    TERM term;
    bool inclusive;
};
ATOM* aggregateLiteral(WrittenGuard lower, WrittenGuard upper, AGGREGATEPRED* aggregate);
WrittenGuard guard(TermSlot term, bool inclusive);
WrittenGuard implicitLowerGuard();
WrittenGuard implicitUpperGuard();

}  // namespace
}  // namespace quarn

using namespace quarn;
}

%union {
    std::string* text;
    quarn::NumberToken numberToken;
    int number;
    long long thousandths;
    unsigned aggregateKind;
    const char* builtinName;
    quarn::TermSlot term;
    std::vector<quarn::TERM>* terms;
    uint32_t termsStart;
    quarn::PendingAtom pending;
    quarn::ATOM* atom;
    quarn::AGGREGATEPRED* aggregate;
    quarn::LITERAL* literal;
    quarn::BODY_BUILDER* body;
    quarn::HeadValue head;
    quarn::ReadRules rules;
    quarn::WeightLevel* weightLevel;
    std::vector<unsigned>* parents;
}

%destructor { delete $$; } <text> <terms> <atom> <aggregate> <literal> <body> <weightLevel> <parents>
%destructor { delete $$.atoms; } <head>
%destructor { delete $$.rules; } <rules>

/* Every parse starts with an empty term stack. */
%initial-action { TermStack.clear(); }

/* Token codes are part of the scanner's contract. */
%token <text> IDENT 258
%token <numberToken> NUMBER 259
%token LEXICAL_ERROR 260
%token END_OF_DIRECTIVE 261
%token COMMA 262 ","
%token DOT 263 "."
%token COLON 264 ":"
%token SEMICOLON 265 ";"
%token EXCLAMATION 266 "!"
%token PLUS 267 "+"
%token STAR 268 "*"
%token SLASH 269 "/"
%token MINUS 270 "-"
%token EQUAL 271 "="
%token BAR 272 "|"
%token OR 273 "v"
%token ARROW 274 ":-"
%token WEAK_ARROW 275 ":~"
%token ANONYMOUS 276 "_"
%token LPAREN 277 "("
%token RPAREN 278 ")"
%token LBRACKET 279 "["
%token RBRACKET 280 "]"
%token LBRACE 281 "{"
%token RBRACE 282 "}"
%token EQ 283 "=="
%token NEQ 284 "!="
%token LT 285 "<"
%token GT 286 ">"
%token LE 287 "<="
%token GE 288 ">="
%token INT 289 "#int"
%token PREC 290 "#prec"
%token SUCC 291 "#succ"
%token MOD 292 "#mod"
%token ABSDIFF 293 "#absdiff"
%token RAND 294 "#rand"
%token ANY 295 "#any"
%token AVG 296 "#avg"
%token COUNT 297 "#count"
%token MAX 298 "#max"
%token MIN 299 "#min"
%token SUM 300 "#sum"
%token TIMES 301 "#times"
%token MEMBER 302 "#member"
%token LAST 303 "#last"
%token LENGTH 304 "#length"
%token APPEND 305 "#append"
%token INSNTH 306 "#insnth"
%token GETNTH 307 "#getnth"
%token DELNTH 308 "#delnth"
%token INSLAST 309 "#insLast"
%token REVERSE 310 "#reverse"
%token SUBLIST 311 "#subList"
%token HEAD 312 "#head"
%token TAIL 313 "#tail"
%token FLATTEN 314 "#flatten"
%token NOT 315 "not"
%token TILDE 316 "~"
%token MAXINT 317 "#maxint"
%token CONST 318 "#const"
%token QUERY_MARK 319 "?"
%token IMPORT 320 "#import"
%token EXPORT 321 "#export"
%token EXPORT_QUERY_RESULT 322 "#exportQueryResult"

%type <text> identifier user password select replace_opt import_types type_list object_name
%type <number> integer
%type <thousandths> decimal
%type <aggregateKind> aggr_fn
%type <term> term assign_term int_term maxint_def weight level function_term list_term
%type <termsStart> term_list
%type <terms> args1 args2 args3 args4
%type <builtinName> cmp_op arith_op list_fn1 list_fn2
%type <pending> atom prop_atom
%type <atom> builtin list_builtin aggregate_literal
%type <aggregate> aggregate
%type <literal> body_literal
%type <body> body
%type <head> head
%type <rules> head_body rule strict_rule
%type <weightLevel> weight_level
%type <parents> parent_clause parent_list

/* One shift/reduce conflict, resolved the default way (shift): after a weak
   constraint's ".", a "[" opens its weight and level, never a list term that
   starts the next statement. */
%expect 1

%start program

%%

/* ---- Statements ---- */

program
    : %empty
    | program statement
    | error                             {
                                          TermStack.clear();
                                          ++ParseErrors;
                                          if (tooManyErrorsInInput()) {
                                              reportRuleError("too many errors");
                                              YYABORT;
                                          }
                                        }
    ;

statement
    : directive END_OF_DIRECTIVE
    | object_decl
    | rule_stmt
    | query
    | const_def
    | maxint_def "."                    { defineMaxInt($1.get()); }
    ;

rule_stmt
    : rule                              { storeRules($1, false); }
    | strict_rule                       { storeRules($1, true); }
    | constraint
    | weak_constraint
    ;

rule
    : head_body "."                     { $$ = $1; }
    ;

strict_rule
    : head_body "!"                     { $$ = $1; }
    ;

head_body
    : head                              { $$ = factRule($1); }
    | head ":-"                         { $$ = factRule($1); }
    | head ":-" body                    { $$ = ruleWithBody(builtHead($1), finished(own($3))); }
    | identifier "(" term "." "." term ")"          { $$ = rangeFacts(false, own($1), $3, $6); }
    | "~" identifier "(" term "." "." term ")"      { $$ = rangeFacts(true, own($2), $4, $7); }
    | "-" identifier "(" term "." "." term ")"      { $$ = rangeFacts(true, own($2), $4, $7); }
    ;

constraint
    : ":-" body "."                     { storeConstraint(finished(own($2))); }
    ;

weak_constraint
    : ":~" body "." weight_level        { storeWeakConstraint(finished(own($2)), own($4)); }
    ;

weight_level
    : %empty                            { $$ = makeWeightLevel(1, std::nullopt, std::nullopt).release(); }
    | "[" ":" level "]"                 { $$ = makeWeightLevel(2, std::nullopt, $3.get()).release(); }
    | "[" weight ":" "]"                { $$ = makeWeightLevel(3, $2.get(), std::nullopt).release(); }
    | "[" weight ":" level "]"          { $$ = makeWeightLevel(4, $2.get(), $4.get()).release(); }
    ;

weight
    : identifier                        { $$ = slot(termFromIdentifier(*own($1))); }
    | decimal                           { $$ = slot(weightTerm($1)); }
    ;

level
    : identifier                        { $$ = slot(termFromIdentifier(*own($1))); }
    | integer                           { $$ = slot(TERM::integer($1)); }
    ;

decimal
    : integer                           { $$ = decimalValue($1); }
    | integer "." NUMBER                { $$ = decimalValue($1, writtenDigits($3)); }
    ;

integer
    : NUMBER                            { $$ = $1.value; }
    ;

query
    : body "?"                          { storeQuery(finished(own($1))); }
    ;

const_def
    : "#const" identifier "=" integer "."       { defineNamedConstant(*own($2), $4); }
    | "#const" identifier "=" identifier "."    { defineNamedConstant(*own($2), *own($4)); }
    ;

maxint_def
    : "#maxint" "=" term                { $$ = $3; }
    ;

/* ---- Objects ---- */

object_decl
    : object_name parent_clause object_start "{" object_rules "}"
                                        { own($1); own($2); CurrentObject = 0; }
    ;

/* Runs after the name and the parents are read, before the object's rules:
   the rules inside the braces are then stored for the new object. */
object_start
    : %empty                            { beginObject(*$<text>-1, $<parents>0); }
    ;

parent_clause
    : %empty                            { $$ = nullptr; }
    | ":" parent_list                   { $$ = $2; }
    ;

parent_list
    : object_name                       { $$ = new std::vector<unsigned>;
                                          lookupObjectIdentifier(*$$, *own($1)); }
    | parent_list parent_sep object_name
                                        { $$ = $1; lookupObjectIdentifier(*$$, *own($3)); }
    ;

parent_sep
    : ","
    ;

object_name
    : identifier                        { $$ = $1; }
    ;

object_rules
    : %empty
    | object_rules rule_stmt
    ;

/* ---- Directives (each on one line) ---- */

directive
    : import_dir
    | export_dir
    ;

import_dir
    : "#import" "(" IDENT "," user "," password "," select "," IDENT import_types ")" "."
                                        { addODBCImport(*own($3), *own($5), *own($7), *own($9), *own($11), *own($12)); }
    ;

import_types
    : %empty                            { $$ = new std::string; }
    | "," IDENT ":" type_list           { checkTypeKeyword(*own($2)); $$ = $4; }
    ;

type_list
    : IDENT                             { $$ = $1; }
    | type_list "," IDENT               { $$ = $1; $$->append(", ").append(*own($3)); }
    ;

export_dir
    : "#export" "(" IDENT "," user "," password "," IDENT "," IDENT replace_opt ")" "."
                                        { addExport(own($3), own($5), own($7), *own($11), *own($9), own($12)); }
    | "#exportQueryResult" "(" IDENT "," user "," password "," IDENT replace_opt ")" "."
                                        { addExport(own($3), own($5), own($7), *own($9), "", own($10)); }
    ;

user
    : IDENT                             { $$ = unquoted(own($1), "user string must be enclosed by double quotes"); }
    ;

password
    : IDENT                             { $$ = unquoted(own($1), "password string must be enclosed by double quotes"); }
    ;

select
    : IDENT                             { $$ = unquoted(own($1), "select string must be enclosed by double quotes"); }
    ;

replace_opt
    : %empty                            { $$ = new std::string; }
    | "," IDENT                         { $$ = unquoted(own($2), "delete condition must be enclosed by double quotes"); }
    ;

/* ---- Heads, bodies and atoms ---- */

head
    : atom                              { $$ = singleHead($1); }
    | head head_sep atom                { $$ = $1; appendHeadAtom($$, $3); }
    ;

head_sep
    : "v"
    | "|"
    | ";"
    ;

body
    : body_literal                      { $$ = new BODY_BUILDER; $$->addUnique(std::move(*own($1))); }
    | body body_sep body_literal        { $$ = $1; $$->addUnique(std::move(*own($3))); }
    ;

body_sep
    : ","
    ;

body_literal
    : atom                              { $$ = newLiteral($1, false); }
    | "not" atom                        { $$ = newLiteral($2, true); }
    | builtin                           { $$ = newLiteral(own($1), false); }
    | "not" builtin                     { $$ = newLiteral(own($2), true); }
    | aggregate_literal                 { $$ = newLiteral(own($1), false); }
    | "not" aggregate_literal           { $$ = newLiteral(own($2), true); }
    ;

atom
    : prop_atom                         { $$ = $1; }
    | identifier "(" term_list ")"      { $$ = pendingAtom(atomPredicate(*own($1), termsFrom($3)), $3); }
    | "~" identifier "(" term_list ")"  { $$ = pendingAtom(trueNegatedPredicate(*own($2), termsFrom($4)), $4); }
    | "-" identifier "(" term_list ")"  { $$ = pendingAtom(trueNegatedPredicate(*own($2), termsFrom($4)), $4); }
    ;

prop_atom
    : identifier                        { $$ = pendingPropositionalAtom(atomPredicate(*own($1), 0)); }
    | "~" identifier                    { $$ = pendingPropositionalAtom(trueNegatedPredicate(*own($2), 0)); }
    | "-" identifier                    { $$ = pendingPropositionalAtom(trueNegatedPredicate(*own($2), 0)); }
    ;

term_list
    : term                              { $$ = startTerms($1.get()); }
    | term_list term_sep term           { $$ = $1; TermStack.push_back($3.get()); }
    ;

term_sep
    : ","
    ;

/* ---- Built-in atoms ---- */

builtin
    : cmp_op args2                      { $$ = builtinAtom($1, std::move(*own($2))); }
    | "=" args2                         { $$ = builtinAtom("==", std::move(*own($2))); }
    | term cmp_op term                  { $$ = builtinAtom($2, {$1.get(), $3.get()}); }
    | assign_term "=" term              { $$ = builtinAtom("==", {$1.get(), $3.get()}); }
    | "#int" args1                      { $$ = new ATOM(intBuiltinAtom(own($2)->front())); }
    | "#int" args3                      { $$ = builtinAtom("#int", std::move(*own($2))); }
    | "#prec" args2                     { $$ = builtinAtom("#prec", std::move(*own($2))); }
    | "#succ" args2                     { $$ = builtinAtom("#succ", std::move(*own($2))); }
    | arith_op args3                    { $$ = builtinAtom($1, std::move(*own($2))); }
    | assign_term "=" term arith_op term
                                        { $$ = builtinAtom($4, {$3.get(), $5.get(), $1.get()}); }
    | maxint_def arith_op term          { $$ = new ATOM(maxintArithmeticAtom($2, $1.get(), $3.get())); }
    | "#rand" args1                     { $$ = new ATOM(randBuiltinAtom(own($2)->front())); }
    | "#rand" args3                     { $$ = builtinAtom("#rand", std::move(*own($2))); }
    | list_builtin                      { $$ = $1; }
    ;

list_builtin
    : "#member" args2                   { $$ = builtinAtom("#member", std::move(*own($2))); }
    | "#subList" args2                  { $$ = builtinAtom("#subList", std::move(*own($2))); }
    | "#insnth" args4                   { $$ = new ATOM(listBuiltinAtom("#insnth", std::move(*own($2)))); }
    | list_fn1 args2                    { $$ = new ATOM(listBuiltinAtom($1, std::move(*own($2)))); }
    | list_fn2 args3                    { $$ = new ATOM(listBuiltinAtom($1, std::move(*own($2)))); }
    ;

list_fn1
    : "#last"                           { $$ = "#last"; }
    | "#length"                         { $$ = "#length"; }
    | "#reverse"                        { $$ = "#reverse"; }
    | "#head"                           { $$ = "#head"; }
    | "#tail"                           { $$ = "#tail"; }
    | "#flatten"                        { $$ = "#flatten"; }
    ;

list_fn2
    : "#append"                         { $$ = "#append"; }
    | "#getnth"                         { $$ = "#getnth"; }
    | "#delnth"                         { $$ = "#delnth"; }
    | "#insLast"                        { $$ = "#insLast"; }
    ;

cmp_op
    : "=="                              { $$ = "=="; }
    | "!="                              { $$ = "!="; }
    | "<"                               { $$ = "<"; }
    | ">"                               { $$ = ">"; }
    | "<="                              { $$ = "<="; }
    | ">="                              { $$ = ">="; }
    ;

arith_op
    : "+"                               { $$ = "+"; }
    | "-"                               { $$ = "-"; }
    | "*"                               { $$ = "*"; }
    | "/"                               { $$ = "/"; }
    | "#mod"                            { $$ = "#mod"; }
    | "#absdiff"                        { $$ = "#absdiff"; }
    ;

args1
    : "(" term ")"                      { $$ = new std::vector<TERM>{$2.get()}; }
    ;

args2
    : "(" term term_sep term ")"        { $$ = new std::vector<TERM>{$2.get(), $4.get()}; }
    ;

args3
    : "(" term term_sep term term_sep term ")"
                                        { $$ = new std::vector<TERM>{$2.get(), $4.get(), $6.get()}; }
    ;

args4
    : "(" term term_sep term term_sep term term_sep term ")"
                                        { $$ = new std::vector<TERM>{$2.get(), $4.get(), $6.get(), $8.get()}; }
    ;

/* ---- Aggregates ---- */

aggregate_literal
    : term "<" aggregate                { $$ = aggregateLiteral(guard($1, false), implicitUpperGuard(), $3); }
    | term "<=" aggregate               { $$ = aggregateLiteral(guard($1, true), implicitUpperGuard(), $3); }
    | assign_term "=" aggregate         { $$ = aggregateLiteral(guard($1, true), guard($1, true), $3); }
    | term ">=" aggregate               { $$ = aggregateLiteral(implicitLowerGuard(), guard($1, true), $3); }
    | term ">" aggregate                { $$ = aggregateLiteral(implicitLowerGuard(), guard($1, false), $3); }
    | aggregate "<" term                { $$ = aggregateLiteral(implicitLowerGuard(), guard($3, false), $1); }
    | aggregate "<=" term               { $$ = aggregateLiteral(implicitLowerGuard(), guard($3, true), $1); }
    | aggregate "=" term                { $$ = aggregateLiteral(guard($3, true), guard($3, true), $1); }
    | aggregate ">=" term               { $$ = aggregateLiteral(guard($3, true), implicitUpperGuard(), $1); }
    | aggregate ">" term                { $$ = aggregateLiteral(guard($3, false), implicitUpperGuard(), $1); }
    | term "<" aggregate "<" term       { $$ = aggregateLiteral(guard($1, false), guard($5, false), $3); }
    | term "<" aggregate "<=" term      { $$ = aggregateLiteral(guard($1, false), guard($5, true), $3); }
    | term "<=" aggregate "<" term      { $$ = aggregateLiteral(guard($1, true), guard($5, false), $3); }
    | term "<=" aggregate "<=" term     { $$ = aggregateLiteral(guard($1, true), guard($5, true), $3); }
    ;

aggregate
    : aggr_fn "{" term_list ":" body "}"
                                        { $$ = new AGGREGATEPRED($1, takeTerms($3), own($5)->finish()); }
    ;

aggr_fn
    : "#any"                            { $$ = AGGREGATEFUNCTION::ANY; }
    | "#avg"                            { $$ = AGGREGATEFUNCTION::AVG; }
    | "#count"                          { $$ = AGGREGATEFUNCTION::COUNT; }
    | "#max"                            { $$ = AGGREGATEFUNCTION::MAX; }
    | "#min"                            { $$ = AGGREGATEFUNCTION::MIN; }
    | "#sum"                            { $$ = AGGREGATEFUNCTION::SUM; }
    | "#times"                          { $$ = AGGREGATEFUNCTION::TIMES; }
    ;

/* ---- Terms ---- */

term
    : identifier                        { $$ = slot(identifierTerm(*own($1))); }
    | int_term                          { $$ = $1; }
    | "_"                               { $$ = slot(anonymousVariable()); }
    | maxint_term                       { $$ = slot(TERM::integer(MaxInt)); }
    | "~" term                          { $$ = slot(trueNegatedTerm($2.get())); }
    | "-" term                          { $$ = slot(trueNegatedTerm($2.get())); }
    | function_term                     { $$ = $1; }
    | list_term                         { $$ = $1; }
    ;

assign_term
    : identifier                        { $$ = slot(identifierTerm(*own($1))); }
    | int_term                          { $$ = $1; }
    | "_"                               { $$ = slot(anonymousVariable()); }
    ;

identifier
    : IDENT                             { $$ = $1; }
    | "v"                               { $$ = newText("v"); }
    ;

int_term
    : integer                           { $$ = slot(numberTerm($1)); }
    ;

maxint_term
    : "#maxint"                         { checkMaxintTerm(); }
    ;

function_term
    : identifier "(" term_list ")"      { $$ = slot(makeFunctionTerm(*own($1), takeTerms($3))); }
    ;

list_term
    : "[" term_list "]"                 { $$ = slot(makeListTerm(takeTerms($2), false)); }
    | "[" term "|" list_term "]"        { $$ = slot(makeHeadTailList($2.get(), $4.get())); }
    | "[" term "|" identifier "]"       { $$ = slot(makeHeadVariableList($2.get(), *own($4))); }
    | "[" "]"                           { $$ = slot(makeListTerm({}, false)); }
    ;

%%

static int quyylex() {
    const int token = scanRuleToken();
    if (token == TOK_IDENT)
        quyylval.text = quarn::newText(quarn::tokenText());
    else if (token == TOK_NUMBER)
        quyylval.numberToken = quarn::numberToken(quarn::tokenText());
    return token;
}

namespace quarn {
namespace {

void endStatementScope() {
    StatementVariableCount = 0;
    StatementVariables.clear();
}

void appendHeadAtom(HeadValue& head, PendingAtom atom) {
    // The new atom's arguments lie on top of the first one's.
    ATOM next = builtAtom(atom);
    if (!head.atoms) {
        head.atoms = new DISJUNCTION;
        head.atoms->push_back(builtAtom(head.single));
    }
    head.atoms->push_back(std::move(next));
}

std::unique_ptr<DISJUNCTION> builtHead(HeadValue head) {
    if (head.atoms) return own(head.atoms);
    auto atoms = std::make_unique<DISJUNCTION>();
    atoms->push_back(builtAtom(head.single));
    return atoms;
}

// One atom stays pending: storeRules stores it as a fact.
ReadRules factRule(HeadValue head) {
    if (!head.atoms) return {nullptr, head.single};
    auto rules = new std::vector<RULE>;
    rules->emplace_back(std::move(*own(head.atoms)));
    return {rules, {}};
}

ReadRules ruleWithBody(std::unique_ptr<DISJUNCTION> head, std::unique_ptr<CONJUNCTION> body) {
    processAggregates(*body);
    auto rules = new std::vector<RULE>;
    rules->emplace_back(std::move(*head), std::move(*body));
    return {rules, {}};
}

ReadRules rangeFacts(bool trueNegated, TEXT name, TermSlot lower, TermSlot upper) {
    return {new std::vector<RULE>(makeIntegerRange(trueNegated, *name, lower.get(), upper.get())), {}};
}

// Strict rules belong to the default object, whatever object is being read.
void storeRules(ReadRules read, bool strict) {
    const std::unique_ptr<std::vector<RULE>> rules(read.rules);
    const auto store = [strict](auto&& storeOne) {
        if (!strict) {
            storeOne();
            return;
        }
        const unsigned object = CurrentObject;
        CurrentObject = 0;
        storeOne();
        CurrentObject = object;
        StrictRulesUsed = true;
    };
    if (!rules) {
        const PendingAtom& fact = read.fact;
        store([&] { storeFact(fact.predicate, TermStack.data() + fact.first, fact.arity); });
        TermStack.resize(fact.first);
        return;
    }
    for (RULE& rule : *rules) store([&] { storeRule(rule); });
}

void storeConstraint(std::unique_ptr<CONJUNCTION> body) {
    processAggregates(*body);
    eliminateEqualityBuiltins(*body);
    if (!isSafeConjunction(*body)) {
        countedError("Constraint is not safe");
    } else {
        if (StatementVariableCount != 0) ConstraintsGround = false;
        noteLongStatement(nullptr, body.get(), LONG_PART::CONSTRAINT);
        Constraints.emplace_back(*body);
    }
    endStatementScope();
}

void storeWeakConstraint(std::unique_ptr<CONJUNCTION> body, std::unique_ptr<WeightLevel> weightLevel) {
    processAggregates(*body);
    checkWeakConstraint(*body, weightLevel.get());
}

void printLiterals(std::ostream& out, const CONJUNCTION& literals) {
    for (size_t i = 0; i < literals.size(); ++i) out << (i ? ", " : "") << literals[i];
}

// The last query read is the query of the run. Its aggregates are prepared
// as those of a rule body are, so that each ranges over its whole
// conjunction; the query as written is kept for its printed form.
void storeQuery(std::unique_ptr<CONJUNCTION> body) {
    if (Query) {
        std::cout << "Query ";
        printLiterals(std::cout, *body);
        std::cout << " replaces ";
        printLiterals(std::cout, *Query.written());
        std::cout << "." << std::endl;
    }
    CONJUNCTION written = *body;
    processAggregates(*body, true);
    if (!isSafeConjunction(*body)) countedError("Query is not safe");
    noteLongStatement(nullptr, body.get(), LONG_PART::QUERY);
    Query.set(std::move(*body), std::move(written));
    endStatementScope();
}

void beginObject(const std::string& name, const std::vector<unsigned>* parents) {
    startObject(name, parents ? std::make_unique<std::vector<unsigned>>(*parents) : nullptr);
}

// A quoted directive argument without its quotes; anything else is reported
// and kept as written.
std::string* unquoted(TEXT text, const char* complaint) {
    if (text->size() >= 2 && text->front() == '"' && text->back() == '"')
        return newText(std::string_view(*text).substr(1, text->size() - 2));
    countedError(complaint);
    return text.release();
}

void checkTypeKeyword(const std::string& word) {
    if (word != "type") countedError("type definition must be start with keyword 'type'");
}

void addExport(TEXT dataSource, TEXT user, TEXT password, const std::string& table, const std::string& predicate,
               TEXT replace) {
    ODBC_EXPORT record;
    record.setVariables(*dataSource, *user, *password, table, predicate, *replace);
    ODBCExports.push_back(std::move(record));
}

// At most nine digits (the scanner rejects longer numbers), so the value fits.
NumberToken numberToken(std::string_view digits) {
    int32_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return {value, int32_t(digits.size())};
}

// The digits as written, leading zeros included.
std::string writtenDigits(NumberToken number) {
    std::string digits = std::to_string(number.value);
    if (int32_t(digits.size()) < number.length) digits.insert(0, size_t(number.length) - digits.size(), '0');
    return digits;
}

LITERAL* newLiteral(std::unique_ptr<ATOM> atom, bool negated) { return new LITERAL(std::move(*atom), negated); }
LITERAL* newLiteral(PendingAtom atom, bool negated) { return new LITERAL(builtAtom(atom), negated); }

ATOM* builtinAtom(const char* name, std::vector<TERM> args) { return new ATOM(newBuiltinAtom(name, std::move(args))); }

// The guards are checked upper guard first, then lower guard.
ATOM* aggregateLiteral(WrittenGuard lower, WrittenGuard upper, AGGREGATEPRED* aggregate) {
    std::unique_ptr<AGGREGATEPRED> owned = own(aggregate);
    const AggregateGuard upperGuard = makeGuard(upper.term, upper.inclusive, false);
    const AggregateGuard lowerGuard = makeGuard(lower.term, lower.inclusive, true);
    return new ATOM(makeAggregateAtom(lowerGuard, upperGuard, std::move(owned)));
}

WrittenGuard guard(TermSlot term, bool inclusive) { return {term.get(), inclusive}; }
// Absent guards: the integers 0 and 2147483647, inclusive.
WrittenGuard implicitLowerGuard() { return {TERM::integer(0), true}; }
WrittenGuard implicitUpperGuard() { return {TERM::integer(2147483647), true}; }

}  // namespace
}  // namespace quarn

namespace quarn {

void resetParserState() {
    TermStack.clear();
    FreeTexts.clear();
    PreviousPredicate = UINT64_MAX;
}

}  // namespace quarn
