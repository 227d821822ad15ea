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

// The sorted lines a run printed on standard output and standard error.
std::vector<std::string> sortedLines(const quarn::test::RunResult& run) {
    std::vector<std::string> lines = run.lines();
    std::sort(lines.begin(), lines.end());
    return lines;
}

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
    const char* options[] = {"-ORp-", "", "-OS", "-ORp- -OS"};
    constexpr unsigned Programs = 40;
    constexpr unsigned Batch = 8;  // programs whose runs proceed side by side
    for (unsigned first = 1; first <= Programs; first += Batch) {
        const quarn::test::TemporaryDirectory files;
        std::vector<std::string> texts;
        std::vector<std::unique_ptr<quarn::test::QuarnRun>> runs;
        for (unsigned seed = first; seed < first + Batch; ++seed) {
            texts.push_back(Generator(seed).program());
            const std::string file = files.write(std::to_string(seed) + ".dl", texts.back());
            for (const char* o : options) {
                quarn::test::RunRequest request;
                request.args = quarn::test::words(std::string("-silent ") + o);
                request.args.push_back(file);
                request.errorsToOutput = true;
                runs.push_back(std::make_unique<quarn::test::QuarnRun>(request));
            }
        }
        for (size_t p = 0; p < texts.size(); ++p) {
            const quarn::test::RunResult reference = runs[p * 4]->collect();
            EXPECT_EQ(reference.status, 0) << texts[p];
            for (size_t k = 1; k < 4; ++k) {
                const quarn::test::RunResult o = runs[p * 4 + k]->collect();
                const std::string context = "options \"" + std::string(options[k]) + "\"\n" + texts[p];
                EXPECT_EQ(o.status, reference.status) << context;
                EXPECT_EQ(sortedLines(o), sortedLines(reference)) << context;
            }
        }
    }
}

}  // namespace
