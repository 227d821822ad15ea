// How whole runs end on bad input and under scarce memory: the built program
// is run as a child process (run_quarn.h), with generated inputs where they
// must be large and an address-space limit where memory is the point.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_quarn.h"

using namespace quarn::test;

namespace {

const std::string Aborting = "Aborting due to parser errors.\n";

std::string ignoredValue(const std::string& option) {
    return "Argument to " + option + "<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n";
}

RunRequest in(const std::string& directory, std::vector<std::string> args) {
    RunRequest request;
    request.args = std::move(args);
    request.directory = directory;
    return request;
}

struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out, err;
    int status;
};

void runCases(const std::string& directory, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = runQuarn(in(directory, c.args));
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace

// An input that cannot be read is reported with the reason, the other inputs
// are still read, and the run fails; bad numeric option values are reported
// and ignored.
TEST(RunEnds, InputErrors) {
    const TemporaryDirectory dir;
    dir.write("ok.dl", "a.\n");
    dir.write("bad.dl", "a :- b c.\n");
    ASSERT_EQ(::mkdir((dir.path() + "/adir").c_str(), 0700), 0);
    std::vector<Case> cases = {
        {"a missing file; the file after it is read",
         {"-silent", "nosuch.dl", "bad.dl"},
         "",
         "nosuch.dl: line 0: can't open input (No such file or directory).\nbad.dl: line 1: syntax error.\n" + Aborting,
         1},
        {"a missing file among good ones still fails the run",
         {"-silent", "ok.dl", "nosuch.dl"},
         "",
         "nosuch.dl: line 0: can't open input (No such file or directory).\n" + Aborting,
         1},
        {"a directory is named and skipped like an unreadable file",
         {"-silent", "adir", "bad.dl"},
         "",
         "adir: line 0: can't open input (Is a directory).\nbad.dl: line 1: syntax error.\n" + Aborting,
         1},
        {"-n=-1", {"-silent", "-n=-1", "ok.dl"}, "{a}\n", ignoredValue("-n="), 0},
        {"-n=abc", {"-silent", "-n=abc", "ok.dl"}, "{a}\n", ignoredValue("-n="), 0},
        {"--ptcache=-1", {"-silent", "--ptcache=-1", "ok.dl"}, "{a}\n", ignoredValue("--ptcache="), 0},
    };
    // Permissions do not stop the superuser from reading.
    if (::geteuid() != 0) {
        dir.write("locked.dl", "a.\n");
        ASSERT_EQ(::chmod((dir.path() + "/locked.dl").c_str(), 0), 0);
        cases.push_back({"an unreadable file",
                         {"-silent", "locked.dl", "ok.dl"},
                         "",
                         "locked.dl: line 0: can't open input (Permission denied).\n" + Aborting,
                         1});
    }
    runCases(dir.path(), cases);
}

// After a bounded number of errors the rest of an input is given up; the
// next input is read as usual.
TEST(RunEnds, TooManyErrorsEndAnInput) {
    const TemporaryDirectory dir;
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "a :- b c.\n";  // one counted error each
    dir.write("many.dl", lines);
    dir.write("bad.dl", "a :- b c.\n");
    std::string expected;
    for (int line = 1; line <= 100; ++line) expected += "many.dl: line " + std::to_string(line) + ": syntax error.\n";
    expected += "many.dl: line 100: too many errors.\nbad.dl: line 1: syntax error.\n" + Aborting;
    runCases(dir.path(), {{"a file of errors", {"-silent", "many.dl", "bad.dl"}, "", expected, 1}});

    // Endless input: the file /dev/zero, and /dev/zero as standard input.
    for (const bool asStandardInput : {false, true}) {
        SCOPED_TRACE(asStandardInput ? "standard input" : "file");
        RunRequest request;
        request.args = {"-silent", asStandardInput ? "--" : "/dev/zero"};
        if (asStandardInput) request.standardInput = "/dev/zero";
        const RunResult r = runQuarn(request);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        const std::string last =
            std::string(asStandardInput ? "" : "/dev/zero: ") + "line 1: too many errors.\n" + Aborting;
        ASSERT_GE(r.err.size(), last.size());
        EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
        EXPECT_LT(r.err.size(), 100u * 40u);
    }
}

// Exhausted memory ends the run with a message and a status, not with an
// abort and a core dump, and prints no answer set.
TEST(RunEnds, OutOfMemory) {
    if (UnderSanitizer) GTEST_SKIP() << "the sanitizer runtime needs more address space than the limit";
    const TemporaryDirectory dir;
    dir.write("huge.dl", "#maxint=999999999. p(X) :- #int(X), X > 999999990.\n");
    RunRequest request = in(dir.path(), {"-silent", "huge.dl"});
    request.addressSpaceLimit = size_t(64) << 20;
    const RunResult r = runQuarn(request);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Fatal error: out of memory.\n");
}

// One disjunctive head of n atoms needs memory linear in n in the
// dependency graphs (a graph with an edge per pair of head atoms needs some
// 380 MB for this head).
TEST(RunEnds, WideDisjunctiveHeadInLittleMemory) {
    if (UnderSanitizer) GTEST_SKIP() << "the sanitizer runtime needs more address space than the limit";
    const TemporaryDirectory dir;
    std::string head;
    for (int i = 0; i < 4000; ++i) head += (i ? " v h" : "h") + std::to_string(i);
    dir.write("wide.dl", head + ".\n");
    RunRequest request = in(dir.path(), {"-silent", "-n=1", "-OH-", "wide.dl"});
    request.addressSpaceLimit = size_t(256) << 20;
    const RunResult r = runQuarn(request);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "{h0}\n");
}

// With a nesting or list limit, a term that grows through recursion stops
// at a limit or is refused before grounding; grounding always ends.
TEST(RunEnds, GrowingListsUnderTermLimits) {
    const TemporaryDirectory dir;
    dir.write("list.dl", "p([a]). p([a|X]) :- p(X).\n");
    dir.write("inner.dl", "p(f([a])). p(f([a|X])) :- p(f(X)).\n");
    const std::string refused = "Termination is not guaranteed because of rule:\np([a|_0]) :- p(_0).\n"
                                "Use option -nofinitecheck in order to evaluate this program anyway.\n";
    runCases(dir.path(), {
                      {"a nesting limit does not bound the length of lists",
                       {"-silent", "-maxnesting=2", "list.dl"},
                       "",
                       refused,
                       1},
                      {"both limits", {"-silent", "-maxnesting=2", "-maxlist=3", "list.dl"},
                       "{p([a]), p([a,a]), p([a,a,a])}\n", "", 0},
                      {"a list limit cuts a list inside a function term",
                       {"-silent", "-nofinitecheck", "-maxlist=2", "inner.dl"},
                       "{p(f([a])), p(f([a,a]))}\n",
                       "",
                       0},
                  });
}

// Output that cannot be written (a full device, a closed standard output) is
// reported after what the run writes on standard error anyway, and a run
// that would have succeeded fails: in every front-end,
// and in the ends of a run that skip the exit routine. A run that prints
// nothing loses nothing and still succeeds.
TEST(RunEnds, FailedWritesToStandardOutput) {
    const TemporaryDirectory dir;
    dir.write("p.dl", "a v b. c :- a.\n");
    dir.write("none.dl", "a. :- a.\n");
    dir.write("ground.dl", "a v b. a?\n");
    dir.write("nonground.dl", "p(1) v p(2). p(3). p(X)?\n");
    dir.write("theory.dl", "o :- h1.\no :- h2.\n");
    dir.write("h.hyp", "h1.\nh2.\n");
    dir.write("o.obs", "o.\n");
    dir.write("shoot.plan",
              "fluents: loaded. alive.\nactions: load. shoot.\n"
              "always:\n  executable load.\n  executable shoot.\n  noConcurrency.\n"
              "  caused loaded after load.\n  caused -alive after shoot, loaded.\n"
              "  inertial loaded.\n  inertial alive.\n  inertial -alive.\n"
              "initially:\n  total loaded.\n  caused alive.\ngoal: -alive ? (2)\n");
    dir.write("facts.dl", "emp(ann, sales). dept(sales, 1).\n");
    dir.write("query.sql", "DATALOG SCHEMA emp(ename, edept), dept(dname, floor);\n"
                           "SELECT ename FROM emp, dept WHERE edept = dname;\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;  // of the run when its output is lost
    };
    const std::vector<Case> cases = {
        {"answer sets", {"-silent", "p.dl"}, 1},
        {"banner", {"none.dl"}, 1},
        {"brave, ground query", {"-silent", "-brave", "ground.dl"}, 1},
        {"cautious, ground query", {"-silent", "-cautious", "ground.dl"}, 1},
        {"brave, non-ground query", {"-silent", "-brave", "nonground.dl"}, 1},
        {"cautious, non-ground query", {"-silent", "-cautious", "nonground.dl"}, 1},
        {"well-founded model", {"-silent", "-wf", "p.dl"}, 1},
        {"diagnosis", {"-silent", "-FD", "theory.dl", "h.hyp", "o.obs"}, 1},
        {"planning", {"-silent", "-FPopt", "shoot.plan"}, 1},
        {"SQL", {"-silent", "-FS", "facts.dl", "query.sql"}, 1},
        {"-instantiate", {"-instantiate", "p.dl"}, 1},
        {"--depgraph", {"-silent", "--depgraph", "p.dl"}, 1},
        {"-h", {"-h"}, 1},
        {"-license", {"-license"}, 1},
        {"-v without input", {"-v"}, 1},
        {"unrecognised option: its status stays", {"-bogus"}, 255},
    };
    // Where standard output goes: a full device, or nowhere (closed).
    const char* const losses[] = {"/dev/full", nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRequest request = in(dir.path(), c.args);
        const RunResult written = runQuarn(request);
        ASSERT_NE(written.out, "");
        for (const char* loss : losses) {
            SCOPED_TRACE(loss ? loss : "closed");
            request.standardOutput = loss ? loss : "";
            request.closeStandardOutput = !loss;
            const RunResult r = runQuarn(request);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, c.status);
            // Standard error as in the run whose output was written, and the report.
            EXPECT_EQ(r.err, written.err + "Error: can't write to standard output.\n");
        }
    }
    RunRequest silent = in(dir.path(), {"-silent", "none.dl"});
    silent.closeStandardOutput = true;
    const RunResult r = runQuarn(silent);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}
