// Safety checks by the variable index against the plain per-variable scans:
// random bodies of ordinary atoms, built-ins of every kind (including ones
// that compute an output), negations, compound terms and aggregates, read
// through isSafeConjunction and isSafeRule with the internal switch on and
// off; every answer must agree. Long chains written last first show the
// index reaching what the scan reaches only by looking again.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"
#include "core/predicates.h"
#include "input/safety.h"

using namespace quarn;

namespace {

// The builtin ids registered by makeBuiltin.
constexpr int BuiltinIds = 29;

class RandomBodies {
public:
    explicit RandomBodies(unsigned seed) : rng(seed) {}

    TERM term(int depth = 0) {
        switch (pick(depth < 2 ? 7 : 5)) {
        case 0: return TERM::integer(int(pick(3)));
        case 1: return TERM::constant(pick(2) ? "c" : "d");
        case 5:
        case 6: {
            std::vector<TERM> args;
            const unsigned n = 1 + pick(2);
            for (unsigned i = 0; i < n; ++i) args.push_back(term(depth + 1));
            return ComplexTermsTable.intern(COMPLEX_TERM::function(FunctorsTable.add("f").first, std::move(args)));
        }
        default: return TERM::variable(pick(variables));
        }
    }

    ATOM builtin() {
        // Half of the time a comparison or an arithmetic built-in, the
        // ones with the most cases in the binding rules.
        const int id = pick(2) ? int(pick(BuiltinIds)) : pick(2) ? int(pick(6)) : 12 + int(pick(4));
        std::vector<TERM> args;
        // A built-in keeps the arity it was first used with (here or by an
        // earlier test): comparisons 2, arithmetic 3, another one 1 to 4.
        const auto known = PredicatesTable.find(makeBuiltin(id)->getName());
        const unsigned n = known.second ? PredicatesTable.getArity(known.first)
                           : id <= 5                ? 2
                           : id >= 12 && id <= 15   ? 3
                                                    : 1 + pick(4);
        for (unsigned i = 0; i < n; ++i) args.push_back(term());
        ATOM a(makeBuiltin(id)->getName(), std::move(args), PREDICATE_NAMES::BUILTIN);
        BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(id));
        return a;
    }

    ATOM ordinary() {
        // One name per arity, as a predicate keeps its arity.
        static const char* const names[3][2] = {{"sd_p0", "sd_q0"}, {"sd_p1", "sd_q1"}, {"sd_p2", "sd_q2"}};
        std::vector<TERM> args;
        const unsigned n = pick(3);
        for (unsigned i = 0; i < n; ++i) args.push_back(term());
        return ATOM(names[n][pick(2)], std::move(args), PREDICATE_NAMES::UNKNOWN);
    }

    ATOM aggregate(int depth) {
        CONJUNCTION inner = body(depth + 1, 1 + pick(3));
        std::vector<TERM> vars{TERM::variable(pick(variables))};
        auto agg = std::make_unique<AGGREGATEATOM>(makeAggregateFunction(AGGREGATEFUNCTION::COUNT, vars, inner),
                                                   pick(2) ? TERM::variable(pick(variables)) : TERM::integer(0), true,
                                                   pick(3) == 0 ? TERM::variable(pick(variables)) : TERM::integer(9),
                                                   true, pick(2) == 0);
        return ATOM("#count", std::move(agg));
    }

    LITERAL literal(int depth) {
        const unsigned kind = pick(depth == 0 ? 10 : 8);
        ATOM a = kind < 4 ? ordinary() : kind < 8 ? builtin() : aggregate(depth);
        return LITERAL(std::move(a), pick(4) == 0);
    }

    CONJUNCTION body(int depth, unsigned length) {
        CONJUNCTION c;
        for (unsigned i = 0; i < length; ++i) c.add(literal(depth));
        return c;
    }

    DISJUNCTION head() {
        std::vector<ATOM> atoms;
        const unsigned n = 1 + pick(2);
        for (unsigned i = 0; i < n; ++i) atoms.push_back(ordinary());
        return DISJUNCTION(std::move(atoms));
    }

    unsigned pick(unsigned n) { return unsigned(rng() % n); }

    unsigned variables = 5;

private:
    std::mt19937 rng;
};

struct Answers {
    bool conjunction;
    bool rule;
    bool weightLevel;
};

Answers answers(const CONJUNCTION& body, const RULE& rule, bool index) {
    SafetyByVariableIndex = index;
    const Answers a{isSafeConjunction(body), isSafeRule(rule), isSafeWeightLevel(TERM::variable(0), TERM::variable(1), body)};
    SafetyByVariableIndex = true;
    return a;
}

TEST(SafetyDifferential, IndexAgreesWithScanOnRandomBodies) {
    RandomBodies gen(20261214);
    unsigned safe = 0, unsafe = 0;
    for (int round = 0; round < 8000; ++round) {
        gen.variables = 2 + gen.pick(6);
        const CONJUNCTION body = gen.body(0, gen.pick(9));
        const RULE rule(gen.head(), CONJUNCTION(body));
        const Answers byIndex = answers(body, rule, true);
        const Answers byScan = answers(body, rule, false);
        ASSERT_EQ(byIndex.conjunction, byScan.conjunction) << "round " << round;
        ASSERT_EQ(byIndex.rule, byScan.rule) << "round " << round;
        ASSERT_EQ(byIndex.weightLevel, byScan.weightLevel) << "round " << round;
        (byScan.conjunction ? safe : unsafe)++;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(safe, 400u);
    EXPECT_GT(unsafe, 400u);
}

// X1 = X0 + 1 written after X2 = X1 + 1 and so on: each built-in becomes
// ready only after the one written after it. Cut one link and the body is
// unsafe; the answers must match the scan's.
TEST(SafetyDifferential, ReversedChainOfOutputs) {
    const unsigned n = 60;
    auto chain = [&](bool broken) {
        CONJUNCTION c;
        c.add(LITERAL(ATOM("sd_q1", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
        for (unsigned i = n; i-- > 0;) {
            const TERM input = broken && i == n / 2 ? TERM::variable(n + 5) : TERM::variable(i);
            ATOM add(makeBuiltin(12)->getName(), {input, TERM::integer(1), TERM::variable(i + 1)},
                     PREDICATE_NAMES::BUILTIN);
            BuiltinRegistry.registerBuiltin(add.getPredIndex(), makeBuiltin(12));
            c.add(LITERAL(std::move(add), false));
        }
        return c;
    };
    for (bool broken : {false, true}) {
        const CONJUNCTION body = chain(broken);
        const RULE rule(DISJUNCTION({ATOM("sd_p1", {TERM::variable(n)}, PREDICATE_NAMES::UNKNOWN)}), CONJUNCTION(body));
        const Answers byIndex = answers(body, rule, true);
        const Answers byScan = answers(body, rule, false);
        EXPECT_EQ(byIndex.conjunction, !broken);
        EXPECT_EQ(byIndex.rule, !broken);
        EXPECT_EQ(byIndex.conjunction, byScan.conjunction);
        EXPECT_EQ(byIndex.rule, byScan.rule);
    }
}

}  // namespace
