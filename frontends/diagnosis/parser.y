/* The LALR(1) grammar of hypotheses and observations files with its parse
 * actions: a list of literals, each ended by a period; a hypothesis may carry
 * a weight in brackets after its period.
 *
 * Every finished statement goes at once into diagHypotheses or
 * diagObservations (problem.h); a hypothesis written again is not added
 * again. Names are constants (quotes kept), numbers integers; every
 * predicate read here is made intensional.
 *
 * Ownership of semantic values: every pointer on the parser's stack is owned
 * by the stack; an action takes its values over with own() or hands them on
 * as $$, and the %destructor frees what a syntax error leaves behind.
 *
 * A strongly negated atom ("-" or "~" before its name) is the atom of the
 * predicate "-" + name, as the rule language reads it.
 *
 * There are no error rules: a syntax error ends the parse of the file, the
 * statements read before it stay, and the reader counts the error. When the
 * scanner gave the input up ("too many errors", answered with GIVE_UP), the
 * syntax error that follows is not reported again.
 */

%require "3.5"
%define api.prefix {qudiag}
%define api.token.prefix {DIAG_}
%define parse.error simple

%code top {
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/internal_error.h"
#include "core/predicates.h"
#include "core/settings.h"
#include "frontends/diagnosis/problem.h"
#include "frontends/diagnosis/scanner.h"
#include "input/parse_state.h"
#include "input/term_actions.h"

/* The generated parser's own names carry the prefix qudiag, and it renames
   yyerror to its own; this reaches the shared reporter before that. */
static void reportDiagError(const char* message) { quarn::yyerror(message); }
}

%code requires {
#include <cstdint>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"

namespace quarn {
// A TERM as a plain value of the parser's stack.
struct DiagTermSlot {
    int32_t kind;
    uint64_t payload;
    TERM get() const { return TERM(TERM::TYPE(kind), payload); }
    static DiagTermSlot of(TERM t) { return {t.getType(), t.getIndex()}; }
};
}  // namespace quarn
}

%code {
/* The parse stack: room for 200 entries at first, at most 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static int qudiaglex();
static void qudiagerror(const char* message) {
    if (!quarn::diagInputGivenUp()) reportDiagError(message);
}

namespace quarn {
namespace {

template <typename T>
std::unique_ptr<T> own(T* value) { return std::unique_ptr<T>(value); }

DiagTermSlot nameTerm(const std::string& text) { return DiagTermSlot::of(TERM::constant(text.c_str())); }
DiagTermSlot numberTerm(const std::string& digits);
ATOM* newAtom(const std::string& name, std::vector<TERM> args, bool stronglyNegated);
void storeStatement(std::unique_ptr<LITERAL> literal, std::unique_ptr<std::string> weight);

}  // namespace
}  // namespace quarn

using namespace quarn;
}

%union {
    bool flag;
    std::string* text;
    quarn::DiagTermSlot term;
    std::vector<quarn::TERM>* terms;
    quarn::ATOM* atom;
    quarn::LITERAL* literal;
}

%destructor { delete $$; } <text> <terms> <atom> <literal>

%token <text> NAME
%token <text> NUMBER
%token TOO_LONG
%token GIVE_UP
%token NOT
%token COMMA ","
%token PERIOD "."
%token LPAREN "("
%token RPAREN ")"
%token LBRACKET "["
%token RBRACKET "]"
%token MINUS "-"
%token TILDE "~"

%type <term> term
%type <terms> terms
%type <atom> atom
%type <flag> strong_negation
%type <literal> literal

%start statements

%%

statements
    : %empty
    | statements literal "."                        { storeStatement(own($2), nullptr); }
    | statements literal "." "[" NUMBER "]"         { storeStatement(own($2), own($5)); }
    ;

literal
    : atom                  { $$ = new LITERAL(std::move(*own($1)), false); }
    | NOT atom              { $$ = new LITERAL(std::move(*own($2)), true); }
    ;

atom
    : strong_negation NAME                  { $$ = newAtom(*own($2), {}, $1); }
    | strong_negation NAME "(" terms ")"    { $$ = newAtom(*own($2), std::move(*own($4)), $1); }
    ;

strong_negation
    : %empty                { $$ = false; }
    | "-"                   { $$ = true; }
    | "~"                   { $$ = true; }
    ;

terms
    : term                  { $$ = new std::vector<TERM>{$1.get()}; }
    | terms "," term        { $$ = $1; $$->push_back($3.get()); }
    ;

term
    : NAME                  { $$ = nameTerm(*own($1)); }
    | NUMBER                { $$ = numberTerm(*own($1)); }
    ;

%%

static int qudiaglex() {
    const int token = quarn::diagyylex();
    if (token == DIAG_NAME || token == DIAG_NUMBER) qudiaglval.text = new std::string(quarn::takeDiagTokenText());
    return token;
}

namespace quarn {
namespace {

// The largest hypothesis weight: weights are held times 1000 in integer
// terms, so a larger one would wrap around.
constexpr unsigned long MaxHypothesisWeight = 2147483;

// A number token has at most nine digits, so its value fits.
DiagTermSlot numberTerm(const std::string& digits) {
    const int value = int(std::strtoul(digits.c_str(), nullptr, 10));
    if (value > MaxIntegerInInput) MaxIntegerInInput = value;
    return DiagTermSlot::of(TERM::integer(value));
}

ATOM* newAtom(const std::string& name, std::vector<TERM> args, bool stronglyNegated) {
    auto atom = stronglyNegated ? new ATOM(newTrueNegatedAtom(name, std::move(args)))
                                : new ATOM(name, std::move(args), PREDICATE_NAMES::UNKNOWN);
    markPredicateIDB(atom);
    return atom;
}

// Reports a problem of the statement being stored on the line of its period.
void reportStatement(const char* message) {
    const unsigned line = LineNumber;
    LineNumber = lastPeriodLine();
    reportDiagError(message);
    LineNumber = line;
}

// A hypothesis weight error ends the process: the problem cannot be posed as
// given, and going on would diagnose a different one.
[[noreturn]] void weightModeError(const char* message) {
    reportStatement(message);
    quitProcess(1);
}

void storeStatement(std::unique_ptr<LITERAL> literal, std::unique_ptr<std::string> weight) {
    if (diagParsingObservations) {
        if (weight) {
            reportStatement("Weights are not allowed in observations");
            noteDiagInputError();
            return;
        }
        diagObservations.push_back(std::move(*literal));
        return;
    }
    // A negation on a hypothesis is dropped: hypotheses are atoms. An atom
    // written again is the hypothesis read first, which keeps its weight.
    ATOM& atom = literal->getAtom();
    if (!weight) {
        if (diagnosisSubMode == 3) weightModeError("-FDmincost selected but unweighted hypothesis encountered.");
        if (!hypothesisWeight(atom)) addHypothesis(std::move(atom), 0);
        return;
    }
    if (diagnosisSubMode != 3) weightModeError("-FD selected but weighted hypothesis encountered. ");
    const unsigned long value = std::strtoul(weight->c_str(), nullptr, 10);
    if (value > MaxHypothesisWeight) {
        countedError("weight " + *weight + " is too large (at most " + std::to_string(MaxHypothesisWeight) + ")");
        noteDiagInputError();
        return;
    }
    if (const std::optional<int> first = hypothesisWeight(atom)) {
        // Which of two weights was meant cannot be told.
        if (*first != int(value)) {
            std::ostringstream message;
            message << "weight " << *weight << " of hypothesis " << atom << " differs from its first weight "
                    << *first;
            countedError(message.str());
            noteDiagInputError();
        }
        return;
    }
    addHypothesis(std::move(atom), int(value));
}

}  // namespace
}  // namespace quarn
