// Random small programs over predicate names and constants chosen to look
// like one another and like the names the rewritings make (p, p_, p__,
// quoted names holding commas, brackets, "#query" or a whole auxiliary
// name): the answer sets with projection rewriting (on by default) must be
// those without it ("-ORp-"), and so must the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"

namespace {

using quarn::test::sortedLines;

struct Predicate {
    const char* name;
    int arity;
    int sibling;  // the index of the name with "_" appended, or -1
};

// Each name keeps one arity. Names that are prefixes of one another with an
// underscore between (first), quoted names that read like auxiliary names
// or other made names, and names a renaming could pick.
const Predicate Predicates[] = {
    {"p", 1, 1},
    {"p_", 1, 2},
    {"p__", 1, -1},
    {"q", 2, 4},
    {"q_", 2, -1},
    {"\"_p,1\"", 1, -1},
    {R"("_p\")", 1, -1},
    {"\"_p_>,1,[2=int[2]]\"", 1, -1},
    {"\"_p\"", 2, -1},
    {"\"p,[2=int[1]]\"", 1, -1},
    {"\"aux#1\"", 1, -1},
    {"\"#query\"", 1, -1},
    {"\"magic#p\"", 1, -1},
    {"\"__proj\"", 1, -1},
    {"pred0", 1, -1},
    {"\"pred1\"", 2, -1},
};
constexpr int PlainCount = 5;
constexpr int PredicateCount = int(sizeof(Predicates) / sizeof(Predicates[0]));

// Constants among 1..3 and quoted texts with brackets, commas, digits and
// the pattern of an integer.
const char* const Constants[] = {"1", "2", "3", "c", "\"]\"", "\"int[1]\"", "\"1],[2=\"", "\"2\""};
constexpr int ConstantCount = int(sizeof(Constants) / sizeof(Constants[0]));

// A rule as parts, so that its twin can be made: the same rule over the
// siblings of its body predicates, with its comparisons negated the other
// way. Without one-to-one auxiliary names, p with "not X > 2" and p_ with
// "X > 2" met in one auxiliary predicate.
struct RuleParts {
    std::string head;
    std::vector<int> predicates;  // of the positive body literals
    std::vector<std::string> arguments;  // per positive literal: "(...)" or ""
    std::string negative;         // a negative literal, or empty
    std::vector<std::string> comparisons;
    std::vector<bool> negated;    // per comparison

    std::string text() const {
        std::string out = head + " :- ";
        for (size_t i = 0; i < predicates.size(); ++i)
            out += (i ? ", " : "") + std::string(Predicates[predicates[i]].name) + arguments[i];
        if (!negative.empty()) out += ", not " + negative;
        for (size_t i = 0; i < comparisons.size(); ++i) out += (negated[i] ? ", not " : ", ") + comparisons[i];
        return out + ".";
    }

    RuleParts twin() const {
        RuleParts t = *this;
        for (int& p : t.predicates)
            if (Predicates[p].sibling >= 0) p = Predicates[p].sibling;
        for (size_t i = 0; i < t.negated.size(); ++i) t.negated[i] = !t.negated[i];
        return t;
    }
};

class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    std::string program() {
        std::ostringstream out;
        for (int p = 0; p < PlainCount; ++p)
            for (int i = 0, n = pick(3) + 1; i < n; ++i) out << fact(p) << "\n";
        for (int i = 0, n = pick(4) + 2; i < n; ++i) out << fact(predicate()) << "\n";
        for (int i = 0, n = pick(3) + 2; i < n; ++i) {
            const RuleParts r = rule();
            out << r.text() << "\n";
            if (pick(2)) out << r.twin().text() << "\n";
        }
        return out.str();
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Mostly the plain names, whose prefixes meet most often.
    int predicate() { return pick(3) ? pick(PlainCount) : pick(PredicateCount); }
    std::string constant() { return pick(3) ? std::to_string(pick(3) + 1) : Constants[pick(ConstantCount)]; }
    std::string variable() { return std::string(1, "XYZW"[pick(4)]); }

    // "(...)" for an atom of the predicate, "" without arguments; with
    // `boundOnly` over bound variables and constants.
    std::string arguments(int p, bool boundOnly) {
        std::string text;
        for (int k = 0; k < Predicates[p].arity; ++k) {
            std::string a;
            if (boundOnly) {
                a = boundArg();
            } else if (pick(4) == 0) {
                a = constant();
            } else {
                a = variable();
                bound += a;
            }
            text += k ? ',' : '(';
            text += a;
        }
        return text.empty() ? text : text + ")";
    }

    std::string fact(int p) {
        std::string text = Predicates[p].name;
        for (int k = 0; k < Predicates[p].arity; ++k) {
            text += k ? ',' : '(';
            text += constant();
        }
        return text + (Predicates[p].arity ? ")." : ".");
    }

    std::string boundArg() {
        return bound.empty() || pick(5) == 0 ? constant() : std::string(1, bound[pick(int(bound.size()))]);
    }

    // Two or three positive literals, then maybe a negative literal and
    // comparisons (plain or negated) over variables they bind.
    RuleParts rule() {
        RuleParts r;
        bound.clear();
        for (int i = 0, n = pick(2) + 2; i < n; ++i) {
            r.predicates.push_back(predicate());
            r.arguments.push_back(arguments(r.predicates.back(), false));
        }
        if (pick(3) == 0) {
            const int p = predicate();
            r.negative = Predicates[p].name + arguments(p, true);
        }
        for (int i = 0, n = pick(3); i < n; ++i) {
            const char* ops[] = {" > ", " != ", " = ", " < "};
            r.comparisons.push_back(boundArg() + ops[pick(4)] + (pick(4) ? "2" : boundArg()));
            // Mostly negated, so that the twin has the plain comparison
            // over the longer name.
            r.negated.push_back(pick(3) != 0);
        }
        const int h = predicate();
        r.head = Predicates[h].name + arguments(h, true);
        if (pick(4) == 0) {
            const int g = predicate();
            r.head += " v " + (Predicates[g].name + arguments(g, true));
        }
        return r;
    }

    std::mt19937 rng;
    std::string bound;  // variables bound by the positive literals of the body
};

TEST(ProjectionNamesDifferential, AdversarialNamesKeepTheAnswerSets) {
    const std::vector<std::string> options = {"-ORp-", ""};
    std::vector<std::string> texts;
    for (unsigned seed = 1; seed <= 150; ++seed) texts.push_back(Generator(seed).program());
    quarn::test::runUnderOptions(texts, options, 12, true, [&](size_t p, std::vector<quarn::test::RunResult>& runs) {
        const quarn::test::RunResult& reference = runs[0];
        const quarn::test::RunResult& projected = runs[1];
        EXPECT_EQ(reference.status, 0) << texts[p] << reference.out;
        EXPECT_EQ(projected.status, reference.status) << texts[p] << projected.out;
        EXPECT_EQ(sortedLines(projected), sortedLines(reference)) << texts[p];
    });
}

}  // namespace
