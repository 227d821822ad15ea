/*
 * Replaces the inner conjunction of each aggregate literal in a rule body with one literal over an
 * auxiliary IDB predicate, whose rule holds the literals the aggregate needs. The predicate's name
 * encodes its terms and its literals with variables renumbered by first appearance, so aggregates
 * that differ only in variable names share one predicate and its rule is stored once.
 * resolveAggregateDependencies drives the work: it handles aggregates in an order where each one's
 * dependencies are resolved first, gathers their literals into an AggregateConjunction, and calls
 * makeAggregateAuxRule, which names the atom through makeAggregateAuxAtom.
 */
#include "input/aggregate_aux.h"

#include <algorithm>
#include <set>

#include "core/complex_term.h"
#include "core/predicates.h"
#include "input/rule_store.h"

namespace quarn {

// ---- AggregateConjunction --------------------------------------------------

void AggregateConjunction::addInLiteralOrder(const LITERAL& literal) {
    // The two parts keep their order apart, so a negative literal never stops a positive one over
    // the same atom from being added.
    std::vector<LITERAL>& part = literal.isNegative() ? negative : positive;
    // Each part is strictly ascending, so the first atom not below the new
    // one is found by bisection; literals mostly come in ascending order,
    // and then the last one is checked first.
    auto below = [&](const LITERAL& l) { return compare(l.getAtom(), literal.getAtom()) < 0; };
    auto it = part.empty() || below(part.back()) ? part.end() : std::partition_point(part.begin(), part.end(), below);
    // A literal whose atom is already in its part is dropped, so each part keeps no duplicates.
    if (it != part.end() && compare(it->getAtom(), literal.getAtom()) == 0) return;
    part.insert(it, literal);
}

// Positive literals come first, then negative ones, each part in ascending atom order.
CONJUNCTION AggregateConjunction::toConjunction() const {
    CONJUNCTION c;
    for (const LITERAL& l : positive) c.add(l);
    for (const LITERAL& l : negative) c.add(l);
    return c;
}

// ---- Names of auxiliary predicates -----------------------------------------

unsigned AuxVariableMap::codeOf(TERM variable) {
    // try_emplace leaves an existing code untouched, so a variable keeps the code it got first and
    // new variables take consecutive codes in order of first appearance.
    auto [it, inserted] = codes.try_emplace(variable.getIndex(), next);
    if (inserted) ++next;
    return it->second;
}

namespace {

// True when x is arg itself or appears anywhere inside the compound term arg.
bool occursIn(TERM x, TERM arg) {
    return arg == x || (arg.isComplex() && ComplexTermsTable.get(arg.getIndex()).includesTerm(x));
}

bool occursInLiteral(TERM x, const LITERAL& l) {
    for (const TERM& a : l.getAtom().getParams())
        if (occursIn(x, a)) return true;
    return false;
}

// The compound term with each variable replaced by the variable numbered
// with its code; interned. Variables get their codes left to right.
TERM renumberVariables(TERM t, AuxVariableMap& variables) {
    if (t.isVar()) return TERM::variable(variables.codeOf(t));
    // Variables and ground compound terms need no renumbering and come back as they are.
    if (!t.isComplex() || ComplexTermsTable.get(t.getIndex()).isGround()) return t;
    // Copy what is needed: interning below may move the table's entries.
    const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
    const bool function = c.isFunction();
    const bool headTail = c.isHeadTail();
    const uint64_t functor = c.getFunctor();
    std::vector<TERM> args = c.getArgs();
    for (TERM& a : args) a = renumberVariables(a, variables);
    if (function) return ComplexTermsTable.intern(COMPLEX_TERM::function(functor, std::move(args)));
    if (headTail) return ComplexTermsTable.intern(COMPLEX_TERM::headTail(args[0], args[1]));
    return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(args)));
}

void encodeLiteral(const LITERAL& l, std::string& name, AuxVariableMap& variables);

// An aggregate literal stands for its whole shape: guards with their
// comparisons, aggregated variables and inner literals. Two assignments
// Z = #count{X : p(X)} and Z = #count{X : q(X)} must not give the name of
// one conjunction to the other.
void encodeAggregate(const AGGREGATEATOM& a, std::string& name, AuxVariableMap& variables) {
    // Lower guard, aggregated variables, inner literals and upper guard share one variable map
    // with the rest of the name, so a variable keeps one code across all of them.
    const AGGREGATEFUNCTION& f = a.getFunction();
    name += '{';
    encodeAggregateTerms(a.lowerGuard, name, variables);
    name += a.lowerInclusive ? "<=" : "<";
    for (const TERM& v : f.getVariables()) encodeAggregateTerms(v, name, variables);
    name += ':';
    for (const LITERAL& l : f.getConjunction()) encodeLiteral(l, name, variables);
    name += a.upperInclusive ? "<=" : "<";
    encodeAggregateTerms(a.upperGuard, name, variables);
    name += '}';
}

void encodeLiteral(const LITERAL& l, std::string& name, AuxVariableMap& variables) {
    // A negative literal is marked with a leading '!', so p and not p give different names.
    if (l.isNegative()) name += '!';
    name += '~';
    name += std::to_string(l.getAtom().getPredIndex());
    if (l.getAtom().isAggregate()) {
        encodeAggregate(l.getAtom().getAggregate(), name, variables);
        return;
    }
    for (const TERM& t : l.getAtom().getParams()) encodeAggregateTerms(t, name, variables);
}

// The global terms of the aggregate, then its aggregated variables.
std::vector<TERM> auxiliaryTerms(const AGGREGATEATOM& aggregate, const CONJUNCTION& body) {
    // conjunctionIncludesTerm's check against `terms` keeps each global variable once, in the
    // order it first occurs in the inner literals.
    const AGGREGATEFUNCTION& f = aggregate.getFunction();
    std::vector<TERM> terms;
    for (const LITERAL& l : f.getConjunction())
        for (const TERM& arg : l.getAtom().getParams()) {
            if (arg.isVar()) {
                if (conjunctionIncludesTerm(arg, terms, aggregate, body)) terms.push_back(arg);
            } else if (arg.isComplex()) {
                std::set<TERM, TERM_less> vars;
                ComplexTermsTable.get(arg.getIndex()).getComplexVars(vars);
                for (const TERM& v : vars)
                    if (conjunctionIncludesTerm(v, terms, aggregate, body)) terms.push_back(v);
            }
        }
    terms.insert(terms.end(), f.getVariables().begin(), f.getVariables().end());
    return terms;
}

}  // namespace

// Each kind of term has its own prefix ('_' code, '$' constant index, '#' integer, '&' interned
// term), so terms of different kinds never spell the same text; a null constant adds nothing.
void encodeAggregateTerms(TERM term, std::string& name, AuxVariableMap& variables) {
    switch (term.getType()) {
    case TERM::VARIABLE:
        name += '_';
        name += std::to_string(variables.codeOf(term));
        break;
    case TERM::CONSTANT:
        name += '$';
        name += std::to_string(term.getIndex());
        break;
    case TERM::INTEGER:
        name += '#';
        name += std::to_string(term.getInt());
        break;
    case TERM::COMPLEX:
        name += '&';
        name += std::to_string(renumberVariables(term, variables).getIndex());
        break;
    case TERM::NULLCONST:
        break;
    }
}

// A term counts as global when it is not taken yet, is not an aggregated variable, and occurs in a
// positive non-aggregate body literal or is the lower guard of an assignment aggregate in the
// positive body.
bool conjunctionIncludesTerm(TERM t, const std::vector<TERM>& taken, const AGGREGATEATOM& aggregate,
                             const CONJUNCTION& body) {
    if (std::find(taken.begin(), taken.end(), t) != taken.end()) return false;
    const std::vector<TERM>& aggregated = aggregate.getFunction().getVariables();
    if (std::find(aggregated.begin(), aggregated.end(), t) != aggregated.end()) return false;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        if (!it->getAtom().isAggregate()) {
            if (occursInLiteral(t, *it)) return true;
            continue;
        }
        const AGGREGATEATOM& a = it->getAtom().getAggregate();
        if (a.isAssignment && a.lowerGuard == t) return true;
    }
    return false;
}

// ---- Auxiliary atoms and rules ---------------------------------------------

bool makeAggregateAuxAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body,
                          const AggregateConjunction& extended, ATOM& out) {
    // The name is "aux#", the encoded terms, the encoded extended literals, '|' and the arity; for
    // one term Y and extended literal p(Y) with predicate index 5 it reads "aux#", Y's code after
    // '_', "~5", Y's code again after '_', then "|1".
    std::vector<TERM> terms = auxiliaryTerms(aggregate, body);
    std::string name = "aux#";
    AuxVariableMap variables;
    for (const TERM& t : terms) encodeAggregateTerms(t, name, variables);
    for (size_t i = 0; i < extended.size(); ++i) encodeLiteral(extended[i], name, variables);
    name += '|';
    name += std::to_string(terms.size());

    // The lookup runs before the atom is built, so the result is true only for a name that was not
    // yet a predicate.
    const bool existed = PredicatesTable.find(name).second;
    out = ATOM(name, std::move(terms), PREDICATE_NAMES::IDB);
    return !existed;
}

void makeAggregateAuxRule(LITERAL& aggregateLiteral, const CONJUNCTION& body, const AggregateConjunction& extended) {
    AGGREGATEATOM& aggregate = aggregateLiteral.getAtom().getAggregate();
    ATOM aux;
    // An existing name means an equal conjunction already has its auxiliary rule, so it is not
    // stored twice.
    if (makeAggregateAuxAtom(aggregate, body, extended, aux))
        storeRule(RULE(DISJUNCTION{aux}, extended.toConjunction()));
    // Only now: the body read above holds this very literal.
    CONJUNCTION single;
    single.add(LITERAL(std::move(aux), false));
    aggregate.getFunction().getConjunction() = std::move(single);
}

bool resolveAggregateDependencies(AggregateRecords& records, CONJUNCTION& body) {
    const size_t n = body.size();
    // Each pass resolves every aggregate whose dependencies have empty dependency lists; an
    // aggregate resolved earlier in a pass can make a later one ready in the same pass.
    while (records.unresolved != 0 && n != 0) {
        bool anyReady = false;
        for (size_t i = 0; i < n; ++i) {
            std::vector<size_t>& dependencies = records.dependencies[i];
            // An empty list means the literal is not a waiting aggregate or was resolved already;
            // such entries are not rewritten here.
            if (dependencies.empty()) continue;
            const bool ready = std::all_of(dependencies.begin(), dependencies.end(),
                                           [&](size_t j) { return records.dependencies[j].empty(); });
            if (!ready) continue;
            anyReady = true;
            for (size_t j : dependencies) {
                records.extended[i].addInLiteralOrder(body[j]);
                records.global[i].add(body[j]);
                // The dependency's own gathered literals are carried over, so with p(X), aggregate
                // A needing p(X), and aggregate B needing A, B's extended conjunction holds both A
                // (already rewritten) and p(X).
                for (const LITERAL& l : records.global[j]) {
                    records.extended[i].addInLiteralOrder(l);
                    records.global[i].add(l);
                }
                --records.unresolved;
            }
            dependencies.clear();
            makeAggregateAuxRule(body[i], body, records.extended[i]);
        }
        // A pass that resolves nothing means the remaining dependencies form a cycle, and the
        // answer is false.
        if (!anyReady) break;
    }
    return records.unresolved == 0;
}

}  // namespace quarn
