// Literals, conjunctions, rules, constraints and their printers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "core/rule.h"
#include "core/settings.h"

using namespace quarn;

namespace {

// Builds an argument-free atom of kind UNKNOWN.
ATOM atom(const char* p) { return ATOM(p, PREDICATE_NAMES::UNKNOWN); }
// The second LITERAL argument marks negation, so lit(p, true) prints as "not p".
LITERAL lit(const char* p, bool neg) { return LITERAL(atom(p), neg); }

// Joins the literals in index order with ", ", exposing the stored order of the conjunction.
std::string bodyText(const CONJUNCTION& c) {
    std::ostringstream out;
    for (size_t i = 0; i < c.size(); ++i) out << (i ? ", " : "") << c[i];
    return out.str();
}

}  // namespace

// add keeps positives ahead of negatives, each group in adding order, and getFirstNegative is the
// index where negatives begin. For example, not a, b, not c, d gives "b, d, not a, not c" with
// boundary 2.
TEST(Conjunction, PositivesBeforeNegativesInOrderOfAdding) {
    CONJUNCTION c;
    c.add(lit("a", true));
    c.add(lit("b", false));
    c.add(lit("c", true));
    c.add(lit("d", false));
    EXPECT_EQ(bodyText(c), "b, d, not a, not c");
    EXPECT_EQ(c.getFirstNegative(), 2u);
    // Growth of the storage must not lose the boundary.
    for (int i = 0; i < 100; ++i) c.add(lit("e", i % 2 == 0));
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].isNegative(), i >= c.getFirstNegative());
    // The loop added 50 positives (odd i) and 50 negatives, so 52 positives stand before the
    // boundary. Removing the positive at index 0 leaves the boundary at 51.
    c.remove(0);
    EXPECT_EQ(c.getFirstNegative(), 51u);
}

// The ground body keeps short bodies inline and longer ones on the heap:
// random sequences of adds, removes, copies and moves, checked after every
// step against a plain list kept by the same rules (positives in order of
// adding, then negatives in order of adding).
TEST(Conjunction, GroundBodyAgreesWithAPlainListUnderRandomEdits) {
    std::vector<GATOM> pool;
    for (int i = 0; i < 8; ++i) pool.emplace_back(atom(("gb_" + std::to_string(i)).c_str()));
    // Fixed seeds make any failure reproducible from the seed printed with it.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rnd(seed);
        GCONJUNCTION body;
        std::vector<GLITERAL> pos, neg;
        const int steps = 1 + int(rnd() % 80);
        for (int step = 0; step < steps; ++step) {
            const GLITERAL l(pool[rnd() % pool.size()], rnd() % 2 == 0);
            // Three of seven cases add. The others try addUnique, remove, copy then move
            // assignment, and move construction followed by copy assignment.
            switch (rnd() % 7) {
            case 0: case 1: case 2:
                body.add(l);
                (l.isNegative() ? neg : pos).push_back(l);
                break;
            case 3: {
                body.addUnique(l);
                auto& side = l.isNegative() ? neg : pos;
                // Mirrors addUnique: a literal is skipped only if an equal one is already among
                // literals of its own sign.
                if (std::find(side.begin(), side.end(), l) == side.end()) side.push_back(l);
                break;
            }
            case 4:
                if (!body.empty()) {
                    const size_t i = rnd() % body.size();
                    body.remove(i);
                    // Indices below the boundary are positives; the rest map into the negatives
                    // after subtracting the positive count.
                    if (i < pos.size()) pos.erase(pos.begin() + long(i));
                    else neg.erase(neg.begin() + long(i - pos.size()));
                }
                break;
            case 5: {
                // Assigning the copy over a non-empty body and then moving it back covers copy
                // assignment into existing storage and move assignment.
                GCONJUNCTION copy(body);
                GCONJUNCTION other;
                other.add(l);
                other = copy;
                body = std::move(other);
                break;
            }
            default: {
                // body is only assigned to after being moved from.
                GCONJUNCTION moved(std::move(body));
                body = moved;
                break;
            }
            }
            std::vector<GLITERAL> expected = pos;
            expected.insert(expected.end(), neg.begin(), neg.end());
            ASSERT_EQ(body.size(), expected.size()) << "seed " << seed;
            // The boundary must equal the number of positives after every kind of edit.
            ASSERT_EQ(body.getFirstNegative(), pos.size()) << "seed " << seed;
            ASSERT_TRUE(std::equal(body.begin(), body.end(), expected.begin())) << "seed " << seed;
            for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(body[i], expected[i]);
        }
    }
}

TEST(Conjunction, AddUniqueLooksInTheSameSignOnly) {
    GCONJUNCTION g;
    GATOM x(atom("cu_x"));
    g.add(GLITERAL(x, false));
    g.add(GLITERAL(x, false));
    EXPECT_EQ(g.size(), 2u) << "add keeps duplicates";
    g.addUnique(GLITERAL(x, false));
    EXPECT_EQ(g.size(), 2u);
    // The negative x matches none of the positive ones, so it is added, after both positives.
    g.addUnique(GLITERAL(x, true));
    EXPECT_EQ(g.size(), 3u);
    EXPECT_EQ(g.getFirstNegative(), 2u);
}

// A copy must carry the boundary of its source: one positive gives 1, and an empty body gives 0
// with no negative.
TEST(Conjunction, CopiesRecomputeBoundary) {
    CONJUNCTION c;
    c.add(lit("a", false));
    CONJUNCTION copy(c);
    EXPECT_EQ(copy.getFirstNegative(), 1u);
    CONJUNCTION empty, emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getFirstNegative(), 0u);
    EXPECT_FALSE(emptyCopy.hasNegative());
}

// RULE receives head and body by pointer yet keeps its own copies, so growing r's body leaves
// copy's body at one literal. A null body makes a fact, and erase leaves the body null.
TEST(Rule, InitCopiesDeeply) {
    DISJUNCTION head = {atom("rh_a"), atom("rh_b")};
    CONJUNCTION body;
    body.add(lit("rh_c", true));
    RULE r(&head, &body);
    RULE copy(r);
    r.getBody()->add(lit("rh_d", false));
    EXPECT_EQ(copy.getBody()->size(), 1u);
    EXPECT_TRUE(copy.isDisjunctive());
    RULE fact(&head, nullptr);
    EXPECT_TRUE(fact.isFact());
    RULE headless(nullptr, &body);
    EXPECT_EQ(headless.getHead(), nullptr);
    copy.erase();
    EXPECT_EQ(copy.getBody(), nullptr);
}

// Weights are printed divided by 1000: 2000 prints as 2 and 2500 as 2.500. The level after the
// colon is printed unchanged.
TEST(WeakConstraintPrinting, GroundAndSatlikeAndFractions) {
    GATOM a(atom("wp_a")), b(atom("wp_b"));
    GCONJUNCTION body;
    body.add(GLITERAL(a, false));
    body.add(GLITERAL(b, true));
    std::vector<GWEAKCONSTRAINT> wcs;
    wcs.emplace_back(body, TERM::integer(2000), TERM::integer(3));
    wcs.emplace_back(body, TERM::integer(2500), TERM::integer(1));
    std::ostringstream out;
    print_list(out, wcs, "\n");
    EXPECT_EQ(out.str(), ":~ wp_a, not wp_b. [2:3]\n:~ wp_a, not wp_b. [2.500:1]");

    // SatLike is global. While it is set, ground atoms print as their table numbers, and it is
    // reset at once so later output uses names.
    SatLike = true;
    std::ostringstream sat;
    print_list(sat, std::vector<GWEAKCONSTRAINT>{wcs[0]}, "\n");
    SatLike = false;
    std::ostringstream expected;
    expected << ":~ " << a.getIndex() << ", not " << b.getIndex() << ". [2:3]";
    EXPECT_EQ(sat.str(), expected.str());
}

// A variable weight prints as the variable itself, while the integer 7 is scaled to 0.007.
TEST(WeakConstraintPrinting, NonGroundWithVariables) {
    CONJUNCTION body;
    body.add(LITERAL(ATOM("wn_p", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
    std::vector<WEAKCONSTRAINT> wcs;
    wcs.emplace_back(body, TERM::variable(0), TERM::integer(1));
    wcs.emplace_back(body, TERM::integer(7), TERM::variable(0));
    std::ostringstream out;
    print_list(out, wcs, " ");
    EXPECT_EQ(out.str(), ":~ wn_p(_0). [_0:1] :~ wn_p(_0). [0.007:_0]");
}

TEST(GroundLiteralPrinting, Range) {
    GATOM a(atom("gl_a")), b(atom("gl_b"));
    std::vector<GLITERAL> lits = {GLITERAL(a, false), GLITERAL(b, true)};
    std::ostringstream out;
    // This overload of print_list takes a pointer range and a separator.
    print_list(out, lits.data(), lits.data() + lits.size(), ", ");
    EXPECT_EQ(out.str(), "gl_a, not gl_b");
}

// Head atoms join with " v ", and the body prints positives first although the negative rp_c was
// added first. A fact ends right after its head; a constraint begins with ":-".
TEST(RulePrinting, RulesFactsAndConstraints) {
    DISJUNCTION head = {atom("rp_a"), ATOM("rp_b", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN)};
    CONJUNCTION body;
    body.add(lit("rp_c", true));
    body.add(LITERAL(ATOM("rp_d", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
    std::ostringstream out;
    out << RULE(&head, &body) << '\n' << RULE(&head, nullptr) << '\n' << CONSTRAINT(body);
    EXPECT_EQ(out.str(), "rp_a v rp_b(_0) :- rp_d(_0), not rp_c.\nrp_a v rp_b(_0).\n:- rp_d(_0), not rp_c.");

    GATOM x(atom("rp_x")), y(atom("rp_y"));
    GDISJUNCTION gh = {x};
    GCONJUNCTION gb;
    gb.add(GLITERAL(y, true));
    std::ostringstream ground, sat;
    ground << GRULE(&gh, &gb);
    EXPECT_EQ(ground.str(), "rp_x :- not rp_y.");
    // Under SatLike the ground rule prints atom numbers in place of names.
    SatLike = true;
    sat << GRULE(&gh, &gb);
    SatLike = false;
    EXPECT_EQ(sat.str(), std::to_string(x.getIndex()) + " :- not " + std::to_string(y.getIndex()) + ".");
}
