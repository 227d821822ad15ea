// SEGMENTED_VECTOR: an append-only sequence whose elements never move while
// it grows. The grounder collects ground clauses in one and hands them to
// the program's vector once, sized exactly, when it is done (moveInto).
//
// Basic idea. Segments of doubling capacity: each new segment holds as many
// elements as all earlier ones together (at least FIRST), so growing copies
// nothing and the room reserved beyond the last element is at most the size
// so far. A plain vector instead copies every element at each doubling and
// for that moment holds the old and the new array together: 1.5 times the
// final array at best, 3 times at worst. moveInto releases each segment as
// soon as its elements are moved out.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quarn {

template <typename T>
class SEGMENTED_VECTOR {
public:
    static constexpr size_t FIRST = 1024;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (segments.empty() || segments.back().size() == segments.back().capacity()) {
            segments.emplace_back();
            segments.back().reserve(count < FIRST ? FIRST : count);
        }
        ++count;
        return segments.back().emplace_back(std::forward<Args>(args)...);
    }

    // Visits the elements in the order they were appended.
    template <typename F>
    void forEach(F&& visit) const {
        for (const std::vector<T>& segment : segments)
            for (const T& element : segment) visit(element);
    }

    void clear() {
        segments.clear();
        segments.shrink_to_fit();
        count = 0;
    }

    // Appends every element to `target` in order, reserving the exact room
    // first, and leaves this store empty, each segment freed once moved.
    void moveInto(std::vector<T>& target) {
        if (count == 0) return;
        target.reserve(target.size() + count);
        for (std::vector<T>& segment : segments) {
            for (T& element : segment) target.push_back(std::move(element));
            std::vector<T>().swap(segment);
        }
        clear();
    }

private:
    std::vector<std::vector<T>> segments;  // each filled before the next is made
    size_t count = 0;                      // elements in all segments
};

}  // namespace quarn
