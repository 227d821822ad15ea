// STACK<T>: an undo stack of the model generator. Before a propagation step
// changes a counter kept in a weak constraint, per-atom table or aggregate
// function, it records (address, previous value) at the current search
// level; backtracking to level d writes back every value recorded at a
// deeper level, newest first. Instantiated for unsigned short (weak-
// constraint counters and flags), unsigned (potential-support counts) and
// int (aggregate bounds).
//
// A level that recorded nothing leaves nothing behind: a level mark is added
// only when a record is made at a level deeper than the newest mark.
//
// LEVEL_TRAIL<T>: the same for counters kept in dense arrays, recorded as
// plain items that the undo hands back to the caller, newest first.
// INDEX_TRAIL keeps 4-byte numbers, for changes whose undo follows from the
// number alone (a flag that only goes from 0 to 1, a count that only goes
// down); VALUE_TRAIL keeps a field's number and its previous value (8 bytes
// instead of an address and a value).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

template <typename T>
class STACK {
public:
    struct ELEMENT {
        T* address;
        T value;
    };

    // Records the current value at `address` for the search level `atLevel`.
    void record(T* address, int atLevel) {
        if (atLevel > level) {
            marks.push_back({atLevel, elements.size()});
            level = atLevel;
        }
        elements.push_back({address, *address});
    }
    // Writes back every value recorded at a level above `d`.
    void undo(int d) {
        while (level > d) {
            const size_t from = marks.back().position;
            while (elements.size() > from) {
                const ELEMENT& e = elements.back();
                *e.address = e.value;
                elements.pop_back();
            }
            marks.pop_back();
            level = marks.empty() ? -1 : marks.back().level;
        }
    }
    // Writes back everything: the state before the first record.
    void unwind() { undo(-1); }
    // Forgets everything without writing back.
    void clear() {
        elements.clear();
        marks.clear();
        level = -1;
    }
    int getLevel() const { return level; }
    size_t size() const { return elements.size(); }
    bool empty() const { return elements.empty(); }
    void reserve(size_t n) { elements.reserve(n); }

private:
    struct MARK {
        int level;        // the search level whose records start here
        size_t position;  // index of its first element
    };
    std::vector<ELEMENT> elements;
    std::vector<MARK> marks;
    int level = -1;  // level of the newest mark; -1 when empty
};

// Records of items changed at a search level, undone level by level,
// newest first. For fields whose old value follows from the item alone
// (a flag that only goes from 0 to 1, a count that only goes down), T is
// the item's number; elsewhere it carries the old value too.
template <typename T>
class LEVEL_TRAIL {
public:
    // Records a change at the search level `atLevel`.
    void record(const T& item, int atLevel) {
        markLevel(atLevel);
        if (top == elements.size()) grow(1);
        elements[top++] = item;
    }
    // Room for up to n records at `atLevel`: the caller writes them from the
    // returned pointer on and hands the end of what it wrote to commit()
    // (no other record in between).
    T* reserve(size_t n, int atLevel) {
        markLevel(atLevel);
        if (top + n > elements.size()) grow(n);
        return elements.data() + top;
    }
    void commit(const T* end) { top = size_t(end - elements.data()); }
    // Calls restore(item) for every change recorded at a level above `d`,
    // newest first, and forgets them.
    template <typename F>
    void undo(int d, F&& restore) {
        while (level > d) {
            const size_t from = marks.back().position;
            const T* const e = elements.data();
            for (size_t i = top; i-- > from;) restore(e[i]);
            top = from;
            marks.pop_back();
            level = marks.empty() ? -1 : marks.back().level;
        }
    }
    void clear() {
        top = 0;
        marks.clear();
        level = -1;
    }
    size_t size() const { return top; }

private:
    struct MARK {
        int level;
        size_t position;
    };
    void markLevel(int atLevel) {
        if (atLevel > level) {
            marks.push_back({atLevel, top});
            level = atLevel;
        }
    }
    // Room for n more records.
    [[gnu::noinline]] void grow(size_t n) { elements.resize(std::max(2 * elements.size(), top + n + 64)); }
    std::vector<T> elements;  // [0, top) in use; the rest is room
    size_t top = 0;
    std::vector<MARK> marks;
    int level = -1;
};

// Changes of items known by number alone.
using INDEX_TRAIL = LEVEL_TRAIL<uint32_t>;

// Changes of fields recorded with their previous value.
struct VALUE_CHANGE {
    uint32_t index;
    uint32_t value;
};
class VALUE_TRAIL : public LEVEL_TRAIL<VALUE_CHANGE> {
public:
    // Records the previous value of the field `index` at `atLevel`.
    void record(uint32_t index, uint32_t value, int atLevel) { LEVEL_TRAIL::record({index, value}, atLevel); }
    // Calls restore(index, value) for every change recorded at a level
    // above `d`, newest first, and forgets them.
    template <typename F>
    void undo(int d, F&& restore) {
        LEVEL_TRAIL::undo(d, [&](const VALUE_CHANGE& c) { restore(c.index, c.value); });
    }
};

}  // namespace quarn
