// TABLE_ARRAY: a growable array of trivially copyable values for the
// grounder's tables that grow with the atoms derived (the arguments and
// states of an atom store, its hash slots). Owned by its store, written
// and read only through it.
//
// Basic idea. The memory comes from the large-table allocator. Growing a
// large array moves its pages into a mapping twice the size instead of
// copying them, so filling a table touches each page once; a zeroed array
// is fresh memory that is not written until used.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/large_table_allocator.h"

namespace quarn {

template <typename T>
class TABLE_ARRAY {
    static_assert(std::is_trivially_copyable_v<T>, "a table array holds plain values");

public:
    TABLE_ARRAY() = default;
    TABLE_ARRAY(const TABLE_ARRAY& other) { append(other.data(), other.size()); }
    TABLE_ARRAY(TABLE_ARRAY&& other) noexcept { swap(other); }
    TABLE_ARRAY& operator=(TABLE_ARRAY other) noexcept {
        swap(other);
        return *this;
    }
    ~TABLE_ARRAY() {
        if (items) freeLargeTable(items, capacity * sizeof(T));
    }

    // An array of `n` elements whose bytes are all zero.
    static TABLE_ARRAY zeroed(size_t n) {
        TABLE_ARRAY a;
        if (n == 0) return a;
        a.items = static_cast<T*>(allocateZeroedLargeTable(n * sizeof(T)));
        a.count = a.capacity = n;
        return a;
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    void push_back(const T& value) {
        if (count == capacity) reserve(count + 1);
        items[count++] = value;
    }
    void append(const T* from, size_t n) {
        if (n == 0) return;
        if (count + n > capacity) reserve(count + n);
        std::memcpy(static_cast<void*>(items + count), from, n * sizeof(T));
        count += n;
    }
    // `n` elements, each `value`.
    void assign(size_t n, const T& value) {
        count = 0;
        if (n > capacity) reserve(n);
        for (size_t i = 0; i < n; ++i) items[i] = value;
        count = n;
    }
    // `n` elements (at least the current count): the first ones kept, the
    // added ones zero bytes.
    void resizeZeroed(size_t n) {
        if (n > capacity) reserve(n);
        if (n > count) std::memset(static_cast<void*>(items + count), 0, (n - count) * sizeof(T));
        count = n;
    }
    // Room for at least `n` elements, doubling the capacity at least.
    void reserve(size_t n) {
        if (n <= capacity) return;
        size_t room = capacity < 16 ? 16 : capacity * 2;
        while (room < n) room *= 2;
        items = static_cast<T*>(growLargeTable(items, capacity * sizeof(T), room * sizeof(T)));
        capacity = room;
    }
    void swap(TABLE_ARRAY& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

private:
    T* items = nullptr;
    size_t count = 0;     // elements in use, [0, capacity)
    size_t capacity = 0;  // elements the block holds
};

}  // namespace quarn
