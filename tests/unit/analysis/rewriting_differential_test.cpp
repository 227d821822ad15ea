// Random small programs through the whole system: projection rewriting
// ("-ORp", on by default) and subsumption checking ("-OS") must not change
// the answer sets. Each program runs with neither, with each and with both,
// and the sorted answer sets and exit statuses must agree.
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

// Programs over the predicates p, q, r, s (arity 2, 1, 1, 0), the compound
// predicate c (one argument, a term f(.) or g(.,.)), the constants 1..3 and
// the variables X, Y, Z. Every rule is safe: the variables of the head, of
// negative literals and of comparisons occur in a positive body literal.
class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    std::string program() {
        std::ostringstream out;
        for (int i = 0, n = pick(6) + 2; i < n; ++i) out << fact() << "\n";
        for (int i = 0, n = pick(6) + 2; i < n; ++i) out << rule() << "\n";
        // Rules that differ only in their variables or in an extra literal:
        // material for subsumption.
        if (pick(2) == 0) {
            const std::string r = rule();
            out << r << "\n" << r << "\n";
        }
        if (pick(3) == 0) out << ":- " << body() << ".\n";
        return out.str();
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    std::string constant() { return std::to_string(pick(3) + 1); }
    std::string variable() { return std::string(1, "XYZ"[pick(3)]); }

    std::string fact() {
        switch (pick(4)) {
        case 0: return "p(" + constant() + "," + constant() + ").";
        case 1: return "q(" + constant() + ").";
        case 2: return "c(f(" + constant() + ")).";
        default: return "c(g(" + constant() + "," + constant() + ")).";
        }
    }

    // An argument: mostly variables, sometimes a constant.
    std::string arg() { return pick(4) == 0 ? constant() : variable(); }

    std::string positive() {
        switch (pick(5)) {
        case 0:
        case 1: return "p(" + arg() + "," + arg() + ")";
        case 2: return "q(" + arg() + ")";
        case 3: return "r(" + arg() + ")";
        default: return pick(2) ? "c(f(" + arg() + "))" : "c(g(" + arg() + "," + arg() + "))";
        }
    }

    // A body: positive literals, then maybe a negative one and a comparison
    // over variables the positive literals bind.
    std::string body() {
        std::vector<std::string> lits;
        bound.clear();
        for (int i = 0, n = pick(3) + 1; i < n; ++i) {
            lits.push_back(positive());
            for (char ch : lits.back())
                if (ch == 'X' || ch == 'Y' || ch == 'Z') bound += ch;
        }
        if (pick(3) == 0) lits.push_back("not " + boundLiteral());
        if (pick(3) == 0 && !bound.empty()) {
            const char* ops[] = {" < ", " != ", " = ", " > "};
            lits.push_back(boundArg() + ops[pick(4)] + boundArg());
        }
        if (pick(4) == 0) lits.push_back(pick(2) ? "s" : "not s");
        std::string out;
        for (const std::string& l : lits) out += (out.empty() ? "" : ", ") + l;
        return out;
    }

    std::string boundArg() { return bound.empty() || pick(4) == 0 ? constant() : std::string(1, bound[pick(int(bound.size()))]); }

    std::string boundLiteral() {
        switch (pick(3)) {
        case 0: return "p(" + boundArg() + "," + boundArg() + ")";
        case 1: return "q(" + boundArg() + ")";
        default: return "r(" + boundArg() + ")";
        }
    }

    std::string headAtom() {
        switch (pick(5)) {
        case 0: return "p(" + boundArg() + "," + boundArg() + ")";
        case 1: return "q(" + boundArg() + ")";
        case 2: return "r(" + boundArg() + ")";
        case 3: return "c(f(" + boundArg() + "))";
        default: return "s";
        }
    }

    std::string rule() {
        const std::string b = body();
        std::string head = headAtom();
        if (pick(3) == 0) head += " v " + headAtom();
        return head + " :- " + b + ".";
    }

    std::mt19937 rng;
    std::string bound;  // variables bound by the positive literals of the body
};

TEST(RewritingDifferential, RandomProgramsKeepTheirAnswerSets) {
    // The option sets compared with the first one, which switches both off.
    const std::vector<std::string> options = {"-ORp-", "", "-OS", "-ORp- -OS"};
    std::vector<std::string> texts;
    for (unsigned seed = 1; seed <= 40; ++seed) texts.push_back(Generator(seed).program());
    quarn::test::runUnderOptions(texts, options, 8, true, [&](size_t p, std::vector<quarn::test::RunResult>& runs) {
        const quarn::test::RunResult& reference = runs[0];
        EXPECT_EQ(reference.status, 0) << texts[p];
        for (size_t k = 1; k < options.size(); ++k) {
            const std::string context = "options \"" + options[k] + "\"\n" + texts[p];
            EXPECT_EQ(runs[k].status, reference.status) << context;
            EXPECT_EQ(sortedLines(runs[k]), sortedLines(reference)) << context;
        }
    });
}

}  // namespace
