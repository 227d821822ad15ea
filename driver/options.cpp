/*
 * Turns the command line into settings. scanCommandLine walks argv from index 1 and collects
 * arguments that do not begin with '-' as input files. Every other argument is looked up in
 * OptionTable, whose action writes either a process-wide setting or the RunSettings passed in
 * through ScanContext. Numbers go through range-checked parsers, which report a bad value to the
 * diagnostic stream and leave the setting as it was; lists go through the filter, heuristic and
 * cost-bound parsers. The scan stops at the first unknown argument and records it, with a help,
 * license or unrecognised outcome, in the ScanResult.
 */
#include "options.h"

#include <cctype>
#include <cstdint>
#include <ostream>

#include "core/settings.h"

namespace quarn {



// ---- Value parsers ----

namespace {

// A direct range test, so unlike isBlank it needs no cast for chars with the high bit set.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// std::isspace takes a value representable as unsigned char, so a negative char from a non-ASCII
// byte is cast first. Tabs and newlines count as blanks as well as spaces.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads the decimal digits at `pos` into `value`, advancing `pos`. False when
// there is no digit or the number exceeds the unsigned 32-bit range (then
// `pos` is left where the digits began).
bool readDigits(std::string_view text, size_t& pos, uint32_t& value) {
    // Works on a copy so that `pos` moves only on success; for "12,3" read from 0 it yields 12 and
    // leaves pos at 2, on the comma.
    size_t p = pos;
    uint64_t v = 0;
    if (p >= text.size() || !isDigit(text[p])) return false;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        v = v * 10 + unsigned(text[p] - '0');
        // The check runs after every digit, so the 64-bit accumulator never exceeds (2^32-1)*10+9
        // and cannot overflow; "4294967296" fails at its last digit.
        if (v > UINT32_MAX) return false;
    }
    pos = p;
    value = uint32_t(v);
    return true;
}

// Reads a whole option value as a signed decimal number: leading blanks and
// a sign are allowed, nothing may follow the digits, and an empty text is 0.
// A magnitude beyond 32 bits is clamped just past that range, so a range
// check rejects it.
bool readWholeNumber(std::string_view text, int64_t& value) {
    // An empty value counts as 0, so "-N=" stores 0 instead of being reported, while a value made
    // only of blanks fails at the digit check below.
    if (text.empty()) {
        value = 0;
        return true;
    }
    size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    bool negative = false;
    // Only one sign is taken, so "+-3" fails at the digit check right after it.
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !isDigit(text[p])) return false;
    int64_t v = 0;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        v = v * 10 + (text[p] - '0');
        // Clamping at 2^32 keeps the int64 accumulator from overflowing on long inputs. Every
        // caller in this file accepts only magnitudes below 2^32, so a clamped value is always
        // rejected; "-99999999999" yields -2^32.
        if (v > int64_t(UINT32_MAX) + 1) v = int64_t(UINT32_MAX) + 1;
    }
    // Trailing text rejects the value, trailing blanks included, so "12 " and "12k" both fail.
    if (p != text.size()) return false;
    value = negative ? -v : v;
    return true;
}

// For example it prints "Argument to -n=<n> must be an integer between 0 and 999999999 (inclusive)
// - ignored."; the caller leaves the setting unchanged.
void reportRange(std::string_view prefix, int64_t min, int64_t max, std::ostream& diag) {
    diag << "Argument to " << prefix << "<n> must be an integer between " << min << " and " << max
         << " (inclusive) - ignored.\n";
}

}  // namespace

// A lenient reader for options without a range. It skips blanks and one '+', reads digits up to
// the first non-digit and ignores the rest, so "12abc" gives 12 and both "-3" and "" give 0.
// Anything above 4294967295 saturates to that value.
unsigned readUncheckedUnsigned(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    if (p < text.size() && text[p] == '+') ++p;
    uint64_t v = 0;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        v = v * 10 + unsigned(text[p] - '0');
        if (v > UINT32_MAX) return UINT32_MAX;
    }
    return unsigned(v);
}

bool parseUnsignedOption(std::string_view prefix, std::string_view argument, unsigned& value, unsigned min,
                         unsigned max, std::ostream& diag) {
    // Returns false only when the prefix does not match. True means the argument belonged to this
    // option, even when its value was reported and `value` was left as it was.
    if (!argument.starts_with(prefix)) return false;
    int64_t v = 0;
    // The bounds are widened to int64 so that a negative reading compares correctly against an
    // unsigned minimum; "-n=-1" gives v = -1, which is below 0 and so is reported.
    if (readWholeNumber(argument.substr(prefix.size()), v) && v >= int64_t(min) && v <= int64_t(max))
        value = unsigned(v);
    else
        reportRange(prefix, min, max, diag);
    return true;
}

bool parseIntOption(std::string_view prefix, std::string_view argument, int& value, int min, int max,
                    std::ostream& diag) {
    if (!argument.starts_with(prefix)) return false;
    int64_t v = 0;
    // Same contract as parseUnsignedOption, for int settings; the int bounds are promoted to int64
    // for the comparison.
    if (readWholeNumber(argument.substr(prefix.size()), v) && v >= min && v <= max)
        value = int(v);
    else
        reportRange(prefix, min, max, diag);
    return true;
}

// Adds each comma-separated piece to `names` without clearing it, so repeated options accumulate,
// and the set merges repeats: "p,q,p" adds p and q. An empty text adds nothing.
void parseFilterList(std::string_view text, std::set<std::string>& names) {
    if (text.empty()) return;
    for (;;) {
        const size_t comma = text.find(',');
        // When no comma is left, substr(0, npos) takes the rest of the text and the next test
        // returns.
        names.emplace(text.substr(0, comma));
        if (comma == std::string_view::npos) return;
        text.remove_prefix(comma + 1);
    }
}

// Parses the number list that begins at `offset` of the whole argument and appends to `list`
// without clearing it. It stops at the first malformed piece but keeps the numbers read before it.
// It returns the size of the whole list, earlier entries included.
size_t parseHeuristicSpec(std::string_view text, size_t offset, std::vector<unsigned>& list, std::ostream& diag) {
    // An offset past the end is clamped, so the substr and indexing below stay in range.
    size_t pos = offset < text.size() ? offset : text.size();
    while (pos < text.size()) {
        uint32_t number = 0;
        // For "--heuristic=3,,1" it reads 3 and steps over the first comma, then fails here and
        // shows the rest, ",1".
        if (!readDigits(text, pos, number)) {
            diag << "Warning: Heuristic specification is bad: '" << text.substr(pos) << "'\n";
            break;
        }
        list.push_back(number);
        if (pos == text.size()) break;
        if (text[pos] != ',') {
            diag << "Warning: Heuristic specification contains a bad delimiter: '" << text[pos] << "'\n";
            break;
        }
        // A comma must be followed by another number; "3," keeps 3 and then warns here.
        if (++pos == text.size()) {
            diag << "Warning: Heuristic specification terminated by comma.\n";
            break;
        }
    }
    // This tests the whole list, so the warning appears only when neither this call nor any
    // earlier call added a number.
    if (list.empty()) diag << "Warning: Empty heuristic specification. Using default heuristic.\n";
    return list.size();
}

// Same grammar as the heuristic lists, except that '_' stands for CostBoundUnbounded: "5,_,2"
// appends 5, CostBoundUnbounded and 2. It appends to `bounds` without clearing it.
void parseCostBoundList(std::string_view text, std::vector<unsigned>& bounds, std::ostream& diag) {
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t number = 0;
        // Only the '_' itself is consumed, so "_5" then fails at the delimiter check, with '5' as
        // the bad delimiter.
        if (text[pos] == '_') {
            bounds.push_back(CostBoundUnbounded);
            ++pos;
        } else if (readDigits(text, pos, number)) {
            bounds.push_back(number);
        } else {
            diag << "Warning: costbound specification is bad: '" << text.substr(pos) << "'\n";
            break;
        }
        if (pos == text.size()) break;
        if (text[pos] != ',') {
            diag << "Warning: costbound specification contains a bad delimiter: '" << text[pos] << "'\n";
            break;
        }
        if (++pos == text.size()) {
            diag << "Warning: costbound specification terminated by comma.\n";
            break;
        }
    }
    // As with the heuristics, this tests the whole vector, so bounds from an earlier option
    // suppress the warning.
    if (bounds.empty()) diag << "Warning: Empty costbound specification. Using default costbound.\n";
}

// True for exactly the methods 0, 1, 5 and 9, false for every other number.
bool isModelCheckMethod(unsigned method) { return method == 0 || method == 1 || method == 5 || method == 9; }

bool hasSuffix(std::string_view name, std::string_view suffix) { return name.ends_with(suffix); }

// ---- The option table ----

namespace {

// What an option's action may touch besides the process-wide settings.
struct ScanContext {
    // The per-run settings that the scan fills; every other option writes a process-wide setting.
    RunSettings& run;
    // Receives range errors and warnings about malformed lists.
    std::ostream& diag;
};

// `argument` is the whole argument; `value` the text after the option's
// text (empty for options that must match exactly).
using OptionAction = void (*)(ScanContext& ctx, std::string_view argument, std::string_view value);

// One table row: an option text, matched exactly or as a prefix, and the action to run on a match.
struct OptionEntry {
    std::string_view text;
    bool prefix;  // matches any argument beginning with `text`
    OptionAction apply;
};

// Upper bound of the numeric options; it fits in an int, so the int-valued options use it too.
constexpr unsigned OptionValueMax = 999999999;

// Sets the mode and its sub-mode together, so each diagnosis option replaces both values from an
// earlier one.
void setFrontend(int mode, int subMode) {
    FRONTEND = mode;
    diagnosisSubMode = subMode;
}

// Sets the mode and its planning flags together, so a later planning option replaces both.
void setPlanning(int mode, int flags) {
    FRONTEND = mode;
    planningFlags = flags;
}

// "-FPcheck=", "-FPsoundcheck=", "-FPcompletecheck=": methods 1 and 2 exist;
// any of them asks for secure plans in batch mode.
void applyCheckMethod(std::string_view value, int& method, std::string_view ignoredMessage, std::ostream& diag) {
    // The value must read as 1 or 2 and is stored one lower, so "-FPcheck=2" stores 1. Any other
    // value, the empty one included, leaves `method` as it was and prints the message.
    int64_t v = 0;
    if (!value.empty() && readWholeNumber(value, v) && (v == 1 || v == 2))
        method = int(v) - 1;
    else
        diag << ignoredMessage << '\n';
    // This runs whether or not the value was accepted, so even an ignored check switches to the K
    // planning mode with flags 1.
    setPlanning(FRONTEND_PLANNING_K, 1);
}

// findOption takes the first row that matches, so order matters for prefix rows. "-n=all" comes
// before "-n=", which would otherwise catch it and report "all" as a bad number. Options apply
// from left to right, so a later option overrides an earlier one on the same setting.
const OptionEntry OptionTable[] = {
    {"-n=all", false, [](ScanContext& c, auto, auto) { c.run.AnswerSetLimit = 0; }},
    {"-n=", true,
     [](ScanContext& c, std::string_view a, auto) {
         // The limit makes a round trip through an unsigned local. A rejected value leaves the
         // local as read, so writing it back keeps the old limit, and accepted values up to
         // OptionValueMax fit in an int.
         unsigned n = unsigned(c.run.AnswerSetLimit);
         parseUnsignedOption("-n=", a, n, 0, OptionValueMax, c.diag);
         c.run.AnswerSetLimit = int(n);
     }},
    {"-N=", true,
     [](ScanContext& c, std::string_view a, auto) {
         // Same round trip through a local as for "-n="; MaxInt keeps its value when the number is
         // rejected.
         int bound = MaxInt;
         parseIntOption("-N=", a, bound, 0, int(OptionValueMax), c.diag);
         MaxInt = bound;
     }},
    {"-costbound=", true,
     [](ScanContext& c, auto, std::string_view v) {
         // Parses the value part rather than the whole argument.
         parseCostBoundList(v, c.run.CostBound, c.diag);
         // Set even when the list was malformed and nothing was appended.
         c.run.CostBoundGiven = true;
     }},
    {"-det", false, [](ScanContext& c, auto, auto) { c.run.DeterministicConsequences = true; }},
    {"-wf", false, [](ScanContext& c, auto, auto) { c.run.WellFounded = true; }},
    {"--well-founded", false, [](ScanContext& c, auto, auto) { c.run.WellFounded = true; }},
    {"-instantiate", false, [](ScanContext& c, auto, auto) { c.run.InstantiateOnly = true; }},
    {"-finitecheck", false, [](ScanContext&, auto, auto) { FiniteDomainCheck = true; }},
    {"-nofinitecheck", false, [](ScanContext&, auto, auto) { FiniteDomainCheck = false; }},
    {"-maxnesting=", true,
     [](ScanContext& c, std::string_view a, auto) {
         // Parsed straight into the setting, which keeps its value when the number is out of
         // range.
         parseUnsignedOption("-maxnesting=", a, MaxNestingLevel, 0, OptionValueMax, c.diag);
     }},
    {"-maxlist=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseUnsignedOption("-maxlist=", a, MaxListElements, 0, OptionValueMax, c.diag);
     }},
    {"-filter=", true, [](ScanContext&, auto, std::string_view v) { parseFilterList(v, FilterPredicates); }},
    {"-pfilter=", true,
     [](ScanContext&, auto, std::string_view v) { parseFilterList(v, PositiveFilterPredicates); }},
    {"-facts", false, [](ScanContext&, auto, auto) { FactsInOutput = true; }},
    {"-nofacts", false, [](ScanContext&, auto, auto) { FactsInOutput = false; }},
    {"-satlike", false, [](ScanContext&, auto, auto) { SatLike = true; }},
    {"-wctrace", false, [](ScanContext&, auto, auto) { WeakConstraintTrace = true; }},
    {"--witness", false, [](ScanContext&, auto, auto) { PrintWitness = true; }},
    {"-silent", false, [](ScanContext&, auto, auto) { Silent = true; }},
    {"-v", false, [](ScanContext&, auto, auto) { Verbose = 1; }},
    {"--depgraph", false, [](ScanContext& c, auto, auto) { c.run.PrintDependencyGraphs = true; }},
    {"--negpts", false, [](ScanContext&, auto, auto) { NegativePossiblyTrue = true; }},
    {"--pospts", false, [](ScanContext&, auto, auto) { NegativePossiblyTrue = false; }},
    {"--ptcache=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseUnsignedOption("--ptcache=", a, PossiblyTrueCacheSize, 0, OptionValueMax, c.diag);
     }},
    {"--complpt", false, [](ScanContext&, auto, auto) { ComplementaryPossiblyTrue = true; }},
    {"--nocomplpt", false, [](ScanContext&, auto, auto) { ComplementaryPossiblyTrue = false; }},
    {"--combinecomplpt=", true,
     [](ScanContext&, auto, std::string_view v) { CombineComplementaryCode = readUncheckedUnsigned(v); }},
    {"--canchoosecomplpt", false, [](ScanContext&, auto, auto) { CanChooseComplementary = true; }},
    {"--cannotchoosecomplpt", false, [](ScanContext&, auto, auto) { CanChooseComplementary = false; }},
    {"--GUS", false, [](ScanContext&, auto, auto) { GreatestUnfoundedSet = true; }},
    {"--noGUS", false, [](ScanContext&, auto, auto) { GreatestUnfoundedSet = false; }},
    {"--heuristic=", true,
     [](ScanContext& c, std::string_view a, auto) {
         // Passes the whole argument with the prefix length as offset, which selects the same text
         // as the value part.
         parseHeuristicSpec(a, std::string_view("--heuristic=").size(), HeuristicCriteria, c.diag);
     }},
    {"--cheuristic=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseHeuristicSpec(a, std::string_view("--cheuristic=").size(), CheckHeuristicCriteria, c.diag);
     }},
    {"--combineheuristic=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseHeuristicSpec(a, std::string_view("--combineheuristic=").size(), HeuristicCombinations, c.diag);
     }},
    {"-stats", false, [](ScanContext&, auto, auto) { StatisticsLevel = 1; }},
    {"-stats++", false, [](ScanContext&, auto, auto) { StatisticsLevel = 2; }},
    {"-stats-grounding++", false, [](ScanContext&, auto, auto) { InstantiationTrace = true; }},
    {"--print-magic", false, [](ScanContext&, auto, auto) { PrintMagicProgram = true; }},
    {"--print-edb", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_EDB; }},
    {"--print-idb", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_IDB; }},
    {"--print-gidb", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_GIDB; }},
    {"--print-constraints", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_CONSTRAINTS; }},
    {"--print-gconstraints", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_GCONSTRAINTS; }},
    {"--print-wconstraints", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_WCONSTRAINTS; }},
    {"--print-gwconstraints", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_GWCONSTRAINTS; }},
    {"--print-interpret", false, [](ScanContext&, auto, auto) { ListingFlags |= LIST_INTERPRET; }},
    {"-O0", false,
     [](ScanContext&, auto, auto) {
         // Clears the optimisation switches but turns DeleteFalseBodyRules on; switches that
         // follow on the command line can turn single ones back on.
         MagicSets = MagicSetsPlus = OptimizedDisjunctiveMagicSets = false;
         SubsumptionChecking = BasicRewriting = ProjectionRewriting = false;
         PropositionalGrounder = SemiNaiveEvaluation = LookaheadHeuristic = ForwardPartialChecks = false;
         BodyOrderingLevel = 0;
         DeleteFalseBodyRules = true;
     }},
    {"-OMS", false,
     [](ScanContext&, auto, auto) {
         // Has the same effect as "-OODMS". The explicit mark set here, and by -ODMS, -ODMS+ and
         // -OODMS, is cleared by none of the '-' forms.
         MagicSetsExplicit = true;
         OptimizedDisjunctiveMagicSets = true;
     }},
    {"-OMS-", false,
     [](ScanContext&, auto, auto) { MagicSets = MagicSetsPlus = OptimizedDisjunctiveMagicSets = false; }},
    {"-ODMS", false,
     [](ScanContext&, auto, auto) {
         MagicSetsExplicit = true;
         MagicSets = true;
     }},
    {"-ODMS-", false, [](ScanContext&, auto, auto) { MagicSets = MagicSetsPlus = false; }},
    {"-ODMS+", false,
     [](ScanContext&, auto, auto) {
         MagicSetsExplicit = true;
         // Also sets MagicSetsPlus. "-ODMS-" clears both, and "-OMS-" clears
         // OptimizedDisjunctiveMagicSets as well.
         MagicSets = MagicSetsPlus = true;
     }},
    {"-OODMS", false,
     [](ScanContext&, auto, auto) {
         MagicSetsExplicit = true;
         OptimizedDisjunctiveMagicSets = true;
     }},
    {"-OODMS-", false, [](ScanContext&, auto, auto) { OptimizedDisjunctiveMagicSets = false; }},
    {"-OS", false, [](ScanContext&, auto, auto) { SubsumptionChecking = true; }},
    {"-OS-", false, [](ScanContext&, auto, auto) { SubsumptionChecking = false; }},
    {"-OR", false, [](ScanContext&, auto, auto) { BasicRewriting = ProjectionRewriting = true; }},
    {"-OR-", false, [](ScanContext&, auto, auto) { BasicRewriting = ProjectionRewriting = false; }},
    {"-ORb", false, [](ScanContext&, auto, auto) { BasicRewriting = true; }},
    {"-ORb-", false, [](ScanContext&, auto, auto) { BasicRewriting = false; }},
    {"-ORp", false, [](ScanContext&, auto, auto) { ProjectionRewriting = true; }},
    {"-ORp-", false, [](ScanContext&, auto, auto) { ProjectionRewriting = false; }},
    {"-ORdr", false, [](ScanContext&, auto, auto) { DeleteFalseBodyRules = true; }},
    {"-ORdr-", false, [](ScanContext&, auto, auto) { DeleteFalseBodyRules = false; }},
    {"-OGp", false, [](ScanContext&, auto, auto) { PropositionalGrounder = true; }},
    {"-OGp-", false, [](ScanContext&, auto, auto) { PropositionalGrounder = false; }},
    {"-OGo0", false, [](ScanContext&, auto, auto) { BodyOrderingLevel = 0; }},
    {"-OGo1", false, [](ScanContext&, auto, auto) { BodyOrderingLevel = 1; }},
    {"-OGo2", false, [](ScanContext&, auto, auto) { BodyOrderingLevel = 2; }},
    {"-OGs", false, [](ScanContext&, auto, auto) { SemiNaiveEvaluation = true; }},
    {"-OGs-", false, [](ScanContext&, auto, auto) { SemiNaiveEvaluation = false; }},
    {"-OH", false, [](ScanContext&, auto, auto) { LookaheadHeuristic = true; }},
    {"-OH-", false, [](ScanContext&, auto, auto) { LookaheadHeuristic = false; }},
    {"-OM-", false, [](ScanContext& c, auto, auto) { c.run.NoModelChecking = true; }},
    {"-OMm=", true, [](ScanContext&, auto, std::string_view v) { ModelCheckMethod = readUncheckedUnsigned(v); }},
    {"-OPf-", false, [](ScanContext&, auto, auto) { ForwardPartialChecks = false; }},
    {"-OPf", false, [](ScanContext&, auto, auto) { ForwardPartialChecks = true; }},
    {"-brave", false, [](ScanContext&, auto, auto) { FRONTEND = FRONTEND_BRAVE; }},
    {"-FB", false, [](ScanContext&, auto, auto) { FRONTEND = FRONTEND_BRAVE; }},
    {"-cautious", false, [](ScanContext&, auto, auto) { FRONTEND = FRONTEND_CAUTIOUS; }},
    {"-FC", false, [](ScanContext&, auto, auto) { FRONTEND = FRONTEND_CAUTIOUS; }},
    {"-FD", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_ABDUCTIVE, 0); }},
    {"-FDmincost", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_ABDUCTIVE, 3); }},
    {"-FDmin", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_ABDUCTIVE, 1); }},
    {"-FDsingle", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_ABDUCTIVE, 2); }},
    {"-FR", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_REITER, 0); }},
    {"-FRmin", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_REITER, 1); }},
    {"-FRsingle", false, [](ScanContext&, auto, auto) { setFrontend(FRONTEND_DIAGNOSIS_REITER, 2); }},
    {"-FPc", false, [](ScanContext&, auto, auto) { setPlanning(FRONTEND_PLANNING_C, 0); }},
    {"-FP", false, [](ScanContext&, auto, auto) { setPlanning(FRONTEND_PLANNING_K, 4); }},
    {"-FPopt", false, [](ScanContext&, auto, auto) { setPlanning(FRONTEND_PLANNING_K, 2); }},
    {"-FPsec", false, [](ScanContext&, auto, auto) { setPlanning(FRONTEND_PLANNING_K, 1); }},
    {"-FPcheck=", true,
     [](ScanContext& c, auto, std::string_view v) {
         // Each check option records only its own method; all three share the planning switch made
         // in applyCheckMethod.
         applyCheckMethod(v, secureCheckMethod,
                          "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.", c.diag);
     }},
    {"-FPsoundcheck=", true,
     [](ScanContext& c, auto, std::string_view v) {
         applyCheckMethod(v, soundCheckMethod, "-FPsoundcheck Ignored - Implemented checks are 1 and 2.", c.diag);
     }},
    {"-FPcompletecheck=", true,
     [](ScanContext& c, auto, std::string_view v) {
         applyCheckMethod(v, completeCheckMethod, "-FPcompletecheck Ignored - Implemented checks are 1 and 2.",
                          c.diag);
     }},
    {"-planlength=", true,
     [](ScanContext& c, std::string_view a, auto) {
         // PlanLength is an int setting, so it goes through parseIntOption with the same bounds as
         // the unsigned options.
         parseIntOption("-planlength=", a, PlanLength, 0, int(OptionValueMax), c.diag);
     }},
    {"-planminactions=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseUnsignedOption("-planminactions=", a, PlanMinActions, 0, OptionValueMax, c.diag);
     }},
    {"-planmaxactions=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseUnsignedOption("-planmaxactions=", a, PlanMaxActions, 0, OptionValueMax, c.diag);
     }},
    {"-plancache=", true,
     [](ScanContext& c, std::string_view a, auto) {
         parseUnsignedOption("-plancache=", a, PlanCacheSize, 0, OptionValueMax, c.diag);
     }},
    {"-FS", false, [](ScanContext&, auto, auto) { FRONTEND = FRONTEND_SQL; }},
    {"-wait", false, [](ScanContext&, auto, auto) { WaitBeforeExit = true; }},
    {"--", false, [](ScanContext& c, auto, auto) { c.run.ReadStandardInput = true; }},
};

// A linear scan of the table in order. Exact rows need the whole argument and prefix rows only its
// start, so "-n=5" matches the "-n=" row.
const OptionEntry* findOption(std::string_view argument) {
    for (const OptionEntry& entry : OptionTable) {
        if (entry.prefix ? argument.starts_with(entry.text) : argument == entry.text) return &entry;
    }
    return nullptr;
}

}  // namespace

// True when the argument matches some row, exact or prefix; "-h" and "-license" have no row and
// give false.
bool isKnownOption(std::string_view argument) { return findOption(argument) != nullptr; }

ScanResult scanCommandLine(int argc, const char* const* argv, RunSettings& run, std::ostream& diag) {
    // ProgramName is left empty when argv has no first entry.
    ProgramName = argc > 0 && argv[0] ? argv[0] : "";
    ScanContext ctx{run, diag};
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which does not begin with '-' and so is
        // collected as an input file.
        const std::string_view argument = argv[i] ? argv[i] : "";
        if (!argument.starts_with('-')) {
            run.InputFiles.emplace_back(argument);
            continue;
        }
        const OptionEntry* entry = findOption(argument);
        if (entry) {
            // Prefix rows receive the text after their prefix as the value; exact rows receive an
            // empty view.
            entry->apply(ctx, argument, entry->prefix ? argument.substr(entry->text.size()) : std::string_view());
            continue;
        }
        // The first argument that is no option ends the scan; what follows it
        // is never looked at.
        ScanResult result;
        // stoppedAt is a view into the argv string itself rather than a copy.
        result.stoppedAt = argument;
        // "-h", "-help" and "-license" have no table row, so they stop the scan here like unknown
        // arguments, but each with its own outcome.
        if (argument == "-h" || argument == "-help")
            result.outcome = ScanOutcome::Help;
        else if (argument == "-license")
            result.outcome = ScanOutcome::License;
        else
            result.outcome = ScanOutcome::Unrecognised;
        return result;
    }
    // Reaching the end of argv yields a default-constructed ScanResult, which holds no stopping
    // argument.
    return ScanResult{};
}

}  // namespace quarn
