// Parse actions that make terms and the atoms made directly from terms:
// variables and the statement's variable scope, constants and "#const"
// named constants, numbers under the integer bound, "#maxint", function and
// list terms, true negation, built-in atoms and integer-range facts.
//
// Called by the grammar actions (parser.y); newTrueNegatedAtom also by the
// planning front-end. Every name, integer and compound term is interned when
// it is read. Errors are counted parse errors (countedError); every action
// still yields a value so that parsing goes on.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/atom.h"
#include "core/builtins.h"
#include "core/rule.h"
#include "core/term.h"

namespace quarn {

// Largest integer value of any number term or "#const" number read so far,
// -1 before the first. A "#maxint" below it is an error. The front-end
// parsers raise it too, under the name MaxIntegerInInput.
extern int MaxIntegerRead;
inline int& MaxIntegerInInput = MaxIntegerRead;

// A name is a variable name when its first character is an upper-case letter.
bool isVariableName(std::string_view name);

// ---- Terms ----

// A variable name gets its number in the statement's scope (a new name the
// next free number); any other name is interned as a constant, as written.
TERM termFromIdentifier(const std::string& name);
// An identifier used as a term: the value of a named constant of that name,
// else termFromIdentifier.
TERM identifierTerm(const std::string& name);
// "_": a new variable of the statement, never entered in the scope.
TERM anonymousVariable();
// A number read as a term: checked against MaxInt and recorded in
// MaxIntegerRead.
TERM numberTerm(int value);
// "#maxint" as a term: reports its use without a bound (which then becomes
// 0); the term itself is the integer MaxInt.
void checkMaxintTerm();
// "-t" or "~t": reported; the value is the inner term.
TERM trueNegatedTerm(TERM inner);
// functor(args...), interned; an upper-case functor is reported.
TERM makeFunctionTerm(const std::string& functor, std::vector<TERM> args);
// A plain list of the elements, or, with hasTail, the head-tail list of
// exactly two arguments (head, tail).
TERM makeListTerm(std::vector<TERM> elements, bool hasTail);
// [head | tail] with tail a list term: flattened into a plain list when both
// are ground, else a head-tail list.
TERM makeHeadTailList(TERM head, TERM tail);
// [head | Name]: Name must be a variable name (else reported, and the list
// [head] stands in for the term).
TERM makeHeadVariableList(TERM head, const std::string& tailName);

// ---- Named constants ("#const") ----

// "#const name = number." and "#const name = identifier.".
void defineNamedConstant(const std::string& name, int value);
void defineNamedConstant(const std::string& name, const std::string& valueName);
// The three checks of a name about to be defined (upper-case start, quoted
// string, already used as a constant), each reported when it fails.
void checkConstantDefinition(const std::string& name);
void checkNamedConstantRedefinition(const std::string& name);
// "name=value " for every named constant, in the map's order, no line end.
std::ostream& printNamedConstants(std::ostream& out);

// ---- "#maxint" ----

// "#maxint = term." sets the integer bound unless it is already set.
void defineMaxInt(TERM value);

// ---- Atoms ----

// An atom of "-" + name (the name itself when it already starts with "-"),
// recorded in StronglyNegatedPredicates. Owned by the caller.
ATOM newTrueNegatedAtom(const std::string& name, std::vector<TERM> args = {});
// The predicate of that atom for `arity` arguments, interned and recorded
// alike, without making the atom.
uint64_t trueNegatedPredicate(const std::string& name, unsigned arity);
// An atom of the built-in's predicate; registers the object in
// BuiltinRegistry under that predicate (the first object stays).
ATOM newBuiltinAtom(std::unique_ptr<BUILTIN_TYPE> builtin, std::vector<TERM> args);
// The same by built-in name ("==", "#int", "+", "#append", ...).
ATOM newBuiltinAtom(std::string_view name, std::vector<TERM> args);
// "#int(X)": (0, MaxInt, X) for a variable, (0, X, X) for an integer,
// (0, 0, X) otherwise.
ATOM intBuiltinAtom(TERM x);
// "#rand(X)": (0, MaxInt or 2147483647 without a bound, X).
ATOM randBuiltinAtom(TERM x);
// "#maxint = T1 op T2": (T1, T2, MaxInt).
ATOM maxintArithmeticAtom(std::string_view op, TERM left, TERM right);
// A list built-in whose last argument is its output: that argument must not
// be a non-ground compound term.
ATOM listBuiltinAtom(std::string_view name, std::vector<TERM> args);
void checkBuiltinLastArgument(TERM term, std::string_view name);

// ---- Integer ranges ----

// "p(L..U)." (or "-p(L..U)."): one fact per integer from L to U; none when
// L > U; a bound that is not an integer term is reported.
std::vector<RULE> makeIntegerRange(bool trueNegated, const std::string& name, TERM lower, TERM upper);

}  // namespace quarn
