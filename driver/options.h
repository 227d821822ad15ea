// The command line: every option setting with its initial value, the run
// settings that main keeps for the pipeline, the option scan and the small
// parsers of option values. The scan writes the settings once, before any
// input file is opened; the pipeline, the printers, the rewritings, the
// instantiator, the model generator and checker and the front-ends read them.
// The settings the core itself reads (filters, heuristic lists, MaxInt,
// SatLike) are declared in core/settings.h.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace quarn {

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

// The values of one run that are not process-wide: main fills them during the
// scan and hands them to the pipeline.
struct RunSettings {
    int AnswerSetLimit = 0;                  // -n=; 0 means all
    std::vector<unsigned> CostBound;         // -costbound=, level 1 first
    bool CostBoundGiven = false;             // some -costbound= was given
    bool DeterministicConsequences = false;  // -det
    bool WellFounded = false;                // -wf, --well-founded
    bool InstantiateOnly = false;            // -instantiate
    bool ReadStandardInput = false;          // --
    bool PrintDependencyGraphs = false;      // --depgraph
    bool NoModelChecking = false;            // -OM-
    std::vector<std::string> InputFiles;     // arguments not beginning with "-", in order
};

// "_" in a cost-bound list: no bound at that level.
inline constexpr unsigned CostBoundUnbounded = ~0u;

// How the option scan ended.
enum class ScanOutcome {
    Complete,      // every argument was read
    Help,          // "-h" or "-help" ended the scan
    License,       // "-license" ended the scan
    Unrecognised,  // another argument beginning with "-" matched no option
};

struct ScanResult {
    ScanOutcome outcome = ScanOutcome::Complete;
    std::string stoppedAt;  // the argument that ended the scan, if any
};

// Stores ProgramName, then applies the options of argv[1..argc) in order
// until the first unrecognised one. Warnings about option values go to
// `diag`. Never ends the process; main acts on the result.
ScanResult scanCommandLine(int argc, const char* const* argv, RunSettings& run, std::ostream& diag);

// True when an option of that text is in the option table (exactly, or as a
// prefix option whose prefix the text begins with).
bool isKnownOption(std::string_view argument);

// ---- Value parsers ----

// False when `argument` does not begin with `prefix`. Otherwise true; the
// rest is read as a decimal number (leading blanks and a sign allowed, empty
// text is 0) and stored when it is well-formed and within [min, max], else a
// message goes to `diag` and `value` is left unchanged.
bool parseUnsignedOption(std::string_view prefix, std::string_view argument, unsigned& value, unsigned min,
                         unsigned max, std::ostream& diag);
bool parseIntOption(std::string_view prefix, std::string_view argument, int& value, int min, int max,
                    std::ostream& diag);

// Inserts every comma-separated piece of `text` (empty pieces included) into
// `names`; an empty text inserts nothing.
void parseFilterList(std::string_view text, std::set<std::string>& names);

// Appends the comma-separated unsigned numbers of `text` from `offset` on to
// `list`, warning on `diag` about a malformed list; returns the new length.
size_t parseHeuristicSpec(std::string_view text, size_t offset, std::vector<unsigned>& list, std::ostream& diag);

// Appends the elements of a "-costbound=" value ("_" or an unsigned number,
// comma-separated) to `bounds`, warning on `diag` about a malformed list.
void parseCostBoundList(std::string_view text, std::vector<unsigned>& bounds, std::ostream& diag);

// An option value read without any check: leading decimal digits (after
// blanks and a "+"), 0 when there are none, the largest unsigned value when
// they overflow.
unsigned readUncheckedUnsigned(std::string_view text);

// True when the name is at least as long as the suffix and ends with it.
bool hasSuffix(std::string_view name, std::string_view suffix);

}  // namespace quarn
