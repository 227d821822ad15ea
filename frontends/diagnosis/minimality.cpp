#include "frontends/diagnosis/minimality.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/predicates.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/diagnosis/rewriting.h"
#include "frontends/diagnosis/subset_check.h"

namespace quarn {

namespace {

// The variables of the added rules, numbered from the first number that no
// copied rule or constraint uses.
struct EncodingVariables {
    TERM start;  // _isntsol's start
    TERM copy;   // the copy index j
    TERM other;  // a hypothesis number
    TERM same;   // both arguments of _eq
};

void raiseToAtom(const ATOM& atom, unsigned& highest, bool& any) {
    for (const TERM& t : atom.getParams())
        if (t.getMaxVar(highest)) any = true;
}

unsigned firstFreeVariable(const std::vector<RULE>& rules, size_t r, const std::vector<CONSTRAINT>& constraints,
                           size_t c) {
    unsigned highest = 0;
    bool any = false;
    for (size_t i = 0; i < r; ++i) {
        if (rules[i].getHead())
            for (const ATOM& a : *rules[i].getHead()) raiseToAtom(a, highest, any);
        if (rules[i].getBody())
            for (const LITERAL& l : *rules[i].getBody()) raiseToAtom(l.getAtom(), highest, any);
    }
    for (size_t i = 0; i < c; ++i)
        for (const LITERAL& l : constraints[i].getBody()) raiseToAtom(l.getAtom(), highest, any);
    return any ? highest + 1 : 0;
}

ATOM atom(const char* name, std::vector<TERM> args) { return ATOM(name, std::move(args), PREDICATE_NAMES::IDB); }

TERM number(size_t i) { return hypothesisNumber(i); }

// =p(t1, ..., tk, J) for p(t1, ..., tk).
ATOM copyAtom(const ATOM& original, TERM index) {
    std::vector<TERM> args = original.getParams();
    args.push_back(index);
    return ATOM("=" + original.getName(), std::move(args), PREDICATE_NAMES::IDB);
}

// Literals of fact-only predicates and built-ins are shared by all copies.
LITERAL copyLiteral(const LITERAL& original, TERM index) {
    const PREDICATE_NAMES::TYPE kind = original.getAtom().getKind();
    if (kind == PREDICATE_NAMES::EDB || kind == PREDICATE_NAMES::BUILTIN) return original;
    return LITERAL(copyAtom(original.getAtom(), index), original.isNegative());
}

RULE rule(DISJUNCTION head, std::initializer_list<LITERAL> literals) {
    CONJUNCTION body;
    for (const LITERAL& l : literals) body.add(l);
    return RULE(std::move(head), std::move(body));
}

LITERAL pos(ATOM a) { return LITERAL(std::move(a), false); }
LITERAL neg(ATOM a) { return LITERAL(std::move(a), true); }

// The program will forbid p(X) and -p(X) together (the constraints the
// driver adds for strong negation after this rewriting), so a copy that
// holds both fails: _notobs(J) :- =p(X1..Xk, J), =-p(X1..Xk, J), _hyp(J).
// The arguments are variables numbered from `firstVariable`.
void addStrongNegationFailures(std::vector<RULE>& rules, TERM j, unsigned firstVariable) {
    for (const uint64_t negated : StronglyNegatedPredicates) {
        const std::string& negatedName = PredicatesTable.getName(negated);
        const std::string_view name = std::string_view(negatedName).substr(negatedName.starts_with('-') ? 1 : 0);
        const auto [positive, exists] = PredicatesTable.find(name);
        const unsigned arity = PredicatesTable.getArity(negated);
        // Another arity ends the run when the driver adds its constraints.
        if (!exists || PredicatesTable.getArity(positive) != arity) continue;
        std::vector<TERM> args;
        for (unsigned v = 0; v < arity; ++v) args.push_back(TERM::variable(firstVariable + v));
        rules.push_back(rule({atom("_notobs", {j})}, {copyLiteral(pos(ATOM(positive, args)), j),
                                                      copyLiteral(pos(ATOM(negated, args)), j),
                                                      pos(atom("_hyp", {j}))}));
    }
}

}  // namespace

void addMinimalityCheck(std::vector<RULE>& rules, size_t theoryRules, const std::vector<WEIGHTEDATOM>& hypotheses,
                        const std::vector<LITERAL>& observations, std::vector<CONSTRAINT>& constraints,
                        size_t theoryConstraints) {
    const unsigned base = firstFreeVariable(rules, theoryRules, constraints, theoryConstraints);
    const EncodingVariables v{TERM::variable(base), TERM::variable(base + 1), TERM::variable(base + 2),
                              TERM::variable(base + 3)};
    const TERM j = v.copy;
    const size_t n = hypotheses.size();

    // 1. One copy of every rule of the theory, for every hypothesis number.
    for (size_t i = 0; i < theoryRules; ++i) {
        const RULE& original = rules[i];
        if (!original.getHead()) continue;
        DISJUNCTION head;
        for (const ATOM& a : *original.getHead()) head.push_back(copyAtom(a, j));
        CONJUNCTION body;
        if (original.getBody())
            for (const LITERAL& l : *original.getBody()) body.add(copyLiteral(l, j));
        body.add(pos(atom("_hyp", {j})));
        rules.emplace_back(std::move(head), std::move(body));
    }

    // 2.-7. Selection in copy j, and _isntsol along the hypothesis numbers.
    rules.push_back(rule({atom("_sol1", {v.other, j})},
                         {pos(atom("_sol", {v.other})), pos(atom("_hyp", {j})), neg(atom("_eq", {v.other, j}))}));
    rules.push_back(rule({atom("_eq", {v.same, v.same})}, {pos(atom("_hyp", {v.same}))}));
    rules.emplace_back(DISJUNCTION{atom("_fact", {number(0)})});
    rules.push_back(rule({atom("_isntsol", {v.start})}, {pos(atom("_fact", {v.start}))}));
    rules.push_back(rule({atom("_isntsol", {j})}, {pos(atom("_isntsol", {v.other})),
                                                   pos(atom("_succ", {v.other, j})), pos(atom("_notobs", {j}))}));
    rules.push_back(rule({atom("_isntsol", {j})}, {pos(atom("_isntsol", {v.other})),
                                                   pos(atom("_succ", {v.other, j})), neg(atom("_sol", {j}))}));

    // 8. Every selected hypothesis must make its copy fail.
    {
        CONJUNCTION body;
        body.add(neg(atom("_isntsol", {number(n)})));
        constraints.emplace_back(std::move(body));
    }

    // 9. When copy j fails. In both tasks a copy that violates a constraint
    // of the theory fails, as does one that holds an atom and its strong
    // negation: it is no diagnosis, however it stands to the observations.
    const auto addConstraintFailures = [&] {
        for (size_t i = 0; i < theoryConstraints; ++i) {
            CONJUNCTION body;
            for (const LITERAL& l : constraints[i].getBody()) body.add(copyLiteral(l, j));
            body.add(pos(atom("_hyp", {j})));
            rules.emplace_back(DISJUNCTION{atom("_notobs", {j})}, std::move(body));
        }
        addStrongNegationFailures(rules, j, base + 4);
    };
    if (FRONTEND == FRONTEND_DIAGNOSIS_REITER) {
        for (const LITERAL& o : observations) {
            if (o.isNegative())
                rules.push_back(rule({atom("_notobs", {j})}, {pos(atom("_hyp", {j})), pos(copyAtom(o.getAtom(), j))}));
            else
                rules.push_back(rule({copyAtom(o.getAtom(), j)}, {pos(atom("_hyp", {j}))}));
        }
        addConstraintFailures();
        for (size_t i = 1; i <= n; ++i)
            rules.push_back(rule({atom("_notobs", {j})}, {pos(copyAtom(hypotheses[i - 1].atom, j)),
                                                          pos(atom("_hyp", {j})),
                                                          neg(atom("_sol1", {number(i), j}))}));
    } else {
        for (const LITERAL& o : observations)
            rules.push_back(rule({atom("_notobs", {j})}, {pos(atom("_hyp", {j})), neg(copyAtom(o.getAtom(), j))}));
        addConstraintFailures();
    }

    // 10. The hypothesis numbers and their successor relation.
    for (size_t k = 0; k < n; ++k) {
        rules.emplace_back(DISJUNCTION{atom("_hyp", {number(k + 1)})});
        rules.emplace_back(DISJUNCTION{atom("_succ", {number(k), number(k + 1)})});
    }

    // 11. Copy j holds the selected hypotheses other than j.
    for (size_t i = 1; i <= n; ++i)
        rules.push_back(rule({copyAtom(hypotheses[i - 1].atom, j)}, {pos(atom("_sol1", {number(i), j}))}));

    // Where single removals do not decide, each answer set is tested on all
    // smaller selections before it is printed.
    decideSubsetCheck(constraints, theoryConstraints, observations);
}

}  // namespace quarn
