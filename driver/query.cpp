#include "driver/query.h"

#include <iostream>
#include <vector>

#include "core/aggregate.h"
#include "core/complex_term.h"
#include "core/program.h"
#include "core/settings.h"

namespace quarn {

bool QueryGround = true;
bool GroundQueryAsRule = false;
unsigned VariableCount = 0;

namespace {

// Raises `highest` to the largest variable number in the arguments of a
// plain atom (at any depth); true when one was found.
bool maxVarOfArguments(const ATOM& atom, unsigned& highest) {
    bool found = false;
    for (const TERM& t : atom.getParams()) found |= t.getMaxVar(highest);
    return found;
}

bool maxVarOfTerm(const TERM& t, unsigned& highest) { return t.getMaxVar(highest); }

bool maxVarOfAtom(const ATOM& atom, unsigned& highest);

bool maxVarOfLiterals(const CONJUNCTION& literals, unsigned& highest) {
    bool found = false;
    for (const LITERAL& l : literals) found |= maxVarOfAtom(l.getAtom(), highest);
    return found;
}

// Every variable the instantiator may bind in the atom: the arguments of a
// plain atom; of an aggregate atom its guards, its aggregated variables and
// the atoms of its inner conjunction.
bool maxVarOfAtom(const ATOM& atom, unsigned& highest) {
    if (!atom.isAggregate()) return maxVarOfArguments(atom, highest);
    const AGGREGATEATOM& aggregate = atom.getAggregate();
    bool found = maxVarOfTerm(aggregate.lowerGuard, highest);
    found |= maxVarOfTerm(aggregate.upperGuard, highest);
    if (!aggregate.ownsFunction()) return found;
    const AGGREGATEFUNCTION& function = aggregate.getFunction();
    for (const TERM& v : function.getVariables()) found |= maxVarOfTerm(v, highest);
    found |= maxVarOfLiterals(function.getConjunction(), highest);
    return found;
}

// The variables that make a query literal non-ground: every argument of a
// plain atom; of an aggregate only the guards (its aggregated variables are
// local to it).
bool maxVarOfQueryLiteral(const LITERAL& l, unsigned& highest) {
    const ATOM& atom = l.getAtom();
    if (!atom.isAggregate()) return maxVarOfArguments(atom, highest);
    const AGGREGATEATOM& aggregate = atom.getAggregate();
    bool found = maxVarOfTerm(aggregate.lowerGuard, highest);
    found |= maxVarOfTerm(aggregate.upperGuard, highest);
    return found;
}

// Marks every variable number up to `highest` in `t`, at any depth.
void markVariables(std::vector<bool>& seen, const TERM& t, unsigned highest) {
    auto mark = [&seen, highest](const TERM& v) {
        if (v.getIndex() <= highest) seen[size_t(v.getIndex())] = true;
    };
    if (t.isVar())
        mark(t);
    else if (t.isComplex())
        ComplexTermsTable.get(t.getIndex()).foreachVar(mark);
}

// Marks, up to `highest`, the variable numbers that occur in the query only
// inside aggregates (aggregated variables and their inner literals), never
// as an argument or a guard. Read from the query as written: an auxiliary
// atom holds only the aggregated variables and those bound outside, so a
// variable local to the conjunction is not found in the query as answered.
std::vector<bool> aggregateLocalVariables(const CONJUNCTION& query, unsigned highest) {
    std::vector<bool> inAggregate(size_t(highest) + 1, false), outside(size_t(highest) + 1, false);
    for (const LITERAL& l : query) {
        const ATOM& atom = l.getAtom();
        if (!atom.isAggregate()) {
            for (const TERM& t : atom.getParams()) markVariables(outside, t, highest);
            continue;
        }
        const AGGREGATEATOM& aggregate = atom.getAggregate();
        markVariables(outside, aggregate.lowerGuard, highest);
        markVariables(outside, aggregate.upperGuard, highest);
        if (!aggregate.ownsFunction()) continue;
        const AGGREGATEFUNCTION& function = aggregate.getFunction();
        for (const TERM& t : function.getVariables()) markVariables(inAggregate, t, highest);
        for (const LITERAL& inner : function.getConjunction())
            for (const TERM& t : inner.getAtom().getParams()) markVariables(inAggregate, t, highest);
    }
    std::vector<bool> local(size_t(highest) + 1, false);
    for (unsigned v = 0; v <= highest; ++v) local[v] = inAggregate[v] && !outside[v];
    return local;
}

// The rule "#query(<arguments>) :- <body>.".
void appendQueryRule(std::vector<TERM> arguments, const CONJUNCTION& body) {
    DISJUNCTION head;
    head.emplace_back(QueryPredicateName, std::move(arguments), PREDICATE_NAMES::QUERY);
    IDB.emplace_back(std::move(head), body);
}

// Whether the literal's complement is not its default negation: a "#max"
// or "#min" aggregate over an empty ground set has no value, and the
// literal fails whether it is positive or negative. The constraint that
// forbids the complement would then never fire.
bool failsBothWaysOnEmptySet(const LITERAL& l) {
    const ATOM& atom = l.getAtom();
    if (!atom.isAggregate()) return false;
    const AGGREGATEFUNCTION::TYPE type = atom.getAggregate().getFunction().getType();
    return type == AGGREGATEFUNCTION::MAX || type == AGGREGATEFUNCTION::MIN;
}

void appendQueryConstraint(CONJUNCTION body, unsigned* added) {
    CONSTRAINT c(std::move(body));
    c.queryMark = true;
    Constraints.push_back(std::move(c));
    ++*added;
}

}  // namespace

bool prepareQuery(unsigned* added) {
    const bool braveOrCautious = FRONTEND == FRONTEND_BRAVE || FRONTEND == FRONTEND_CAUTIOUS;
    if (!Query) {
        if (!braveOrCautious) return true;
        std::cout.flush();
        std::cerr << "No query supplied. Cannot continue." << std::endl;
        return false;
    }

    // Whether the query is ground, and the highest variable number of its
    // non-ground literals.
    unsigned highest = 0;
    for (const LITERAL& l : *Query.answered())
        if (maxVarOfQueryLiteral(l, highest)) QueryGround = false;

    // Over weak constraints the verdict belongs to the optimal answer sets:
    // constraints would leave only the answer sets that satisfy the query (or,
    // under cautious reasoning, refute it) and optimise among those.
    if (braveOrCautious && QueryGround && !WConstraints.empty()) {
        GroundQueryAsRule = true;
        appendQueryRule({}, *Query.answered());
        return true;
    }

    if (FRONTEND != FRONTEND_CAUTIOUS) {
        if (FRONTEND != FRONTEND_BRAVE && !QueryGround) {
            std::cout.flush();
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning." << std::endl;
            return false;
        }
        if (QueryGround) {
            // Only answer sets in which every query literal holds remain:
            // each one forbids its complement. A "#max" or "#min" literal,
            // which may fail both ways, is decided as a rule body decides
            // it instead: those literals become the body of "#query", and
            // ":- not #query." keeps the answer sets in which they hold.
            CONJUNCTION decidedByRule;
            for (const LITERAL& l : *Query.answered()) {
                if (failsBothWaysOnEmptySet(l)) {
                    decidedByRule.add(l);
                    continue;
                }
                CONJUNCTION body;
                body.add(LITERAL(l.getAtom(), !l.isNegative()));
                appendQueryConstraint(std::move(body), added);
            }
            if (!decidedByRule.empty()) {
                appendQueryRule({}, decidedByRule);
                CONJUNCTION body;
                body.add(LITERAL(ATOM(QueryPredicateName, PREDICATE_NAMES::QUERY), true));
                appendQueryConstraint(std::move(body), added);
            }
            return true;
        }
        // The ground literals of a non-ground brave query are left to the
        // "#query" rule, whose body holds them, as under cautious reasoning:
        // as constraints they would also remove every answer set of a
        // program in which they hold nowhere, and the run would report no
        // answer set where the query has no answer.
    } else if (QueryGround) {
        // Only answer sets in which the query is false remain: any of them
        // refutes it.
        appendQueryConstraint(*Query.answered(), added);
        return true;
    }

    // A non-ground query: "#query" over every variable number up to the
    // highest, also numbers that do not occur in the query, so that the
    // head's argument positions follow the variable numbering. A number
    // that the query uses only inside an aggregate is left out: nothing
    // binds it outside the aggregate, and an answer would show it unbound.
    const std::vector<bool> local = aggregateLocalVariables(*Query.written(), highest);
    std::vector<TERM> arguments;
    arguments.reserve(size_t(highest) + 1);
    for (unsigned v = 0; v <= highest; ++v)
        if (!local[v]) arguments.push_back(TERM::variable(v));
    appendQueryRule(std::move(arguments), *Query.answered());
    return true;
}

bool getMaxVarOfProgram(unsigned* highest) {
    bool found = false;
    for (const RULE& r : IDB) {
        if (const DISJUNCTION* head = r.getHead())
            for (const ATOM& a : *head) found |= maxVarOfAtom(a, *highest);
        if (const CONJUNCTION* body = r.getBody()) found |= maxVarOfLiterals(*body, *highest);
    }
    for (const CONSTRAINT& c : Constraints) found |= maxVarOfLiterals(c.getBody(), *highest);
    for (const WEAKCONSTRAINT& w : WConstraints) {
        found |= maxVarOfLiterals(w.getBody(), *highest);
        found |= maxVarOfTerm(w.getWeight(), *highest);
        found |= maxVarOfTerm(w.getLevel(), *highest);
    }
    if (Query) found |= maxVarOfLiterals(*Query.answered(), *highest);
    return found;
}

unsigned countProgramVariables() {
    unsigned highest = 0;
    return getMaxVarOfProgram(&highest) ? highest + 1 : 0;
}

void resetQueryState() {
    QueryGround = true;
    GroundQueryAsRule = false;
    VariableCount = 0;
}

}  // namespace quarn
