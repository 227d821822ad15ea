// Ground-atom numbering and freezing, atom sets and interpretations.
#include <gtest/gtest.h>

#include <sstream>

#include "core/atomset.h"
#include "core/ground_atom.h"
#include "core/settings.h"

using namespace quarn;

namespace {

// Builds an ATOM of kind UNKNOWN from a predicate name and arguments. Each test uses its own name
// prefix so that its atoms stay apart from other tests' atoms in the shared global tables.
ATOM atom(const char* p, std::vector<TERM> args) { return ATOM(p, std::move(args), PREDICATE_NAMES::UNKNOWN); }
TERM c(const char* name) { return TERM::constant(name); }

}  // namespace

// GroundAtomsTable is global and already holds atoms from other tests, so numbers are checked
// relative to its size here. With start = 40, ga_p(a) gets 40, ga_p(b) gets 41, and the second
// ga_p(a) finds 40, leaving the size at 42.
TEST(GroundAtoms, NumberedInOrderOfCreation) {
    const uint64_t start = GroundAtomsTable.size();
    GATOM a(atom("ga_p", {c("a")}));
    GATOM b(atom("ga_p", {c("b")}));
    GATOM again(atom("ga_p", {c("a")}));
    EXPECT_EQ(a.getIndex(), start);
    EXPECT_EQ(b.getIndex(), start + 1);
    EXPECT_EQ(again, a);
    EXPECT_EQ(GroundAtomsTable.size(), start + 2);
    std::ostringstream out;
    out << b;
    EXPECT_EQ(out.str(), "ga_p(b)");
}

TEST(GroundAtomsDeathTest, NewAtomAfterFreezeIsInternalError) {
    // Runs in a child process, so setting the global freeze flag does not reach the other tests.
    // Exit code 3 would mean a known atom was no longer found; code 99 with the freeze message
    // shows that only the new fz_p(b) was refused.
    EXPECT_EXIT(
        {
            GATOM known(atom("fz_p", {c("a")}));
            GroundAtomsFrozen = true;
            GATOM same(atom("fz_p", {c("a")}));  // known atoms are still found
            if (!(same == known)) std::exit(3);
            GATOM fresh(atom("fz_p", {c("b")}));
        },
        testing::ExitedWithCode(99), "\nAn internal error occurred \\(freeze violation\\)\\.\n.+\n");
}

// The set is created before vs_late_pred exists, so that predicate lies past the set's length.
// contains and find must answer "not present" instead of indexing beyond it, and add grows the set
// to one slot per predicate in PredicatesTable.
TEST(VAtomSet, GrowsOnAddAndAnswersBeyondItsLength) {
    VATOMSET set;
    ATOM late = atom("vs_late_pred", {c("a")});
    EXPECT_FALSE(set.contains(late));
    EXPECT_TRUE(set.find(late).atEnd());
    // The second member of the pair says whether the atom was newly inserted, so a repeated add
    // gives false.
    EXPECT_TRUE(set.add(late).second);
    EXPECT_FALSE(set.add(late).second);
    EXPECT_TRUE(set.contains(late));
    EXPECT_EQ(set.size(), PredicatesTable.size());
    // find positions the cursor by predicate rather than by arguments: looking up
    // vs_late_pred(zzz) lands on the stored vs_late_pred(a).
    auto cursor = set.find(atom("vs_late_pred", {c("zzz")}));
    ASSERT_FALSE(cursor.atEnd());
    EXPECT_EQ(*cursor.current, late);
}

TEST(VAtomSet, PrintCensoredOrderAndSeparators) {
    VATOMSET set;
    // The flag tells whether output already precedes. The result reports whether anything has been
    // written, counting that earlier output, so an empty set returns the flag and writes nothing.
    EXPECT_FALSE(set.printCensored(std::cout, false));
    std::ostringstream empty;
    EXPECT_TRUE(set.printCensored(empty, true));
    EXPECT_EQ(empty.str(), "");

    // Predicates print in order of creation (pc_q before pc_p), and atoms of one predicate in
    // their terms' interning order. So pc_p(pc_b) comes before pc_p(pc_a), although it was added
    // later.
    const TERM b = c("pc_b"), a = c("pc_a");  // b interned first
    set.add(atom("pc_q", {a}));
    set.add(atom("pc_p", {a}));
    set.add(atom("pc_p", {b}));
    // This IDB atom is kept out of the censored text checked below.
    set.add(ATOM("aux#pc", {a}, PREDICATE_NAMES::IDB));
    std::ostringstream out;
    EXPECT_TRUE(set.printCensored(out, false));
    EXPECT_EQ(out.str(), "pc_q(pc_a), pc_p(pc_b), pc_p(pc_a)");
    std::ostringstream chained;
    set.printCensored(chained, true);
    // With the flag set, the separator is written before the first atom.
    EXPECT_EQ(chained.str().substr(0, 2), ", ");
}

// positive holds the true atoms and undefined the undefined ones; any other atom is false. The
// second LITERAL argument is the negation, so only t's positive literal and f's negative literal
// are true.
TEST(Interpretation, UndefinedAtomMakesNeitherLiteralTrue) {
    INTERPRET i;
    ATOM t = atom("in_p", {c("t")}), u = atom("in_p", {c("u")}), f = atom("in_p", {c("f")});
    i.positive.add(t);
    i.undefined.add(u);
    EXPECT_TRUE(i.isTrue(LITERAL(t, false)));
    EXPECT_FALSE(i.isTrue(LITERAL(t, true)));
    EXPECT_FALSE(i.isTrue(LITERAL(u, false)));
    EXPECT_FALSE(i.isTrue(LITERAL(u, true)));
    EXPECT_FALSE(i.isTrue(LITERAL(f, false)));
    EXPECT_TRUE(i.isTrue(LITERAL(f, true)));
}

TEST(GAtomSet, ByteOrder) {
    GATOM x(atom("gs_p", {c("x")}));
    GATOM y(atom("gs_p", {c("y")}));
    // GATOMSETs take their size from GroundAtomCount, so it is raised to cover x and y before the
    // sets are built. size reports that capacity, not the number of members.
    GroundAtomCount = GroundAtomsTable.size();
    GATOMSET s, t;
    EXPECT_EQ(s.size(), GroundAtomCount);
    s.add(y);
    t.add(x);
    EXPECT_TRUE(s < t) << "x is numbered before y, so the set holding x is greater";
    EXPECT_FALSE(t < s);
    // A copy compares equal to its source until one of them changes.
    GATOMSET copy = t;
    EXPECT_TRUE(copy == t);
    copy.remove(x);
    EXPECT_FALSE(copy == t);
}

// Atoms appended without a look-up are found afterwards under the numbers
// they got, whether the index is first brought up to date by a find or by
// an add, and also when appending and adding alternate while it grows.
TEST(GroundAtoms, AppendedAtomsAreFoundUnderTheirNumbers) {
    // A fresh local table, so numbers start at 0 and equal positions in numbers. append stores an
    // atom without looking it up, while add looks it up first and indexes it.
    GROUNDATOMSTABLE table;
    const uint64_t p = ATOM("ap_p", {c("x"), c("y")}, PREDICATE_NAMES::UNKNOWN).getPredIndex();
    const uint64_t q = ATOM("ap_q", PREDICATE_NAMES::UNKNOWN).getPredIndex();
    std::vector<std::vector<PACKED_TERM>> tuples;
    std::vector<uint32_t> numbers;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 700; ++i) {
            tuples.push_back({pack(TERM::integer(round)), pack(TERM::integer(i))});
            // Every third atom of round 1 goes through add, whose first member is the number; all
            // other atoms are appended.
            numbers.push_back(round == 1 && i % 3 == 0 ? table.add(p, tuples.back().data(), 2).first
                                                       : table.append(p, tuples.back().data(), 2));
            EXPECT_EQ(numbers.back(), numbers.size() - 1);
        }
        // Round 0 is brought into the index by a find, round 1 by its adds,
        // round 2 by the add of an atom of another predicate.
        if (round == 0) {
            // p(0,5) was the sixth atom appended in round 0, so it is found under number 5.
            EXPECT_EQ(table.find(ATOM(p, {TERM::integer(0), TERM::integer(5)})), std::make_pair(5u, true));
        }
        if (round == 2) {
            // The atom of q has arity 0 and no arguments, hence the null pointer. After 3 rounds
            // of 700 it takes number 2100.
            EXPECT_EQ(table.add(q, nullptr, 0), std::make_pair(uint32_t(numbers.size()), true));
        }
    }
    for (size_t k = 0; k < tuples.size(); ++k) {
        // Re-adding each tuple finds its original number and reports no insertion, which shows
        // each appended atom reached the index.
        EXPECT_EQ(table.add(p, tuples[k].data(), 2), std::make_pair(numbers[k], false));
        EXPECT_EQ(table.getArity(numbers[k]), 2u);
        EXPECT_EQ(table.getArgs(numbers[k])[1], tuples[k][1]);
    }
    // The rounds used first arguments 0 to 2 only, so p(3,0) is absent.
    EXPECT_EQ(table.find(ATOM(p, {TERM::integer(3), TERM::integer(0)})).second, false);
    // The 2100 atoms of p plus the one atom of q.
    EXPECT_EQ(table.size(), tuples.size() + 1);
}
