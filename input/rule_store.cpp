#include "input/rule_store.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/internal_error.h"
#include "core/object.h"
#include "core/program.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/safety.h"

namespace quarn {

bool RulesGround = true;
bool ConstraintsGround = true;
bool WConstraintsGround = true;

namespace {

// The term with every occurrence of x replaced by r, at any depth; changed
// compound terms are rebuilt and interned.
TERM substituteTerm(TERM t, TERM r, TERM x) {
    if (compare(t, x) == 0) return r;
    if (!t.isComplex()) return t;
    // Copy what is needed: interning below may move the table's entries.
    const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
    if ((x.isVar() && c.isGround()) || !c.includesTerm(x)) return t;
    const bool function = c.isFunction();
    const bool headTail = c.isHeadTail();
    const uint64_t functor = c.getFunctor();
    std::vector<TERM> args = c.getArgs();
    for (TERM& a : args) a = substituteTerm(a, r, x);
    if (function) return ComplexTermsTable.intern(COMPLEX_TERM::function(functor, std::move(args)));
    if (headTail) return ComplexTermsTable.intern(COMPLEX_TERM::headTail(args[0], args[1]));
    return ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(args)));
}

void substituteInAtom(ATOM& atom, TERM r, TERM x) {
    if (!atom.isAggregate()) {
        for (TERM& t : atom.getParamsForUpdate()) t = substituteTerm(t, r, x);
        return;
    }
    AGGREGATEATOM& agg = atom.getAggregate();
    substituteTermInPositiveBody(agg.getFunction().getConjunction(), r, x);
    bool guardReplaced = false;
    if (compare(agg.upperGuard, x) == 0) {
        agg.upperGuard = r;
        guardReplaced = true;
    }
    if (compare(agg.lowerGuard, x) == 0) {
        agg.lowerGuard = r;
        guardReplaced = true;
    }
    // An assignment whose variable became a value only compares now; left
    // an assignment, the grounder would try to bind the value.
    if (guardReplaced && !agg.lowerGuard.isVar()) agg.isAssignment = false;
}

bool isEquality(const LITERAL& l) {
    if (!l.getAtom().isBuiltin() || l.getAtom().getParams().size() != 2) return false;
    const BUILTIN_TYPE* b = BuiltinRegistry.find(l.getAtom().getPredIndex());
    return b && b->getId() == BUILTIN_EQUALITY;
}

bool isValue(TERM t) { return t.isConst() || t.isInt(); }

// "-p" for p, p for "-p".
std::string complementName(const std::string& name) {
    if (!name.empty() && name[0] == '-') return name.substr(1);
    return "-" + name;
}

// Marks, in the ancestors named by the parent list, the atoms that the
// stored atom contradicts.
void complementStep(const ATOM& atom, const std::vector<unsigned>* parents) {
    if (!parents || parents->empty()) return;
    ATOM complement;
    if (!ATOM::getAtomByPredName(complementName(atom.getName()), atom.getParams(), complement)) return;
    propagateAtomToObjects(complement, parents);
}

bool literalGround(const LITERAL& l) {
    const ATOM& a = l.getAtom();
    if (!a.isAggregate()) return a.isGround();
    const AGGREGATEATOM& agg = a.getAggregate();
    if (agg.lowerGuard.isVar() || agg.upperGuard.isVar()) return false;
    for (const LITERAL& inner : agg.getFunction().getConjunction())
        if (!literalGround(inner)) return false;
    return true;
}

bool ruleGround(const RULE& rule) {
    if (const DISJUNCTION* head = rule.getHead())
        for (const ATOM& a : *head)
            if (!a.isGround()) return false;
    if (const CONJUNCTION* body = rule.getBody())
        for (const LITERAL& l : *body)
            if (!literalGround(l)) return false;
    return true;
}

// Where the statements being read go: the current object's records, or the
// program's own when no object is registered.
struct Target {
    VATOMSET& facts;
    std::vector<RULE>& rules;
    const std::vector<unsigned>* parents;
};

Target currentTarget() {
    if (CurrentObject < Objects.size()) {
        OID& o = Objects[CurrentObject];
        return {o.facts ? *o.facts : EDB, o.rules ? *o.rules : IDB, o.parents.get()};
    }
    return {EDB, IDB, nullptr};
}

// The predicate gets rules: its facts become rules without body, each in
// the rules of the object that holds it, in set order.
void moveFactsToRules(uint64_t pred) {
    auto move = [pred](VATOMSET& facts, std::vector<RULE>& rules) {
        ATOMSET* set = facts.lookup(pred);
        if (!set) return;
        for (const ATOM& a : *set) rules.emplace_back(DISJUNCTION{a});
        set->clear();
    };
    if (Objects.empty()) {
        move(EDB, IDB);
        return;
    }
    for (OID& o : Objects)
        if (o.facts && o.rules) move(*o.facts, *o.rules);
}

void endStatementScope() {
    StatementVariableCount = 0;
    StatementVariables.clear();
}

std::vector<LONG_STATEMENT> LongStatements;

}  // namespace

void noteLongStatement(const DISJUNCTION* head, const CONJUNCTION* body, LONG_PART bodyPart) {
    if (head && head->size() > MAX_CLAUSE_LITERALS)
        LongStatements.push_back({LONG_PART::RULE_HEAD, CurrentFileName, LineNumber});
    if (body && body->size() > MAX_CLAUSE_LITERALS) LongStatements.push_back({bodyPart, CurrentFileName, LineNumber});
}

const std::vector<LONG_STATEMENT>& longStatements() { return LongStatements; }

void clearLongStatements() { LongStatements.clear(); }

void reportLongStatements(std::initializer_list<LONG_PART> parts, size_t limit) {
    for (const LONG_STATEMENT& s : LongStatements) {
        if (std::find(parts.begin(), parts.end(), s.part) == parts.end()) continue;
        const char* what = s.part == LONG_PART::RULE_HEAD         ? "Rule head"
                           : s.part == LONG_PART::RULE_BODY       ? "Rule body"
                           : s.part == LONG_PART::CONSTRAINT      ? "Constraint"
                           : s.part == LONG_PART::WEAK_CONSTRAINT ? "Weak constraint"
                                                                  : "Query";
        const char* items = s.part == LONG_PART::RULE_HEAD ? " atoms)" : " literals)";
        errorAt(s.file, s.line, std::string(what) + " is too long (at most " + std::to_string(limit) + items);
    }
}

void substituteTermInPositiveBody(CONJUNCTION& body, TERM replacement, TERM replaced) {
    // Signs are not changed, so the positive/negative boundary stays valid.
    for (LITERAL& l : body) substituteInAtom(l.getAtom(), replacement, replaced);
}

void eliminateEqualityBuiltins(DISJUNCTION* head, CONJUNCTION& body) {
    // Each positive equality between a variable and a value binds the
    // variable, in body order: the binding replaces the variable everywhere
    // before the next equality is read, so "X = 1, X = 2" leaves "1 = 2" and
    // "X = 1, Y = X" binds Y to 1 too. Replacing a variable only touches the
    // places that hold it, visited in the order head, body, so compound
    // terms are rebuilt (and interned) in the same order as a sweep over
    // the whole rule per equality would, at the cost of the places only.
    //
    // Only variables written as an argument of a positive equality can ever
    // be bound: a substitution puts values in, never variables.
    std::unordered_map<uint64_t, uint32_t> candidate;  // variable number -> dense number
    for (LITERAL& l : body) {
        if (l.isNegative() || !isEquality(l)) continue;
        for (const TERM& t : l.getAtom().getParams())
            if (t.isVar()) candidate.emplace(t.getIndex(), uint32_t(candidate.size()));
    }
    if (candidate.empty()) return;

    // The places a substitution may change, in the order of the sweep: the
    // head atoms, then the body literals; in an atom its arguments, in an
    // aggregate the literals of its conjunction, then the upper and the
    // lower guard (a guard is replaced only when it is the variable itself).
    struct Place {
        TERM* term;
        AGGREGATEATOM* guardOf;  // the aggregate of a guard, else null
    };
    std::vector<Place> places;
    std::vector<std::pair<uint32_t, uint32_t>> holds;  // (candidate, place), each pair once
    std::vector<uint32_t> lastPlace(candidate.size(), UINT32_MAX);
    auto hold = [&](const TERM& v, uint32_t place) {
        const auto it = candidate.find(v.getIndex());
        if (it == candidate.end() || lastPlace[it->second] == place) return;
        lastPlace[it->second] = place;
        holds.emplace_back(it->second, place);
    };
    auto addPlace = [&](TERM* term, AGGREGATEATOM* guardOf) {
        const uint32_t place = uint32_t(places.size());
        places.push_back({term, guardOf});
        if (term->isVar()) {
            hold(*term, place);
        } else if (term->isComplex() && !guardOf) {
            const COMPLEX_TERM& c = ComplexTermsTable.get(term->getIndex());
            if (!c.isGround()) c.foreachVar([&](const TERM& v) { hold(v, place); });
        }
    };
    // Aggregates nest only through their conjunctions: a short explicit
    // stack of conjunction positions keeps the walk iterative.
    auto addAtom = [&](ATOM& top) {
        struct Frame {
            AGGREGATEATOM* agg;
            CONJUNCTION* conj;
            size_t next;
        };
        std::vector<Frame> stack;
        ATOM* atom = &top;
        for (;;) {
            if (atom) {
                if (!atom->isAggregate()) {
                    for (TERM& t : atom->getParamsForUpdate()) addPlace(&t, nullptr);
                } else {
                    AGGREGATEATOM& agg = atom->getAggregate();
                    stack.push_back({&agg, &agg.getFunction().getConjunction(), 0});
                }
                atom = nullptr;
            }
            if (stack.empty()) return;
            Frame& f = stack.back();
            if (f.next < f.conj->size()) {
                atom = &(*f.conj)[f.next++].getAtom();
                continue;
            }
            AGGREGATEATOM* agg = f.agg;
            stack.pop_back();
            addPlace(&agg->upperGuard, agg);
            addPlace(&agg->lowerGuard, agg);
        }
    };
    if (head)
        for (ATOM& a : *head) addAtom(a);
    for (LITERAL& l : body) addAtom(l.getAtom());

    // The places of each candidate, in sweep order (counting sort).
    std::vector<uint32_t> start(candidate.size() + 1, 0);
    for (const auto& [c, place] : holds) ++start[c + 1];
    for (size_t c = 0; c < candidate.size(); ++c) start[c + 1] += start[c];
    std::vector<uint32_t> placesOf(holds.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto& [c, place] : holds) placesOf[fill[c]++] = place;
    }

    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& l = body[i];
        // A negated equality constrains but binds nothing: it stays as written.
        if (l.isNegative() || !isEquality(l)) continue;
        const TERM a = l.getAtom().getParams()[0];
        const TERM b = l.getAtom().getParams()[1];
        TERM variable, value;
        if (a.isVar() && isValue(b)) {
            variable = a;
            value = b;
        } else if (isValue(a) && b.isVar()) {
            variable = b;
            value = a;
        } else {
            continue;
        }
        const auto found = candidate.find(variable.getIndex());
        if (found == candidate.end()) internalError("equality elimination: variable not indexed");
        const uint32_t c = found->second;
        for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
            const Place& p = places[placesOf[k]];
            if (!p.guardOf) {
                *p.term = substituteTerm(*p.term, value, variable);
            } else if (compare(*p.term, variable) == 0) {
                *p.term = value;
                // An assignment whose variable became a value only compares
                // now; left an assignment, the grounder would try to bind it.
                if (!p.guardOf->lowerGuard.isVar()) p.guardOf->isAssignment = false;
            }
        }
    }
}

namespace {

// One flag per predicate index reserved by reserveHeadPredicate.
std::vector<bool> ReservedHeads;

// What a reserved predicate refuses: "rules or facts", "imported rows".
std::string refusal(uint64_t predicate, const char* refused) {
    return "the predicate " + PredicatesTable.getName(predicate) + " is the answer of an SQL statement and takes no " +
           refused;
}

}  // namespace

bool isReservedHead(uint64_t predicate) { return predicate < ReservedHeads.size() && ReservedHeads[predicate]; }

bool refuseReservedHead(uint64_t predicate) {
    if (!isReservedHead(predicate)) return false;
    countedError(refusal(predicate, "rules or facts"));
    return true;
}

bool refuseReservedImport(uint64_t predicate) {
    if (!isReservedHead(predicate)) return false;
    countedError(refusal(predicate, "imported rows"));
    return true;
}

bool refuseReservedImport(uint64_t predicate, const std::string& file, unsigned line) {
    if (!isReservedHead(predicate)) return false;
    errorAt(file, line, refusal(predicate, "imported rows"));
    ++ParseErrors;
    return true;
}

void reserveHeadPredicate(uint64_t predicate) {
    if (isReservedHead(predicate)) return;
    if (predicate >= ReservedHeads.size()) ReservedHeads.resize(predicate + 1, false);
    ReservedHeads[predicate] = true;
    // The imports read before into the predicate are refused now, each at
    // its directive.
    const std::string name = PredicatesTable.getName(predicate);
    std::erase_if(ODBCImports, [&](const ODBC_IMPORT& import) {
        return import.predicate == name && refuseReservedImport(predicate, import.file, import.line);
    });
}

void clearReservedHeads() { ReservedHeads.clear(); }

bool takesFacts(uint64_t predicate) {
    const PREDICATE_NAMES::TYPE kind = PredicatesTable.getKind(predicate);
    const bool extensional = kind == PREDICATE_NAMES::UNKNOWN || kind == PREDICATE_NAMES::EDB;
    PredicatesTable.setKind(predicate, extensional ? PREDICATE_NAMES::EDB : PREDICATE_NAMES::IDB);
    return extensional;
}

void storeRule(RULE& rule) {
    DISJUNCTION* head = rule.getHead();
    if (CONJUNCTION* body = rule.getBody()) eliminateEqualityBuiltins(head, *body);

    if (!isSafeRule(rule)) {
        countedError("Rule is not safe");
        endStatementScope();
        return;
    }

    if (head)
        for (const ATOM& atom : *head)
            if (refuseReservedHead(atom.getPredIndex())) {
                endStatementScope();
                return;
            }

    noteLongStatement(head, rule.getBody(), LONG_PART::RULE_BODY);
    Target target = currentTarget();
    const bool fact = !rule.getBody() && head && head->size() == 1;
    if (fact) {
        const ATOM& atom = (*head)[0];
        if (takesFacts(atom.getPredIndex()))
            target.facts.addFact(atom);
        else
            target.rules.push_back(rule);
        complementStep(atom, target.parents);
    } else if (head && !head->empty()) {
        for (const ATOM& atom : *head) {
            const uint64_t pred = atom.getPredIndex();
            const PREDICATE_NAMES::TYPE kind = PredicatesTable.getKind(pred);
            if (kind == PREDICATE_NAMES::IDB) continue;
            PredicatesTable.setKind(pred, PREDICATE_NAMES::IDB);
            if (kind != PREDICATE_NAMES::UNKNOWN) moveFactsToRules(pred);
        }
        if (StatementVariableCount != 0 || !ruleGround(rule)) RulesGround = false;
        target.rules.push_back(rule);
        for (const ATOM& atom : *head) complementStep(atom, target.parents);
    }
    endStatementScope();
}

void storeFact(uint64_t predicate, const TERM* args, unsigned arity) {
    const auto atom = [&] { return ATOM(predicate, std::vector<TERM>(args, args + arity)); };
    for (unsigned i = 0; i < arity; ++i) {
        const TERM t = args[i];
        if (t.isVar() || (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround())) {
            // A variable: the safety check of the rule path reports it.
            storeRule(RULE(DISJUNCTION{atom()}));
            return;
        }
    }
    // Ground, so safe; one head atom, so not too long.
    Target target = currentTarget();
    if (takesFacts(predicate)) {
        const PACKED_ARGS packed(args, arity);
        target.facts.addFact(predicate, arity, packed.data());
    } else {
        // A predicate with rules (a reserved one among them): the rule path.
        storeRule(RULE(DISJUNCTION{atom()}));
        return;
    }
    if (target.parents && !target.parents->empty()) complementStep(atom(), target.parents);
    endStatementScope();
}

}  // namespace quarn
