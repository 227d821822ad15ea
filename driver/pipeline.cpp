#include "driver/pipeline.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "analysis/basic_rewriting.h"
#include "analysis/depgraph.h"
#include "analysis/finite_domain.h"
#include "analysis/inheritance.h"
#include "analysis/projection.h"
#include "analysis/subsumption.h"
#include "core/aggregate.h"
#include "core/cost.h"
#include "core/object.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/timer.h"
#include "driver/cost_bound.h"
#include "driver/exit.h"
#include "driver/listings.h"
#include "driver/magic_sets.h"
#include "driver/output.h"
#include "driver/query.h"
#include "driver/read_input.h"
#include "driver/rename_hidden.h"
#include "driver/statistics.h"
#include "driver/strong_negation.h"
#include "frontends/diagnosis/output.h"
#include "frontends/diagnosis/rewriting.h"
#include "frontends/planning/mux_stratification.h"
#include "frontends/planning/plan_output.h"
#include "frontends/planning/secure_check.h"
#include "frontends/planning/translate_problem.h"
#include "frontends/sql/result.h"
#include "frontends/sql/sql_reader.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "instantiation/grounding.h"
#include "modelgen/model_generator.h"
#include "odbc/import.h"

namespace quarn {

namespace {

[[noreturn]] void userError(const char* message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

// What basic rewriting found out about the rewritten program.
struct ProgramUses {
    bool builtins = false;
    bool aggregates = false;
    bool negation = false;
};

// ---- Completing the program ----

// The callbacks of the reasoning mode, and the front-ends' steps right after
// reading.
struct Callbacks {
    MODEL_CALLBACK answerSet = nullptr;
    MODEL_CALLBACK candidateCheck = nullptr;
};

Callbacks chooseCallbacks() {
    Callbacks callbacks;
    switch (FRONTEND) {
    case FRONTEND_PLAIN:
        callbacks.answerSet = modelCallback;
        break;
    case FRONTEND_BRAVE:
        callbacks.answerSet = braveCallback;
        break;
    case FRONTEND_CAUTIOUS:
        callbacks.answerSet = cautiousCallback;
        break;
    case FRONTEND_DIAGNOSIS_ABDUCTIVE:
    case FRONTEND_DIAGNOSIS_REITER:
        if (!rewriteDiagnosisProblem(IDB, Constraints, WConstraints, diagHypotheses, diagObservations))
            exitProgram(EXIT_USER_ERROR);
        callbacks.answerSet = printDiagnosis;
        break;
    case FRONTEND_SQL:
        break;
    case FRONTEND_PLANNING_C:
    case FRONTEND_PLANNING_K:
        callbacks.answerSet = planFoundCallback;
        callbacks.candidateCheck = secureCheckFilter;
        // The hook run after parsing.
        if (!translatePlanningProblem()) exitProgram(EXIT_USER_ERROR);
        break;
    }
    return callbacks;
}

// ---- Rewriting ----

// The constraints the driver added itself (query and strong negation).
unsigned countMarkedConstraints() {
    return unsigned(std::count_if(Constraints.begin(), Constraints.end(),
                                  [](const CONSTRAINT& c) { return c.queryMark; }));
}

// Magic Sets, when "-ODMS" or "-OODMS" is on. Returns the rules as they were
// before Magic Sets were tried (the finite-domain check may fall back on
// them), nothing when they were not tried. "--print-magic" ends the run here.
std::optional<std::vector<RULE>> tryMagicSets(const ProgramUses& uses, unsigned queryConstraints) {
    std::optional<std::vector<RULE>> saved;
    if (!MagicSets && !OptimizedDisjunctiveMagicSets) return saved;

    if (!uses.negation || MagicSetsExplicit) {
        if (uses.negation) {
            std::cout.flush();
            std::cerr << "Warning: The program contains negative literals.\n"
                      << "The correctness of Magic Sets is only guaranteed for super-coherent programs." << std::endl;
        }
        saved = IDB;
        applyMagicSets(uses.aggregates, queryConstraints);
    }

    if (PrintMagicProgram) {
        if (BasicRewriting) {
            std::cout.flush();
            std::cerr << "Warning: predicates without definitions are simplified by basic rewriting. "
                         "This behavior of QUARN can be disabled by using the command-line option -ORb-."
                      << std::endl;
        }
        printMagicProgram(std::cout);
        exitProgram(EXIT_USER_ERROR);
    }
    return saved;
}

// ---- Instantiation ----

// Builds the grounding graph (one node per predicate, components in the
// special ordering) under the dependency-graph timer.
std::unique_ptr<DEPGRAPH<ATOM>> buildGroundingGraph(const std::vector<RULE>& rules) {
    Timers[TIMER_DEPGRAPH].start();
    auto graph = std::make_unique<DEPGRAPH<ATOM>>(rules, std::vector<CONSTRAINT>{},
                                                  DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    Timers[TIMER_DEPGRAPH].stop();
    return graph;
}

// The finite-domain check of the general path. A failure ends the run;
// after Magic Sets the program before them is checked too, and when only the
// rewriting made the program fail, the run goes on silently with the rules
// before Magic Sets (in IDB, graphed by `graph`) unless Magic Sets were asked
// for explicitly.
void checkTermination(std::unique_ptr<DEPGRAPH<ATOM>>& graph, std::optional<std::vector<RULE>>& savedRules) {
    const FiniteDomainLimits limits{MaxNestingLevel, MaxListElements};
    std::ostringstream report;
    if (checkFiniteDomain(*graph, report, limits)) return;

    if (!savedRules) {
        std::cout.flush();
        std::cerr << report.str() << std::flush;
        exitProgram(EXIT_USER_ERROR);
    }

    graph = buildGroundingGraph(*savedRules);
    std::ostringstream beforeMagicSets;
    if (!checkFiniteDomain(*graph, beforeMagicSets, limits)) {
        std::cout.flush();
        std::cerr << beforeMagicSets.str() << std::flush;
        exitProgram(EXIT_USER_ERROR);
    }
    if (MagicSetsExplicit) {
        std::cout.flush();
        std::cerr << "The magic set rewriting generated a program, for which termination is not guaranteed.\n"
                  << "Use option -nofinitecheck in order to evaluate this program anyway." << std::endl;
        exitProgram(EXIT_USER_ERROR);
    }
    // The graph points into the saved rules' storage, which IDB takes over.
    IDB.swap(*savedRules);
}

// Instantiates the program: the propositional instantiator for a ground
// program without built-ins and aggregates, the grounder component by
// component otherwise. (An aggregate written in the program always has an
// aggregated variable, so its clause is not ground; one from a ground query
// reaches the constraints or the "#query" rule all the same, and only the
// grounder evaluates it.)
// Returns false when instantiation stopped; `error` then tells whether an
// error (reported by the instantiator) stopped it, or a constraint violated
// in every interpretation.
bool instantiate(const RunSettings& run, const ProgramUses& uses, std::optional<std::vector<RULE>>& savedRules,
                 bool& error) {
    if (PropositionalGrounder && RulesGround && ConstraintsGround && WConstraintsGround && QueryGround &&
        !uses.builtins && !uses.aggregates)
        return InstantiatePropositionalProgram(IDB, Constraints, WConstraints, EDB, GroundIDB, GroundConstraints,
                                               GroundWConstraints, ViolatedWConstraints, run.InstantiateOnly);

    std::unique_ptr<DEPGRAPH<ATOM>> graph = buildGroundingGraph(IDB);
    if (FiniteDomainCheck) checkTermination(graph, savedRules);
    bool completed = false;
    {
        GROUNDING grounder(*graph, run.InstantiateOnly, VariableCount);
        grounder.setStatus(0);
        completed = grounder.Instantiate(error);
    }
    graph.reset();
    savedRules.reset();
    return completed;
}

// ---- After instantiation ----

// The head-cycle-free test of the non-ground program, made only when the
// ground rules outnumber the rules more than three times.
bool programIsHCF() {
    if (GroundIDB.size() <= 3 * IDB.size()) return false;
    const DEPGRAPH<ATOM> graph(IDB, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE);
    return graph.isHCF();
}

// True when some ground constraint has no positive literal: with no rule
// left its default-negated literals are all true, so it is violated.
bool someConstraintViolatedWithoutRules() {
    for (const GCONSTRAINT& c : GroundConstraints)
        if (c.getBody().getFirstNegative() == 0) return true;
    return false;
}

// The weak constraints violated in every answer set cost more than the
// bound allows: no answer set can be reported.
[[noreturn]] void refuseCostAboveBound() {
    // Say why the run ends.
    std::cout.flush();
    std::cerr << "Error: the weak constraints violated in every answer set exceed the cost bound." << std::endl;
    exitProgram(EXIT_USER_ERROR);
}

// The direct path: no ground rule is left, so the atoms true after
// instantiation are the single answer set. Its cost: the base cost and
// every ground weak constraint without a positive literal (its
// default-negated atoms have no rule, so they are false and it holds).
[[noreturn]] void reportSingleAnswerSet(const Callbacks& callbacks, const COST& costBound, const COST& baseCost) {
    if (someConstraintViolatedWithoutRules()) exitProgram(EXIT_OK);
    COST cost = baseCost;
    bool violated = !ViolatedWConstraints.empty();
    for (const GWEAKCONSTRAINT& wc : GroundWConstraints) {
        if (wc.getBody().getFirstNegative() != 0) continue;
        violated = true;
        if (!addViolatedWeight(wc, costBound, cost)) refuseCostAboveBound();
    }
    Timers[TIMER_TOTAL].stop();
    if (FRONTEND == FRONTEND_SQL) {
        printSQLResult(Interpretation.positive);
    } else if (FRONTEND != FRONTEND_PLAIN) {
        if (callbacks.answerSet) callbacks.answerSet(nullptr, &Interpretation.positive, nullptr);
    } else {
        const bool weak = !WConstraints.empty();
        if (weak) std::cout << "Best model: ";
        printModel(std::cout, Interpretation.positive, nullptr);
        std::cout << '\n';
        if (weak) printCostLine(std::cout, violated ? cost : COST());
    }
    if (StatisticsLevel) printStatistics(nullptr);
    exitProgram(EXIT_OK);
}

// ---- The model generator ----

// A ground clause longer than the model generator's counters allow ends the
// run before a generator is built: first the statements read that were too
// long, at their places (grounding may have shortened some of them enough),
// then what was found.
void refuseOversizedClauses() {
    // The planning front-end's secure check adds a literal to constraints.
    const size_t reserve = FRONTEND == FRONTEND_PLANNING_C || FRONTEND == FRONTEND_PLANNING_K ? 1 : 0;
    const std::string most = std::to_string(MAX_CLAUSE_LITERALS);
    std::string found;
    switch (findOversizedClause(GroundIDB, GroundConstraints, GroundWConstraints, reserve)) {
    case OVERSIZED_CLAUSE::NONE:
        return;
    case OVERSIZED_CLAUSE::RULE_HEAD:
        reportLongStatements({LONG_PART::RULE_HEAD}, MAX_CLAUSE_LITERALS);
        found = "a ground rule has more than " + most + " head atoms";
        break;
    case OVERSIZED_CLAUSE::RULE_BODY:
        reportLongStatements({LONG_PART::RULE_BODY, LONG_PART::QUERY}, MAX_CLAUSE_LITERALS);
        found = "a ground rule has more than " + most + " body literals";
        break;
    case OVERSIZED_CLAUSE::CONSTRAINT:
        reportLongStatements({LONG_PART::CONSTRAINT, LONG_PART::QUERY}, MAX_CLAUSE_LITERALS - reserve);
        found = "a ground constraint has more than " + std::to_string(MAX_CLAUSE_LITERALS - reserve) + " literals";
        break;
    case OVERSIZED_CLAUSE::WEAK_CONSTRAINT:
        reportLongStatements({LONG_PART::WEAK_CONSTRAINT}, MAX_CLAUSE_LITERALS);
        found = "a ground weak constraint has more than " + most + " literals";
        break;
    }
    userError(("Error: " + found + ".").c_str());
}

// The heuristic lists the generator is given: the default criteria when
// none were asked for, one combination code per criterion under
// "--complpt", the default criterion of the candidate check.
void completeHeuristicLists() {
    if (HeuristicCriteria.empty()) parseHeuristicSpec("0,2,4,15,37,7,8,9,10,11", 0, HeuristicCriteria, std::cerr);
    if (ComplementaryPossiblyTrue) {
        if (HeuristicCombinations.empty())
            HeuristicCombinations.assign(HeuristicCriteria.size(), CombineComplementaryCode);
        else if (HeuristicCombinations.size() != HeuristicCriteria.size())
            userError("Length of --heuristic does not match length of --combineheuristic.");
    }
    if (CheckHeuristicCriteria.empty()) parseHeuristicSpec("6", 0, CheckHeuristicCriteria, std::cerr);
}

// The search for answer sets: every answer set goes to the callback of the
// reasoning mode. With weak constraints whose optimum the search could not
// confirm, the best model found is reported afterwards: at once when one
// answer set is asked for, else by a second search with the optimum as bound.
// A brave or cautious query is always decided by the second search: its
// verdict belongs to every optimal answer set, whatever the answer-set limit.
[[noreturn]] void runModelGenerator(const RunSettings& run, const Callbacks& callbacks, const COST& costBound,
                                    const COST& baseCost, bool headCycleFree, bool usesAggregates) {
    completeHeuristicLists();
    Timers[TIMER_TOTAL].stop();

    int modeFlags = 0;
    if (headCycleFree) modeFlags |= MODEL_GENERATOR::MODE_HCF;
    if (!run.NoModelChecking) modeFlags |= MODEL_GENERATOR::MODE_MODEL_CHECK;
    if (GreatestUnfoundedSet) modeFlags |= MODEL_GENERATOR::MODE_GUS;
    const int answerSetLimit = run.AnswerSetLimit;
    auto generator = std::make_unique<MODEL_GENERATOR>(
        &GroundIDB, &GroundConstraints, &GroundWConstraints, Query.answered(), &EDB, &Interpretation.positive,
        &answerSetLimit, &costBound, modeFlags, callbacks.answerSet, callbacks.candidateCheck, usesAggregates,
        &baseCost, !GroundWConstraints.empty() || !ViolatedWConstraints.empty(), !WConstraints.empty(),
        WeakConstraintTrace, run.CostBoundGiven, MaxWeakLevel, AggregateFunctionsTable.size(), HeuristicCriteria,
        HeuristicCombinations);

    if (run.DeterministicConsequences || run.WellFounded) {
        generator->PrintWellFoundedModel(run.WellFounded);
    } else {
        generator->Run();
        if (!generator->optimumFound && generator->bestModel) {
            generator->optimumFound = true;
            const bool queryVerdict = FRONTEND == FRONTEND_BRAVE || FRONTEND == FRONTEND_CAUTIOUS;
            if (answerSetLimit == 1 && !queryVerdict) {
                // Timed as the generator times its own callback calls.
                TIMER& all = generator->timers[MODEL_GENERATOR::TIMER_ALL_MODELS];
                TIMER& first = generator->timers[MODEL_GENERATOR::TIMER_FIRST_MODEL];
                TIMER& frontend = generator->timers[MODEL_GENERATOR::TIMER_CALLBACKS];
                const bool firstPending = generator->modelsPrinted == 0;
                all.start();
                if (firstPending) first.start();
                frontend.start();
                if (callbacks.answerSet)
                    callbacks.answerSet(generator.get(), &Interpretation.positive, generator->bestModel.get());
                frontend.stop();
                if (first.isRunning()) first.stop();
                all.stop();
            } else {
                generator->referenceCost = baseCost;
                generator->Run();
            }
        }
    }

    if (StatisticsLevel) printStatistics(generator.get());
    generator.reset();
    exitProgram(EXIT_OK);
}

}  // namespace

void runPipeline(RunSettings& run) {
    // Start of the run.
    Timers[TIMER_TOTAL].start();
    Timers[TIMER_PARSING].start();

    // Reading the input (the default object is registered first).
    readInput(run);
    if (ParseErrors != 0) userError("Aborting due to parser errors.");

    // Completing the program.
    ObjectsUsed = Objects.size() > 1;
    if (StrictRulesUsed && !ObjectsUsed) userError("Error: Strict rules used without objects.");
    if (FRONTEND > FRONTEND_CAUTIOUS || ObjectsUsed) {
        // Front-ends and objects never take the propositional instantiator.
        RulesGround = false;
        ConstraintsGround = false;
        WConstraintsGround = false;
    }
    const Callbacks callbacks = chooseCallbacks();
    if (!addStrongNegationConstraints()) exitProgram(EXIT_USER_ERROR);
    unsigned queryConstraints = 0;
    if (!prepareQuery(&queryConstraints)) exitProgram(EXIT_USER_ERROR);
    if (ObjectsUsed) rewriteInheritance(Objects);
    Timers[TIMER_PARSING].stop();
    if (!ODBCImports.empty() && !odbcImportAll()) exitProgram(EXIT_USER_ERROR);
    // The SQL rules whose FROM entries wait for the arity of a relation that
    // only later files or the imports gave.
    if (FRONTEND == FRONTEND_SQL) finishSQLInput();

    // Rewriting.
    ProgramUses uses;
    const unsigned markedBefore = countMarkedConstraints();
    Timers[TIMER_REWRITING_BASIC].start();
    const bool satisfiable = basicRewriting(IDB, Constraints, WConstraints, uses.builtins, uses.aggregates,
                                            uses.negation, {BasicRewriting, DeleteFalseBodyRules, run.WellFounded});
    Timers[TIMER_REWRITING_BASIC].stop();
    // Basic rewriting deletes a query constraint that can never be violated
    // (over a predicate without definition); the strong-negation constraints
    // stand on defined predicates and stay. Without this count a user's
    // constraint would take the deleted one's place in the Magic Sets
    // decision, which lets the rewriting run only without constraints of
    // the program's own.
    const unsigned markedDeleted = markedBefore - std::min(markedBefore, countMarkedConstraints());
    queryConstraints -= std::min(queryConstraints, markedDeleted);
    // A constraint left without literals is violated in every interpretation.
    if (!satisfiable) exitProgram(EXIT_OK);
    VariableCount = countProgramVariables();

    if (ProjectionRewriting) {
        Timers[TIMER_REWRITING_PROJECTION].start();
        if (!RulesGround) projectionRewriting(IDB);
        if (!ConstraintsGround) projectionRewritingConstraints(Constraints, IDB);
        renameHiddenPredicates();
        Timers[TIMER_REWRITING_PROJECTION].stop();
    }
    if (SubsumptionChecking) {
        Timers[TIMER_SUBSUMPTION].start();
        subsumptionCheck(IDB, 0);
        Timers[TIMER_SUBSUMPTION].stop();
    }
    std::optional<std::vector<RULE>> savedRules = tryMagicSets(uses, queryConstraints);

    printProgramListings(std::cout, ListingFlags);
    VariableCount = countProgramVariables();

    // Instantiation.
    Timers[TIMER_INSTANTIATION].start();
    bool error = false;
    if (BodyOrderingLevel < 2 && uses.builtins)
        userError("Options -OGo0 and -OGo1 are not applicable if builtins are used.");
    const bool stopped = !instantiate(run, uses, savedRules, error);
    Timers[TIMER_INSTANTIATION].stop();

    printGroundListings(std::cout, ListingFlags);
    const COST costBound = makeCostBound(run.CostBound, MaxWeakLevel);
    COST baseCost;
    // Weak constraints violated in every answer set beyond the bound: no
    // answer set can be reported.
    if (!computeBaseCost(ViolatedWConstraints, costBound, MaxWeakLevel, baseCost)) refuseCostAboveBound();

    GroundAtomsFrozen = true;
    GroundAtomCount = GroundAtomsTable.size();
    if (StatisticsLevel) printInstantiationStatistics();

    if (run.PrintDependencyGraphs) {
        testDEPGRAPH(IDB, Constraints, GroundIDB, GroundConstraints, std::cout);
        endProcess(EXIT_OK);
    }
    if (run.InstantiateOnly) {
        printResidualProgram(std::cout);
        Timers[TIMER_TOTAL].stop();
        if (StatisticsLevel) printStatistics(nullptr);
        exitProgram(error ? EXIT_USER_ERROR : EXIT_OK);
    }
    if (stopped) {
        // An error reported by the instantiator, or a constraint violated in
        // every interpretation: no answer set and no output.
        Timers[TIMER_TOTAL].stop();
        if (StatisticsLevel) printStatistics(nullptr);
        exitProgram(error ? EXIT_USER_ERROR : EXIT_OK);
    }

    // After instantiation: the planning front-end's hook for the security
    // checks.
    if (FRONTEND == FRONTEND_PLANNING_C || FRONTEND == FRONTEND_PLANNING_K) prepareSecureCheck();
    const bool hcf = programIsHCF();
    if (GroundIDB.empty() && !run.WellFounded) reportSingleAnswerSet(callbacks, costBound, baseCost);
    refuseOversizedClauses();
    runModelGenerator(run, callbacks, costBound, baseCost, hcf, uses.aggregates);
}

}  // namespace quarn
