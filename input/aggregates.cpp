#include "input/aggregates.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "core/aggregate_functions.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/program.h"
#include "input/parse_state.h"
#include "input/safety.h"

namespace quarn {

namespace {

const char* const VariablesInOtherAggregate =
    "Variables to be aggregated over can not be used in a different aggregate atom";

bool isAggregateLiteral(const LITERAL& l) { return l.getAtom().isAggregate(); }

const BUILTIN_TYPE* builtinOf(const LITERAL& l) {
    return l.getAtom().isBuiltin() ? BuiltinRegistry.find(l.getAtom().getPredIndex()) : nullptr;
}

// getNeedToBeBound of a built-in literal; an unregistered built-in is taken
// as a test over all its arguments (as the safety check does).
int needToBeBound(const LITERAL& l) {
    const BUILTIN_TYPE* b = builtinOf(l);
    return b ? b->getNeedToBeBound() : int(l.getAtom().getParams().size());
}

bool canProduceOutput(const LITERAL& l) {
    const BUILTIN_TYPE* b = builtinOf(l);
    return b && b->canProduceOutput();
}

bool needsBoundInputs(const LITERAL& l) { return l.getAtom().isBuiltin() && needToBeBound(l) != 0; }

// A negative count of leading arguments counts from the end.
size_t leadingCount(int k, size_t argc) {
    if (k >= 0) return size_t(k);
    const long n = long(argc) + k;
    return n > 0 ? size_t(n) : 0;
}

// May position p of the built-in literal be computed by it?
bool isOutputPosition(const LITERAL& l, size_t p) {
    const int k = needToBeBound(l);
    return k == 0 || p >= leadingCount(k, l.getAtom().getParams().size());
}

bool occursIn(TERM x, TERM arg) {
    return arg == x || (arg.isComplex() && ComplexTermsTable.get(arg.getIndex()).includesTerm(x));
}

// Aggregate literals have no arguments: nothing occurs in them.
bool occursInLiteral(TERM x, const LITERAL& l) {
    for (const TERM& a : l.getAtom().getParams())
        if (occursIn(x, a)) return true;
    return false;
}

// Positive literals that bind their variables by themselves.
bool isBindingLiteral(const LITERAL& l) {
    return !l.isNegative() && !isAggregateLiteral(l) && !needsBoundInputs(l);
}

// Literals of an aggregate's conjunction whose terms must be bound.
bool mustBeBound(const LITERAL& l) {
    if (l.isNegative()) return true;
    if (isAggregateLiteral(l)) return !l.getAtom().getAggregate().isAssignment;
    return needsBoundInputs(l);
}

bool contains(const std::vector<TERM>& terms, TERM t) {
    return std::find(terms.begin(), terms.end(), t) != terms.end();
}

void pushOnce(std::vector<TERM>& terms, TERM t) {
    if (!contains(terms, t)) terms.push_back(t);
}

template <typename LITERALS>
bool boundIn(const LITERALS& literals, size_t count, TERM x) {
    for (size_t i = 0; i < count; ++i)
        if (isBindingLiteral(literals[i]) && occursInLiteral(x, literals[i])) return true;
    return false;
}

template <typename LITERALS>
std::vector<TERM> unboundTerms(const LITERAL& s, const LITERALS& literals, size_t count) {
    const auto& args = s.getAtom().getParams();
    size_t n = args.size();
    if (canProduceOutput(s)) n = std::min(n, leadingCount(needToBeBound(s), args.size()));
    std::vector<TERM> result;
    for (size_t k = 0; k < n; ++k) {
        const TERM t = args[k];
        if (t.isVar()) {
            if (!boundIn(literals, count, t)) pushOnce(result, t);
        } else if (t.isComplex()) {
            std::set<TERM, TERM_less> vars;
            ComplexTermsTable.get(t.getIndex()).getComplexVars(vars);
            for (const TERM& v : vars)
                if (!boundIn(literals, count, v)) {
                    pushOnce(result, t);
                    break;
                }
        }
    }
    return result;
}

// Do the literals of the body that are not aggregates bind t? An
// assignment aggregate binds its guard, but not for an aggregate that
// ranges over the same variable.
bool boundOutsideAggregates(TERM t, const CONJUNCTION& body) {
    CONJUNCTION outside;
    for (const LITERAL& l : body)
        if (!isAggregateLiteral(l)) outside.add(l);
    return isSafeVariable(outside, t);
}

// Without an auxiliary rule, the aggregate ranges over its one literal as
// written; that serves when the literal holds nothing but its aggregated
// variables and constants.
bool auxiliaryRuleNeeded(const AggregateConjunction& extended, const AGGREGATEFUNCTION& function) {
    if (extended.size() != 1) return true;
    for (const TERM& t : extended[0].getAtom().getParams()) {
        if (t.isComplex()) return true;
        if (t.isVar() && !contains(function.getVariables(), t)) return true;
    }
    return false;
}

}  // namespace

// ---- Guards and aggregate atoms --------------------------------------------

AggregateGuard makeGuard(TERM term, bool inclusive, bool isLower) {
    const char* error = nullptr;
    if (!term.isVar() && !term.isInt()) {
        error = "A guard should be a number or a variable";
    } else if (term.isInt()) {
        const int32_t v = term.getInt();
        if (isLower) {
            if (v < 0)
                error = "Lower guard should be greater-or-equal than 0";
            else if (!inclusive && v == INT32_MAX)
                error = "Lower guard should be less than MAXINT";
        } else {
            if (v < 0)
                error = "Upper guard should be greater-or-equal than 0";
            else if (!inclusive && v == 0)
                error = "Upper guard should be greater than 0";
        }
    }
    if (error) {
        countedError(error);
        return {TERM::constant("#invalid_guard#"), true};
    }
    if (term.isVar() || inclusive) return {term, inclusive};
    // The range tests above keep v + 1 and v - 1 inside the integers.
    return {TERM::integer(term.getInt() + (isLower ? 1 : -1)), true};
}

ATOM makeAggregateAtom(AggregateGuard lower, AggregateGuard upper, std::unique_ptr<AGGREGATEPRED> aggregate) {
    const char* name = AGGREGATEFUNCTION::typeName(aggregate->type);
    if (!name) name = "#aggregate";
    std::unique_ptr<AGGREGATEFUNCTION> function = makeAggregateFunction(*aggregate);
    if (!function) {
        countedError(std::string("Unsupported aggregate predicate ") + name);
        return ATOM(name, PREDICATE_NAMES::UNKNOWN);
    }
    // The aggregate processing reads the literals of a conjunction as
    // argument lists, which an aggregate literal does not have.
    for (const LITERAL& l : aggregate->conjunction)
        if (isAggregateLiteral(l)) {
            countedError("Aggregate atoms can not be nested");
            return ATOM(name, PREDICATE_NAMES::UNKNOWN);
        }
    const bool assignment = lower.term.isVar() && upper.term == lower.term && lower.inclusive == upper.inclusive;
    return ATOM(name, std::make_unique<AGGREGATEATOM>(std::move(function), lower.term, lower.inclusive, upper.term,
                                                      upper.inclusive, assignment));
}

// ---- Processing the aggregates of a body -----------------------------------

bool checkAggregatedTerms(const LITERAL& aggregateLiteral, const CONJUNCTION& body, bool query) {
    const AGGREGATEFUNCTION& function = aggregateLiteral.getAtom().getAggregate().getFunction();
    for (const TERM& t : function.getVariables()) {
        if (!t.isVar()) return false;
        const CONJUNCTION& inner = function.getConjunction();
        if (std::none_of(inner.begin(), inner.end(), [t](const LITERAL& l) { return occursInLiteral(t, l); }))
            return false;
        if (query && boundOutsideAggregates(t, body)) continue;
        for (const LITERAL& l : body) {
            if (!isAggregateLiteral(l)) {
                if (occursInLiteral(t, l)) return false;
                continue;
            }
            const AGGREGATEATOM& a = l.getAtom().getAggregate();
            if (a.lowerGuard == t || a.upperGuard == t) return false;
        }
    }
    return true;
}

std::vector<TERM> collectUnboundTerms(const LITERAL& literal, const CONJUNCTION& conjunction) {
    return unboundTerms(literal, conjunction, conjunction.size());
}

std::vector<TERM> collectUnboundTerms(const LITERAL& literal, const AggregateConjunction& conjunction) {
    return unboundTerms(literal, conjunction, conjunction.size());
}

bool bindTermFromBody(TERM term, const CONJUNCTION& body, size_t position, AggregateRecords& records) {
    CONJUNCTION& global = records.global[position];
    size_t candidate = body.size();
    bool candidateIsAggregate = false;
    for (size_t p = 0; p < body.size(); ++p) {
        const LITERAL& l = body[p];
        if (isBindingLiteral(l)) {
            if (occursInLiteral(term, l)) {
                global.add(l);
                return true;
            }
        } else if (isAggregateLiteral(l)) {
            const AGGREGATEATOM& a = l.getAtom().getAggregate();
            if (a.isAssignment && a.lowerGuard == term && p != position) {
                candidate = p;
                candidateIsAggregate = true;
            }
        } else if (candidate == body.size() && canProduceOutput(l)) {
            const auto& args = l.getAtom().getParams();
            for (size_t q = 0; q < args.size(); ++q) {
                if (!occursIn(term, args[q])) continue;
                if (isOutputPosition(l, q)) candidate = p;
                break;
            }
        }
    }
    if (candidate == body.size()) return false;
    if (candidateIsAggregate) {
        records.dependencies[position].push_back(candidate);
        ++records.unresolved;
        return true;
    }
    // A built-in that computes the term: bind its inputs first. One that is
    // already waiting for its inputs further up cannot help.
    if (records.binding[candidate]) return false;
    records.binding[candidate] = true;
    const LITERAL& builtin = body[candidate];
    const auto& args = builtin.getAtom().getParams();
    bool bound = true;
    for (const TERM& w : collectUnboundTerms(builtin, global)) {
        const auto first = std::find(args.begin(), args.end(), w);
        if (first != args.end() && isOutputPosition(builtin, size_t(first - args.begin()))) continue;
        if (!bindTermFromBody(w, body, position, records)) {
            bound = false;
            break;
        }
    }
    records.binding[candidate] = false;
    if (bound) global.add(builtin);
    return bound;
}

AggregateConjunction checkAggregateConjunctionSafety(const CONJUNCTION& body, const CONJUNCTION& conjunction,
                                                     size_t position, AggregateRecords& records) {
    AggregateConjunction extended;
    for (const LITERAL& l : conjunction) extended.addInLiteralOrder(l);
    bool allBound = true;
    for (size_t k = 0; k < extended.size(); ++k) {
        const LITERAL& s = extended[k];
        if (!mustBeBound(s)) continue;
        for (const TERM& u : collectUnboundTerms(s, extended))
            if (!bindTermFromBody(u, body, position, records)) allBound = false;
    }
    for (const LITERAL& l : records.global[position]) extended.addInLiteralOrder(l);
    if (allBound || isSafeConjunction(extended.toConjunction())) {
        extended.ok = true;
        return extended;
    }
    countedError("Aggregate conjunction is not safe");
    return AggregateConjunction();
}

void processAggregates(CONJUNCTION& body, bool query) {
    // Every aggregated term of the body once; a second use is an error. In
    // a query each aggregate's variables are its own: only a term listed
    // twice in one aggregate is.
    std::vector<TERM> aggregated;
    bool anyAggregate = false;
    for (const LITERAL& l : body) {
        if (!isAggregateLiteral(l)) continue;
        anyAggregate = true;
        std::vector<TERM> own;
        for (const TERM& t : l.getAtom().getAggregate().getFunction().getVariables()) {
            if (contains(own, t) || (!query && contains(aggregated, t))) {
                countedError(VariablesInOtherAggregate);
                continue;
            }
            own.push_back(t);
            pushOnce(aggregated, t);
        }
    }
    if (!anyAggregate) return;

    AggregateRecords records(body.size());
    // Storing an auxiliary rule ends the statement's variable scope, but the
    // statement goes on after this.
    const uint32_t savedCount = StatementVariableCount;
    const std::map<std::string, uint32_t> savedVariables = StatementVariables;

    for (size_t i = 0; i < body.size(); ++i) {
        if (!isAggregateLiteral(body[i])) continue;
        if (!checkAggregatedTerms(body[i], body, query)) {
            countedError("Terms to be aggregated over must be free variables");
            continue;
        }
        const AGGREGATEFUNCTION& function = body[i].getAtom().getAggregate().getFunction();
        const CONJUNCTION conjunction = function.getConjunction();
        for (const TERM& v : aggregated) {
            if (query || !v.isVar() || contains(function.getVariables(), v)) continue;
            if (std::any_of(conjunction.begin(), conjunction.end(),
                            [v](const LITERAL& l) { return occursInLiteral(v, l); }))
                countedError(VariablesInOtherAggregate);
        }

        const unsigned unresolvedBefore = records.unresolved;
        records.extended[i] = checkAggregateConjunctionSafety(body, conjunction, i, records);
        if (!records.extended[i].ok) {
            // Reported already: nothing is built on a conjunction that is
            // not safe, also not once its assignments are done.
            records.unresolved -= unsigned(records.dependencies[i].size());
            records.dependencies[i].clear();
            continue;
        }
        if (records.unresolved == unresolvedBefore && auxiliaryRuleNeeded(records.extended[i], function))
            makeAggregateAuxRule(body[i], body, records.extended[i]);
    }
    if (!resolveAggregateDependencies(records, body)) countedError("Cyclic dependency among aggregates");

    StatementVariableCount = savedCount;
    StatementVariables = savedVariables;
}

}  // namespace quarn
