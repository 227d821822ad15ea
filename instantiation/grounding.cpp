// The grounder's run: construction, the components in the graph's order
// with their semi-naive iterations, the merge of Delta into I, the clause
// trace of "-stats-grounding++", the error reports and the clean-up.
#include "instantiation/grounding.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <type_traits>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/complex_term.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/timer.h"

namespace quarn {

namespace {

void raiseToVariables(const ATOM& atom, unsigned& count) {
    unsigned highest = 0;
    auto raise = [&](const TERM& t) {
        if (t.getMaxVar(highest) && highest + 1 > count) count = highest + 1;
    };
    if (!atom.isAggregate()) {
        for (const TERM& t : atom.getParams()) raise(t);
        return;
    }
    const AGGREGATEATOM& a = atom.getAggregate();
    raise(a.lowerGuard);
    raise(a.upperGuard);
    const AGGREGATEFUNCTION& f = a.getFunction();
    for (const TERM& v : f.getVariables()) raise(v);
    for (const LITERAL& l : f.getConjunction()) raiseToVariables(l.getAtom(), count);
}

void raiseToVariables(const CONJUNCTION& body, unsigned& count) {
    for (const LITERAL& l : body) raiseToVariables(l.getAtom(), count);
}

// The number of variable slots the program needs: the caller's count, or
// more when a clause uses a higher variable number.
unsigned programVariableCount(unsigned given) {
    unsigned count = given;
    for (const RULE& r : IDB) {
        if (r.getHead())
            for (const ATOM& a : *r.getHead()) raiseToVariables(a, count);
        if (r.getBody()) raiseToVariables(*r.getBody(), count);
    }
    for (const CONSTRAINT& c : Constraints) raiseToVariables(c.getBody(), count);
    for (const WEAKCONSTRAINT& w : WConstraints) {
        raiseToVariables(w.getBody(), count);
        unsigned highest = 0;
        for (const TERM& t : {w.getWeight(), w.getLevel()})
            if (t.getMaxVar(highest) && highest + 1 > count) count = highest + 1;
    }
    return count;
}

}  // namespace

// A clause as the trace and the error reports show it.
template <typename T>
void GROUNDING::PrintClause(std::ostream& out, const T& clause) {
    if constexpr (std::is_same_v<T, WEAKCONSTRAINT>)
        PrintWeakConstraint(out, clause);
    else
        out << clause;
}

template <typename T>
void GROUNDING::TraceClause(const T& clause) {
    if (!InstantiationTrace) return;
    std::cerr << "               ";
    PrintClause(std::cerr, clause);
    std::cerr << "\n";
    Timers[TIMER_CLAUSE].start();
}

GROUNDING::GROUNDING(const DEPGRAPH<ATOM>& g, bool print, unsigned variables)
    : graph(g), printFlag(print), predicateCount(unsigned(PredicatesTable.size())),
      variableCount(programVariableCount(variables)) {
    // The facts are complete now: they are kept in the flat form from here on.
    EDB.compact();
    appendAtoms = GroundAtomsTable.size() == 0;
    substitution.assign(variableCount, TERM::null());
    trail.reserve(size_t(variableCount) + 1);
    noUndefined.assign(predicateCount, 1);
    solved.assign(predicateCount, 1);
    knownCounts.assign(predicateCount, 0);
    deltaCounts.assign(predicateCount, 0);
    newCounts.assign(predicateCount, 0);
    indices.resize(predicateCount);
    elementIndices.resize(predicateCount);
    listed.assign(predicateCount, 0);
    atoms.reserve(predicateCount);
    for (unsigned p = 0; p < predicateCount; ++p) {
        const PREDICATE_NAMES::TYPE kind = PredicatesTable.getKind(p);
        atoms.emplace_back(kind == PREDICATE_NAMES::BUILTIN || kind == PREDICATE_NAMES::AGGREGATE
                               ? 0u
                               : PredicatesTable.getArity(p));
        if (kind == PREDICATE_NAMES::BUILTIN || kind == PREDICATE_NAMES::AGGREGATE ||
            (graph.hasNode(p) && graph.componentOfNode(p) != DG_NO_COMPONENT))
            solved[p] = 0;
    }
    // The facts, in the order of atoms; every fact counts as known.
    for (size_t p = 0; p < EDB.size() && p < predicateCount; ++p) {
        PREDICATE_ATOMS& store = atoms[p];
        const ATOMSET& facts = EDB[p];
        if (facts.flatForm() && facts.flatArityOf() == store.getArity() && store.size() == 0) {
            // The flat set is read in place: EDB does not change while the
            // grounder runs, and its atoms are distinct and in order.
            const uint32_t count = uint32_t(facts.size());
            store.adopt(facts.flatData(), count);
            ID_LIST& ids = store.parts[PART_FACTS].ids;
            ids.resize(count);
            for (uint32_t id = 0; id < count; ++id) ids[id] = id;
            knownCounts[p] += count;
            store.parts[PART_FACTS].sortedPrefix = count;
            continue;
        }
        for (const ATOM& fact : facts) {
            if (fact.getParams().size() != store.getArity()) continue;
            const uint32_t before = store.size();
            if (tuple.size() < fact.getParams().size()) tuple.resize(fact.getParams().size());
            for (size_t i = 0; i < fact.getParams().size(); ++i) tuple[i] = pack(fact.getParams()[i]);
            const uint32_t id = store.insert(tuple.data());
            if (id == before) store.parts[PART_FACTS].ids.push_back(id);
            ++knownCounts[p];
        }
        store.parts[PART_FACTS].sortedPrefix = uint32_t(store.parts[PART_FACTS].ids.size());
    }
    statistics = std::make_unique<PREDICATE_STATISTICS>(predicateCount, atoms);
}

GROUNDING::~GROUNDING() { groundConstraints.moveInto(GroundConstraints); }

// ---- Iteration bookkeeping ----------------------------------------------------------

// Runs between components: the lists are released, not only emptied, since
// the next component may derive nothing for these predicates again (the
// iterations within a component reuse their room instead).
void GROUNDING::EmptyDeltaAndNew() {
    for (uint32_t p : deltaPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        for (int part : {PART_DELTA_TRUE, PART_DELTA_UNDEFINED}) {
            for (uint32_t id : store.parts[part].ids) store.setDelta(id, NOT_IN);
            store.parts[part] = PART_LIST{};
        }
        listed[p] &= ~1u;
    }
    deltaPredicates.clear();
    for (uint32_t p : newPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        for (uint32_t id : store.newTrue) store.setNew(id, NOT_IN);
        for (uint32_t id : store.newUndefined) store.setNew(id, NOT_IN);
        listed[p] &= ~2u;
    }
    newPredicates.clear();
    // Predicates no longer listed may still hold room from an earlier
    // iteration of the component.
    for (uint32_t p : roomyPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        std::vector<uint32_t>().swap(store.newTrue);
        std::vector<uint32_t>().swap(store.newUndefined);
        store.parts[PART_DELTA_TRUE] = PART_LIST{};
        store.parts[PART_DELTA_UNDEFINED] = PART_LIST{};
        listed[p] &= ~4u;
    }
    roomyPredicates.clear();
}

void GROUNDING::SwapDeltaAndNew() {
    for (uint32_t p : deltaPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        for (int part : {PART_DELTA_TRUE, PART_DELTA_UNDEFINED}) {
            for (uint32_t id : store.parts[part].ids) store.setDelta(id, NOT_IN);
            store.parts[part].clear();
        }
        listed[p] &= ~1u;
    }
    deltaPredicates.clear();
    for (uint32_t p : newPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        for (uint32_t id : store.newTrue) {
            store.setNew(id, NOT_IN);
            store.setDelta(id, IS_TRUE);
            store.parts[PART_DELTA_TRUE].ids.push_back(id);
        }
        for (uint32_t id : store.newUndefined) {
            if (store.inNew(id) != IS_UNDEFINED) continue;  // became true since
            store.setNew(id, NOT_IN);
            store.setDelta(id, IS_UNDEFINED);
            store.parts[PART_DELTA_UNDEFINED].ids.push_back(id);
        }
        store.newTrue.clear();
        store.newUndefined.clear();
        store.ensureSorted(PART_DELTA_TRUE);
        store.ensureSorted(PART_DELTA_UNDEFINED);
        listed[p] = uint8_t(1 | (listed[p] & 4));
        deltaPredicates.push_back(p);
    }
    newPredicates.clear();
    deltaCounts.swap(newCounts);
}

void GROUNDING::UpdateInterpretation() {
    for (uint32_t p : deltaPredicates) {
        PREDICATE_ATOMS& store = atoms[p];
        INDEX_TYPE* index = indices[p].get();
        const unsigned arity = store.getArity();
        auto indexAtom = [&](uint32_t id, int part) {
            if (!index) return;
            const PACKED_TERM* args = store.args(id);
            for (unsigned pos = 0; pos < arity; ++pos)
                if (index->state(pos) != INDEX_NONE) index->insert(pos, args[pos], id, part);
        };
        for (uint32_t id : store.parts[PART_DELTA_TRUE].ids) {
            ++knownCounts[p];
            deltaCounts[p] = 0;
            const ATOM_TRUTH before = store.inI(id);
            if (before == IS_TRUE) continue;
            if (before == IS_UNDEFINED) ++store.staleUndefined;
            store.setI(id, IS_TRUE);
            store.parts[PART_I_TRUE].ids.push_back(id);
            indexAtom(id, PART_I_TRUE);
            statistics->noteMerged(p, id);
        }
        for (uint32_t id : store.parts[PART_DELTA_UNDEFINED].ids) {
            ++knownCounts[p];
            deltaCounts[p] = 0;
            if (store.inI(id) != NOT_IN) continue;
            store.setI(id, IS_UNDEFINED);
            store.parts[PART_I_UNDEFINED].ids.push_back(id);
            indexAtom(id, PART_I_UNDEFINED);
            statistics->noteMerged(p, id);
        }
        if (store.staleUndefined * 2 > store.parts[PART_I_UNDEFINED].ids.size()) store.compactUndefined();
    }
}

void GROUNDING::EndIteration() {
    for (uint64_t p : indexed) indices[p]->clearDelta();
    statistics->markUnsolvedStale(solved);
}

// ---- Recursive rules with something new to read ------------------------------------------

bool SkipRulesWithoutDelta = true;

// A literal the ordered body makes recursive (OrderedBody's constructor:
// it reads Delta in one variant of the semi-naive join).
bool GROUNDING::IsRecursiveLiteral(const LITERAL& literal) const {
    const ATOM& atom = literal.getAtom();
    if (literal.isNegative() || atom.isAggregate()) return false;
    const PREDICATE_NAMES::TYPE kind = atom.getKind();
    return kind != PREDICATE_NAMES::EDB && kind != PREDICATE_NAMES::BUILTIN && !solved[atom.getPredIndex()];
}

// In an iteration after the first, a recursive rule whose recursive
// literals all have an empty Delta yields nothing: the ordered body of each
// Delta variant is unsatisfiable, so neither the ordering by statistics nor
// the join runs, and the only trace it leaves is marking the statistics
// rows of its own recursive predicates stale, which every body reading
// such a row does itself before reading it. Such rules are not visited.
// The solved flags do not change during a component, so which literals
// are recursive is worked out once per component.
void GROUNDING::IndexRecursiveRules(const PROGRAM& program) {
    alwaysVisited.clear();
    rulesByPredicate.clear();
    for (size_t r = program.firstRecursive; r < program.rules.size(); ++r) {
        const CONJUNCTION* body = program.rules[r]->getBody();
        const size_t before = rulesByPredicate.size();
        if (body)
            for (const LITERAL& literal : *body)
                if (IsRecursiveLiteral(literal))
                    rulesByPredicate.emplace_back(literal.getAtom().getPredIndex(), uint32_t(r));
        if (rulesByPredicate.size() == before) alwaysVisited.push_back(uint32_t(r));
    }
    std::sort(rulesByPredicate.begin(), rulesByPredicate.end());
}

// The rules to visit in this iteration, in program order: those without a
// recursive literal and those with a recursive literal whose predicate has
// atoms in Delta (every predicate with a Delta count is in deltaPredicates).
const std::vector<uint32_t>& GROUNDING::RulesWithDelta() {
    visitedRules.assign(alwaysVisited.begin(), alwaysVisited.end());
    for (uint32_t p : deltaPredicates) {
        if (deltaCounts[p] == 0) continue;
        auto it = std::lower_bound(rulesByPredicate.begin(), rulesByPredicate.end(), std::pair<uint64_t, uint32_t>(p, 0));
        for (; it != rulesByPredicate.end() && it->first == p; ++it) visitedRules.push_back(it->second);
    }
    std::sort(visitedRules.begin(), visitedRules.end());
    visitedRules.erase(std::unique(visitedRules.begin(), visitedRules.end()), visitedRules.end());
    return visitedRules;
}

// The stores and indices were allocated and freed in the middle of the
// heap, where the allocator keeps freed pages resident; handing them back
// keeps the ground program's final arrays (made next) and the search from
// adding to them.
void GROUNDING::ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// ---- Checks, reports and the trace ----------------------------------------------------

bool GROUNDING::CheckAggregateRecursion(const RULE& rule, unsigned component) {
    if (!rule.getBody()) return false;
    for (const LITERAL& l : *rule.getBody()) {
        const ATOM& a = l.getAtom();
        if (a.getKind() != PREDICATE_NAMES::AGGREGATE || !a.isAggregate()) continue;
        const CONJUNCTION& inner = a.getAggregate().getFunction().getConjunction();
        if (inner.empty()) continue;
        const unsigned p = unsigned(inner[0].getAtom().getPredIndex());
        const unsigned c = graph.hasNode(p) ? graph.componentOfNode(p) : DG_NO_COMPONENT;
        if (c != DG_NO_COMPONENT && c < component) continue;
        std::cout.flush();
        std::cerr << "Error on rule " << rule
                  << " : the predicates appearing in the aggregate atom cannot be recursive with the head of the rule."
                  << std::endl;
        return true;
    }
    return false;
}

template <typename T>
bool GROUNDING::failedInstantiation(const T& clause, bool& error) {
    error = status == 2 || status == 3;
    if (error) {
        std::cout.flush();
        std::cerr << "Error occurs in \n";
        PrintClause(std::cerr, clause);
        std::cerr << std::endl;
    }
    if (status != 0) {
        Cleanup();
        return true;
    }
    return false;
}

void GROUNDING::PrintInstantiationTime() {
    TIMER& t = Timers[TIMER_CLAUSE];
    if (t.getSeconds() < 0 || t.getMicroseconds() < 0) {
        std::cerr << "TIMING ERROR.";
    } else {
        const char fill = std::cerr.fill();
        std::cerr << std::setfill(' ') << std::setw(5) << t.getSeconds() << '.' << std::setfill('0') << std::setw(6)
                  << t.getMicroseconds() << std::setfill(fill);
    }
    std::cerr << "   inst. time \n               " << std::string(30, '-') << "\n\n";
}

// ---- Interpretation ---------------------------------------------------------------------

// Both parts are exported in the order of atoms into the flat form of the
// sets: the arguments are copied once, inline, with no ATOM made.
void GROUNDING::ExportTrueAtoms() {
    for (unsigned p = 0; p < predicateCount; ++p) {
        PREDICATE_ATOMS& store = atoms[p];
        if (PredicatesTable.getKind(p) == PREDICATE_NAMES::EDB) continue;
        store.ensureSorted(PART_I_TRUE);
        const ID_LIST& ids = store.parts[PART_I_TRUE].ids;
        if (ids.empty()) continue;
        ATOMSET& set = Interpretation.positive.of(p);
        set.reserveFlat(ids.size(), store.getArity());
        for (uint32_t id : ids) set.appendFlat(p, store.getArity(), store.args(id));
    }
}

void GROUNDING::ExportUndefinedAtoms() {
    undefinedPending = false;
    for (unsigned p = 0; p < predicateCount; ++p) {
        PREDICATE_ATOMS& store = atoms[p];
        if (PredicatesTable.getKind(p) == PREDICATE_NAMES::EDB) continue;
        store.ensureSorted(PART_I_UNDEFINED);
        const ID_LIST& ids = store.parts[PART_I_UNDEFINED].ids;
        if (ids.empty()) continue;
        ATOMSET& set = Interpretation.undefined.of(p);
        set.reserveFlat(ids.size() - std::min<size_t>(ids.size(), store.staleUndefined), store.getArity());
        for (uint32_t id : ids)
            if (store.inI(id) == IS_UNDEFINED) set.appendFlat(p, store.getArity(), store.args(id));
    }
}

// ---- The run -------------------------------------------------------------------------------

bool GROUNDING::Instantiate(bool& error) {
    error = false;
    std::srand(unsigned(std::time(nullptr)));
    haveDelta = true;

    // Components, in the graph's order.
    for (unsigned c = 0; c < graph.componentCount(); ++c) {
        EmptyDeltaAndNew();
        const PROGRAM& program = graph.subprograms[c];
        auto instantiateRule = [&](RULE& rule, bool exitRule, bool& derived, unsigned iteration) -> bool {
            if (CheckAggregateRecursion(rule, c)) {
                error = true;
                Cleanup();
                return false;
            }
            for (const ATOM& h : *rule.getHead()) {
                const unsigned hp = unsigned(h.getPredIndex());
                if (graph.hasNode(hp) && graph.componentOfNode(hp) < c) return true;  // done with that component
            }
            TraceClause(rule);
            InstantiateRule(rule, exitRule, derived, iteration, c);
            if (InstantiationTrace) {
                Timers[TIMER_CLAUSE].stop();
                PrintInstantiationTime();
                Timers[TIMER_CLAUSE].reset();
            }
            return !failedInstantiation(rule, error);
        };
        bool derived = false;
        for (size_t r = 0; r < program.firstRecursive && r < program.rules.size(); ++r)
            if (!instantiateRule(*program.rules[r], true, derived, 1)) return false;
        unsigned iteration = 0;
        const bool skipping = SkipRulesWithoutDelta && SemiNaiveEvaluation && !InstantiationTrace;
        if (skipping) IndexRecursiveRules(program);
        do {
            derived = false;
            SwapDeltaAndNew();
            if (skipping && iteration != 0) {
                for (uint32_t r : RulesWithDelta())
                    if (!instantiateRule(*program.rules[r], false, derived, iteration)) return false;
            } else {
                for (size_t r = program.firstRecursive; r < program.rules.size(); ++r)
                    if (!instantiateRule(*program.rules[r], false, derived, iteration)) return false;
            }
            UpdateInterpretation();
            EndIteration();
            ++iteration;
        } while (derived);
        for (unsigned node : graph.components[c])
            if (node < predicateCount) solved[node] = 1;
    }
    EmptyDeltaAndNew();
    haveDelta = false;
    ExportTrueAtoms();

    // Post-processing.
    Timers[TIMER_POSTPROCESSING].start();
    if (!Interpretation.positive.empty()) RemoveSatisfiedRules();
    statistics->reset();
    // Every predicate is solved now: a row is computed at most once more,
    // so the values behind it need not be kept.
    statistics->keepNoValueSets();
    Timers[TIMER_POSTPROCESSING].stop();
    // The undefined part of I is final. It is sorted now, as the joins of
    // the constraints read it in that order, and exported by the clean-up,
    // after the constraints' indices are gone (that lowers the peak).
    for (unsigned p = 0; p < predicateCount; ++p)
        if (PredicatesTable.getKind(p) != PREDICATE_NAMES::EDB) atoms[p].ensureSorted(PART_I_UNDEFINED);
    undefinedPending = true;

    // The indices were made for the components; the constraints make their own.
    for (auto& index : indices) index.reset();
    indexed.clear();
    for (auto& perPosition : elementIndices) perPosition.clear();

    // Constraints.
    Timers[TIMER_CONSTRAINTS].start();
    for (CONSTRAINT& constraint : Constraints) {
        if (IsRedundantConstraint(constraint)) continue;
        TraceClause(constraint);
        InstantiateConstraint(constraint, 1);
        if (InstantiationTrace) {
            Timers[TIMER_CLAUSE].stop();
            PrintInstantiationTime();
            Timers[TIMER_CLAUSE].reset();
        }
        if (failedInstantiation(constraint, error)) {
            Timers[TIMER_CONSTRAINTS].stop();
            return false;
        }
    }
    Timers[TIMER_CONSTRAINTS].stop();

    // Weak constraints.
    for (WEAKCONSTRAINT& weakConstraint : WConstraints) {
        TraceClause(weakConstraint);
        InstantiateWeakConstraint(weakConstraint, 1);
        if (InstantiationTrace) {
            Timers[TIMER_CLAUSE].stop();
            PrintInstantiationTime();
            Timers[TIMER_CLAUSE].reset();
        }
        if (failedInstantiation(weakConstraint, error)) return false;
    }

    Cleanup();
    return true;
}

void GROUNDING::Cleanup() {
    if (!cleanedUp) {
        cleanedUp = true;
        indices.clear();
        indexed.clear();
        elementIndices.clear();
        statistics.reset();
        if (undefinedPending) ExportUndefinedAtoms();
        atoms.clear();
        atoms.shrink_to_fit();
        ReturnFreedMemory();
        substitution.clear();
        trail.clear();
        noUndefined.clear();
        solved.clear();
        knownCounts.clear();
        deltaCounts.clear();
        newCounts.clear();
        deltaPredicates.clear();
        newPredicates.clear();
        listed.clear();
        gatomOwner.clear();
        cells.clear();
        cellLive.clear();
        unboundArgs.clear();
        expectedArgs.clear();
        // After the stores are gone, so that the exact array of the program
        // does not add to their peak.
        groundConstraints.moveInto(GroundConstraints);
    }
    destroyBuiltins();
}

}  // namespace quarn
