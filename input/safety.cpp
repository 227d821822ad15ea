#include "input/safety.h"

#include <algorithm>
#include <list>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"

namespace quarn {

namespace {

const BUILTIN_TYPE* builtinOf(const LITERAL& l) {
    return l.getAtom().isBuiltin() ? BuiltinRegistry.find(l.getAtom().getPredIndex()) : nullptr;
}

bool isAggregateLiteral(const LITERAL& l) { return l.getAtom().isAggregate(); }

// getNeedToBeBound of a built-in literal; an unregistered built-in is taken
// as a pure test over all its arguments.
int needToBeBound(const LITERAL& l) {
    const BUILTIN_TYPE* b = builtinOf(l);
    return b ? b->getNeedToBeBound() : int(l.getAtom().getParams().size());
}

bool canProduceOutput(const LITERAL& l) {
    const BUILTIN_TYPE* b = builtinOf(l);
    return b && b->canProduceOutput();
}

// A negative count of leading arguments counts from the end.
size_t leadingCount(int k, size_t argc) {
    if (k >= 0) return size_t(k);
    const long n = long(argc) + k;
    return n > 0 ? size_t(n) : 0;
}

bool occursIn(TERM x, TERM arg) {
    return arg == x || (arg.isComplex() && ComplexTermsTable.get(arg.getIndex()).includesTerm(x));
}

bool isValue(TERM t) { return t.isConst() || t.isInt(); }

// Is every variable of the compound term, at any depth, safe in the body?
bool everyVariableSafe(const COMPLEX_TERM& term, const CONJUNCTION& body) {
    if (term.isGround()) return true;
    for (const TERM& a : term.getArgs()) {
        if (a.isVar()) {
            if (!isSafeVariable(body, a)) return false;
        } else if (a.isComplex()) {
            if (!everyVariableSafe(ComplexTermsTable.get(a.getIndex()), body)) return false;
        }
    }
    return true;
}

// A term needs nothing unless it holds a variable, which must then be safe.
bool termSafe(TERM t, const CONJUNCTION& body) {
    if (t.isVar()) return isSafeVariable(body, t);
    if (t.isComplex()) return everyVariableSafe(ComplexTermsTable.get(t.getIndex()), body);
    return true;
}

// Positive literals that bind their variables without any precondition.
bool bindsFreely(const LITERAL& l) {
    if (l.isNegative()) return false;
    if (isAggregateLiteral(l)) return l.getAtom().getAggregate().isAssignment;
    if (l.getAtom().isBuiltin()) return needToBeBound(l) == 0;
    return true;
}

// Literals of an aggregate's conjunction whose variables must be bound.
bool needsBoundArguments(const LITERAL& m) {
    if (m.isNegative()) return true;
    if (isAggregateLiteral(m)) return !m.getAtom().getAggregate().isAssignment;
    return m.getAtom().isBuiltin() && needToBeBound(m) != 0;
}

bool aggregateReady(const LITERAL& l, const CONJUNCTION& bound) {
    const AGGREGATEATOM& agg = l.getAtom().getAggregate();
    if (agg.lowerGuard.isVar() && !isSafeVariable(bound, agg.lowerGuard)) return false;
    if (agg.upperGuard.isVar() && !isSafeVariable(bound, agg.upperGuard)) return false;
    const CONJUNCTION& inner = agg.getFunction().getConjunction();
    for (const LITERAL& m : inner) {
        if (!needsBoundArguments(m)) continue;
        for (const TERM& a : m.getAtom().getParams()) {
            if (a.isVar()) {
                if (!isSafeVariable(bound, a) && !isSafeVariable(inner, a)) return false;
            } else if (a.isComplex()) {
                const COMPLEX_TERM& c = ComplexTermsTable.get(a.getIndex());
                if (!everyVariableSafe(c, bound) && !everyVariableSafe(c, inner)) return false;
            }
        }
    }
    return true;
}

// A pending literal may join the binding conjunction once its inputs are
// bound: all arguments of a test or of a negated literal, the leading input
// arguments of a positive built-in that computes its last argument.
bool ready(const LITERAL& l, const CONJUNCTION& bound) {
    if (isAggregateLiteral(l)) return aggregateReady(l, bound);
    const auto& args = l.getAtom().getParams();
    size_t n = args.size();
    if (!l.isNegative() && canProduceOutput(l)) n = std::min(n, leadingCount(needToBeBound(l), args.size()));
    for (size_t i = 0; i < n; ++i)
        if (!termSafe(args[i], bound)) return false;
    return true;
}

}  // namespace

bool isSafeVariable(const CONJUNCTION& body, TERM x) {
    for (const LITERAL& l : body) {
        // A negated literal binds nothing, whatever it is.
        if (l.isNegative()) continue;
        const ATOM& a = l.getAtom();
        if (a.isAggregate()) {
            const AGGREGATEATOM& agg = a.getAggregate();
            if (agg.isAssignment && agg.lowerGuard == x) return true;
            continue;
        }
        const auto& args = a.getParams();
        if (!a.isBuiltin() || needToBeBound(l) == 0) {
            for (const TERM& t : args)
                if (occursIn(x, t)) return true;
            continue;
        }
        const BUILTIN_TYPE* b = builtinOf(l);
        if (!b) continue;
        if (b->getId() == 0) {
            // "==" between the variable and a value binds it.
            if (args.size() != 2) continue;
            if (args[0] == x ? isValue(args[1]) : (args[1] == x && isValue(args[0]))) return true;
            continue;
        }
        if (!b->canProduceOutput()) continue;
        const int k = b->getNeedToBeBound();
        for (size_t p = 0; p < args.size(); ++p) {
            if (!occursIn(x, args[p])) continue;
            if (k == 0 || p >= leadingCount(k, args.size())) return true;
            break;  // only the first occurrence decides
        }
    }
    return false;
}

bool isSafeConjunction(const CONJUNCTION& body) {
    CONJUNCTION bound;
    std::list<LITERAL> pending;
    for (const LITERAL& l : body) {
        // A negated atom without arguments has nothing to bind or be bound.
        const bool argumentFreeNegation = l.isNegative() && !isAggregateLiteral(l) && !l.getAtom().isBuiltin() &&
                                          l.getAtom().getParams().empty();
        if (bindsFreely(l) || argumentFreeNegation)
            bound.add(l);
        else
            pending.push_back(l);
    }
    // Move the first ready literal, then look again from the start: what it
    // binds may make earlier pending literals ready.
    bool moved = true;
    while (!pending.empty() && moved) {
        moved = false;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (!ready(*it, bound)) continue;
            bound.add(*it);
            pending.erase(it);
            moved = true;
            break;
        }
    }
    return pending.empty();
}

bool isSafeRule(const RULE& rule) {
    const CONJUNCTION* body = rule.getBody();
    if (const DISJUNCTION* head = rule.getHead()) {
        static const CONJUNCTION noBody;
        const CONJUNCTION& b = body ? *body : noBody;
        for (const ATOM& a : *head)
            for (const TERM& t : a.getParams())
                if (!termSafe(t, b)) return false;
    }
    return body ? isSafeConjunction(*body) : true;
}

bool isSafeWeightLevel(TERM weight, TERM level, const CONJUNCTION& body) {
    if (weight.isVar() && !isSafeVariable(body, weight)) return false;
    if (level.isVar() && !isSafeVariable(body, level)) return false;
    return true;
}

}  // namespace quarn
