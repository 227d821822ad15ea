#include "print_buffer.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace quarn {

namespace {

// All but the last byte at once, then the last byte alone.
void writeEnding(std::ostream& out, std::string_view text) {
    if (text.size() > 1) out.write(text.data(), std::streamsize(text.size() - 1));
    out.put(text.back());
}

}  // namespace

void writeThrough(std::ostream& out, std::string_view text) {
    if (text.empty()) return;
    const void* lineEnd = memrchr(text.data(), '\n', text.size());
    const size_t lines = lineEnd ? size_t(static_cast<const char*>(lineEnd) - text.data()) + 1 : 0;
    if (lines != 0 && lines < text.size()) {
        writeEnding(out, text.substr(0, lines));
        text.remove_prefix(lines);
    }
    writeEnding(out, text);
}

namespace {

constexpr char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of `value` to end before `last`, two at a time; answers
// the first digit. 32-bit values take the cheaper 32-bit arithmetic.
template <typename UINT>
char* digitsBefore(char* last, UINT value) {
    while (value >= 100) {
        const unsigned pair = unsigned(value % 100) * 2;
        value /= 100;
        *--last = PAIRS[pair + 1];
        *--last = PAIRS[pair];
    }
    if (value >= 10) {
        *--last = PAIRS[value * 2 + 1];
        *--last = PAIRS[value * 2];
    } else {
        *--last = char('0' + value);
    }
    return last;
}

}  // namespace

void TEXT_BUFFER::appendDecimal(uint64_t value) {
    constexpr size_t MOST = 20;  // digits of the largest value
    // The digits end in the middle of `digits`, so that a copy of MOST bytes
    // from the first digit stays inside it; a fixed-size copy is a few moves.
    char digits[2 * MOST];
    char* const last = digits + MOST;
    const char* first = value <= UINT32_MAX ? digitsBefore(last, uint32_t(value)) : digitsBefore(last, value);
    if (size_t(limit - end) < MOST) grow(MOST);
    std::memcpy(end, first, MOST);
    end += last - first;
}

void TEXT_BUFFER::grow(size_t needed) {
    const size_t used = size();
    const size_t room = std::max(2 * size_t(limit - begin), used + needed);
    std::unique_ptr<char[]> larger(new char[room]);
    std::memcpy(larger.get(), begin, used);
    heap = std::move(larger);
    begin = heap.get();
    end = begin + used;
    limit = begin + room;
}

}  // namespace quarn
