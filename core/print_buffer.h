// PRINT_BUFFER: the text of a large output (an answer set, the rows of a
// query) formatted into one string, reused from item to item, and handed to
// the stream in large blocks instead of a stream operation per piece.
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

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

namespace print_buffer_detail {
inline void writeEnding(std::ostream& out, std::string_view text) {
    if (text.size() > 1) out.write(text.data(), std::streamsize(text.size() - 1));
    out.put(text.back());
}
}  // namespace print_buffer_detail

// Writes `text` to `out`, leaving the stream's buffers as writing it piece
// by piece would.
inline void writeThrough(std::ostream& out, std::string_view text) {
    if (text.empty()) return;
    const size_t lineEnd = text.rfind('\n');
    if (lineEnd != std::string_view::npos && lineEnd + 1 < text.size()) {
        print_buffer_detail::writeEnding(out, text.substr(0, lineEnd + 1));
        text.remove_prefix(lineEnd + 1);
    }
    print_buffer_detail::writeEnding(out, text);
}

// Appends the decimal digits of an integer, as operator<< prints it.
template <typename INT>
void appendDecimal(std::string& text, INT value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, size_t(end - digits));
}

class PRINT_BUFFER {
public:
    explicit PRINT_BUFFER(std::ostream& out) : out(out) {}
    PRINT_BUFFER(const PRINT_BUFFER&) = delete;
    PRINT_BUFFER& operator=(const PRINT_BUFFER&) = delete;
    ~PRINT_BUFFER() { flush(); }

    // The text not yet written; printing functions append to it.
    std::string& text() { return pending; }
    // Writes the text once it has grown to a block; call between items.
    void flushIfFull() {
        if (pending.size() >= BLOCK) flush();
    }
    // Writes the text and empties the buffer; its capacity stays.
    void flush() {
        writeThrough(out, pending);
        pending.clear();
    }

private:
    static constexpr size_t BLOCK = size_t(1) << 16;
    std::ostream& out;
    std::string pending;
};

}  // namespace quarn
