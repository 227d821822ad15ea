/*
 * Rewrites a diagnosis problem by appending to the theory's rules, constraints and weak
 * constraints. Every reason for refusal goes through refuse, which prints it and answers false.
 * rewriteDiagnosisProblem picks Reiter's or the abductive rewriting. Each rewriting records how
 * many rules and constraints the theory had before appending, so the aggregate test and the
 * minimality encoding see only the theory's own part. Hypothesis i (from 1) is linked to the atom
 * _sol(i) by the public helpers below. Those helpers are then guessed either per hypothesis or as
 * one disjunction.
 */
#include "frontends/diagnosis/rewriting.h"

#include <iostream>
#include <string>
#include <string_view>

#include "core/program.h"
#include "core/settings.h"
#include "frontends/diagnosis/minimality.h"

namespace quarn {

namespace {

// Flushes standard output first so the message follows any answer already printed, and answers
// false so callers can write "return refuse(...)".
bool refuse(const char* message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    return false;
}

bool isAb(const ATOM& atom) { return atom.getName() == "ab"; }

bool hasAggregate(const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (l.getAtom().isAggregate()) return true;
    return false;
}

// The copies of the subset-minimality encoding cannot hold aggregates: an
// aggregate ranges over the original predicates, not over one copy.
bool theoryHasAggregates(const std::vector<RULE>& rules, size_t r, const std::vector<CONSTRAINT>& constraints,
                         size_t c) {
    // Only the first r rules and c constraints are tested: those are the theory's, before the
    // rewriting appended its own.
    for (size_t i = 0; i < r; ++i)
        if (rules[i].getBody() && hasAggregate(*rules[i].getBody())) return true;
    for (size_t i = 0; i < c; ++i)
        if (hasAggregate(constraints[i].getBody())) return true;
    return false;
}

constexpr const char* AggregatesRefused =
    "Cannot perform subset minimal diagnostic reasoning for theories with aggregates.";

// The checks of Reiter's diagnosis, before anything is appended.
bool checkReiterTheory(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                       const std::vector<WEIGHTEDATOM>& hypotheses) {
    // Sub-mode 1 (subset-minimal) adds the checks marked minimal; the checks on hypotheses and
    // negative literals apply in every sub-mode.
    const bool minimal = diagnosisSubMode == 1;
    for (const WEIGHTEDATOM& h : hypotheses)
        if (!isAb(h.atom))
            return refuse(
                "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\".");
    // A rule without a head is treated as having an empty head, so the size and first-atom tests
    // below need no null check.
    static const DISJUNCTION noHead;
    for (const RULE& rule : rules) {
        const DISJUNCTION& head = rule.getHead() ? *rule.getHead() : noHead;
        if (minimal && head.size() >= 2)
            return refuse("Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories.");
        // Heads of two or more atoms were refused just above, so looking at head[0] covers the
        // whole head.
        if (minimal && !head.empty() && isAb(head[0]))
            return refuse("\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic reasoning.");
        if (!rule.getBody()) continue;
        for (const LITERAL& l : *rule.getBody()) {
            if (minimal && !l.isNegative() && isAb(l.getAtom()))
                return refuse(
                    "\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic reasoning.");
            if (l.isNegative() && !isAb(l.getAtom()))
                return refuse(
                    "Cannot perform Reiter diagnostic reasoning for theories with negative body literals different "
                    "from \"ab\".");
        }
    }
    for (const CONSTRAINT& constraint : constraints)
        for (const LITERAL& l : constraint.getBody())
            if (l.isNegative() && !isAb(l.getAtom()))
                return refuse(
                    "Cannot perform Reiter diagnostic reasoning for theories with constraints with negative body "
                    "literals different from \"ab\".");
    if (minimal && theoryHasAggregates(rules, rules.size(), constraints, constraints.size()))
        return refuse(AggregatesRefused);
    return true;
}

bool rewriteReiter(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                   const std::vector<WEIGHTEDATOM>& hypotheses, const std::vector<LITERAL>& observations) {
    if (!checkReiterTheory(rules, constraints, hypotheses)) return false;
    // Taken before observations are appended, so addMinimalityCheck copies only the theory's own
    // rules and constraints.
    const size_t r = rules.size();
    const size_t c = constraints.size();
    for (const LITERAL& o : observations) {
        // An observed "not o" becomes the constraint ":- o."; an observed o becomes the fact "o.".
        if (o.isNegative()) {
            CONJUNCTION body;
            body.add(LITERAL(o.getAtom(), false));
            constraints.emplace_back(std::move(body));
        } else {
            rules.emplace_back(DISJUNCTION{o.getAtom()});
        }
    }
    addHypothesisRules(rules, hypotheses);
    addHypothesisConstraints(constraints, hypotheses);
    // Single error mode replaces the per-hypothesis guess with one disjunction, so no minimality
    // check is added.
    if (diagnosisSubMode == 2) return addSingleErrorGuess(rules, hypotheses);
    addHypothesisGuess(rules, hypotheses);
    if (diagnosisSubMode == 1) addMinimalityCheck(rules, r, hypotheses, observations, constraints, c);
    return true;
}

bool rewriteAbductive(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                      std::vector<WEAKCONSTRAINT>& weakConstraints, const std::vector<WEIGHTEDATOM>& hypotheses,
                      const std::vector<LITERAL>& observations) {
    // Counted before any appending; the refusal checks under sub-mode 1 and addMinimalityCheck
    // look only at indices below these.
    const size_t r = rules.size();
    const size_t c = constraints.size();
    addHypothesisRules(rules, hypotheses);
    for (const LITERAL& o : observations) {
        // o observed: ":- not o."; not o observed: ":- o.".
        CONJUNCTION body;
        // The literal is negative exactly when the observation is positive, which gives the two
        // constraint forms noted above.
        body.add(LITERAL(o.getAtom(), !o.isNegative()));
        constraints.emplace_back(std::move(body));
    }
    // Observations are already constraints here, so a single error run still rejects selections
    // that break them.
    if (diagnosisSubMode == 2) return addSingleErrorGuess(rules, hypotheses);
    addHypothesisGuess(rules, hypotheses);

    if (diagnosisSubMode == 3) {
        // :~ h_i. [w_i:1], the weight held times 1000 (the reader bounds it).
        for (const WEIGHTEDATOM& h : hypotheses) {
            CONJUNCTION body;
            body.add(LITERAL(h.atom, false));
            // A weight of 2 gives the weak constraint ":~ h. [2000:1]", all at level 1.
            weakConstraints.emplace_back(std::move(body), TERM::integer(h.weight * 1000), TERM::integer(1));
        }
    } else if (diagnosisSubMode == 1) {
        // Only the theory's rules are tested; the guess rules appended above are disjunctive by
        // construction.
        for (size_t i = 0; i < r; ++i)
            if (rules[i].isDisjunctive())
                return refuse(
                    "Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is "
                    "$Sigma^P_3$ hard!");
        bool negation = false;
        for (size_t i = 0; i < r; ++i)
            if (rules[i].getBody() && rules[i].getBody()->hasNegative()) negation = true;
        for (const LITERAL& o : observations)
            if (o.isNegative()) negation = true;
        if (negation)
            return refuse(
                "Minimal diagnostic reasoning not yet implemented for theories with negation or negative "
                "observations.");
        if (theoryHasAggregates(rules, r, constraints, c)) return refuse(AggregatesRefused);
        addMinimalityCheck(rules, r, hypotheses, observations, constraints, c);
    }
    return true;
}

}  // namespace

// The constant's text is the decimal number: i = 12 gives the constant "12".
TERM hypothesisNumber(size_t i) { return TERM::constant(std::to_string(i).c_str()); }

ATOM solAtom(size_t i) { return ATOM("_sol", {hypothesisNumber(i)}, PREDICATE_NAMES::IDB); }

// Accepts only a constant of decimal digits with a value in 1 .. hypotheses. Anything else yields
// 0, which names no hypothesis.
size_t selectedNumber(const ATOM& sol, size_t hypotheses) {
    const std::vector<TERM>& args = sol.getParams();
    if (args.empty() || !args[0].isConst()) return 0;
    const char* text = args[0].getName();
    size_t k = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        k = k * 10 + size_t(*c - '0');
        // The bound is checked after each digit, so a long digit string is rejected before k can
        // overflow. For example, "12" with 5 hypotheses gives k = 1, then 12, which exceeds 5 and
        // returns 0.
        if (k > hypotheses) return 0;
    }
    return k;
}

void addHypothesisRules(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses) {
    // Number i names hypotheses[i - 1]; the same numbering is used by every helper below and by
    // selectedNumber.
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        CONJUNCTION body;
        body.add(LITERAL(solAtom(i), false));
        rules.emplace_back(DISJUNCTION{hypotheses[i - 1].atom}, std::move(body));
    }
}

void addHypothesisConstraints(std::vector<CONSTRAINT>& constraints, const std::vector<WEIGHTEDATOM>& hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        CONJUNCTION body;
        body.add(LITERAL(hypotheses[i - 1].atom, false));
        // The second literal is negative, so h_i can hold only when hypothesis i is selected.
        body.add(LITERAL(solAtom(i), true));
        constraints.emplace_back(std::move(body));
    }
}

void addHypothesisGuess(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        rules.emplace_back(DISJUNCTION{solAtom(i), ATOM("_notsol", {hypothesisNumber(i)}, PREDICATE_NAMES::IDB)});
}

bool addSingleErrorGuess(std::vector<RULE>& rules, const std::vector<WEIGHTEDATOM>& hypotheses) {
    // With no hypotheses the disjunction would be an empty head, so the run is refused instead.
    if (hypotheses.empty()) return refuse("Cannot perform single error diagnostic reasoning without hypotheses.");
    DISJUNCTION head;
    // Builds a single rule whose head is _sol(1) v ... v _sol(n), so exactly the single choices
    // are guessed.
    head.reserve(hypotheses.size());
    for (size_t i = 1; i <= hypotheses.size(); ++i) head.push_back(solAtom(i));
    rules.emplace_back(std::move(head));
    return true;
}

bool rewriteDiagnosisProblem(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                             std::vector<WEAKCONSTRAINT>& weakConstraints,
                             const std::vector<WEIGHTEDATOM>& hypotheses, const std::vector<LITERAL>& observations) {
    // Refused before anything is appended, so the program is left as read.
    if (Query) return refuse("Cannot perform diagnostic reasoning in the presence of a query.");
    if (FRONTEND == FRONTEND_DIAGNOSIS_REITER) return rewriteReiter(rules, constraints, hypotheses, observations);
    return rewriteAbductive(rules, constraints, weakConstraints, hypotheses, observations);
}

}  // namespace quarn
