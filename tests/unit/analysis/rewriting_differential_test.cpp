// Random small programs through the whole system: projection rewriting
// ("-ORp", on by default) and subsumption checking ("-OS") must not change
// the answer sets. Each program runs with neither, with each and with both,
// and the sorted answer sets and exit statuses must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

#ifdef QU_QUARN_BINARY

struct Outcome {
    std::vector<std::string> lines;  // sorted
    int status = -1;
};

// A run of the binary on a file, started at once and collected later, so
// that several runs proceed side by side.
class QuarnRun {
public:
    QuarnRun(const std::string& file, const std::string& options) {
        const std::string command = std::string(QU_QUARN_BINARY) + " -silent " + options + " " + file + " 2>&1";
        pipe = popen(command.c_str(), "r");
    }
    QuarnRun(const QuarnRun&) = delete;
    QuarnRun& operator=(const QuarnRun&) = delete;
    ~QuarnRun() {
        if (pipe) pclose(pipe);
    }

    Outcome collect() {
        Outcome o;
        if (!pipe) return o;
        std::string output;
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        o.status = pclose(pipe);
        pipe = nullptr;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) o.lines.push_back(line);
        std::sort(o.lines.begin(), o.lines.end());
        return o;
    }

private:
    FILE* pipe = nullptr;
};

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
    const std::string stem = "/tmp/quarn_rewriting_differential_" + std::to_string(getpid()) + "_";
    for (unsigned first = 1; first <= Programs; first += Batch) {
        std::vector<std::string> texts, files;
        std::vector<std::unique_ptr<QuarnRun>> runs;
        for (unsigned seed = first; seed < first + Batch; ++seed) {
            texts.push_back(Generator(seed).program());
            files.push_back(stem + std::to_string(seed) + ".dl");
            std::ofstream(files.back()) << texts.back();
            for (const char* o : options) runs.push_back(std::make_unique<QuarnRun>(files.back(), o));
        }
        for (size_t p = 0; p < texts.size(); ++p) {
            const Outcome reference = runs[p * 4]->collect();
            EXPECT_EQ(reference.status, 0) << texts[p];
            for (size_t k = 1; k < 4; ++k) {
                const Outcome o = runs[p * 4 + k]->collect();
                EXPECT_EQ(o.status, reference.status) << "options \"" << options[k] << "\"\n" << texts[p];
                EXPECT_EQ(o.lines, reference.lines) << "options \"" << options[k] << "\"\n" << texts[p];
            }
            std::remove(files[p].c_str());
        }
    }
}

#else

TEST(RewritingDifferential, RandomProgramsKeepTheirAnswerSets) { GTEST_SKIP() << "no quarn binary in this build"; }

#endif

}  // namespace
