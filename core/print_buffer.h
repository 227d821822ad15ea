// TEXT_BUFFER and PRINT_BUFFER: the text of printed terms, atoms and whole
// outputs (an answer set, the rows of a query). TEXT_BUFFER is a growable
// array of characters that the printing functions append to, with a fast
// decimal conversion; PRINT_BUFFER keeps one, reused from item to item, and
// hands its text to a stream in large blocks instead of a stream operation
// per piece.
//
// Basic idea. std::cout writes through the C standard output, whose buffer
// is written out only when more text arrives than fits (or, on a terminal,
// at the end of a line); a block larger than the free room goes out at once
// except for its tail, without looking for line ends. writeThrough hands a
// block over as its lines up to the last line end and then the rest, each
// as all but its last byte followed by the last byte alone. That leaves the
// C buffer holding exactly what writing the same text piece by piece would
// leave in it, so output on stderr meets stdout at the same places whether
// stdout is a terminal, a pipe or a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace quarn {

// Writes `text` to `out`, leaving the stream's buffers as writing it piece
// by piece would.
void writeThrough(std::ostream& out, std::string_view text);

class TEXT_BUFFER {
public:
    TEXT_BUFFER() = default;
    TEXT_BUFFER(const TEXT_BUFFER&) = delete;
    TEXT_BUFFER& operator=(const TEXT_BUFFER&) = delete;

    TEXT_BUFFER& operator+=(char c) {
        if (end == limit) grow(1);
        *end++ = c;
        return *this;
    }
    TEXT_BUFFER& operator+=(std::string_view s) {
        if (size_t(limit - end) < s.size()) grow(s.size());
        std::memcpy(end, s.data(), s.size());
        end += s.size();
        return *this;
    }
    // The decimal digits of a number, as operator<< prints it.
    void appendDecimal(int64_t value) {
        if (value < 0) {
            *this += '-';
            appendDecimal(uint64_t(0) - uint64_t(value));
        } else {
            appendDecimal(uint64_t(value));
        }
    }
    void appendDecimal(uint64_t value);

    size_t size() const { return size_t(end - begin); }
    bool empty() const { return end == begin; }
    std::string_view view() const { return {begin, size()}; }
    // Forgets the text; the room stays.
    void clear() { end = begin; }

private:
    static constexpr size_t INLINE_SIZE = 64;
    void grow(size_t needed);

    char inlineRoom[INLINE_SIZE];  // the text while it is short
    std::unique_ptr<char[]> heap;   // the text once it has outgrown inlineRoom
    char* begin = inlineRoom;
    char* end = inlineRoom;
    char* limit = inlineRoom + INLINE_SIZE;
};

class PRINT_BUFFER {
public:
    explicit PRINT_BUFFER(std::ostream& out) : out(out) {}
    PRINT_BUFFER(const PRINT_BUFFER&) = delete;
    PRINT_BUFFER& operator=(const PRINT_BUFFER&) = delete;
    ~PRINT_BUFFER() { flush(); }

    // The text not yet written; printing functions append to it.
    TEXT_BUFFER& text() { return pending; }
    // Writes the text once it has grown to a block; call between items.
    void flushIfFull() {
        if (pending.size() >= BLOCK) flush();
    }
    // Writes the text and empties the buffer; its room stays.
    void flush() {
        writeThrough(out, pending.view());
        pending.clear();
    }

private:
    static constexpr size_t BLOCK = size_t(1) << 16;
    std::ostream& out;
    TEXT_BUFFER pending;
};

}  // namespace quarn
