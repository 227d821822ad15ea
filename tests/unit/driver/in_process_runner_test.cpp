// The in-process runner against the child process: the same command lines,
// run both ways, must give the same standard output, standard error and
// exit status, byte for byte, whatever ran before in the test process.
//
// The corpus: every golden case under tests/regress (its arguments, its
// input files, its standard input, run in its directory), and seeded random
// programs with disjunction, default negation, aggregates of every function,
// constraints, weak constraints and queries, under option sets that switch
// the propositional path, Magic Sets, basic rewriting, the model-check
// method and the reasoning mode. The in-process runs come in several
// orders (forward, backward, shuffled), so that what one run leaves behind
// meets many different next runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_in_process.h"
#include "support/run_quarn.h"
#include "support/temporary_directory.h"

namespace {

using quarn::test::RunRequest;
using quarn::test::RunResult;

std::string readText(const std::filesystem::path& path) { return quarn::test::readFile(path.string()); }

// Timer readings (six decimals, as the statistics print them) differ from
// run to run, as do the banner's build date and the program's path.
std::string normalised(const std::string& text) {
    static const std::regex reading("[0-9]+\\.[0-9]{6}");
    return std::regex_replace(text, reading, "<t>");
}

struct Case {
    std::string name;
    RunRequest request;
    RunResult child;
};

std::vector<Case> goldenCases() {
    std::vector<Case> cases;
    std::vector<std::filesystem::path> dirs;
    for (const auto& area : std::filesystem::directory_iterator(QU_REGRESS_ROOT))
        if (area.is_directory())
            for (const auto& dir : std::filesystem::directory_iterator(area.path()))
                if (dir.is_directory() && std::filesystem::exists(dir.path() / "args")) dirs.push_back(dir.path());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
        Case c;
        c.name = dir.parent_path().filename().string() + "/" + dir.filename().string();
        std::istringstream args(readText(dir / "args"));
        for (std::string line; std::getline(args, line);)
            if (!line.empty()) c.request.args.push_back(line);
        c.request.directory = dir.string();
        if (std::filesystem::exists(dir / "stdin")) c.request.standardInput = (dir / "stdin").string();
        cases.push_back(std::move(c));
    }
    return cases;
}

// A random program: rules over p, q, r, s (arity 1, domain 1..3) and the
// facts d(1..3), with disjunction, negation, aggregates of every function
// and both guards, constraints, weak constraints, and a query.
std::string randomProgram(std::mt19937& rng, bool withQuery) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const char* predicates[] = {"p", "q", "r", "s"};
    const char* functions[] = {"#count", "#sum", "#min", "#max", "#times"};
    auto atom = [&](const std::string& arg) { return std::string(predicates[pick(4)]) + "(" + arg + ")"; };
    auto aggregate = [&]() {
        std::string text = std::string(functions[pick(5)]) + "{Y : " + atom("Y") + "}";
        const int bound = pick(4);
        switch (pick(3)) {
        case 0:
            return text + " >= " + std::to_string(bound);
        case 1:
            return std::to_string(bound) + " < " + text;
        default:
            return std::to_string(bound) + " <= " + text + " <= " + std::to_string(bound + pick(3));
        }
    };
    std::ostringstream out;
    out << "d(1). d(2). d(3).\n";
    const int rules = 3 + pick(4);
    for (int i = 0; i < rules; ++i) {
        out << atom("X");
        if (pick(2)) out << " v " << atom("X");
        out << " :- d(X)";
        if (pick(2)) out << ", " << (pick(2) ? "not " : "") << atom("X");
        if (pick(3) == 0) out << ", " << (pick(3) == 0 ? "not " : "") << aggregate();
        out << ".\n";
    }
    if (pick(2)) out << ":- " << atom(std::to_string(1 + pick(3))) << ", " << atom(std::to_string(1 + pick(3))) << ".\n";
    if (pick(3) == 0) out << ":- " << aggregate() << ".\n";
    if (pick(2)) out << ":~ " << atom("X") << ". [" << 1 + pick(3) << ":" << 1 + pick(2) << "]\n";
    if (withQuery) {
        if (pick(2))
            out << atom(std::to_string(1 + pick(3))) << (pick(2) ? ", not " + atom(std::to_string(1 + pick(3))) : "")
                << "?\n";
        else
            out << atom("X") << (pick(2) ? ", " + aggregate() : "") << "?\n";
    }
    return out.str();
}

void expectSame(const std::string& what, const RunResult& child, const RunResult& inProcess) {
    EXPECT_EQ(normalised(inProcess.out), normalised(child.out)) << what;
    EXPECT_EQ(normalised(inProcess.err), normalised(child.err)) << what;
    EXPECT_EQ(inProcess.status, child.status) << what;
    EXPECT_EQ(child.signal, 0) << what;
}

TEST(InProcessRunner, GoldenCasesGiveTheChildsOutputsInEveryOrder) {
    std::vector<Case> cases = goldenCases();
    ASSERT_GT(cases.size(), 100u);
    for (Case& c : cases) c.child = quarn::test::runQuarn(c.request);

    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 rng(46);
    for (int round = 0; round < 3; ++round) {
        if (round == 1) std::reverse(order.begin(), order.end());
        if (round == 2) std::shuffle(order.begin(), order.end(), rng);
        for (size_t i : order) {
            const RunResult inProcess = quarn::test::runInProcess(cases[i].request);
            expectSame(cases[i].name + " (round " + std::to_string(round) + ")", cases[i].child, inProcess);
        }
    }
}

TEST(InProcessRunner, RandomProgramsGiveTheChildsOutputsUnderOptions) {
    const char* const optionSets[] = {"",          "-OGp- -OMm=1", "-ORb- -OMm=5", "-brave",
                                      "-cautious", "-brave -ODMS", "-cautious -OS -n=1", "-n=2 -stats"};
    std::mt19937 rng(4646);
    const quarn::test::TemporaryDirectory files;
    struct Run {
        RunRequest request;
        RunResult child;
    };
    std::vector<Run> runs;
    for (int p = 0; p < 60; ++p) {
        const std::string options = optionSets[size_t(p) % std::size(optionSets)];
        const bool query = options.find("-brave") != std::string::npos || options.find("-cautious") != std::string::npos;
        const std::string file = files.write(std::to_string(p) + ".dl", randomProgram(rng, query));
        Run run;
        run.request.args = quarn::test::words("-silent " + options);
        run.request.args.push_back(file);
        // Half of them read the same program from standard input.
        if (p % 2) {
            run.request.args.back() = "--";
            run.request.standardInput = file;
        }
        run.child = quarn::test::runQuarn(run.request);
        runs.push_back(std::move(run));
    }
    for (int round = 0; round < 2; ++round) {
        if (round == 1) std::shuffle(runs.begin(), runs.end(), rng);
        for (const Run& run : runs) {
            const RunResult inProcess = quarn::test::runInProcess(run.request);
            std::string what;
            for (const std::string& a : run.request.args) what += a + " ";
            expectSame(what + "\n" + readText(run.request.standardInput.empty() ? run.request.args.back()
                                                                                  : run.request.standardInput),
                       run.child, inProcess);
        }
    }
}

}  // namespace
