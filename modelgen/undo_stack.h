// STACK<T>: an undo stack of the model generator. Before a propagation step
// changes a counter kept in a ground rule, constraint, per-atom table or
// aggregate function, it records (address, previous value) at the current
// search level; backtracking to level d writes back every value recorded at
// a deeper level, newest first. Instantiated for unsigned short (clause
// counters and flags), unsigned (potential-support counts) and int
// (aggregate bounds).
//
// A level that recorded nothing leaves nothing behind: a level mark is added
// only when a record is made at a level deeper than the newest mark.
#pragma once

#include <cstddef>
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

}  // namespace quarn
