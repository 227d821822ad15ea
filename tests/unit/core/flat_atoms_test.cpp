// The flat stores of ground atoms: the ground-atom table (arguments inline,
// hash index) and the flat form of atom sets, each checked against the
// ATOM it stands for and against the ordinary tree-shaped set.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/atomset.h"
#include "core/complex_term.h"
#include "core/ground_atom.h"
#include "core/packed_term.h"

using namespace quarn;

namespace {

ATOM atom(const char* p, std::vector<TERM> args) { return ATOM(p, std::move(args), PREDICATE_NAMES::UNKNOWN); }
TERM c(const char* name) { return TERM::constant(name); }
TERM i(int v) { return TERM::integer(v); }

std::string text(const ATOM& a) {
    std::ostringstream out;
    out << a;
    return out.str();
}

std::string text(GATOM g) {
    std::ostringstream out;
    out << g;
    return out.str();
}

std::vector<PACKED_TERM> packed(const ATOM& a) {
    std::vector<PACKED_TERM> p;
    for (const TERM& t : a.getParams()) p.push_back(pack(t));
    return p;
}

std::vector<std::string> texts(const ATOMSET& s) {
    std::vector<std::string> out;
    for (const ATOM& a : s) out.push_back(text(a));
    return out;
}

}  // namespace

// Each kind of atom comes back from the table as the ATOM it was made from:
// same number on a second entry (by ATOM or by packed arguments), equal
// copy, same printed form, same hash.
TEST(GroundAtomTable, AtomsComeBackAsEntered) {
    std::vector<TERM> longArgs;
    for (int k = 0; k < 12; ++k) longArgs.push_back(k % 2 ? i(k - 6) : c("x"));
    const TERM compound = ComplexTermsTable.intern(COMPLEX_TERM::list({i(1), c("b")}));
    const std::vector<ATOM> atoms = {
        atom("gt_prop", {}),
        atom("gt_p", {c("a")}),
        atom("gt_p", {i(-3)}),
        atom("gt_q", {c("a"), i(7)}),
        atom("-gt_q", {c("a"), i(7)}),
        atom("gt_q", {i(7), c("a")}),
        atom("gt_long", longArgs),
        atom("gt_list", {compound, c("\"quoted text\"")}),
    };
    const uint64_t start = GroundAtomsTable.size();
    for (size_t k = 0; k < atoms.size(); ++k) {
        SCOPED_TRACE(text(atoms[k]));
        const GATOM g(atoms[k]);
        EXPECT_EQ(g.getIndex(), start + k);
        EXPECT_EQ(g.getTheRealOne(), atoms[k]);
        EXPECT_EQ(g.getPredIndex(), atoms[k].getPredIndex());
        EXPECT_FALSE(g.isAggregate());
        EXPECT_EQ(text(g), text(atoms[k]));
        EXPECT_EQ(GroundAtomsTable.hash(g.getIndex()), ATOM_hasher{}(atoms[k]));
        const std::vector<PACKED_TERM> args = packed(atoms[k]);
        const auto [n, isNew] = GroundAtomsTable.add(atoms[k].getPredIndex(), args.data(), unsigned(args.size()));
        EXPECT_EQ(n, g.getIndex());
        EXPECT_FALSE(isNew);
    }
    for (size_t k = 0; k < atoms.size(); ++k) {
        const auto [n, found] = GroundAtomsTable.find(atoms[k]);
        EXPECT_TRUE(found);
        EXPECT_EQ(n, start + k);
    }
    EXPECT_FALSE(GroundAtomsTable.find(atom("gt_q", {c("a"), i(8)})).second);
    EXPECT_FALSE(GroundAtomsTable.find(ATOM(atoms[1].getPredIndex(), {c("a"), c("a")})).second);  // another arity
    EXPECT_EQ(GroundAtomsTable.size(), start + atoms.size());
}

// Many atoms over several growths of the index: every atom keeps its
// number and is found again; packed entry and ATOM entry agree.
TEST(GroundAtomTable, NumbersSurviveGrowth) {
    const uint64_t start = GroundAtomsTable.size();
    const int n = 20000;
    for (int k = 0; k < n; ++k) {
        const ATOM a = atom("gt_grow", {i(k % 97), i(k)});
        if (k % 2) {
            EXPECT_EQ(GATOM(a).getIndex(), start + k);
        } else {
            const std::vector<PACKED_TERM> args = packed(a);
            const auto [number, isNew] = GroundAtomsTable.add(a.getPredIndex(), args.data(), 2);
            EXPECT_TRUE(isNew);
            EXPECT_EQ(number, start + k);
        }
    }
    for (int k = 0; k < n; k += 7) {
        const auto [number, found] = GroundAtomsTable.find(atom("gt_grow", {i(k % 97), i(k)}));
        ASSERT_TRUE(found);
        EXPECT_EQ(number, start + k);
        EXPECT_EQ(text(GATOM::fromIndex(number)), "gt_grow(" + std::to_string(k % 97) + "," + std::to_string(k) + ")");
    }
    EXPECT_EQ(GroundAtomsTable.size(), start + n);
}

// The flat form of a set against the ordinary form on random atoms: same
// members in the same order, same answers to contains, and the same set
// after appends out of order and inserts, which turn it ordinary.
TEST(FlatAtomSet, AgreesWithTheOrdinarySet) {
    std::mt19937 rnd(7);
    const char* names[] = {"fa_a", "fa_b", "fa_c"};
    for (unsigned arity : {0u, 1u, 2u, 3u}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE("arity " + std::to_string(arity) + " round " + std::to_string(round));
            const std::string name = "fa_p" + std::to_string(arity);
            auto randomAtom = [&] {
                std::vector<TERM> args;
                for (unsigned k = 0; k < arity; ++k)
                    args.push_back(rnd() % 2 ? i(int(rnd() % 7) - 3) : c(names[rnd() % 3]));
                return atom(name.c_str(), args);
            };
            ATOMSET ordinary;
            const int count = int(rnd() % 30);
            for (int k = 0; k < count; ++k) ordinary.insert(randomAtom());
            ATOMSET flat;
            for (const ATOM& a : ordinary) {
                const std::vector<PACKED_TERM> args = packed(a);
                flat.appendFlat(a.getPredIndex(), arity, args.data());
            }
            EXPECT_EQ(flat.flatForm(), !ordinary.empty());
            EXPECT_EQ(texts(flat), texts(ordinary));
            EXPECT_EQ(flat.size(), ordinary.size());
            for (int k = 0; k < 20; ++k) {
                const ATOM probe = randomAtom();
                EXPECT_EQ(flat.contains(probe), ordinary.contains(probe)) << text(probe);
            }
            EXPECT_FALSE(flat.contains(atom("fa_other", {})));
            // Appends in any order, then inserts: still the same set.
            for (int k = 0; k < 5; ++k) {
                const ATOM a = randomAtom();
                const std::vector<PACKED_TERM> args = packed(a);
                flat.appendFlat(a.getPredIndex(), arity, args.data());
                ordinary.insert(a);
            }
            const ATOM extra = randomAtom();
            EXPECT_EQ(flat.insert(extra).second, ordinary.insert(extra).second);
            EXPECT_EQ(texts(flat), texts(ordinary));
            EXPECT_EQ(flat.size(), ordinary.size());
        }
    }
}

// A set of atoms true after instantiation, in flat form, prints, counts and
// copies as the ordinary set; clear empties it for a new form.
TEST(FlatAtomSet, VAtomSetPrintsAndCopiesAlike) {
    VATOMSET ordinary, flat;
    const std::vector<ATOM> atoms = {atom("fv_q", {i(1), c("a")}), atom("fv_q", {i(2), c("a")}),
                                     atom("fv_q", {i(10), c("b")}), atom("fv_r", {})};
    for (const ATOM& a : atoms) {
        ordinary.add(a);
        const std::vector<PACKED_TERM> args = packed(a);
        flat.of(a.getPredIndex()).appendFlat(a.getPredIndex(), unsigned(args.size()), args.data());
    }
    std::ostringstream a, b;
    ordinary.printCensored(a, false);
    flat.printCensored(b, false);
    EXPECT_EQ(b.str(), a.str());
    EXPECT_EQ(b.str(), "fv_q(1,a), fv_q(2,a), fv_q(10,b), fv_r");
    EXPECT_EQ(flat.count(), 4u);
    const VATOMSET copy = flat;
    std::ostringstream d;
    copy.printCensored(d, false);
    EXPECT_EQ(d.str(), a.str());
    ATOMSET& q = flat.of(atoms[0].getPredIndex());
    ATOMSET united;
    united.add(q);
    EXPECT_EQ(texts(united), texts(q));
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.flatForm());
    EXPECT_TRUE(q.insert(atoms[2]).second);
    EXPECT_EQ(texts(q), std::vector<std::string>{"fv_q(10,b)"});
}

// The fact path: atoms added in random order with duplicates, near the end
// one by the ordinary insert, read at random moments (a read sorts
// what was gathered), give the same set as the ordinary tree, in the same
// order, at every read. Large enough that the hash index grows several times.
TEST(FlatAtomSet, FactsInAnyOrderAgreeWithTheOrdinarySet) {
    std::mt19937 rnd(11);
    const char* names[] = {"ff_a", "ff_b", "ff_c", "\"ff s\""};
    const TERM compound = ComplexTermsTable.intern(COMPLEX_TERM::list({i(1), c("ff_b")}));
    for (unsigned arity : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE("arity " + std::to_string(arity));
        const std::string name = "ff_p" + std::to_string(arity);
        auto randomAtom = [&] {
            std::vector<TERM> args;
            for (unsigned k = 0; k < arity; ++k) {
                const unsigned kind = rnd() % 8;
                args.push_back(kind == 0   ? compound
                               : kind < 4 ? c(names[rnd() % 4])
                                          : i(int(rnd() % 2000) - 1000 + (kind == 7 ? 2000000000 : 0)));
            }
            return atom(name.c_str(), args);
        };
        VATOMSET ordinary, facts;
        for (int k = 0; k < 3000; ++k) {
            const ATOM a = randomAtom();
            ordinary.add(a);
            if (k == 2900)  // from here on the set is an ordinary one
                facts.add(a);
            else
                facts.addFact(a);
            if (rnd() % 500 == 0 || k == 2999) {
                const ATOMSET& f = facts[a.getPredIndex()];
                const ATOMSET& o = ordinary[a.getPredIndex()];
                ASSERT_EQ(texts(f), texts(o)) << "after " << k + 1 << " atoms";
                EXPECT_EQ(f.size(), o.size());
                const ATOM probe = randomAtom();
                EXPECT_EQ(f.contains(probe), o.contains(probe)) << text(probe);
            }
        }
        EXPECT_EQ(facts.count(), ordinary.count());
    }
}

// Facts that come in order stay flat and sorted; a set already holding
// ordinary atoms takes facts as insert does.
TEST(FlatAtomSet, FactsInOrderStayFlat) {
    VATOMSET facts;
    for (int k = 0; k < 100; ++k) facts.addFact(atom("fo_p", {i(k / 2), c("fo_x")}));
    const ATOM first = atom("fo_p", {i(0), c("fo_x")});
    const ATOMSET& s = facts[first.getPredIndex()];
    EXPECT_TRUE(s.flatForm());
    EXPECT_EQ(s.size(), 50u);
    EXPECT_EQ(text(*s.begin()), "fo_p(0,fo_x)");
    VATOMSET mixed;
    mixed.add(atom("fo_q", {i(5)}));
    mixed.addFact(atom("fo_q", {i(1)}));
    mixed.addFact(atom("fo_q", {i(5)}));
    EXPECT_EQ(texts(mixed[atom("fo_q", {i(1)}).getPredIndex()]), (std::vector<std::string>{"fo_q(1)", "fo_q(5)"}));
}
