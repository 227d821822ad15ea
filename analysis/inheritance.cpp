#include "analysis/inheritance.h"

#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/complex_term.h"
#include "core/predicates.h"
#include "core/program.h"

namespace quarn {

namespace {

// Number of the next "__ovr<k>" predicate; only grows within a run.
unsigned OverrideCounter = 0;

bool complementary(const ATOM& a) { return !a.isAggregate() && a.occursComplementary(); }

TERM var(uint64_t number) { return TERM::variable(number); }

// Inserts t as the first argument; the predicate's recorded arity grows by
// one with its first such atom.
void addObjectArgument(ATOM& atom, TERM t) {
    std::vector<TERM>& params = atom.getParamsForUpdate();
    const uint64_t pred = atom.getPredIndex();
    if (params.size() == PredicatesTable.getArity(pred)) PredicatesTable.setArity(pred, unsigned(params.size() + 1));
    params.insert(params.begin(), t);
}

// The arguments of the atoms, without the object argument of atoms of
// complementary predicates, appended to `terms`.
void collectArgumentsWithoutObject(std::vector<TERM>& terms, const DISJUNCTION& atoms) {
    for (const ATOM& a : atoms) {
        const std::vector<TERM>& params = a.getParams();
        if (params.empty()) continue;
        terms.insert(terms.end(), params.begin() + (complementary(a) ? 1 : 0), params.end());
    }
}

// Raises `highest` to every variable of the atom, at any depth, in an
// aggregate also its guards, aggregated variables and inner literals.
void noteVariables(const ATOM& a, unsigned& highest, bool& any) {
    auto note = [&](const TERM& t) {
        if (t.getMaxVar(highest)) any = true;
    };
    if (!a.isAggregate()) {
        for (const TERM& t : a.getParams()) note(t);
        return;
    }
    const AGGREGATEATOM& agg = a.getAggregate();
    note(agg.lowerGuard);
    note(agg.upperGuard);
    for (const TERM& t : agg.getFunction().getVariables()) note(t);
    for (const LITERAL& l : agg.getFunction().getConjunction()) noteVariables(l.getAtom(), highest, any);
}

// 1 + the highest variable number of the body, 0 without variables.
unsigned firstFreeVariable(const CONJUNCTION& body) {
    unsigned highest = 0;
    bool any = false;
    for (const LITERAL& l : body) noteVariables(l.getAtom(), highest, any);
    return any ? highest + 1 : 0;
}

// Replaces the atom p(t) of a complementary predicate by __projp(t), with
// __projp(X) :- p(O, X) made once: p(t) holds in some object.
void projectAtom(ATOM& a) {
    const uint64_t p = a.getPredIndex();
    const std::string projected = "__proj" + std::string(a.getName());
    if (!PredicatesTable.find(projected).second) {
        const size_t n = a.getParams().size();
        if (PredicatesTable.getArity(p) == n) PredicatesTable.setArity(p, unsigned(n + 1));
        std::vector<TERM> headArgs, bodyArgs{var(n)};
        for (size_t k = 0; k < n; ++k) {
            headArgs.push_back(var(k));
            bodyArgs.push_back(var(k));
        }
        ATOM head(projected, std::move(headArgs), PREDICATE_NAMES::IDB);
        CONJUNCTION projection;
        projection.add(LITERAL(ATOM(p, std::move(bodyArgs)), false));
        IDB.emplace_back(DISJUNCTION{std::move(head)}, std::move(projection));
    }
    const uint64_t P =
        PredicatesTable.add(projected, PredicatesTable.getArity(p) - 1, PredicatesTable.getKind(p)).first;
    a = ATOM(P, std::vector<TERM>(a.getParams()));
}

// Gives every positive literal of a complementary predicate its own fresh
// object variable (it may hold in any object), and turns every negative
// one, "not p(t)", into "not __projp(t)": p(t) holds in no object.
// With `projectAll` (the literals inside aggregates, whose local variables
// the grounder does not bind, and weak constraints, which count each tuple
// once) positive literals become __projp(t) as well.
void addObjectArgumentsToBody(CONJUNCTION& body, unsigned& fresh, bool projectAll = false) {
    for (size_t i = 0; i < body.size(); ++i) {
        ATOM& a = body[i].getAtom();
        if (a.isAggregate())
            addObjectArgumentsToBody(a.getAggregate().getFunction().getConjunction(), fresh, true);
        else if (!complementary(a))
            continue;
        else if (body[i].isNegative() || projectAll)
            projectAtom(a);
        else
            addObjectArgument(a, var(fresh++));
    }
}

// Object arguments in one rule: the object's term in the head, fresh
// variables and "__proj" literals in the body.
void rewriteObjectRule(const OID& object, RULE& rule) {
    if (DISJUNCTION* head = rule.getHead())
        for (ATOM& a : *head)
            if (complementary(a)) addObjectArgument(a, object.objectTerm);
    if (CONJUNCTION* body = rule.getBody()) {
        unsigned fresh = firstFreeVariable(*body);
        addObjectArgumentsToBody(*body, fresh);
    }
}

// Adds "not name(t, head arguments without object)" to the rule's body.
void addOverrideCheck(TERM t, RULE& rule, const std::string& name) {
    std::vector<TERM> terms{t};
    collectArgumentsWithoutObject(terms, *rule.getHead());
    if (!rule.getBody()) rule.setBody(std::make_unique<CONJUNCTION>());
    rule.getBody()->add(LITERAL(ATOM(name, std::move(terms), PREDICATE_NAMES::UNKNOWN), true));
}

// Walks the ancestors of objects for addPrecedenceFacts: a work list, and
// a mark per object that names the walk which reached it last, so that a
// new walk starts without clearing the marks.
struct AncestorWalk {
    std::vector<unsigned> stack;
    std::vector<unsigned> reached;  // per object: the last walk that reached it (walks count from 1)
    unsigned walk = 0;
};

// __prec(t, A) for every ancestor A of an object with those parents, each
// once, in the order of a depth-first walk (parents in the order given,
// each ancestor before its own ancestors). In a hierarchy of diamonds one
// ancestor is reached by many paths, exponentially many in its depth.
void addPrecedenceFacts(TERM t, const std::vector<unsigned>* parents, const std::vector<OID>& objects,
                        AncestorWalk& w) {
    if (!parents) return;
    if (w.reached.size() < objects.size()) w.reached.resize(objects.size(), 0);
    ++w.walk;
    w.stack.assign(parents->rbegin(), parents->rend());
    while (!w.stack.empty()) {
        const unsigned q = w.stack.back();
        w.stack.pop_back();
        if (w.reached[q] == w.walk) continue;
        w.reached[q] = w.walk;
        EDB.add(ATOM("__prec", {t, objects[q].objectTerm}, PREDICATE_NAMES::EDB));
        if (const std::vector<unsigned>* above = objects[q].parents.get())
            w.stack.insert(w.stack.end(), above->rbegin(), above->rend());
    }
}

// __ovrp(O, X0..Xn-1) :- c(Xn, X0..Xn-1), __prec(Xn, O) for each atom p(...)
// of the override set, c the complement of p: a descendant of O concludes
// the complement.
void addOverrideAtoms(const OID& object) {
    if (!object.overrides) return;
    for (const ATOM& a : *object.overrides) {
        const std::string p = a.getName();
        const size_t n = a.getParams().size();
        const std::string c = complementName(p);
        const auto [ci, known] = PredicatesTable.find(c);
        if (known && PredicatesTable.getArity(ci) < n + 1) PredicatesTable.setArity(ci, unsigned(n + 1));
        std::vector<TERM> headArgs{object.objectTerm}, bodyArgs{var(n)};
        for (size_t k = 0; k < n; ++k) {
            headArgs.push_back(var(k));
            bodyArgs.push_back(var(k));
        }
        CONJUNCTION body;
        body.add(LITERAL(ATOM(c, std::move(bodyArgs), PREDICATE_NAMES::UNKNOWN), false));
        body.add(LITERAL(ATOM("__prec", {var(n), object.objectTerm}, PREDICATE_NAMES::UNKNOWN), false));
        IDB.emplace_back(DISJUNCTION{ATOM("__ovr" + p, std::move(headArgs), PREDICATE_NAMES::IDB)}, std::move(body));
    }
}

bool allHeadAtomsOverridden(const OID& object, const RULE& rule) {
    if (!object.overrides || !rule.getHead() || rule.getHead()->empty()) return false;
    for (const ATOM& a : *rule.getHead())
        if (!object.overrides->contains(a)) return false;
    return true;
}

// Moves one object's facts and rules into EDB and IDB, rewriting them.
void addObjectFactsAndRules(OID& object) {
    VATOMSET& facts = *object.facts;
    const bool factsAreEDB = &facts == &EDB;
    for (size_t pred = facts.next(0); pred < facts.size(); pred = facts.next(pred + 1)) {
        if (facts[pred].empty()) continue;
        ATOMSET rewritten;
        for (const ATOM& fact : facts[pred]) {
            ATOM f = fact;
            if (complementary(f)) addObjectArgument(f, object.objectTerm);
            if (!factsAreEDB) EDB.add(f);
            rewritten.insert(std::move(f));
        }
        // All facts of one predicate get the same first argument, so their
        // relative order stays.
        facts[pred] = std::move(rewritten);
    }

    std::vector<RULE>& rules = *object.rules;
    const bool rulesAreIDB = &rules == &IDB;
    const size_t count = rules.size();
    for (size_t i = 0; i < count; ++i) {
        // By position: the rewriting appends to IDB, which may be `rules`.
        const bool overridden = allHeadAtomsOverridden(object, rules[i]);
        rewriteObjectRule(object, rules[i]);
        if (overridden) {
            const std::string name = "__ovr" + std::to_string(OverrideCounter++);
            addOverrideCheck(object.objectTerm, rules[i], name);
            std::vector<TERM> headArgs{object.objectTerm};
            collectArgumentsWithoutObject(headArgs, *rules[i].getHead());
            CONJUNCTION body;
            for (const ATOM& h : *rules[i].getHead())
                body.add(LITERAL(ATOM("__ovr" + std::string(h.getName()), h.getParams(), PREDICATE_NAMES::UNKNOWN),
                                 false));
            RULE blocked(DISJUNCTION{ATOM(name, std::move(headArgs), PREDICATE_NAMES::IDB)}, std::move(body));
            IDB.push_back(std::move(blocked));
        }
        if (!rulesAreIDB) IDB.push_back(rules[i]);
    }
}

// A fact that a descendant contradicts needs the override test, which only
// rules can carry: its predicate's facts become rules without body in every
// object, as when a predicate gets its first rule while reading.
void turnOverriddenFactsIntoRules(std::vector<OID>& objects) {
    for (const OID& object : objects) {
        if (!object.overrides) continue;
        for (const ATOM& a : *object.overrides) {
            const uint64_t pred = a.getPredIndex();
            if (!object.facts->contains(a)) continue;
            for (OID& o : objects) {
                ATOMSET* facts = o.facts && o.rules ? o.facts->lookup(pred) : nullptr;
                if (!facts) continue;
                for (const ATOM& f : *facts) o.rules->emplace_back(DISJUNCTION{f});
                facts->clear();
            }
            PredicatesTable.setKind(pred, PREDICATE_NAMES::IDB);
        }
    }
}

}  // namespace

std::string complementName(const std::string& name) {
    if (!name.empty() && name[0] == '-') return name.substr(1);
    return "-" + name;
}

void rewriteInheritance(std::vector<OID>& objects) {
    turnOverriddenFactsIntoRules(objects);
    AncestorWalk walk;
    for (OID& object : objects) {
        addPrecedenceFacts(object.objectTerm, object.parents.get(), objects, walk);
        addOverrideAtoms(object);
        addObjectFactsAndRules(object);
    }
    for (CONSTRAINT& c : Constraints) {
        unsigned fresh = firstFreeVariable(c.getBody());
        addObjectArgumentsToBody(c.getBody(), fresh);
    }
    // Weak constraints too: left as they are, their atoms would not match
    // the predicates' new arity.
    for (WEAKCONSTRAINT& w : WConstraints) {
        unsigned fresh = firstFreeVariable(w.getBody());
        addObjectArgumentsToBody(w.getBody(), fresh, true);
    }
}

void resetInheritanceState() { OverrideCounter = 0; }

}  // namespace quarn
