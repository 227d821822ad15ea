#include "input/safety.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"

namespace quarn {

bool SafetyByVariableIndex = true;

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

// Calls f(v) for every variable v, at any depth, of the term (repeats included).
template <typename F>
void forEachVariable(TERM t, F&& f) {
    if (t.isVar())
        f(t);
    else if (t.isComplex())
        ComplexTermsTable.get(t.getIndex()).foreachVar(f);
}

// Calls f(v) for every variable v the literal binds, exactly the variables
// for which isSafeVariable over a conjunction holding only this literal
// answers true (repeats possible).
template <typename F>
void forEachBoundVariable(const LITERAL& l, F&& f) {
    if (l.isNegative()) return;
    const ATOM& a = l.getAtom();
    if (a.isAggregate()) {
        const AGGREGATEATOM& agg = a.getAggregate();
        if (agg.isAssignment && agg.lowerGuard.isVar()) f(agg.lowerGuard);
        return;
    }
    const auto& args = a.getParams();
    if (!a.isBuiltin() || needToBeBound(l) == 0) {
        for (const TERM& t : args) forEachVariable(t, f);
        return;
    }
    const BUILTIN_TYPE* b = builtinOf(l);
    if (!b) return;
    if (b->getId() == BUILTIN_EQUALITY) {
        if (args.size() != 2) return;
        if (args[0].isVar() && isValue(args[1]))
            f(args[0]);
        else if (args[1].isVar() && isValue(args[0]))
            f(args[1]);
        return;
    }
    if (!b->canProduceOutput()) return;
    // Only a variable's first argument decides: an input there binds nothing.
    const size_t inputs = leadingCount(b->getNeedToBeBound(), args.size());
    for (size_t p = 0; p < args.size(); ++p)
        forEachVariable(args[p], [&](TERM v) {
            for (size_t q = 0; q < p; ++q)
                if (occursIn(v, args[q])) return;
            if (p >= inputs) f(v);
        });
}

// The variables of a safety check numbered densely: a flag per variable
// index, sized by the highest index met. Indices are small (numbered per
// rule), so the table stays proportional to the rule.
class VARIABLE_FLAGS {
public:
    bool test(TERM v) const { return v.getIndex() < flags.size() && flags[v.getIndex()] != 0; }
    // Sets the flag; true when it was clear.
    bool set(TERM v) {
        if (v.getIndex() >= flags.size()) flags.resize(size_t(v.getIndex()) + 1, 0);
        if (flags[v.getIndex()] != 0) return false;
        flags[v.getIndex()] = 1;
        setIndices.push_back(v.getIndex());
        return true;
    }
    // Clears the flags set so far, in time proportional to their number.
    void clear() {
        for (uint64_t v : setIndices) flags[v] = 0;
        setIndices.clear();
    }

private:
    std::vector<uint8_t> flags;  // per variable index: 1 when set
    std::vector<uint64_t> setIndices;  // the indices set, for clear()
};

// Every variable the conjunction binds (isSafeVariable over it).
void collectBound(const CONJUNCTION& body, VARIABLE_FLAGS& bound) {
    for (const LITERAL& l : body) forEachBoundVariable(l, [&](TERM v) { bound.set(v); });
}

// The variables that must be bound before the pending literal `l` is ready
// (see ready()), appended to `needs`, repeats possible.
void collectNeeds(const LITERAL& l, std::vector<TERM>& needs, VARIABLE_FLAGS& scratch) {
    if (isAggregateLiteral(l)) {
        const AGGREGATEATOM& agg = l.getAtom().getAggregate();
        if (agg.lowerGuard.isVar()) needs.push_back(agg.lowerGuard);
        if (agg.upperGuard.isVar()) needs.push_back(agg.upperGuard);
        const CONJUNCTION& inner = agg.getFunction().getConjunction();
        // What the conjunction binds itself needs nothing from outside; a
        // compound argument needs all its variables unless it binds them all.
        scratch.clear();
        collectBound(inner, scratch);
        for (const LITERAL& m : inner) {
            if (!needsBoundArguments(m)) continue;
            for (const TERM& a : m.getAtom().getParams()) {
                if (a.isVar()) {
                    if (!scratch.test(a)) needs.push_back(a);
                } else if (a.isComplex()) {
                    bool all = true;
                    forEachVariable(a, [&](TERM v) { all = all && scratch.test(v); });
                    if (!all) forEachVariable(a, [&](TERM v) { needs.push_back(v); });
                }
            }
        }
        return;
    }
    const auto& args = l.getAtom().getParams();
    size_t n = args.size();
    if (!l.isNegative() && canProduceOutput(l)) n = std::min(n, leadingCount(needToBeBound(l), args.size()));
    for (size_t i = 0; i < n; ++i) forEachVariable(args[i], [&](TERM v) { needs.push_back(v); });
}

// The check of isSafeConjunction by one scan of the body per question: move
// the first ready literal, then look again from the start, since what it
// binds may make earlier pending literals ready.
bool isSafeConjunctionByScan(const CONJUNCTION& body) {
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

// The same answer in time linear in the body: readiness only grows with the
// bound set, so the order in which ready literals join does not matter.
// Each pending literal counts its needed variables still unbound; binding a
// variable counts down the literals waiting for it, and a literal reaching
// zero joins and binds its own variables.
bool isSafeConjunctionByIndex(const CONJUNCTION& body) {
    VARIABLE_FLAGS bound;
    VARIABLE_FLAGS scratch;
    std::vector<size_t> pending;           // body positions of the pending literals
    std::vector<size_t> needStart{0};      // per pending literal: its needs are needs[start[i], start[i+1])
    std::vector<TERM> needs;
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& l = body[i];
        const bool argumentFreeNegation = l.isNegative() && !isAggregateLiteral(l) && !l.getAtom().isBuiltin() &&
                                          l.getAtom().getParams().empty();
        if (bindsFreely(l) || argumentFreeNegation) {
            forEachBoundVariable(l, [&](TERM v) { bound.set(v); });
            continue;
        }
        pending.push_back(i);
        collectNeeds(l, needs, scratch);
        needStart.push_back(needs.size());
    }
    if (pending.empty()) return true;
    // Waiting lists per variable (one entry per unbound need), built as a
    // flat array by counting.
    size_t vars = 0;
    for (TERM v : needs) vars = std::max(vars, size_t(v.getIndex()) + 1);
    std::vector<unsigned> waiting(pending.size(), 0);
    std::vector<size_t> waitStart(vars + 1, 0);
    for (size_t p = 0; p < pending.size(); ++p)
        for (size_t k = needStart[p]; k < needStart[p + 1]; ++k)
            if (!bound.test(needs[k])) {
                ++waiting[p];
                ++waitStart[needs[k].getIndex() + 1];
            }
    for (size_t v = 0; v < vars; ++v) waitStart[v + 1] += waitStart[v];
    std::vector<unsigned> waiters(waitStart[vars]);
    {
        std::vector<size_t> fill(waitStart.begin(), waitStart.end() - 1);
        for (size_t p = 0; p < pending.size(); ++p)
            for (size_t k = needStart[p]; k < needStart[p + 1]; ++k)
                if (!bound.test(needs[k])) waiters[fill[needs[k].getIndex()]++] = unsigned(p);
    }
    std::vector<unsigned> ready;
    for (size_t p = 0; p < pending.size(); ++p)
        if (waiting[p] == 0) ready.push_back(unsigned(p));
    size_t joined = 0;
    while (!ready.empty()) {
        const unsigned p = ready.back();
        ready.pop_back();
        ++joined;
        forEachBoundVariable(body[pending[p]], [&](TERM v) {
            if (!bound.set(v) || v.getIndex() >= vars) return;
            for (size_t k = waitStart[v.getIndex()]; k < waitStart[v.getIndex() + 1]; ++k)
                if (--waiting[waiters[k]] == 0) ready.push_back(waiters[k]);
        });
    }
    return joined == pending.size();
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
        if (b->getId() == BUILTIN_EQUALITY) {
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
    return SafetyByVariableIndex ? isSafeConjunctionByIndex(body) : isSafeConjunctionByScan(body);
}

bool isSafeRule(const RULE& rule) {
    const CONJUNCTION* body = rule.getBody();
    if (const DISJUNCTION* head = rule.getHead()) {
        static const CONJUNCTION noBody;
        const CONJUNCTION& b = body ? *body : noBody;
        if (SafetyByVariableIndex) {
            VARIABLE_FLAGS bound;
            collectBound(b, bound);
            bool safe = true;
            for (const ATOM& a : *head)
                for (const TERM& t : a.getParams()) forEachVariable(t, [&](TERM v) { safe = safe && bound.test(v); });
            if (!safe) return false;
        } else {
            for (const ATOM& a : *head)
                for (const TERM& t : a.getParams())
                    if (!termSafe(t, b)) return false;
        }
    }
    return body ? isSafeConjunction(*body) : true;
}

bool isSafeWeightLevel(TERM weight, TERM level, const CONJUNCTION& body) {
    if (weight.isVar() && !isSafeVariable(body, weight)) return false;
    if (level.isVar() && !isSafeVariable(body, level)) return false;
    return true;
}

}  // namespace quarn
