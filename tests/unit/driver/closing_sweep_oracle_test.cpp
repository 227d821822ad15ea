// Programs in which one step of the search closes component after
// component, against the brute-force oracle of their answer sets.
//
// Three pairs p(i), r(i) in head cycles that only support themselves
// (p(i) v r(i) :- p(i), and :- r(i)), each entered from e now and then, are
// read by aggregates over p(X) with X <= k, mostly under guards that the
// true elements alone meet (so that the rules they wake are decided by
// closing the pairs first), in rules with one head atom, a disjunctive
// head, or the aggregate default-negated. Around them, rules that the
// closing of one pair makes ready in the middle of a step (x v y :- not
// p(j), c :- not r(j)), rules that then make an element true (p(j) :- c),
// constraints and weak constraints. Every answer set (the optimal ones
// under weak constraints) is compared under options that must not change
// an answer. In a build with assertions the search also checks every
// closing step against the same step taken from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/aggregate_brute_force.h"
#include "support/run_quarn.h"

using namespace quarn::test;

namespace {

constexpr unsigned Pairs = 3;
// p(1..3), r(1..3), then the atoms around them.
enum : unsigned { A = 2 * Pairs, B, X, Y, C, E, Atoms };
const char* const Names[] = {"p(1)", "p(2)", "p(3)", "r(1)", "r(2)", "r(3)", "a", "b", "x", "y", "c", "e"};
static_assert(std::size(Names) == Atoms);
const char* const KindName[] = {"#count", "#sum", "#times", "#min", "#max"};

struct GENERATED {
    ORACLE_PROGRAM program;
    std::string text;
};

class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : rng(seed) {}

    GENERATED program() {
        GENERATED g;
        g.program.atoms = Atoms;
        out = &g;
        for (unsigned i = 0; i < Pairs; ++i) {
            const unsigned p = i, r = Pairs + i;
            rule({p, r}, {atom(p)});
            rule({p, r}, {atom(r)});
            if (pick(3) == 0) rule({p, r}, {atom(E)});
        }
        // e: a choice against c, a choice ruled out, or never derived.
        switch (pick(3)) {
        case 0:
            rule({E}, {atom(C, true)});
            rule({C}, {atom(E, true)});
            break;
        case 1:
            rule({E, C}, {});
            rule({}, {atom(E)});
            break;
        default: break;
        }
        // The rules the aggregates wake.
        for (unsigned n = 1 + pick(3); n > 0; --n) {
            static const std::vector<unsigned> heads[] = {{A}, {A, B}, {X}, {B}, {X, Y}};
            std::vector<ORACLE_LITERAL> body{aggregate()};
            if (pick(3) == 0) body.push_back(pairLiteral());
            rule(heads[pick(5)], body);
        }
        // Rules made ready by closing one pair, and an element made true.
        if (pick(2)) rule({X, Y}, {atom(pick(Pairs), true)});
        if (pick(2)) rule({C}, {atom(Pairs + pick(Pairs), true)});
        if (pick(3) == 0) rule({pick(Pairs)}, {atom(C)});
        for (unsigned n = pick(3); n > 0; --n) {
            switch (pick(3)) {
            case 0: rule({}, {atom(A), atom(B)}); break;
            case 1: rule({}, {atom(X), pairLiteral()}); break;
            default: rule({}, {aggregate()}); break;
            }
        }
        if (pick(3) == 0) {
            const unsigned a = pick(2) ? A : X;
            const ORACLE_WEAK w{{atom(a)}, 1 + pick(3), 1};
            g.program.weak.push_back(w);
            g.text += ":~ " + std::string(Names[a]) + ". [" + std::to_string(w.weight) + ":1]\n";
        }
        return g;
    }

private:
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    static ORACLE_LITERAL atom(unsigned a, bool negative = false) { return {false, a, negative}; }

    // p(j) or r(j), default-negated now and then.
    ORACLE_LITERAL pairLiteral() { return atom(pick(2 * Pairs), pick(2) == 0); }

    // An aggregate over p(X) with X <= k, mostly under a guard that the
    // true elements alone meet more easily than any more of them,
    // default-negated now and then.
    ORACLE_LITERAL aggregate() {
        ORACLE_AGGREGATE g;
        const unsigned kind = pick(5);
        g.kind = AGGREGATE_KIND(kind);
        const unsigned k = 2 + pick(Pairs - 1);
        for (unsigned x = 1; x <= k; ++x) g.elements.push_back({int64_t(x), x - 1});
        std::string text = std::string(KindName[kind]) + "{X : p(X), X <= " + std::to_string(k) + "}";
        if (pick(4) == 0) {
            const int low = int(pick(3)), high = low + int(pick(4));
            text = std::to_string(low) + " <= " + text + " <= " + std::to_string(high);
            g.low = low;
            g.high = high;
        } else if (g.kind == AGGREGATE_KIND::MIN) {
            const int bound = int(pick(3));
            text += " > " + std::to_string(bound);
            g.low = bound + 1;
        } else if (g.kind != AGGREGATE_KIND::TIMES && pick(3) == 0) {
            text += " = 0";
            g.low = g.high = 0;
        } else {
            const int bound = 1 + int(pick(4));
            text += " < " + std::to_string(bound);
            g.high = bound - 1;
        }
        const ORACLE_LITERAL l{true, unsigned(out->program.aggregates.size()), pick(3) == 0};
        out->program.aggregates.push_back(g);
        texts.resize(out->program.aggregates.size());
        texts.back() = text;
        return l;
    }

    void rule(const std::vector<unsigned>& head, const std::vector<ORACLE_LITERAL>& body) {
        out->program.rules.push_back({head, body});
        std::string text;
        for (size_t i = 0; i < head.size(); ++i) text += (i ? " v " : "") + std::string(Names[head[i]]);
        for (size_t i = 0; i < body.size(); ++i) {
            text += i ? ", " : " :- ";
            if (body[i].negative) text += "not ";
            text += body[i].aggregate ? texts[body[i].index] : Names[body[i].index];
        }
        out->text += text + ".\n";
    }

    std::mt19937 rng;
    GENERATED* out = nullptr;
    std::vector<std::string> texts;  // per aggregate of the program being drawn
};

const std::vector<std::string> Options = {"",           "-OH-",           "--noGUS", "--pospts",
                                          "-OH- --pospts", "--negpts -OH-", "-n=1"};

void expectRunMatches(const GENERATED& g, const std::vector<ATOM_SET>& expected, const std::string& options,
                      const RunResult& run) {
    const std::string context = "options \"" + options + "\"\nprogram:\n" + g.text + "output:\n" + run.out;
    EXPECT_EQ(run.status, 0) << context << run.err;
    std::vector<std::set<std::string>> want;
    for (ATOM_SET m : expected) {
        std::set<std::string> atoms;
        for (unsigned a = 0; a < Atoms; ++a)
            if ((m >> a) & 1) atoms.insert(Names[a]);
        want.push_back(atoms);
    }
    expectPrintedAnswerSets(run, want, options == "-n=1", context);
}

TEST(ClosingSweepOracle, ProgramsClosingManyComponentsInOneStepMatchTheOracle) {
    GENERATOR generator(20261217);
    const unsigned count = UnderSanitizer ? 60 : 250;
    std::vector<GENERATED> generated;
    std::vector<std::vector<ATOM_SET>> expected;
    std::vector<std::string> texts;
    for (unsigned i = 0; i < count; ++i) {
        generated.push_back(generator.program());
        expected.push_back(optimalAnswerSets(generated.back().program).answerSets);
        texts.push_back(generated.back().text);
    }
    runUnderOptions(Runner::InProcess, texts, Options, 8, false, [&](size_t p, std::vector<RunResult>& results) {
        for (size_t k = 0; k < Options.size(); ++k) expectRunMatches(generated[p], expected[p], Options[k], results[k]);
    });
}

}  // namespace
