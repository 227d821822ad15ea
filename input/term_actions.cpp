/*
 * Builds the terms, atoms, named constants and integer-range facts that the grammar asks for,
 * checking them against the integer bound as they are read. Variable names are numbered per
 * statement through StatementVariables and StatementVariableCount, the scope that storeRule resets
 * when the statement ends. MaxInt below zero means no bound is set. MaxIntegerRead records the
 * largest integer read so far, so that a later "#maxint" can be checked against it. Faults go to
 * countedError, and the function still returns a usable term or atom so that parsing can go on.
 */
#include "input/term_actions.h"

#include <climits>
#include <cstdint>
#include <ostream>

#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/parse_state.h"

namespace quarn {

// Starts at -1 so that the first non-negative number read raises it; negative numbers never do.
int MaxIntegerRead = -1;

namespace {

constexpr int32_t LargestInteger = INT32_MAX;

bool integerBoundSet() { return MaxInt >= 0; }

// No variable at any depth.
bool isGroundTerm(TERM t) {
    if (t.isVar()) return false;
    return !t.isComplex() || ComplexTermsTable.get(t.getIndex()).isGround();
}

// The variable of a name in the statement's scope, numbered on first sight.
TERM statementVariable(const std::string& name) {
    // try_emplace adds the name with the next number only on its first sight. For example, X, Y, X
    // in one statement give variables 0, 1, 0.
    auto [it, inserted] = StatementVariables.try_emplace(name, StatementVariableCount);
    if (inserted) ++StatementVariableCount;
    return TERM::variable(it->second);
}

}  // namespace

bool isVariableName(std::string_view name) { return !name.empty() && name[0] >= 'A' && name[0] <= 'Z'; }

// ---- Terms ----

TERM termFromIdentifier(const std::string& name) {
    if (isVariableName(name)) return statementVariable(name);
    return TERM::constant(name.c_str());
}

TERM identifierTerm(const std::string& name) {
    auto it = NamedConstants.find(name);
    if (it != NamedConstants.end()) return it->second;
    return termFromIdentifier(name);
}

// Each call takes a fresh number and enters no name in StatementVariables, so two anonymous
// variables are never the same variable.
TERM anonymousVariable() { return TERM::variable(StatementVariableCount++); }

TERM numberTerm(int value) {
    // The number is still kept after the error, and it still raises MaxIntegerRead.
    if (integerBoundSet() && value > MaxInt) countedError("number outside of given integer range");
    if (value > MaxIntegerRead) MaxIntegerRead = value;
    return TERM::integer(value);
}

void checkMaxintTerm() {
    if (integerBoundSet()) return;
    countedError("#maxint used but no upper integer bound (option -N) given");
    // Setting the bound to 0 makes it count as set, so later uses of "#maxint" report no further
    // error.
    MaxInt = 0;
}

TERM trueNegatedTerm(TERM inner) {
    countedError("Cannot use true negation for terms");
    return inner;
}

TERM makeFunctionTerm(const std::string& functor, std::vector<TERM> args) {
    if (isVariableName(functor)) countedError("Functional terms must begin with a lowercase letter");
    const uint64_t f = FunctorsTable.add(functor).first;
    return ComplexTermsTable.intern(COMPLEX_TERM::function(f, std::move(args)));
}

TERM makeListTerm(std::vector<TERM> elements, bool hasTail) {
    // With hasTail, `elements` holds exactly two terms: the head and the tail.
    if (hasTail) return ComplexTermsTable.intern(COMPLEX_TERM::headTail(elements[0], elements[1]));
    return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(elements)));
}

TERM makeHeadTailList(TERM head, TERM tail) {
    // A head or tail that holds a variable stays a head-tail pair. Otherwise the elements are
    // spliced, so [a | [b, c]] becomes the plain list [a, b, c].
    if (!isGroundTerm(head) || !isGroundTerm(tail)) return makeListTerm({head, tail}, true);
    // A ground tail is always a plain list: head-tail lists are never ground.
    std::vector<TERM> elements{head};
    const std::vector<TERM>& rest = ComplexTermsTable.get(tail.getIndex()).getArgs();
    elements.insert(elements.end(), rest.begin(), rest.end());
    return makeListTerm(std::move(elements), false);
}

TERM makeHeadVariableList(TERM head, const std::string& tailName) {
    if (!isVariableName(tailName)) {
        countedError("Syntax for Lists require a variable or a list after the vertical bar '|'");
        // After the error, the head alone forms a one-element list, so the statement can still be
        // parsed.
        return makeListTerm({head}, false);
    }
    return makeListTerm({head, statementVariable(tailName)}, true);
}

// ---- Named constants ----

void checkConstantDefinition(const std::string& name) {
    if (isVariableName(name)) countedError("a constant name cannot start with a capital letter");
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        countedError("a constant name cannot be a quoted string");
    // The name is refused when ConstantsTable already holds it as an ordinary constant.
    if (ConstantsTable.find(name).second) countedError("constant term '" + name + "' already used");
}

void checkNamedConstantRedefinition(const std::string& name) {
    countedError("cannot redefine named constant '" + name + "'");
}

namespace {

void insertNamedConstant(const std::string& name, TERM value) {
    // try_emplace keeps the first value. A second definition of the name is reported and dropped.
    if (!NamedConstants.try_emplace(name, value).second) checkNamedConstantRedefinition(name);
}

}  // namespace

void defineNamedConstant(const std::string& name, int value) {
    checkConstantDefinition(name);
    insertNamedConstant(name, numberTerm(value));
}

void defineNamedConstant(const std::string& name, const std::string& valueName) {
    checkConstantDefinition(name);
    if (isVariableName(valueName)) countedError("a variable cannot be assigned to a named constant");
    insertNamedConstant(name, TERM::constant(valueName.c_str()));
}

std::ostream& printNamedConstants(std::ostream& out) {
    // Writes each pair as name=value followed by a space, in the iteration order of
    // NamedConstants.
    for (const auto& [name, value] : NamedConstants) out << name << "=" << value << " ";
    return out;
}

// ---- "#maxint" ----

void defineMaxInt(TERM value) {
    // A second "#maxint" is reported and ignored, and the first bound stays.
    if (integerBoundSet()) {
        yyerror("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (!value.isInt()) {
        countedError("syntax error in #maxint statement");
        return;
    }
    MaxInt = value.getInt();
    // The bound is set even when this check fails. For example, if 120 was read earlier,
    // "#maxint=100." reports an error because 100 < 120.
    if (MaxInt < MaxIntegerRead)
        countedError("#maxint must not be less than the maximum integer (" + std::to_string(MaxIntegerRead) +
                     ") occurring in input");
}

// ---- Atoms ----

ATOM newTrueNegatedAtom(const std::string& name, std::vector<TERM> args) {
    const uint64_t predicate = trueNegatedPredicate(name, unsigned(args.size()));
    return ATOM(predicate, std::move(args));
}

uint64_t trueNegatedPredicate(const std::string& name, unsigned arity) {
    // The minus sign is added only when it is missing, so "p" and "-p" both intern "-p". Every
    // such predicate is recorded in StronglyNegatedPredicates.
    const uint64_t predicate =
        ATOM::internPredicate(name.starts_with('-') ? name : "-" + name, arity, PREDICATE_NAMES::UNKNOWN);
    StronglyNegatedPredicates.insert(predicate);
    return predicate;
}

ATOM newBuiltinAtom(std::unique_ptr<BUILTIN_TYPE> builtin, std::vector<TERM> args) {
    ATOM atom(builtin->getName(), std::move(args), PREDICATE_NAMES::BUILTIN);
    // The registry takes ownership of the built-in and keys it by the atom's predicate index.
    BuiltinRegistry.registerBuiltin(atom.getPredIndex(), std::move(builtin));
    return atom;
}

ATOM newBuiltinAtom(std::string_view name, std::vector<TERM> args) {
    return newBuiltinAtom(makeBuiltin(builtinIdByName(name)), std::move(args));
}

ATOM intBuiltinAtom(TERM x) {
    const TERM zero = TERM::integer(0);
    // A variable ranges over #int(0, MaxInt, X). An integer 5 gives #int(0, 5, 5). Any other term
    // gets the bounds 0 and 0.
    if (x.isVar()) {
        if (!integerBoundSet()) countedError("arithmetics is only supported if #maxint has been set");
        return newBuiltinAtom("#int", {zero, TERM::integer(MaxInt), x});
    }
    if (x.isInt()) return newBuiltinAtom("#int", {zero, x, x});
    return newBuiltinAtom("#int", {zero, zero, x});
}

ATOM randBuiltinAtom(TERM x) {
    // Without a "#maxint" bound, the upper limit is the largest 32-bit integer.
    const TERM upper = TERM::integer(integerBoundSet() ? MaxInt : LargestInteger);
    return newBuiltinAtom("#rand", {TERM::integer(0), upper, x});
}

ATOM maxintArithmeticAtom(std::string_view op, TERM left, TERM right) {
    if (!integerBoundSet()) countedError("#maxint used but no upper integer bound (option -N) given");
    // The integer bound is passed as the third argument of the arithmetic built-in.
    return newBuiltinAtom(op, {left, right, TERM::integer(MaxInt)});
}

void checkBuiltinLastArgument(TERM term, std::string_view name) {
    // Only a compound term with a variable is refused. Constants, integers, variables and ground
    // compound terms pass.
    if (term.isComplex() && !ComplexTermsTable.get(term.getIndex()).isGround())
        countedError("The last argument of " + std::string(name) + " must be either a constant or a variable");
}

ATOM listBuiltinAtom(std::string_view name, std::vector<TERM> args) {
    checkBuiltinLastArgument(args.back(), name);
    return newBuiltinAtom(name, std::move(args));
}

// ---- Integer ranges ----

std::vector<RULE> makeIntegerRange(bool trueNegated, const std::string& name, TERM lower, TERM upper) {
    std::vector<RULE> facts;
    if (!lower.isInt() || !upper.isInt()) {
        countedError("integer range boundaries must be numeric constants");
        return facts;
    }
    const int64_t from = lower.getInt();
    const int64_t to = upper.getInt();
    // Both bounds are inclusive, and lower > upper yields no facts. The 64-bit counter lets the
    // loop end when upper is INT32_MAX instead of overflowing. For example, 1..3 gives p(1), p(2),
    // p(3).
    for (int64_t i = from; i <= to; ++i) {
        std::vector<TERM> args{TERM::integer(int32_t(i))};
        ATOM atom = trueNegated ? newTrueNegatedAtom(name, std::move(args))
                                : ATOM(name, std::move(args), PREDICATE_NAMES::UNKNOWN);
        DISJUNCTION head;
        head.push_back(std::move(atom));
        // Each fact is a rule with a one-atom head and no body.
        facts.emplace_back(std::move(head));
    }
    return facts;
}

}  // namespace quarn
