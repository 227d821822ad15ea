// Statements longer than a ground clause may be (65535 head atoms, body
// literals or constraint literals): whole runs of the built program on
// generated inputs, which are too large to keep as golden files. A run ends
// with a user error naming the statement's file and line only when a ground
// clause is too long; a statement that grounding shortens enough still runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/run_quarn.h"

using namespace quarn::test;

namespace {

constexpr int Limit = 65535;

// "<prefix>0<sep><prefix>1<sep>...", n items.
std::string items(const std::string& prefix, int n, const std::string& separator) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) text += separator;
        text += prefix + std::to_string(i);
    }
    return text;
}

// Line 1 of every program: s is true after propagation alone (no choice
// that a search would weigh), and with it p0..p65535, which grounding
// leaves undecided, so they stay in the ground clauses.
std::string preamble() {
    std::string text = "s v t. :- t.";
    for (int i = 0; i <= Limit; ++i) text += " p" + std::to_string(i) + " :- s.";
    return text + "\n";
}

struct Case {
    const char* what;
    std::string program;  // its long statement on line 2
    std::string err;      // after "<file>: " where it names the file
    int status;
};

}  // namespace

TEST(ClauseLimits, LongStatementsFailOnlyWhenTheirGroundClauseIsTooLong) {
    const std::string p = preamble();
    const std::vector<Case> cases = {
        {"a disjunctive head over the limit", p + items("a", Limit + 1, " v ") + " :- s.\n",
         "line 2: Rule head is too long (at most 65535 atoms).\n"
         "Error: a ground rule has more than 65535 head atoms.\n",
         1},
        {"a disjunctive head at the limit", p + items("a", Limit, " v ") + " :- t.\n", "", 0},
        {"a rule body over the limit", p + "r :- " + items("p", Limit + 1, ", ") + ".\n",
         "line 2: Rule body is too long (at most 65535 literals).\n"
         "Error: a ground rule has more than 65535 body literals.\n",
         1},
        {"a rule body at the limit", p + "r :- " + items("p", Limit, ", ") + ".\n", "", 0},
        {"a constraint over the limit", p + ":- " + items("p", Limit, ", ") + ", not s.\n",
         "line 2: Constraint is too long (at most 65535 literals).\n"
         "Error: a ground constraint has more than 65535 literals.\n",
         1},
        {"a constraint at the limit", p + ":- " + items("p", Limit - 1, ", ") + ", not s.\n", "", 0},
        {"a weak constraint over the limit", p + ":~ " + items("p", Limit + 1, ", ") + ". [1:1]\n",
         "line 2: Weak constraint is too long (at most 65535 literals).\n"
         "Error: a ground weak constraint has more than 65535 literals.\n",
         1},
        {"a weak constraint at the limit", p + ":~ " + items("p", Limit, ", ") + ". [1:1]\n", "", 0},
        // The facts f0..f9 leave the ground body: what remains fits.
        {"a long body that grounding shortens",
         p + "r :- " + items("f", 10, ", ") + ", " + items("p", Limit + 1 - 10, ", ") + ".\n" + items("f", 10, ". ") +
             ".\n",
         "", 0},
    };
    // The runs proceed side by side.
    const TemporaryDirectory dir;
    std::vector<std::string> files;
    std::vector<std::unique_ptr<QuarnRun>> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        files.push_back(dir.write("long" + std::to_string(i) + ".dl", cases[i].program));
        RunRequest request;
        request.args = {"-silent", "-n=1", files.back()};
        runs.push_back(std::make_unique<QuarnRun>(request));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string& file = files[i];
        SCOPED_TRACE(c.what);
        const RunResult r = runs[i]->collect();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err.empty() ? "" : file + ": " + c.err);
        if (c.status == 0) {
            // The answer set, after "Best model: " and before the cost line
            // under weak constraints.
            ASSERT_FALSE(r.lines().empty());
            const std::string model = r.lines()[0];
            EXPECT_NE(model.find("s, p0, p1, "), std::string::npos) << model.substr(0, 80);
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
}
