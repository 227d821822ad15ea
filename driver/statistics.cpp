/*
 * Computes and prints the run's statistics on standard error: the instantiation report (option
 * flags, residual counts, estimated and actual grounding sizes) and the timing report after the
 * search. The size estimates assume every variable may take every value of the universe, which is
 * the number of constants plus integers, so a rule with k distinct argument variables counts u to
 * the power k. All sizes are unsigned sums. The timing report borrows the model generator's own
 * printers, making a throwaway generator when none was run.
 */
#include "driver/statistics.h"

#include <iostream>
#include <set>

#include "core/aggregate.h"
#include "core/names_table.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/timer.h"
#include "frontends/planning/records.h"
#include "input/rule_store.h"
#include "modelgen/model_generator.h"

namespace quarn {

namespace {

// Repeated multiplication, so exponent 0 gives 1: a predicate of arity 0 adds one atom. Example:
// power(3, 2) is 9.
unsigned power(unsigned base, size_t exponent) {
    unsigned r = 1;
    for (size_t i = 0; i < exponent; ++i) r *= base;  // wraps, as the report's sizes do
    return r;
}

// Every constant and integer of the tables counts, whether or not the program uses it.
unsigned universeSize() { return unsigned(ConstantsTable.size() + IntegersTable.size()); }

// Distinct variables standing directly as arguments of the atoms.
template <typename ATOMS>
void collectVariables(const ATOMS& atoms, std::set<uint64_t>& vars) {
    // Aggregate atoms and variables nested inside complex terms are not counted; the set makes
    // p(X, X) count X once.
    for (const ATOM& a : atoms) {
        if (a.isAggregate()) continue;
        for (const TERM& t : a.getParams())
            if (t.isVar()) vars.insert(t.getIndex());
    }
}

// Copies the atoms out of a body, dropping negation, so that collectVariables can read rule and
// constraint bodies alike.
std::vector<ATOM> atomsOf(const CONJUNCTION& body) {
    std::vector<ATOM> atoms;
    for (const LITERAL& l : body) atoms.push_back(l.getAtom());
    return atoms;
}

// Adds the ground set sizes of the aggregate literals, so each aggregate element counts toward the
// structural size like a literal.
unsigned aggregateElements(const GCONJUNCTION& body) {
    unsigned n = 0;
    for (const GLITERAL& l : body)
        if (l.getAtom().isAggregate())
            n += unsigned(l.getAtom().getAggregate().getFunction().getGroundSet().size());
    return n;
}

// Timers added field by field, then carried.
TIMER sum(const TIMER& a, const TIMER& b) {
    // A copy of `a` grows by `b`'s seconds and microseconds; used to add the total time to a
    // generator timer.
    TIMER t = a;
    t.accumulate(+1, b.getSeconds(), b.getMicroseconds());
    return t;
}

const char* flag(bool b) { return b ? "1" : "0"; }

}  // namespace

// Each predicate of the kind adds u to the power of its arity. Example: with u = 3, p/2 and q/0
// give 9 + 1 = 10.
unsigned herbrandBaseSize(PREDICATE_NAMES::TYPE kind, unsigned u) {
    unsigned n = 0;
    for (uint64_t p = 0; p < PredicatesTable.size(); ++p)
        if (PredicatesTable.getKind(p) == kind) n += power(u, PredicatesTable.getArity(p));
    return n;
}

// Example: "p(X, Y) :- q(X)." has two distinct variables, so with u = 5 it adds 25.
unsigned fullGroundingSizeOfRules(const std::vector<RULE>& rules, unsigned u) {
    unsigned n = 0;
    for (const RULE& r : rules) {
        std::set<uint64_t> vars;
        if (r.getHead()) collectVariables(*r.getHead(), vars);
        if (r.getBody()) collectVariables(atomsOf(*r.getBody()), vars);
        n += power(u, vars.size());
    }
    return n;
}

unsigned fullGroundingSizeOfConstraints(const std::vector<CONSTRAINT>& constraints, unsigned u) {
    unsigned n = 0;
    for (const CONSTRAINT& c : constraints) {
        std::set<uint64_t> vars;
        collectVariables(atomsOf(c.getBody()), vars);
        n += power(u, vars.size());
    }
    return n;
}

// Counts head atoms and body literals, plus aggregate elements for rules and constraints; weak
// constraints add only their body literals.
unsigned structuralSize(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                        const std::vector<GWEAKCONSTRAINT>& weakConstraints) {
    unsigned n = 0;
    for (const GRULE& r : rules) {
        if (r.getHead()) n += unsigned(r.getHead()->size());
        if (r.getBody()) n += unsigned(r.getBody()->size()) + aggregateElements(*r.getBody());
    }
    for (const GCONSTRAINT& c : constraints) n += unsigned(c.getBody().size()) + aggregateElements(c.getBody());
    for (const GWEAKCONSTRAINT& w : weakConstraints) n += unsigned(w.getBody().size());
    return n;
}

void printInstantiationStatistics() {
    std::ostream& err = std::cerr;
    err << "\n\nOptions: "
        << "  ORb = " << flag(BasicRewriting) << "  ORp = " << flag(ProjectionRewriting)
        << "  ORdr = " << flag(DeleteFalseBodyRules) << "  ODMS = " << flag(MagicSets)
        << "  ODMS+ = " << flag(MagicSetsPlus) << "  OODMS = " << flag(OptimizedDisjunctiveMagicSets)
        << "  OS = " << flag(SubsumptionChecking) << "  OGp = " << flag(PropositionalGrounder)
        << "  OGo = " << BodyOrderingLevel << "  OGs = " << flag(SemiNaiveEvaluation)
        << "  OH = " << flag(LookaheadHeuristic) << "  OPf = " << flag(ForwardPartialChecks) << "\n\n";
    // Level 1 shows only the residual counts; level 2 and above show the detailed block instead.
    if (StatisticsLevel == 1) {
        err << "\nResidual Instantiation\n"
            << " Rules                    : " << GroundIDB.size() << '\n'
            << " Constraints              : " << GroundConstraints.size() << '\n'
            << " Weak Constraints         : " << GroundWConstraints.size() << '\n';
    }
    if (StatisticsLevel >= 2) {
        const unsigned u = universeSize();
        err << '\n'
            << "Predicates                : " << PredicatesTable.size() << '\n'
            << "|Herbrand Base|           : "
            << herbrandBaseSize(PREDICATE_NAMES::EDB, u) + herbrandBaseSize(PREDICATE_NAMES::IDB, u) << '\n'
            << "|Residual Herbrand Univ.| : " << u << '\n'
            << "|Residual Herbrand Base|  : " << GroundAtomCount << '\n'
            << "Facts (EDB)               : " << EDB.count() << '\n'
            << "Rules (IDB)               : " << IDB.size() << '\n'
            << " are ground?              : " << (RulesGround ? "yes" : "no") << '\n'
            << " full grounding           : " << fullGroundingSizeOfRules(IDB, u) << '\n'
            << " actual grounding         : " << GroundIDB.size() << '\n'
            << "Constraints               : " << Constraints.size() << '\n'
            << " are ground?              : " << (ConstraintsGround ? "yes" : "no") << '\n'
            << " full grounding           : " << fullGroundingSizeOfConstraints(Constraints, u) << '\n'
            << " actual grounding         : " << GroundConstraints.size() << '\n'
            << "Weak Constraints          : " << WConstraints.size() << '\n'
            << " (actual) grounding       : " << GroundWConstraints.size() << '\n';
    }
    // Printed at every level, with each fact of the EDB counting one.
    err << "Structural Size           : "
        << structuralSize(GroundIDB, GroundConstraints, GroundWConstraints) + unsigned(EDB.count()) << '\n';
}

void printStatistics(const MODEL_GENERATOR* generator) {
    std::ostream& err = std::cerr;
    const TIMER& total = Timers[TIMER_TOTAL];
    std::unique_ptr<MODEL_GENERATOR> temporary;
    if (generator) {
        generator->printSearchStatistics(err);
        // Without a computed answer set neither time is meaningful, so both show "n/a".
        const bool found = generator->modelsComputed > 0;
        err << "Time for first answer set : ";
        if (found)
            err << sum(generator->timers[MODEL_GENERATOR::TIMER_FIRST_MODEL], total);
        else
            err << "n/a";
        err << "\n (including instantiation)\nTime for all answer sets  : ";
        if (found)
            err << sum(generator->timers[MODEL_GENERATOR::TIMER_ALL_MODELS], total);
        else
            err << "n/a";
        err << '\n';
    } else {
        // A generator over an empty program, only for its timing report.
        static std::vector<GRULE> noRules;
        static std::vector<GCONSTRAINT> noConstraints;
        static std::vector<GWEAKCONSTRAINT> noWeakConstraints;
        static const int noLimit = 0;
        // The statics outlive this call, so the pointers handed to the constructor stay valid
        // while the generator exists. The model-check mode and zero limits keep it empty; it
        // serves only printTimings.
        temporary = std::make_unique<MODEL_GENERATOR>(
            &noRules, &noConstraints, &noWeakConstraints, nullptr, nullptr, nullptr, &noLimit, nullptr,
            MODEL_GENERATOR::MODE_MODEL_CHECK, nullptr, nullptr, false, nullptr, false, false, false, false, 0u, 0u,
            std::vector<unsigned>{}, std::vector<unsigned>{});
        generator = temporary.get();
        // With no search both times are the total time alone.
        err << "Time for first answer set : " << total << "\n (including instantiation)\n"
            << "Time for all answer sets  : " << total << '\n';
    }
    // Ends the "Time for all answer sets" line in either branch.
    err << " (including instantiation)\n";
    if (StatisticsLevel >= 2) {
        err << "Parsing                   : " << Timers[TIMER_PARSING] << '\n'
            << "Rewriting-Basic           : " << Timers[TIMER_REWRITING_BASIC] << '\n'
            << "Rewriting-Projection      : " << Timers[TIMER_REWRITING_PROJECTION] << '\n'
            << "SubsumptionChecking       : " << Timers[TIMER_SUBSUMPTION] << '\n';
    }
    err << "Instantiation time        : " << Timers[TIMER_INSTANTIATION] << '\n';
    if (StatisticsLevel >= 2) {
        err << " Depgraph                 : " << Timers[TIMER_DEPGRAPH] << '\n'
            << " Postprocessing           : " << Timers[TIMER_POSTPROCESSING] << '\n'
            << " Constraints              : " << Timers[TIMER_CONSTRAINTS] << '\n';
        // Only the K planning front-end with the lowest bit of planningFlags set counts security
        // checks and cache hits.
        if (FRONTEND == FRONTEND_PLANNING_K && (planningFlags & 1))
            err << "Plan sec.checks/cache hits: " << secureCheckCount << "/" << planCacheHits << '\n';
    }
    // Reached with a generator in both branches: either the caller's or the temporary one.
    generator->printTimings(err);
    err << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
        << "<https://quarn.invalid/timers> for further information.)\n";
}

}  // namespace quarn
