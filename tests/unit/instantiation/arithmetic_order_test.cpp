// Arithmetic built-ins in rule bodies, on random programs whose integers lie
// around the ends of the 32-bit range and of the "#maxint" bound: every
// written order of a body derives the same atoms, exactly the ones exact
// arithmetic allows (support/exact_arithmetic.h). The body ordering
// evaluates a built-in as soon as its inputs are bound, so the written order
// decides whether it computes its output or tests it; both must mean the
// same.
#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "grounding_support.h"
#include "support/exact_arithmetic.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

struct Operator {
    const char* name;
    bool binary;
};
constexpr Operator Operators[] = {{"+", true},        {"*", true},     {"-", true},     {"/", true},
                                  {"#mod", true},     {"#absdiff", true}, {"#succ", false}, {"#prec", false}};

// The built-in literal with inputs A (and B) and output C, as a user writes it.
std::string builtinLiteral(const Operator& op) {
    const std::string name = op.name;
    if (!op.binary) return name + "(A,C)";
    if (name[0] == '#') return name + "(A,B,C)";
    return "C = A " + name + " B";
}

// Distinct facts of at most `cap` each whose sum is `value` (> cap).
std::vector<int64_t> partsOf(int64_t value, int64_t cap) {
    std::vector<int64_t> parts;
    for (int64_t part = cap; value > part; --part) {
        parts.push_back(part);
        value -= part;
    }
    if (value > 0) parts.push_back(value);
    return parts;
}

}  // namespace

TEST_F(GroundingTest, ArithmeticMeansTheSameInEveryBodyOrder) {
    std::mt19937 random(46004);
    const int64_t bounds[] = {-1, -1, 10, 1000, 999999999};
    for (int round = 0; round < 40; ++round) {
        const int64_t bound = bounds[random() % std::size(bounds)];
        // Numbers up to the bound, or up to nine digits, can be written;
        // larger values are made as sums, which the bound does not limit.
        const int64_t cap = bound >= 0 ? bound : 999999999;
        std::vector<int64_t> pool;
        if (bound < 0)
            pool = {0, 1, 2, 3, 46340, 46341, 999999999, 1000000000, 1073741823, 1073741824, INT32_MAX - 1,
                    INT32_MAX, int64_t(random() % (uint64_t(INT32_MAX) + 1))};
        else
            pool = {0, 1, 2, bound - 1, bound, bound + 1, 2 * bound, int64_t(random() % uint64_t(2 * bound + 1))};
        std::shuffle(pool.begin(), pool.end(), random);
        std::set<int64_t> values(pool.begin(), pool.begin() + 4);

        std::ostringstream text;
        if (bound >= 0) text << "#maxint=" << bound << ".\n";
        int sums = 0;
        for (int64_t v : values) {
            if (v <= cap) {
                text << "v(" << v << ").\n";
                continue;
            }
            for (int64_t part : partsOf(v, cap)) text << "w" << sums << "(" << part << "). ";
            text << "v(S) :- S = #sum{X : w" << sums++ << "(X)}.\n";
        }
        std::multiset<std::string> expected;
        for (size_t k = 0; k < std::size(Operators); ++k) {
            const Operator& op = Operators[k];
            std::vector<std::string> body = {"v(A)", "v(C)", builtinLiteral(op)};
            if (op.binary) body.push_back("v(B)");
            for (int variant = 0; variant < 2; ++variant) {
                std::shuffle(body.begin(), body.end(), random);
                const std::string head = "r" + std::to_string(k) + "_" + std::to_string(variant);
                text << head << (op.binary ? "(A,B,C)" : "(A,C)") << " :- ";
                for (size_t i = 0; i < body.size(); ++i) text << (i ? ", " : "") << body[i];
                text << ".\n";
                for (int64_t a : values)
                    for (int64_t b : values) {
                        if (!op.binary && b != a) continue;
                        const std::vector<int64_t> in =
                            op.binary ? std::vector<int64_t>{a, b} : std::vector<int64_t>{a};
                        const std::optional<int64_t> c = arithmeticValue(op.name, in, bound);
                        if (!c || !values.count(*c)) continue;
                        std::ostringstream atom;
                        atom << head << "(" << a << ",";
                        if (op.binary) atom << b << ",";
                        atom << *c << ")";
                        expected.insert(atom.str());
                    }
            }
        }

        SCOPED_TRACE(text.str());
        const Grounded g = ground(text.str());
        ASSERT_EQ(g.parseErrors, 0) << g.err;
        ASSERT_TRUE(g.result) << g.err;
        std::multiset<std::string> derived;
        for (const std::string& atom : trueAtoms())
            if (atom[0] == 'r') derived.insert(atom);
        EXPECT_EQ(derived, expected);
        resetAll();
    }
}
