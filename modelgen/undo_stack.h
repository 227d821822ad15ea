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
// INDEX_TRAIL: the same for changes whose undo follows from an index alone
// (a flag that only goes from 0 to 1, a count that only goes down): it keeps
// 4 bytes per change instead of an address and a value, and the undo hands
// each index back to the caller, newest first.
//
// VALUE_TRAIL: changes of 16-bit fields kept in dense arrays, recorded as
// the field's number and its previous value (8 bytes instead of an address
// and a value); the undo hands both back to the caller, newest first.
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

class INDEX_TRAIL {
public:
    // Records a change of the item `index` at the search level `atLevel`.
    void record(uint32_t index, int atLevel) {
        if (atLevel > level) {
            marks.push_back({atLevel, top});
            level = atLevel;
        }
        if (top == elements.size()) grow(1);
        elements[top++] = index;
    }
    // Room for up to n records at `atLevel`: the caller writes them from the
    // returned pointer on and hands the end of what it wrote to commit()
    // (no other record in between).
    uint32_t* reserve(size_t n, int atLevel) {
        if (atLevel > level) {
            marks.push_back({atLevel, top});
            level = atLevel;
        }
        if (top + n > elements.size()) grow(n);
        return elements.data() + top;
    }
    void commit(const uint32_t* end) { top = size_t(end - elements.data()); }
    // Calls restore(index) for every change recorded at a level above `d`,
    // newest first, and forgets them.
    template <typename F>
    void undo(int d, F&& restore) {
        while (level > d) {
            const size_t from = marks.back().position;
            const uint32_t* const e = elements.data();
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
    // Room for n more records.
    [[gnu::noinline]] void grow(size_t n) { elements.resize(std::max(2 * elements.size(), top + n + 64)); }
    std::vector<uint32_t> elements;  // [0, top) in use; the rest is room
    size_t top = 0;
    std::vector<MARK> marks;
    int level = -1;
};

class VALUE_TRAIL {
public:
    struct ELEMENT {
        uint32_t index;
        uint32_t value;
    };
    // Records the previous value of the field `index` at `atLevel`.
    void record(uint32_t index, uint32_t value, int atLevel) {
        if (atLevel > level) {
            marks.push_back({atLevel, top});
            level = atLevel;
        }
        if (top == elements.size()) grow();
        elements[top++] = {index, value};
    }
    // Calls restore(index, value) for every change recorded at a level
    // above `d`, newest first, and forgets them.
    template <typename F>
    void undo(int d, F&& restore) {
        while (level > d) {
            const size_t from = marks.back().position;
            const ELEMENT* const e = elements.data();
            for (size_t i = top; i-- > from;) restore(e[i].index, e[i].value);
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
    [[gnu::noinline]] void grow() { elements.resize(std::max<size_t>(2 * elements.size(), 64)); }
    std::vector<ELEMENT> elements;  // [0, top) in use; the rest is room
    size_t top = 0;
    std::vector<MARK> marks;
    int level = -1;
};

}  // namespace quarn
