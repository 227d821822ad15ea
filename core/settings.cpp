// Definitions of the option settings with their initial values.
#include "core/settings.h"

namespace quarn {

std::string ProgramName;
int Verbose = 0;
int32_t MaxInt = -1;
bool SatLike = false;

// ---- The settings and their initial values ----
// resetOptions() below must assign the same values.

int FRONTEND = FRONTEND_PLAIN;
int diagnosisSubMode = 0;
int planningFlags = 0;
int secureCheckMethod = 0;
int soundCheckMethod = -1;
int completeCheckMethod = -1;

unsigned ListingFlags = 0;
bool FiniteDomainCheck = true;
unsigned MaxNestingLevel = 0;
unsigned MaxListElements = 0;
bool WaitBeforeExit = false;

bool FactsInOutput = true;
bool WeakConstraintTrace = false;
bool PrintWitness = false;
bool Silent = false;
int StatisticsLevel = 0;
bool InstantiationTrace = false;
bool PrintMagicProgram = false;

bool BasicRewriting = true;
bool ProjectionRewriting = true;
bool DeleteFalseBodyRules = true;
bool SubsumptionChecking = false;
bool MagicSets = true;
bool MagicSetsPlus = false;
bool OptimizedDisjunctiveMagicSets = false;
bool MagicSetsExplicit = false;
bool PropositionalGrounder = true;
unsigned BodyOrderingLevel = 2;
bool SemiNaiveEvaluation = true;

bool LookaheadHeuristic = true;
bool ForwardPartialChecks = true;
unsigned ModelCheckMethod = 0;
bool NegativePossiblyTrue = true;
unsigned PossiblyTrueCacheSize = 5;
bool ComplementaryPossiblyTrue = true;
unsigned CombineComplementaryCode = 0;
bool CanChooseComplementary = true;
bool GreatestUnfoundedSet = true;

int PlanLength = -1;
unsigned PlanMinActions = 0;
unsigned PlanMaxActions = 0;
unsigned PlanCacheSize = DefaultPlanCacheSize;

void resetOptions() {
    FRONTEND = FRONTEND_PLAIN;
    diagnosisSubMode = 0;
    planningFlags = 0;
    secureCheckMethod = 0;
    soundCheckMethod = -1;
    completeCheckMethod = -1;
    ProgramName.clear();

    ListingFlags = 0;
    FiniteDomainCheck = true;
    MaxNestingLevel = 0;
    MaxListElements = 0;
    WaitBeforeExit = false;

    FactsInOutput = true;
    WeakConstraintTrace = false;
    PrintWitness = false;
    Silent = false;
    Verbose = 0;
    StatisticsLevel = 0;
    InstantiationTrace = false;
    PrintMagicProgram = false;

    BasicRewriting = true;
    ProjectionRewriting = true;
    DeleteFalseBodyRules = true;
    SubsumptionChecking = false;
    MagicSets = true;
    MagicSetsPlus = false;
    OptimizedDisjunctiveMagicSets = false;
    MagicSetsExplicit = false;
    PropositionalGrounder = true;
    BodyOrderingLevel = 2;
    SemiNaiveEvaluation = true;

    LookaheadHeuristic = true;
    ForwardPartialChecks = true;
    ModelCheckMethod = 0;
    NegativePossiblyTrue = true;
    PossiblyTrueCacheSize = 5;
    ComplementaryPossiblyTrue = true;
    CombineComplementaryCode = 0;
    CanChooseComplementary = true;
    GreatestUnfoundedSet = true;

    PlanLength = -1;
    PlanMinActions = 0;
    PlanMaxActions = 0;
    PlanCacheSize = DefaultPlanCacheSize;

    FilterPredicates.clear();
    PositiveFilterPredicates.clear();
    HeuristicCriteria.clear();
    CheckHeuristicCriteria.clear();
    HeuristicCombinations.clear();
    MaxInt = -1;
    SatLike = false;
}

}  // namespace quarn
