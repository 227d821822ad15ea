// Ground clause storage: the three clause steps (rule, constraint, weak
// constraint), which order the body and run the join, and the callbacks
// that simplify each complete instance against what is known, number its
// atoms and store it in the ground program, or record a derived fact.
//
// Numbering within one instance: the atoms of the kept body literals first,
// in body order, then the head atoms in head order (the element atoms of an
// aggregate got theirs when the join matched it).
#include <iostream>
#include <string>

#include "core/aggregate.h"
#include "core/complex_term.h"
#include "core/cost.h"
#include "core/internal_error.h"
#include "core/program.h"
#include "core/settings.h"
#include "instantiation/grounding.h"

namespace quarn {

void GROUNDING::PrintWeakConstraint(std::ostream& out, const WEAKCONSTRAINT& wc) {
    out << ":~ ";
    const CONJUNCTION& body = wc.getBody();
    for (size_t i = 0; i < body.size(); ++i) {
        if (i) out << ", ";
        out << body[i];
    }
    out << ". [";
    const TERM w = wc.getWeight();
    if (w.isInt())
        out << w.getInt() / 1000;
    else
        out << w;
    out << ':' << wc.getLevel() << ']';
}

PREDICATE_ATOMS& GROUNDING::StoreOf(uint64_t predicate) {
    if (predicate >= atoms.size()) internalError("predicate unknown to the grounder");
    return atoms[predicate];
}

BODY_CONTEXT GROUNDING::MakeContext(bool withDeltaCounts) {
    BODY_CONTEXT context;
    context.knownCounts = knownCounts.data();
    context.deltaCounts = withDeltaCounts ? deltaCounts.data() : nullptr;
    context.solvedFlags = solved.data();
    context.noUndefinedFlags = noUndefined.data();
    context.statistics = statistics.get();
    context.variableCount = variableCount;
    return context;
}

GATOM GROUNDING::NumberAtom(uint64_t predicate, uint32_t id) {
    PREDICATE_ATOMS& store = atoms[predicate];
    uint32_t g = store.gatom(id);
    if (g == NO_ATOM) {
        if (appendAtoms) {
            // The store has no number for the atom, so neither has the table.
            if (GroundAtomsFrozen) internalError("freeze violation");
            g = GroundAtomsTable.append(predicate, store.args(id), store.getArity());
        } else {
            const auto [number, isNew] = GroundAtomsTable.add(predicate, store.args(id), store.getArity());
            if (isNew && GroundAtomsFrozen) internalError("freeze violation");
            g = number;
        }
        store.setGatom(id, g);
        if (gatomOwner.size() <= g) gatomOwner.resize(size_t(g) + 1, NO_ATOM);
        gatomOwner[g] = id;
    }
    return GATOM::fromIndex(g);
}

void GROUNDING::CollectHeadVariables(const RULE& rule, std::vector<uint8_t>& relevant) const {
    relevant.assign(variableCount, 0);
    if (!rule.getHead()) return;
    for (const ATOM& a : *rule.getHead())
        for (const TERM& t : a.getParams()) {
            if (t.isVar()) {
                if (t.getIndex() < relevant.size()) relevant[t.getIndex()] = 1;
            } else if (t.isComplex()) {
                ComplexTermsTable.get(t.getIndex()).foreachVar([&](const TERM& v) {
                    if (v.getIndex() < relevant.size()) relevant[v.getIndex()] = 1;
                });
            }
        }
}

// ---- The clause steps ----------------------------------------------------------

void GROUNDING::InstantiateRule(RULE& rule, bool exitRule, bool& derived, unsigned iteration, unsigned component) {
    CONJUNCTION* body = rule.getBody();
    if (!body) {
        AddGroundRule(rule, derived, true, component);
        return;
    }
    for (auto it = body->pos_begin(); it != body->pos_end(); ++it)
        if (it->getAtom().getKind() == PREDICATE_NAMES::UNKNOWN) return;
    OrderedBody ordered(*body, MakeContext(true), exitRule, iteration);
    if (ordered.aggregateFlag == 2) {
        status = 2;
        return;
    }
    if (ordered.builtinFlag == 2) {
        status = 3;
        return;
    }
    if (ordered.unsatisfiable) {
        if (exitRule || !SemiNaiveEvaluation) return;
        while (ordered.unsatisfiable) {
            if (ordered.final || ordered.deltaIndex == -1 || ordered.deltaIndex == ordered.lastRecursive) return;
            ordered.NextDeltaVariant();
            if (ordered.aggregateFlag == 2 || ordered.builtinFlag == 2) {
                status = ordered.aggregateFlag == 2 ? 2 : 3;
                return;
            }
        }
    }
    std::vector<uint8_t> relevant;
    CollectHeadVariables(rule, relevant);
    InstantiateBody<RULE>(ordered, CLAUSE_RULE, exitRule, rule, derived, true, &GROUNDING::AddGroundRule, component,
                          &relevant);
}

void GROUNDING::InstantiateConstraint(CONSTRAINT& constraint, unsigned iteration) {
    OrderedBody ordered(constraint.getBody(), MakeContext(false), true, iteration);
    if (ordered.aggregateFlag == 2) {
        status = 2;
        return;
    }
    if (ordered.builtinFlag == 2) {
        status = 3;
        return;
    }
    if (ordered.unsatisfiable) return;
    bool flag = false;
    InstantiateBody<CONSTRAINT>(ordered, CLAUSE_CONSTRAINT, flag, constraint, flag, false,
                                &GROUNDING::AddGroundConstraint, ~0u, nullptr);
}

void GROUNDING::InstantiateWeakConstraint(WEAKCONSTRAINT& weakConstraint, unsigned iteration) {
    OrderedBody ordered(weakConstraint.getBody(), MakeContext(false), true, iteration);
    if (ordered.aggregateFlag == 2) {
        status = 2;
        return;
    }
    if (ordered.builtinFlag == 2) {
        status = 3;
        return;
    }
    if (ordered.unsatisfiable) return;
    bool flag = false;
    InstantiateBody<WEAKCONSTRAINT>(ordered, CLAUSE_WEAK_CONSTRAINT, flag, weakConstraint, flag, false,
                                    &GROUNDING::AddGroundWeakConstraint, ~0u, nullptr);
}

// ---- Tests on a rule instance ----------------------------------------------------

namespace {

// True when `term` is or holds, at any depth, a plain list of more than
// `limit` elements: a list that grows inside a function term must stop at
// the limit too.
bool holdsLongList(const COMPLEX_TERM& term, unsigned limit) {
    if (term.isList() && !term.isHeadTail() && term.getArgs().size() > limit) return true;
    for (const TERM& t : term.getArgs())
        if (t.isComplex() && holdsLongList(ComplexTermsTable.get(t.getIndex()), limit)) return true;
    return false;
}

}  // namespace

bool GROUNDING::ViolatesTermLimits(const DISJUNCTION& head) {
    for (const ATOM& h : head)
        for (const TERM& t : h.getParams()) {
            if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).areListsProperlyBound(substitution.data()))
                return true;
            if (MaxNestingLevel == 0 && MaxListElements == 0) continue;
            TERM value = t;
            if (t.isVar()) {
                value = substitution[t.getIndex()];
            } else if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround()) {
                value = ComplexTermsTable.get(t.getIndex()).bindVars(substitution.data());
            }
            if (!value.isComplex()) continue;
            const COMPLEX_TERM& c = ComplexTermsTable.get(value.getIndex());
            if (MaxNestingLevel != 0 && c.getNestingLevel() > MaxNestingLevel) return true;
            if (MaxListElements != 0 && holdsLongList(c, MaxListElements)) return true;
        }
    return false;
}

void GROUNDING::EnterHeadAtoms(const DISJUNCTION& head) {
    headAtoms.clear();
    for (const ATOM& h : head) {
        const uint64_t predicate = h.getPredIndex();
        PREDICATE_ATOMS& store = StoreOf(predicate);
        if (tuple.size() < store.getArity()) tuple.resize(store.getArity());
        GroundArgs(h, tuple.data());
        headAtoms.emplace_back(predicate, store.insert(tuple.data()));
    }
}

bool GROUNDING::HeadAlreadyTrue() const {
    for (const auto& [predicate, id] : headAtoms) {
        const PREDICATE_ATOMS& store = atoms[predicate];
        if (store.inI(id) == IS_TRUE || store.inDelta(id) == IS_TRUE || store.inNew(id) == IS_TRUE) return true;
    }
    return false;
}

// ---- Ground bodies -----------------------------------------------------------------

namespace {

// The atom of the same ground function that holds exactly when the
// aggregate has a value: "#min" and "#max" have one once an element is
// true, and element values are never negative, so the range from 0 to
// 2147483647 (as in "#max{...} >= 0") takes in every value, 2147483647
// itself too. It shares the function, and so its bounds, with the atom it
// is made from.
ATOM valueAtom(const ATOM& ground) {
    ATOM atom(ground);
    AGGREGATEATOM& a = atom.getAggregate();
    a.lowerGuard = TERM::integer(0);
    a.lowerInclusive = true;
    a.upperGuard = TERM::integer(INT32_MAX);
    a.upperInclusive = true;
    a.isAssignment = false;
    return atom;
}

}  // namespace

void GROUNDING::GroundBody(GCONJUNCTION& target, CONJUNCTION& body, bool withDelta) {
    // Each literal once: the first occurrence stays, in the body's order.
    const auto addUnique = [&](GATOM atom, bool negative) {
        if (bodyLiterals.mark(atom, negative)) target.add(GLITERAL(atom, negative));
    };
    for (LITERAL& literal : body) {
        ATOM& atom = literal.getAtom();
        const bool negative = literal.isNegative();
        if (atom.isAggregate()) {
            AGGREGATEATOM& a = atom.getAggregate();
            const CONJUNCTION& innerConjunction = a.getFunction().getConjunction();
            if (innerConjunction.empty()) continue;
            const uint64_t innerPredicate = innerConjunction[0].getAtom().getPredIndex();
            if (noUndefined[innerPredicate] || a.isAssignment) continue;
            const AggregateVerdict verdict = CompareAggregate(a);
            if (verdict == AggregateVerdict::GUARD_NOT_INTEGER) continue;
            // Without a value a negated "#min" or "#max" fails as a positive
            // one does. While no element is true its elements may all turn
            // out false, so the body also takes the atom that holds exactly
            // when there is a value (valueAtom), which the search decides.
            const bool needsValue = negative && !a.getFunction().hasTrueValue();
            // Whether the literal itself goes into the body: instantiation
            // has not decided it.
            bool literalUndecided = true;
            if (!negative) {
                if (verdict == AggregateVerdict::CERTAINLY_TRUE) continue;
            } else if (verdict == AggregateVerdict::CERTAINLY_FALSE) {
                if (!needsValue) continue;
                literalUndecided = false;  // it holds once the aggregate has a value
            }
            ATOM ground(atom, substitution.data());
            AGGREGATEATOM& ga = ground.getAggregate();
            if (!ga.ownsFunction()) internalError("ground aggregate without function");
            AGGREGATEFUNCTION& f = *ga.function;
            if (f.getOwnGroundSet()) {
                f.setGroundSetIndex(AggregateSetsTable.add(std::move(f.ownGroundSet())).first);
                f.releaseGroundSet();
            }
            const auto [index, isNew] = AggregateFunctionsTable.add(f);
            ga.functionIndex = index;
            ga.function.reset();
            if (isNew) ++GroundAggregateCount;
            if (literalUndecided) addUnique(GATOM(ground), negative);
            if (needsValue) addUnique(GATOM(valueAtom(ground)), false);
            continue;
        }
        const PREDICATE_NAMES::TYPE kind = atom.getKind();
        if (kind != PREDICATE_NAMES::IDB && kind != PREDICATE_NAMES::QUERY) continue;
        const uint64_t predicate = atom.getPredIndex();
        PREDICATE_ATOMS& store = StoreOf(predicate);
        if (tuple.size() < store.getArity()) tuple.resize(store.getArity());
        GroundArgs(atom, tuple.data());
        uint32_t id = store.find(tuple.data());
        if (!negative) {
            if (id != NO_ATOM && (store.inI(id) == IS_TRUE || (withDelta && store.inDelta(id) == IS_TRUE))) continue;
            if (id == NO_ATOM) id = store.insert(tuple.data());
            addUnique(NumberAtom(predicate, id), false);
            continue;
        }
        if (solved[predicate]) {
            if (noUndefined[predicate]) continue;  // the atom is false
            if (id == NO_ATOM ||
                !(store.inI(id) == IS_UNDEFINED || (withDelta && store.inDelta(id) == IS_UNDEFINED)))
                continue;
        }
        if (id == NO_ATOM) id = store.insert(tuple.data());
        addUnique(NumberAtom(predicate, id), true);
    }
    bodyLiterals.reset();
}

// ---- The callbacks ---------------------------------------------------------------

void GROUNDING::AddGroundRule(RULE& rule, bool& derived, bool withDelta, unsigned) {
    const DISJUNCTION& head = *rule.getHead();
    if (ViolatesTermLimits(head)) return;
    // The head atoms are entered in their stores once; an atom entered but
    // in no interpretation is not seen by anyone.
    EnterHeadAtoms(head);
    if (HeadAlreadyTrue()) return;
    GCONJUNCTION body;
    if (rule.getBody()) GroundBody(body, *rule.getBody(), withDelta);
    const bool hasBody = !body.empty();

    auto deriveFact = [&](uint64_t predicate, uint32_t id) {
        PREDICATE_ATOMS& store = atoms[predicate];
        if (store.inNew(id) != IS_UNDEFINED) {
            derived = true;
            ++newCounts[predicate];
        }
        store.setNew(id, IS_TRUE);
        store.newTrue.push_back(id);
        NoteNewAtom(predicate);
    };
    if (!hasBody && headAtoms.size() == 1) {
        deriveFact(headAtoms[0].first, headAtoms[0].second);
        return;
    }
    GDISJUNCTION groundHead;
    groundHead.reserve(headAtoms.size());
    size_t distinct = 0;
    for (size_t k = 0; k < headAtoms.size(); ++k) {
        const GATOM g = NumberAtom(headAtoms[k].first, headAtoms[k].second);
        bool seen = false;
        for (GATOM x : groundHead) seen = seen || x == g;
        if (seen) continue;
        groundHead.push_back(g);
        headAtoms[distinct++] = headAtoms[k];
    }
    headAtoms.resize(distinct);
    if (!hasBody && groundHead.size() == 1) {
        deriveFact(headAtoms[0].first, headAtoms[0].second);
        return;
    }
    GRULE& stored = hasBody ? GroundIDB.emplace_back(std::move(groundHead), std::move(body))
                            : GroundIDB.emplace_back(std::move(groundHead));
    stored.planStatement = rule.planStatement;
    for (const auto& [predicate, id] : headAtoms) {
        PREDICATE_ATOMS& store = atoms[predicate];
        if (store.inI(id) == IS_UNDEFINED || store.inDelta(id) == IS_UNDEFINED || store.inNew(id) == IS_UNDEFINED)
            continue;
        derived = true;
        store.setNew(id, IS_UNDEFINED);
        store.newUndefined.push_back(id);
        NoteNewAtom(predicate);
        noUndefined[predicate] = 0;
        ++newCounts[predicate];
    }
}

void GROUNDING::AddGroundConstraint(CONSTRAINT& constraint, bool&, bool, unsigned) {
    GCONJUNCTION body;
    GroundBody(body, constraint.getBody(), false);
    if (!body.empty()) {
        if (constraint.planStatement != 0) {
            const int32_t v = constraint.stateTimeVariable;
            const TERM time = v >= 0 && size_t(v) < substitution.size() ? substitution[size_t(v)] : TERM::null();
            GroundConstraintPlanOrigins.push_back(
                {uint32_t(GroundConstraints.size() + groundConstraints.size()), constraint.planStatement, time});
        }
        groundConstraints.emplace_back(std::move(body));
        return;
    }
    status = 1;
    if (printFlag) {
        std::cout << "% The following constraint will always be violated\n"
                  << "% " << constraint << "\n"
                  << "% so this program does not have any answer set.\n"
                  << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
        GroundIDB.clear();
        GroundConstraints.clear();
        GroundConstraintPlanOrigins.clear();
        groundConstraints.clear();
    }
}

void GROUNDING::AddGroundWeakConstraint(WEAKCONSTRAINT& weakConstraint, bool&, bool, unsigned) {
    GCONJUNCTION body;
    GroundBody(body, weakConstraint.getBody(), false);
    auto fail = [&](const char* message) {
        std::cout.flush();
        std::cerr << message;
        PrintWeakConstraint(std::cerr, weakConstraint);
        std::cerr << std::endl;
        quitProcess(1);
    };
    TERM weight = weakConstraint.getWeight();
    if (weight.isVar()) {
        const TERM value = substitution[weight.getIndex()];
        // Weights are held times 1000 in 32 bits: a larger one cannot be held.
        if (!value.isInt() || value.getInt() < 0 || int64_t(value.getInt()) * 1000 > INT32_MAX)
            fail("Weight must be a non-negative integer in ");
        weight = TERM::integer(value.getInt() * 1000);
    }
    TERM level = weakConstraint.getLevel();
    if (level.isVar()) {
        const TERM value = substitution[level.getIndex()];
        if (!value.isInt() || value.getInt() < 1) fail("Level must be a positive integer in ");
        if (value.getInt() > COST::MAX_LEVEL) {
            const std::string message = "Level is too large (at most " + std::to_string(COST::MAX_LEVEL) + ") in ";
            fail(message.c_str());
        }
        level = value;
    }
    if (weight.isInt() && weight.getInt() != 0) {
        std::vector<GWEAKCONSTRAINT>& target = body.empty() ? ViolatedWConstraints : GroundWConstraints;
        target.emplace_back(std::move(body), weight, level);
    }
    if (level.isInt() && level.getInt() > 0 && unsigned(level.getInt()) > MaxWeakLevel)
        MaxWeakLevel = unsigned(level.getInt());
}

}  // namespace quarn
