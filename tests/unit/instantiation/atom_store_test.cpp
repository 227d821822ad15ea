// The grounder's per-predicate atom store: ids, lookup and the sorting of
// its parts into the order of atoms, whatever the shape of the list (one
// run, a few long runs merged through a heap, many short runs sorted).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "instantiation/atom_store.h"

using namespace quarn;

namespace {

PACKED_TERM integer(int v) { return pack(TERM::integer(v)); }

}  // namespace

TEST(AtomStore, IdsInOrderOfFirstInsertAndFoundAgain) {
    PREDICATE_ATOMS store(3);
    std::vector<std::vector<PACKED_TERM>> tuples;
    for (int k = 0; k < 5000; ++k) tuples.push_back({integer(k % 13), integer(k / 13), integer(-k)});
    for (size_t k = 0; k < tuples.size(); ++k) EXPECT_EQ(store.insert(tuples[k].data()), k);
    for (size_t k = 0; k < tuples.size(); k += 11) {
        EXPECT_EQ(store.insert(tuples[k].data()), k);
        EXPECT_EQ(store.find(tuples[k].data()), k);
        EXPECT_TRUE(std::equal(tuples[k].begin(), tuples[k].end(), store.args(uint32_t(k))));
    }
    const std::vector<PACKED_TERM> absent{integer(0), integer(0), integer(1)};
    EXPECT_EQ(store.find(absent.data()), NO_ATOM);
    EXPECT_EQ(store.size(), tuples.size());
}

// Large stores grow their arguments by moving pages into a bigger mapping
// and take fresh zeroed hash tables: every atom keeps its arguments and is
// found again, also after the copy of adopted facts into such a table.
TEST(AtomStore, LargeTablesKeepEveryAtomWhileTheyGrow) {
    const int count = 200000;  // several megabytes of arguments and slots
    std::vector<PACKED_TERM> facts;
    for (int k = 0; k < count; ++k)
        for (const int v : {k, k % 7, -k}) facts.push_back(integer(v));
    for (const bool adopted : {false, true}) {
        PREDICATE_ATOMS store(3);
        int first = 0;
        if (adopted) {
            store.adopt(facts.data(), uint32_t(count / 2));
            first = count / 2;
        }
        for (int k = first; k < count; ++k) EXPECT_EQ(store.insert(facts.data() + size_t(k) * 3), uint32_t(k));
        ASSERT_EQ(store.size(), uint32_t(count));
        for (int k = 0; k < count; ++k) {
            ASSERT_TRUE(std::equal(facts.begin() + k * 3, facts.begin() + k * 3 + 3, store.args(uint32_t(k))));
            ASSERT_EQ(store.find(facts.data() + size_t(k) * 3), uint32_t(k));
        }
        const std::vector<PACKED_TERM> absent{integer(1), integer(1), integer(1)};
        EXPECT_EQ(store.find(absent.data()), NO_ATOM);
    }
}

// Adopted facts are read in place and indexed on the first look-up; the
// first new atom makes the store copy them, so the array they came from
// may change afterwards. Ground-atom numbers start unset for every id.
TEST(AtomStore, AdoptedFactsAreFoundAndCopiedOnTheFirstNewAtom) {
    for (const int count : {0, 1, 7, 3000}) {
        std::vector<PACKED_TERM> facts;
        for (int k = 0; k < count; ++k) {
            facts.push_back(integer(k));
            facts.push_back(integer(k * 7 % 5));
        }
        PREDICATE_ATOMS store(2);
        store.adopt(facts.data(), uint32_t(count));
        ASSERT_EQ(store.size(), uint32_t(count));
        if (count > 0) EXPECT_EQ(store.args(uint32_t(count - 1)), facts.data() + 2 * (count - 1));
        for (int k = 0; k < count; k += 3) {
            EXPECT_EQ(store.find(facts.data() + 2 * k), uint32_t(k)) << count;
            EXPECT_EQ(store.insert(facts.data() + 2 * k), uint32_t(k)) << count;
            EXPECT_EQ(store.gatom(uint32_t(k)), NO_ATOM);
        }
        const std::vector<PACKED_TERM> fresh{integer(-1), integer(-1)};
        EXPECT_EQ(store.find(fresh.data()), NO_ATOM);
        EXPECT_EQ(store.insert(fresh.data()), uint32_t(count));
        // The adopted array changes: the store kept its own copy.
        const std::vector<PACKED_TERM> before = facts;
        std::fill(facts.begin(), facts.end(), integer(-2));
        for (int k = 0; k < count; ++k) {
            EXPECT_TRUE(std::equal(before.begin() + 2 * k, before.begin() + 2 * k + 2, store.args(uint32_t(k))));
            EXPECT_EQ(store.find(before.data() + 2 * k), uint32_t(k));
        }
        EXPECT_EQ(store.find(fresh.data()), uint32_t(count));
        store.setGatom(uint32_t(count), 42);
        EXPECT_EQ(store.gatom(uint32_t(count)), 42u);
        if (count > 0) EXPECT_EQ(store.gatom(0), NO_ATOM);
    }
}

// Lists made of a sorted prefix and runs of every shape (two runs are
// merged in one pass) come out in the order of atoms (compareTuples), the
// same as a plain sort.
TEST(AtomStore, PartsSortIntoTheOrderOfAtoms) {
    struct SHAPE {
        const char* name;
        unsigned arity;
        int atoms;
        int runs;  // 0: random order
        int prefix;
    };
    const SHAPE shapes[] = {
        {"one run", 2, 300, 1, 0},       {"few long runs", 2, 4000, 7, 0}, {"prefix and runs", 3, 4000, 5, 1500},
        {"many short runs", 2, 500, 0, 0}, {"arity one", 1, 2000, 3, 400}, {"arity four", 4, 3000, 9, 0},
        {"prefix, random tail", 3, 800, 0, 300}, {"two runs", 2, 3000, 2, 0}, {"prefix and one run", 3, 2000, 1, 700},
    };
    std::mt19937 rnd(3);
    for (const SHAPE& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PREDICATE_ATOMS store(shape.arity);
        std::vector<PACKED_TERM> tuple(shape.arity);
        std::vector<uint32_t> ids;
        for (int k = 0; k < shape.atoms; ++k) {
            for (unsigned a = 0; a < shape.arity; ++a)
                tuple[a] = a % 2 ? integer(int(rnd() % 50) - 25) : pack(TERM(TERM::CONSTANT, rnd() % 40));
            const uint32_t before = store.size();
            const uint32_t id = store.insert(tuple.data());
            if (id == before) ids.push_back(id);
        }
        auto less = [&](uint32_t x, uint32_t y) { return compareTuples(store.args(x), store.args(y), shape.arity) < 0; };
        std::vector<uint32_t> expected = ids;
        std::sort(expected.begin(), expected.end(), less);
        // The prefix sorted, the rest cut into sorted runs (or left random).
        std::vector<uint32_t> list(ids.begin(), ids.begin() + std::min<size_t>(shape.prefix, ids.size()));
        std::sort(list.begin(), list.end(), less);
        std::vector<uint32_t> rest(ids.begin() + list.size(), ids.end());
        if (shape.runs > 0) {
            const size_t step = rest.size() / size_t(shape.runs) + 1;
            for (size_t from = 0; from < rest.size(); from += step)
                std::sort(rest.begin() + from, rest.begin() + std::min(rest.size(), from + step), less);
        }
        PART_LIST& part = store.parts[PART_I_TRUE];
        part.ids.assign(list.begin(), list.end());
        part.sortedPrefix = uint32_t(list.size());
        part.ids.insert(part.ids.end(), rest.begin(), rest.end());
        store.ensureSorted(PART_I_TRUE);
        EXPECT_TRUE(part.sorted());
        EXPECT_EQ(std::vector<uint32_t>(part.ids.begin(), part.ids.end()), expected);
    }
}
