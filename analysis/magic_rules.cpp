// Magic Sets: magic atoms, the magic rules of an adorned rule and its
// modified rule.
#include "analysis/magic_sets.h"

#include <algorithm>

#include "analysis/subsumption.h"
#include "core/builtins.h"
#include "core/complex_term.h"

namespace quarn {

namespace {

bool isIntensional(PREDICATE_NAMES::TYPE kind) {
    return kind == PREDICATE_NAMES::IDB || kind == PREDICATE_NAMES::QUERY;
}

bool isPropositional(const ATOM& a) { return !a.isAggregate() && a.getParams().empty(); }

bool hasArgument(const ATOM& a, const TERM& v) {
    const std::vector<TERM>& params = a.getParams();
    return std::find(params.begin(), params.end(), v) != params.end();
}

// ---- Magic rules the instantiator can evaluate ----
//
// A built-in is taken into a magic rule for a variable of the call that it
// holds, and its other variables are then looked for in the literals before
// it. Only top-level arguments are matched there, so a variable that the
// adorned rule binds inside a compound argument alone (V3 of e0(V1,[V2,V3]))
// is not found: the built-in stays with an operand that nothing in the magic
// rule binds, and the instantiator refuses the rule. Such a built-in is left
// out of the magic rule, which then admits more bindings (sound, only less
// selective); so is everything that only it would have bound.

void addVariables(const TERM& t, MagicSets::BOUND_SET& vars) {
    if (t.isVar())
        vars.insert(t);
    else if (t.isComplex())
        ComplexTermsTable.get(t.getIndex()).foreachVar([&](const TERM& v) { vars.insert(v); });
}

// A term whose value is known once the variables `bound` are.
bool isBound(const TERM& t, const MagicSets::BOUND_SET& bound) {
    if (t.isVar()) return bound.count(t) != 0;
    if (!t.isComplex()) return true;
    bool all = true;
    ComplexTermsTable.get(t.getIndex()).foreachVar([&](const TERM& v) { all = all && bound.count(v) != 0; });
    return all;
}

// Whether the instantiator evaluates the positive built-in atom once the
// variables `bound` are: all of its arguments bound, or the leading ones it
// needs; "#int" enumerates its values otherwise.
bool isEvaluable(const ATOM& builtin, const MagicSets::BOUND_SET& bound) {
    const std::vector<TERM>& args = builtin.getParams();
    if (std::all_of(args.begin(), args.end(), [&](const TERM& t) { return isBound(t, bound); })) return true;
    const BUILTIN_TYPE* type = BuiltinRegistry.find(builtin.getPredIndex());
    if (!type) return false;
    if (type->getId() == BUILTIN_INT) return true;
    const int k = type->getNeedToBeBound();
    if (k == 0) return true;
    if (args.empty()) return false;
    const int n = int(args.size());
    const int needed = k > 0 ? std::min(k, n) : std::max(0, n + k);
    for (int j = 0; j < needed; ++j)
        if (!isBound(args[size_t(j)], bound)) return false;
    return true;
}

bool isPositiveBuiltin(const LITERAL& l) {
    return !l.isNegative() && !l.getAtom().isAggregate() && l.getAtom().isBuiltin();
}

// The body of a magic rule with the built-ins left out that the instantiator
// could not evaluate, then the negative literals with a variable no longer
// bound. A body whose built-ins can all be evaluated stays as it is. False
// when a variable of the head is then bound by nothing: no magic rule for
// this call can be written.
bool keepEvaluable(const ATOM& head, CONJUNCTION& body) {
    MagicSets::BOUND_SET bound;
    for (const LITERAL& l : body)
        if (!l.isNegative() && !isPositiveBuiltin(l))
            for (const TERM& t : l.getAtom().getParams()) addVariables(t, bound);
    // Built-ins bind their variables once evaluable: in any order.
    std::vector<bool> evaluable(body.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < body.size(); ++i) {
            if (evaluable[i] || !isPositiveBuiltin(body[i]) || !isEvaluable(body[i].getAtom(), bound)) continue;
            evaluable[i] = changed = true;
            for (const TERM& t : body[i].getAtom().getParams()) addVariables(t, bound);
        }
    }
    bool allEvaluable = true;
    for (size_t i = 0; i < body.size(); ++i)
        if (isPositiveBuiltin(body[i]) && !evaluable[i]) allEvaluable = false;
    if (allEvaluable) return true;

    CONJUNCTION kept;
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& l = body[i];
        if (isPositiveBuiltin(l) && !evaluable[i]) continue;
        const std::vector<TERM>& args = l.getAtom().getParams();
        if (l.isNegative() && !std::all_of(args.begin(), args.end(), [&](const TERM& t) { return isBound(t, bound); }))
            continue;
        kept.add(l);
    }
    body = std::move(kept);
    const std::vector<TERM>& args = head.getParams();
    return std::all_of(args.begin(), args.end(), [&](const TERM& t) { return isBound(t, bound); });
}

}  // namespace

ATOM MagicSets::magic(const ATOM& A) {
    std::vector<TERM> arguments;
    if (!A.getParams().empty()) {
        const std::string adornment = getAdornment(A.getName());
        const std::vector<TERM>& params = A.getParams();
        for (size_t i = 0; i < params.size() && i < adornment.size(); ++i)
            if (adornment[i] == 'b') arguments.push_back(params[i]);
    }
    const std::string name = "magic#" + A.getName();
    magicNames.insert(name);
    return ATOM(name, std::move(arguments), A.getKind());
}

std::vector<RULE> MagicSets::generate(const ADORNED_RULE& R) {
    std::vector<RULE> result;
    const ATOM& H = R.head.front();
    // The "#query" head, adorned or not; a quoted predicate of the program
    // may hold "#query" in its name, so the text is not searched.
    const bool isQueryRule = getUnadornedName(H.getName()) == QueryPredicateName;
    for (size_t i = 0; i < R.body.size(); ++i) {
        const LITERAL& Li = R.body[i];
        const ATOM& atom = Li.getAtom();
        if (!isIntensional(atom.getKind())) continue;
        if (!(isAdorned(atom.getName()) || isPropositional(atom)) || atom == H) continue;

        // The variables whose bindings the call of Li passes.
        BOUND_SET S;
        if (!atom.getParams().empty() && isAdorned(atom.getName())) {
            const std::string adornment = getAdornment(atom.getName());
            const std::vector<TERM>& params = atom.getParams();
            for (size_t k = 0; k < params.size() && k < adornment.size(); ++k)
                if (adornment[k] == 'b' && params[k].isVar()) S.insert(params[k]);
        }
        ATOM M = magic(atom);
        CONJUNCTION body;
        // The query rule's head has no magic atom of its own.
        if (!isQueryRule) {
            ATOM MH = magic(H);
            if (M == MH) continue;
            body.add(LITERAL(std::move(MH), false));
        }

        // Backwards through the literals selected before Li: those that bind
        // a variable of S, which then needs the bindings of theirs.
        for (size_t j = i; j-- > 0;) {
            const LITERAL& Lj = R.body[j];
            const ATOM& a = Lj.getAtom();
            if (isPropositional(a)) continue;
            const PREDICATE_NAMES::TYPE kind = a.getKind();
            bool included = false;
            if (S.empty()) {
                included = kind == PREDICATE_NAMES::UNKNOWN;
            } else {
                for (auto it = S.begin(); it != S.end(); ++it) {
                    const TERM v = *it;
                    if (!isIntensional(kind)) {
                        if (!hasArgument(a, v)) continue;
                        for (const TERM& t : a.getParams())
                            if (t.isVar()) S.insert(t);
                        included = true;
                        break;
                    }
                    if (Lj.isNegative()) {
                        bool open = false;
                        for (const TERM& t : a.getParams()) open = open || (t.isVar() && !S.count(t));
                        if (open) continue;
                    }
                    if (!hasArgument(a, v)) continue;
                    const std::vector<TERM>& params = a.getParams();
                    const std::string adornment = isAdorned(a.getName()) ? getAdornment(a.getName()) : std::string();
                    if (isAdorned(a.getName())) {
                        const size_t first = size_t(std::find(params.begin(), params.end(), v) - params.begin());
                        if (first >= adornment.size() || adornment[first] != 'f') continue;
                    }
                    S.erase(v);
                    for (size_t k = 0; k < params.size() && k < adornment.size(); ++k)
                        if (adornment[k] == 'b' && params[k].isVar()) S.insert(params[k]);
                    included = true;
                    break;
                }
            }
            if (!included && kind == PREDICATE_NAMES::UNKNOWN) included = true;
            if (included) body.add(Lj);
        }
        if (!keepEvaluable(M, body)) {
            unevaluableMagicRule = true;
            return result;
        }

        RULE rule = body.empty() ? RULE(DISJUNCTION{std::move(M)}) : RULE(DISJUNCTION{std::move(M)}, std::move(body));
        if (!options.optimised || !isSubsumedByAny(rule, result)) result.push_back(std::move(rule));
    }
    return result;
}

MagicSets::ADORNED_RULE MagicSets::modify(ADORNED_RULE& R, const DISJUNCTION& D) {
    if (D.size() > 1) {
        // Give the rule its whole head back. Each head atom other than the
        // one the rule was shifted for was moved into the body exactly once;
        // only that many negative literals go back, so that a negative body
        // literal of the input over a head atom stays in the body.
        std::vector<bool> restored(D.size(), false);
        auto sameAtom = [&](const ATOM& b, const ATOM& adorned) {
            return b.getName() == getUnadornedName(adorned.getName()) && b.getParams() == adorned.getParams();
        };
        for (size_t j = 0; j < D.size(); ++j)
            if (sameAtom(D[j], R.head.front())) restored[j] = true;
        std::vector<LITERAL> body;
        for (LITERAL& l : R.body) {
            bool shifted = false;
            if (l.isNegative())
                for (size_t j = 0; j < D.size() && !shifted; ++j)
                    if (!restored[j] && sameAtom(D[j], l.getAtom())) {
                        restored[j] = true;
                        shifted = true;
                    }
            if (shifted)
                R.head.push_back(std::move(l.getAtom()));
            else
                body.push_back(std::move(l));
        }
        R.body = std::move(body);
    }
    std::vector<LITERAL> guards;
    for (auto it = R.head.rbegin(); it != R.head.rend(); ++it) guards.emplace_back(magic(*it), false);
    R.body.insert(R.body.begin(), guards.begin(), guards.end());
    R.hasBody = true;
    return R;
}

}  // namespace quarn
