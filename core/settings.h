// The option settings: process-wide values with fixed initial values,
// written by the command line (driver/options.cpp) while the arguments are
// scanned and read by every stage of the run; nothing changes them after,
// except where a stage says so (the driver fills in default heuristic lists,
// "#maxint" sets MaxInt). Defined in settings.cpp.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quarn {


// "-filter=" and "-pfilter=": predicate names, ordered byte-wise.
extern std::set<std::string> FilterPredicates;
extern std::set<std::string> PositiveFilterPredicates;
// "--heuristic=", "--cheuristic=", "--combineheuristic=": criterion and
// combination lists; the driver fills in defaults when they stay empty.
extern std::vector<unsigned> HeuristicCriteria;
extern std::vector<unsigned> CheckHeuristicCriteria;
extern std::vector<unsigned> HeuristicCombinations;

// The integer bound from "-N=" or "#maxint"; negative when not set.
extern int32_t MaxInt;
// "-satlike": listings show ground-atom numbers instead of atoms.
extern bool SatLike;
// The invocation name (argv[0]) and "-v": the parse-error reporter reads them.
extern std::string ProgramName;
extern int Verbose;
// More than one object exists: atoms print without their object argument.
extern bool ObjectsUsed;

// ---- Reasoning mode and front-end selection ----

// The reasoning mode: 0 plain, 1 brave, 2 cautious, 3 abductive diagnosis,
// 4 Reiter's diagnosis, 5 SQL3, 6 planning in "C", 7 planning in "K".
// Every value above 2 is a front-end mode.
enum FrontendMode : int {
    FRONTEND_PLAIN = 0,
    FRONTEND_BRAVE = 1,
    FRONTEND_CAUTIOUS = 2,
    FRONTEND_DIAGNOSIS_ABDUCTIVE = 3,
    FRONTEND_DIAGNOSIS_REITER = 4,
    FRONTEND_SQL = 5,
    FRONTEND_PLANNING_C = 6,
    FRONTEND_PLANNING_K = 7,
};
extern int FRONTEND;
// 0 all diagnoses, 1 subset-minimal, 2 single error, 3 least cost.
extern int diagnosisSubMode;
// Bits: 4 interactive, 2 optimistic plans in batch, 1 secure plans in batch;
// 0 for the "C" language.
extern int planningFlags;
// Secure-check methods of planning: the number given minus 1; -1 not given.
extern int secureCheckMethod;
extern int soundCheckMethod;
extern int completeCheckMethod;

// The invocation name (the process's first argument) is ProgramName in
// core/settings.h.

// ---- Limits and modes of the run ----

// The listings asked for with "--print-..." (a bit set in ListingFlags).
enum ListingFlag : unsigned {
    LIST_EDB = 1u << 0,           // --print-edb
    LIST_IDB = 1u << 1,           // --print-idb
    LIST_GIDB = 1u << 2,          // --print-gidb
    LIST_CONSTRAINTS = 1u << 3,   // --print-constraints
    LIST_GCONSTRAINTS = 1u << 4,  // --print-gconstraints
    LIST_WCONSTRAINTS = 1u << 5,  // --print-wconstraints
    LIST_GWCONSTRAINTS = 1u << 6, // --print-gwconstraints
    LIST_INTERPRET = 1u << 7,     // --print-interpret
};
extern unsigned ListingFlags;

extern bool FiniteDomainCheck;     // -finitecheck / -nofinitecheck
extern unsigned MaxNestingLevel;   // -maxnesting=, 0 = no limit
extern unsigned MaxListElements;   // -maxlist=, 0 = no limit
extern bool WaitBeforeExit;        // -wait, read by exitProgram

// ---- Output ----

extern bool FactsInOutput;         // -facts / -nofacts
extern bool WeakConstraintTrace;   // -wctrace: report every improved model
extern bool PrintWitness;          // --witness
extern bool Silent;                // -silent
// -v sets Verbose (core/settings.h).
extern int StatisticsLevel;        // 1 -stats, 2 -stats++
extern bool InstantiationTrace;    // -stats-grounding++
extern bool PrintMagicProgram;     // --print-magic

// ---- Rewriting and instantiation switches ----

extern bool BasicRewriting;                 // -ORb
extern bool ProjectionRewriting;            // -ORp
extern bool DeleteFalseBodyRules;           // -ORdr
extern bool SubsumptionChecking;            // -OS
extern bool MagicSets;                      // -ODMS
extern bool MagicSetsPlus;                  // -ODMS+
extern bool OptimizedDisjunctiveMagicSets;  // -OODMS
extern bool MagicSetsExplicit;              // Magic Sets asked for explicitly
extern bool PropositionalGrounder;          // -OGp
extern unsigned BodyOrderingLevel;          // -OGo0, -OGo1, -OGo2
extern bool SemiNaiveEvaluation;            // -OGs

// ---- Model generator and model checker switches ----

extern bool LookaheadHeuristic;             // -OH
extern bool ForwardPartialChecks;           // -OPf
extern unsigned ModelCheckMethod;           // -OMm=
extern bool NegativePossiblyTrue;           // --negpts / --pospts
extern unsigned PossiblyTrueCacheSize;      // --ptcache=
extern bool ComplementaryPossiblyTrue;      // --complpt / --nocomplpt
extern unsigned CombineComplementaryCode;   // --combinecomplpt=
extern bool CanChooseComplementary;         // --canchoosecomplpt / --cannotchoosecomplpt
extern bool GreatestUnfoundedSet;           // --GUS / --noGUS

// ---- Planning limits ----

extern int PlanLength;                      // -planlength=, -1 = none
extern unsigned PlanMinActions;             // -planminactions=
extern unsigned PlanMaxActions;             // -planmaxactions=
extern unsigned PlanCacheSize;              // -plancache=
inline constexpr unsigned DefaultPlanCacheSize = 10000;

// Puts every setting above and those of core/settings.h that options write
// back to its initial value (for tests that scan several command lines).
void resetOptions();

}  // namespace quarn
