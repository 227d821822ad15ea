// The two layouts of VATOMSET, dense (a slot per predicate) and sparse
// (room for the predicates given atoms only): the same random operations on
// both must leave sets that every reader sees alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/atomset.h"

using namespace quarn;

namespace {

// What the readers see: per predicate from next(0) on, its atoms printed;
// the printed form; the count.
std::string seen(const VATOMSET& s) {
    std::ostringstream out;
    for (size_t p = s.next(0); p < s.size(); p = s.next(p + 1)) {
        if (s[p].empty()) continue;
        out << p << ':';
        for (const ATOM& a : s[p]) out << ' ' << a;
        out << '\n';
    }
    s.printCensored(out, false);
    out << "\ncount " << s.count();
    return out.str();
}

}  // namespace

TEST(AtomSets, SparseAndDenseLayoutsHoldTheSame) {
    // Predicates with indices spread out, as an object's own ones among
    // those of every object.
    std::vector<uint64_t> predicates;
    for (int k = 0; k < 40; ++k)
        predicates.push_back(ATOM("vs_p" + std::to_string(k), {TERM::integer(0)}, PREDICATE_NAMES::UNKNOWN)
                                 .getPredIndex());
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        VATOMSET dense;
        VATOMSET sparse(VATOMSET::SPARSE);
        // A few predicates per round, so the sparse set stays small.
        std::vector<uint64_t> used;
        for (int k = 0; k < 3; ++k) used.push_back(predicates[random() % predicates.size()]);
        for (int step = 0; step < 60; ++step) {
            const uint64_t p = used[random() % used.size()];
            const ATOM a(p, {TERM::integer(int(random() % 8))});
            switch (random() % 6) {
            case 0:
            case 1:
                EXPECT_EQ(dense.add(a).second, sparse.add(a).second);
                break;
            case 2:
                EXPECT_EQ(dense.of(p).insert(a).second, sparse.of(p).insert(a).second);
                break;
            case 3:
                // As the readers that move a predicate's facts elsewhere.
                if (ATOMSET* d = dense.lookup(p)) d->clear();
                if (ATOMSET* s = sparse.lookup(p)) s->clear();
                break;
            case 4:
                EXPECT_EQ(dense.contains(a), sparse.contains(a));
                break;
            case 5: {
                ATOMSET::FIND_RESULT d = dense.find(a), s = sparse.find(a);
                size_t nd = 0, ns = 0;
                for (; !d.atEnd(); ++d.current) ++nd;
                for (; !s.atEnd(); ++s.current) ++ns;
                EXPECT_EQ(nd, ns);
                break;
            }
            }
        }
        EXPECT_EQ(seen(dense), seen(sparse));
        // The sparse set visits only predicates it was given, and never
        // makes room for one it is asked about.
        size_t visited = 0;
        for (size_t p = sparse.next(0); p < sparse.size(); p = sparse.next(p + 1)) {
            EXPECT_NE(std::find(used.begin(), used.end(), p), used.end());
            ++visited;
        }
        EXPECT_LE(visited, used.size());
        for (const uint64_t p : predicates) {
            const ATOM probe(p, {TERM::integer(0)});
            EXPECT_EQ(dense.contains(probe), sparse.contains(probe));
            if (std::find(used.begin(), used.end(), p) == used.end()) EXPECT_EQ(sparse.lookup(p), nullptr);
        }
        dense.compact();
        sparse.compact();
        EXPECT_EQ(seen(dense), seen(sparse));
        sparse.clear();
        EXPECT_EQ(sparse.size(), 0u);
        EXPECT_TRUE(sparse.empty());
    }
}
