// The option-value parsers and the option scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "driver/banner.h"
#include "driver/options.h"

using namespace quarn;

namespace {

// Short name for the value that a "_" element of a cost-bound list stands for, used in the
// expected lists below.
constexpr unsigned Unbounded = CostBoundUnbounded;

// The exact text both number parsers print when a "-N=" value is rejected; the parsers build it
// from the prefix (with "<n>" appended) and the two bounds.
const std::string RangeMessageN =
    "Argument to -N=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n";

// ---- parseIntOption / parseUnsignedOption ----

struct NumberCase {
    // The whole argument, prefix included, as the scan would pass it to the parser.
    const char* argument;
    bool stored;         // the value changes to `expected`
    long long expected;  // ignored when not stored
};

// Each argument goes through both parseIntOption and parseUnsignedOption with bounds 0..999999999.
// Both must return true whether or not the value is stored, so the return value only says that the
// prefix matched. The cases near 2^32 show that overflow is rejected rather than wrapped:
// 4294967296 mod 2^32 is 0 and 4294967301 mod 2^32 is 5, and both would pass the range check if
// they wrapped. Leading blanks are accepted, but a trailing blank is not.
TEST(ParseNumberOption, ReadsWithinRangeAndRejectsEverythingElse) {
    const NumberCase cases[] = {
        {"-N=5", true, 5},
        {"-N=", true, 0},  // an empty value reads as 0
        {"-N=0", true, 0},
        {"-N=999999999", true, 999999999},
        {"-N=  42", true, 42},  // leading blanks
        {"-N=+7", true, 7},
        {"-N=1000000000", false, 0},
        {"-N=-1", false, 0},
        {"-N=12abc", false, 0},
        {"-N=abc", false, 0},
        {"-N= ", false, 0},  // blanks but no number
        {"-N=-", false, 0},
        {"-N=4294967296", false, 0},   // 2^32 must not wrap to 0
        {"-N=4294967301", false, 0},   // nor to 5
        {"-N=18446744073709551621", false, 0},
        {"-N=5 ", false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.argument);
        std::ostringstream diagInt, diagUnsigned;
        // 77 is in range but is no case's expected value, so an unchanged target shows that a
        // rejected value left it alone.
        int i = 77;
        unsigned u = 77;
        EXPECT_TRUE(parseIntOption("-N=", c.argument, i, 0, 999999999, diagInt));
        EXPECT_TRUE(parseUnsignedOption("-N=", c.argument, u, 0, 999999999, diagUnsigned));
        if (c.stored) {
            EXPECT_EQ(i, c.expected);
            EXPECT_EQ(u, unsigned(c.expected));
            EXPECT_EQ(diagInt.str(), "");
            EXPECT_EQ(diagUnsigned.str(), "");
        } else {
            EXPECT_EQ(i, 77);
            EXPECT_EQ(u, 77u);
            EXPECT_EQ(diagInt.str(), RangeMessageN);
            EXPECT_EQ(diagUnsigned.str(), RangeMessageN);
        }
    }
}

// An argument that does not start with the prefix is not consumed: both calls return false, leave
// the target as it was and print nothing, even when it shares a start such as "-max".
TEST(ParseNumberOption, OtherPrefixIsNotConsumed) {
    std::ostringstream diag;
    int i = 3;
    unsigned u = 3;
    EXPECT_FALSE(parseIntOption("-N=", "-n=5", i, 0, 9, diag));
    EXPECT_FALSE(parseUnsignedOption("-maxlist=", "-maxnesting=5", u, 0, 9, diag));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(u, 3u);
    EXPECT_EQ(diag.str(), "");
}

// 11 is above the upper bound 10, so the message names "-maxlist=<n>" and the bounds 2 and 10.
TEST(ParseNumberOption, MessageNamesPrefixAndBounds) {
    std::ostringstream diag;
    unsigned u = 0;
    parseUnsignedOption("-maxlist=", "-maxlist=11", u, 2, 10, diag);
    EXPECT_EQ(diag.str(), "Argument to -maxlist=<n> must be an integer between 2 and 10 (inclusive) - ignored.\n");
}

// ---- The cost-bound list ----

struct CostBoundCase {
    const char* text;
    std::vector<unsigned> bounds;
    // The full diagnostic text, possibly two lines; empty when the list parses cleanly.
    const char* warning;
};

// Elements are comma separated, and "_" stands for Unbounded. Elements read before the first fault
// are kept. A bad token is quoted with the rest of the text from that point on, so "99999999999,1"
// (too large for unsigned) quotes both pieces. After "_" the next character must be a comma, so in
// "_3" the '3' is a bad delimiter. When nothing at all was read, a second warning reports an empty
// specification and the list stays empty. 4294967295, the largest unsigned, is still accepted.
TEST(ParseCostBoundList, ElementsAndWarnings) {
    const CostBoundCase cases[] = {
        {"5", {5}, ""},
        {"_,3", {Unbounded, 3}, ""},
        {"1,_,0", {1, Unbounded, 0}, ""},
        {"1,2,", {1, 2}, "Warning: costbound specification terminated by comma.\n"},
        {"1,x", {1}, "Warning: costbound specification is bad: 'x'\n"},
        {"1;2", {1}, "Warning: costbound specification contains a bad delimiter: ';'\n"},
        {"_3", {Unbounded}, "Warning: costbound specification contains a bad delimiter: '3'\n"},
        {"", {},
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {",1", {},
         "Warning: costbound specification is bad: ',1'\n"
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {"99999999999,1", {},
         "Warning: costbound specification is bad: '99999999999,1'\n"
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {"4294967295", {4294967295u}, ""},
    };
    for (const CostBoundCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream diag;
        std::vector<unsigned> bounds;
        // The list starts empty in each case, so it holds only what this one parse produced.
        parseCostBoundList(c.text, bounds, diag);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(diag.str(), c.warning);
    }
}

// ---- Heuristic specifications ----

struct HeuristicCase {
    const char* text;
    std::vector<unsigned> list;
    const char* warning;
};

// Each call is passed 12, the length of "--heuristic=", as the second argument, and the return
// value must equal the list's size afterwards. The rules match the cost-bound list: "1,,2" keeps 1
// and quotes ",2", while a negative value or one above the unsigned range reads as bad and leaves
// the list empty with two warnings.
TEST(ParseHeuristicSpec, ElementsAndWarnings) {
    const HeuristicCase cases[] = {
        {"--heuristic=0,2,4", {0, 2, 4}, ""},
        {"--heuristic=7", {7}, ""},
        {"--heuristic=1,,2", {1}, "Warning: Heuristic specification is bad: ',2'\n"},
        {"--heuristic=1,2,", {1, 2}, "Warning: Heuristic specification terminated by comma.\n"},
        {"--heuristic=1;2", {1}, "Warning: Heuristic specification contains a bad delimiter: ';'\n"},
        {"--heuristic=-1", {},
         "Warning: Heuristic specification is bad: '-1'\n"
         "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {"--heuristic=", {}, "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {"--heuristic=5000000000", {},
         "Warning: Heuristic specification is bad: '5000000000'\n"
         "Warning: Empty heuristic specification. Using default heuristic.\n"},
    };
    for (const HeuristicCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream diag;
        std::vector<unsigned> list;
        EXPECT_EQ(parseHeuristicSpec(c.text, 12, list, diag), c.list.size());
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(diag.str(), c.warning);
    }
}

// The parse appends, and it returns the total size (3 here, not 1). With the list already
// non-empty, an addition that yields nothing gives no warning, even when the offset 99 lies past
// the end of "x=".
TEST(ParseHeuristicSpec, AppendsToWhatIsThere) {
    std::ostringstream diag;
    std::vector<unsigned> list{1, 2};
    EXPECT_EQ(parseHeuristicSpec("3", 0, list, diag), 3u);
    EXPECT_EQ(list, (std::vector<unsigned>{1, 2, 3}));
    // An empty addition to a non-empty list is not an empty specification.
    EXPECT_EQ(parseHeuristicSpec("x=", 2, list, diag), 3u);
    EXPECT_EQ(parseHeuristicSpec("x=", 99, list, diag), 3u);
    EXPECT_EQ(diag.str(), "");
}

// ---- Filter lists and suffixes ----

TEST(ParseFilterList, SplitsAtEveryCommaKeepingEmptyPieces) {
    // Names are collected into a set, so order and repeats vanish; each empty piece between,
    // before or after commas adds the empty name.
    struct Case {
        const char* text;
        std::set<std::string> names;
    } cases[] = {
        {"", {}},
        {"p", {"p"}},
        {"p,q", {"p", "q"}},
        {"p,,q", {"", "p", "q"}},
        {"p,", {"", "p"}},
        {",", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::set<std::string> names;
        parseFilterList(c.text, names);
        EXPECT_EQ(names, c.names);
    }
    // The parse adds to the names already present rather than replacing them.
    std::set<std::string> names{"q"};
    parseFilterList("p", names);
    EXPECT_EQ(names, (std::set<std::string>{"p", "q"}));
}

// Only an exact byte match at the very end counts: a whole string equal to the suffix matches,
// while a shorter string or different letter case does not.
TEST(HasSuffix, ByteWiseCaseSensitiveEnd) {
    EXPECT_TRUE(hasSuffix("a.hyp", ".hyp"));
    EXPECT_TRUE(hasSuffix(".hyp", ".hyp"));
    EXPECT_FALSE(hasSuffix("hyp", ".hyp"));
    EXPECT_FALSE(hasSuffix("a.HYP", ".hyp"));
    EXPECT_FALSE(hasSuffix("a.hyp.dl", ".hyp"));
    EXPECT_FALSE(hasSuffix("", ".plan"));
}

// Leading digits are read up to the first non-digit; without a leading digit (including a leading
// minus) the result is 0, and a value too large for unsigned gives UINT_MAX.
TEST(ReadUncheckedUnsigned, LeadingDigitsOrZero) {
    EXPECT_EQ(readUncheckedUnsigned("12"), 12u);
    EXPECT_EQ(readUncheckedUnsigned("12abc"), 12u);
    EXPECT_EQ(readUncheckedUnsigned("abc"), 0u);
    EXPECT_EQ(readUncheckedUnsigned(""), 0u);
    EXPECT_EQ(readUncheckedUnsigned("-3"), 0u);
    EXPECT_EQ(readUncheckedUnsigned("99999999999"), UINT_MAX);
}

// ---- The scan ----

class OptionScan : public ::testing::Test {
protected:
    // Most options live in globals rather than in RunSettings, so they are reset before and after
    // each test to keep one test's scan from leaking into the next.
    void SetUp() override { resetOptions(); }
    void TearDown() override { resetOptions(); }

    // A program name is put in front as argv[0], which the scan stores as ProgramName. The same
    // run and diag serve every call in a test, so consecutive scans build on each other unless a
    // test clears them.
    ScanResult scan(std::vector<const char*> args) {
        args.insert(args.begin(), "quarn-test");
        return scanCommandLine(int(args.size()), args.data(), run, diag);
    }

    RunSettings run;
    std::ostringstream diag;
};

// The later -ORb turns basic rewriting back on, while the other settings -O0 made stay in place.
TEST_F(OptionScan, LaterOptionsOverrideEarlierOnes) {
    scan({"-O0", "-ORb"});
    EXPECT_TRUE(BasicRewriting);
    EXPECT_TRUE(DeleteFalseBodyRules);  // -O0 turns it on
    EXPECT_FALSE(ProjectionRewriting);
    EXPECT_FALSE(MagicSets);
    EXPECT_FALSE(LookaheadHeuristic);
    EXPECT_EQ(BodyOrderingLevel, 0u);

    // The globals keep the first scan's values, so they are reset before the second scan; the
    // second scan ends on -FPopt, and FRONTEND is the planning front end.
    resetOptions();
    scan({"-ORdr-", "-O0", "-OGo1", "-FD", "-FRmin", "-FPopt"});
    EXPECT_TRUE(DeleteFalseBodyRules);
    EXPECT_EQ(BodyOrderingLevel, 1u);
    EXPECT_EQ(FRONTEND, FRONTEND_PLANNING_K);
    EXPECT_EQ(diagnosisSubMode, 1);
    EXPECT_EQ(planningFlags, 2);
}

// The second scan starts from the first one's state, which is why MagicSetsExplicit, set by -OMS,
// is still true afterwards.
TEST_F(OptionScan, MagicSetsOptions) {
    scan({"-OMS"});
    EXPECT_TRUE(MagicSetsExplicit);
    EXPECT_TRUE(OptimizedDisjunctiveMagicSets);
    scan({"-ODMS+", "-OMS-"});
    EXPECT_FALSE(MagicSets);
    EXPECT_FALSE(MagicSetsPlus);
    EXPECT_FALSE(OptimizedDisjunctiveMagicSets);
    EXPECT_TRUE(MagicSetsExplicit);  // nothing takes the explicit request back
}

TEST_F(OptionScan, AnswerSetLimit) {
    // A value that is no number in range is reported and leaves the limit as
    // it was, like the other numeric options.
    const std::string ignored = "Argument to -n=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n";
    // "-n=all", "-n=" and "-n=0" all give 0, and a later "-n=all" clears an earlier limit. A
    // rejected later value keeps the earlier one: "-n=4 -n=-1" ends at 4.
    const struct {
        std::vector<const char*> args;
        int limit;
        bool warned;
    } cases[] = {
        {{}, 0, false},
        {{"-n=3"}, 3, false},
        {{"-n=all"}, 0, false},
        {{"-n=0"}, 0, false},
        {{"-n="}, 0, false},
        {{"-n=abc"}, 0, true},
        {{"-n=-1"}, 0, true},
        {{"-n=4", "-n=-1"}, 4, true},
        {{"-n=2", "-n=3x"}, 2, true},
        {{"-n=allx"}, 0, true},
        {{"-n=5", "-n=all"}, 0, false},
        {{"-n=99999999999"}, 0, true},
    };
    for (const auto& c : cases) {
        // The limit lives in run, so clearing run and diag is enough between cases.
        run = RunSettings{};
        diag.str("");
        // A rejected value only warns; the scan still completes.
        EXPECT_EQ(scan(c.args).outcome, ScanOutcome::Complete);
        const char* shown = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(run.AnswerSetLimit, c.limit) << shown;
        EXPECT_EQ(diag.str(), c.warned ? ignored : "") << shown;
    }
}

// Each rejected value prints its own message, and the cache size stays at 7.
TEST_F(OptionScan, CacheSizeIsCheckedLikeTheOtherNumbers) {
    scan({"--ptcache=7"});
    EXPECT_EQ(PossiblyTrueCacheSize, 7u);
    scan({"--ptcache=-1", "--ptcache=x"});
    EXPECT_EQ(PossiblyTrueCacheSize, 7u);
    const std::string ignored =
        "Argument to --ptcache=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n";
    EXPECT_EQ(diag.str(), ignored + ignored);
}

// "-N=abc" warns and leaves MaxInt at its reset value -1. Repeated list options accumulate: the
// heuristic list becomes 1,2,3, the filters p,q,r, and the cost bounds "_,3" followed by 4.
TEST_F(OptionScan, ValuesAccumulateOrWarnAndGoOn) {
    const ScanResult r = scan({"-N=abc", "--heuristic=1,2", "--heuristic=3", "-filter=p", "-filter=q,r",
                               "-costbound=_,3", "-costbound=4", "-maxnesting=2", "-silent"});
    EXPECT_EQ(r.outcome, ScanOutcome::Complete);
    EXPECT_EQ(diag.str(), RangeMessageN);
    EXPECT_EQ(MaxInt, -1);
    EXPECT_EQ(HeuristicCriteria, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(FilterPredicates, (std::set<std::string>{"p", "q", "r"}));
    EXPECT_EQ(run.CostBound, (std::vector<unsigned>{Unbounded, 3, 4}));
    EXPECT_TRUE(run.CostBoundGiven);
    EXPECT_EQ(MaxNestingLevel, 2u);
    EXPECT_TRUE(Silent);  // the scan went on after the bad value
}

// Even an empty value marks the cost bound as given, with an empty list.
TEST_F(OptionScan, EmptyCostBoundIsStillGiven) {
    scan({"-costbound="});
    EXPECT_TRUE(run.CostBoundGiven);
    EXPECT_TRUE(run.CostBound.empty());
}

// The out-of-range "-FPcheck=3" prints its message but still selects the planning front end, with
// planningFlags set to 1.
TEST_F(OptionScan, PlanningCheckMethods) {
    scan({"-FPcheck=3"});
    EXPECT_EQ(diag.str(), "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.\n");
    EXPECT_EQ(secureCheckMethod, 0);
    EXPECT_EQ(FRONTEND, FRONTEND_PLANNING_K);
    EXPECT_EQ(planningFlags, 1);

    diag.str("");
    scan({"-FPc", "-FPcheck=2", "-FPsoundcheck=1", "-FPcompletecheck=2x"});
    // Only the malformed "2x" is reported; completeCheckMethod keeps -1, while the two valid check
    // options print nothing.
    EXPECT_EQ(diag.str(), "-FPcompletecheck Ignored - Implemented checks are 1 and 2.\n");
    EXPECT_EQ(secureCheckMethod, 1);
    EXPECT_EQ(soundCheckMethod, 0);
    EXPECT_EQ(completeCheckMethod, -1);
    EXPECT_EQ(FRONTEND, FRONTEND_PLANNING_K);
}

// Non-option arguments are file names kept in command-line order; "--" sets ReadStandardInput, and
// "c" after it is still collected.
TEST_F(OptionScan, FilesAreCollectedInOrderBetweenOptions) {
    const ScanResult r = scan({"a.dl", "-silent", "b.hyp", "--", "c"});
    EXPECT_EQ(r.outcome, ScanOutcome::Complete);
    EXPECT_EQ(run.InputFiles, (std::vector<std::string>{"a.dl", "b.hyp", "c"}));
    EXPECT_TRUE(run.ReadStandardInput);
    EXPECT_EQ(ProgramName, "quarn-test");
}

// The scan stops at the first unrecognised argument or at help or license, and it reports that
// argument. "-silent" and "b.dl" come after the stop, so they are never applied. A lone "-" is
// unrecognised, and "-v" before "-license" is accepted.
TEST_F(OptionScan, FirstUnknownOptionEndsTheScan) {
    const struct {
        std::vector<const char*> args;
        ScanOutcome outcome;
        const char* stoppedAt;
    } cases[] = {
        {{"a.dl", "-x", "-h", "-silent", "b.dl"}, ScanOutcome::Unrecognised, "-x"},
        {{"-n=2", "a.dl", "-h", "-silent", "-x"}, ScanOutcome::Help, "-h"},
        {{"-help"}, ScanOutcome::Help, "-help"},
        {{"-v", "-license", "-silent"}, ScanOutcome::License, "-license"},
        {{"-"}, ScanOutcome::Unrecognised, "-"},
        {{"-wfx"}, ScanOutcome::Unrecognised, "-wfx"},  // exact options match exactly
        {{"-stats+"}, ScanOutcome::Unrecognised, "-stats+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stoppedAt);
        resetOptions();
        run = RunSettings{};
        const ScanResult r = scan(c.args);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.stoppedAt, c.stoppedAt);
        EXPECT_FALSE(Silent);  // nothing after the stop is applied
        EXPECT_EQ(std::count(run.InputFiles.begin(), run.InputFiles.end(), std::string("b.dl")), 0);
    }
}

// Every option the usage text documents must be one the scan accepts.
TEST(UsageText, ListsOnlyOptionsTheScanAccepts) {
    // Each documented line, once its indentation is removed, names its option as the first word
    // when that word starts with '-'.
    for (std::string_view line : usageDetailLines()) {
        while (line.starts_with(' ')) line.remove_prefix(1);
        if (!line.starts_with('-')) continue;
        std::string option(line.substr(0, line.find(' ')));
        if (option.ends_with(',')) option.pop_back();  // "-wf, --well-founded"
        SCOPED_TRACE(option);
        // "-license" is skipped, since the scan reports it as an outcome (ScanOutcome::License)
        // instead.
        if (option == "-license") continue;  // handled where the scan stops
        // A "(0|1|2)" placeholder stands for three options, one for each digit.
        if (const size_t at = option.find("(0|1|2)"); at != std::string::npos) {
            for (const char* level : {"0", "1", "2"}) EXPECT_TRUE(isKnownOption(option.substr(0, at) + level));
        } else if (option.ends_with("[-]")) {
            option.resize(option.size() - 3);
            EXPECT_TRUE(isKnownOption(option));
            EXPECT_TRUE(isKnownOption(option + "-"));
        } else {
            EXPECT_TRUE(isKnownOption(option));  // "-n=<n>" matches the prefix option "-n="
        }
    }
    // Further spellings checked directly, among them the long form after the comma, which the loop
    // above drops.
    for (const char* other : {"--well-founded", "-FB", "-FC", "-satlike", "--depgraph", "-stats++",
                              "-stats-grounding++", "-ODMS+", "--print-gidb", "--noGUS", "--ptcache=3"})
        EXPECT_TRUE(isKnownOption(other)) << other;
}

}  // namespace
