// PRINT_BUFFER: the text of a large output (an answer set, the rows of a
// query) formatted into one string, reused from item to item, and handed to
// the stream in large blocks instead of a stream operation per piece.
//
// Basic idea. std::cout writes through the C standard output, whose buffer
// is written out only when more text arrives than fits; a block larger than
// that buffer goes out at once except for its tail. writeThrough hands a
// block over as all but its last byte and then the last byte alone, which
// leaves the C buffer holding exactly what many small writes of the same
// text would leave in it, so output on stderr meets stdout at the same
// places whether stdout is a terminal, a pipe or a file.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

// Writes `text` to `out` as the sequence of its pieces would be written.
inline void writeThrough(std::ostream& out, std::string_view text) {
    if (text.empty()) return;
    if (text.size() > 1) out.write(text.data(), std::streamsize(text.size() - 1));
    out.put(text.back());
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
