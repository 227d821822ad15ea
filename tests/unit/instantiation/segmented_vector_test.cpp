// The grounder's append-only store of ground clauses: elements stay where
// they were made while it grows, keep their order, and move into a vector
// exactly once, across every segment boundary.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "instantiation/segmented_vector.h"

using namespace quarn;

namespace {

// Owns heap memory, so that a lost, doubled or stale element shows (also
// under the sanitizers).
using ITEM = std::unique_ptr<int>;

}  // namespace

TEST(SegmentedVector, ElementsStayInPlaceAndInOrderWhileItGrows) {
    SEGMENTED_VECTOR<ITEM> store;
    std::vector<const ITEM*> places;
    const int n = int(SEGMENTED_VECTOR<ITEM>::FIRST) * 9 + 7;  // several segments, the last one partly filled
    for (int k = 0; k < n; ++k) places.push_back(&store.emplace_back(std::make_unique<int>(k)));
    ASSERT_EQ(store.size(), size_t(n));
    for (int k = 0; k < n; ++k) ASSERT_EQ(**places[k], k) << "element " << k << " moved or changed";
    int next = 0;
    store.forEach([&](const ITEM& item) { EXPECT_EQ(*item, next++); });
    EXPECT_EQ(next, n);
}

TEST(SegmentedVector, MoveIntoAppendsEveryElementOnceInOrder) {
    const size_t first = SEGMENTED_VECTOR<ITEM>::FIRST;
    // Sizes at and around the segment boundaries (1024, 2048, 4096 ...).
    for (const size_t n : {size_t(0), size_t(1), first - 1, first, first + 1, 2 * first, 2 * first + 1,
                           4 * first, 5 * first + 3}) {
        SCOPED_TRACE(n);
        SEGMENTED_VECTOR<ITEM> store;
        std::vector<ITEM> target;
        target.push_back(std::make_unique<int>(-1));
        for (size_t k = 0; k < n; ++k) store.emplace_back(std::make_unique<int>(int(k)));
        store.moveInto(target);
        EXPECT_TRUE(store.empty());
        ASSERT_EQ(target.size(), n + 1);
        EXPECT_EQ(target.capacity(), n == 0 ? 1 : n + 1) << "sized exactly";
        EXPECT_EQ(*target[0], -1);
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(*target[k + 1], int(k));
        store.moveInto(target);  // now empty: nothing more
        EXPECT_EQ(target.size(), n + 1);
        // The store is reusable after moving out or clearing.
        store.emplace_back(std::make_unique<int>(7));
        store.clear();
        EXPECT_EQ(store.size(), 0u);
        store.emplace_back(std::make_unique<int>(8));
        store.moveInto(target);
        EXPECT_EQ(*target.back(), 8);
    }
}
