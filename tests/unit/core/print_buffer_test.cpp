// Writing formatted blocks through the C standard output: a block handed
// over at once must leave the C buffer as writing it byte by byte does, so
// that output on stderr keeps its place among the lines of stdout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ext/stdio_sync_filebuf.h>
#include <ostream>
#include <string>
#include <vector>

#include "core/print_buffer.h"

using namespace quarn;

namespace {

// A temporary file behind a stream that writes through the C library, as
// std::cout does, with a C buffer of `size` bytes in the given mode.
struct CFile {
    CFile(int mode, size_t size) : file(std::tmpfile()), buffer(size, '\0'), sync(file), out(&sync) {
        std::setvbuf(file, buffer.data(), mode, size);
    }
    ~CFile() { std::fclose(file); }
    // Bytes the C library has written to the file so far.
    long written() const { return long(lseek(fileno(file), 0, SEEK_CUR)); }
    std::string contents() {
        std::fflush(file);
        std::string text(size_t(written()), '\0');
        std::rewind(file);
        EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
        return text;
    }

    FILE* file;
    std::string buffer;
    __gnu_cxx::stdio_sync_filebuf<char> sync;
    std::ostream out;
};

std::string text(size_t n, size_t newlineAt) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i == newlineAt ? '\n' : char('a' + i % 26);
    return s;
}

}  // namespace

TEST(PrintBuffer, BlocksLeaveTheCBufferAsBytesWrittenOneByOneDo) {
    const size_t size = 256;
    for (int mode : {_IOFBF, _IOLBF})
        for (size_t before : {0, 1, 100, 255, 256, 257})
            for (size_t n : {1, 2, 155, 156, 157, 255, 256, 257, 511, 512, 513, 1000, 5000})
                for (size_t newlineAt : {size_t(-1), size_t(0), n / 2, n - 1}) {
                    const std::string prefix = text(before, size_t(-1)), block = text(n, newlineAt);
                    CFile bytes(mode, size), blocks(mode, size);
                    for (char c : prefix) bytes.out.put(c);
                    for (char c : prefix) blocks.out.put(c);
                    for (char c : block) bytes.out.put(c);
                    writeThrough(blocks.out, block);
                    const std::string where = "mode " + std::to_string(mode) + ", " + std::to_string(before) +
                                              " before, block of " + std::to_string(n) + ", line end at " +
                                              std::to_string(long(newlineAt));
                    EXPECT_EQ(blocks.written(), bytes.written()) << where;
                    EXPECT_EQ(blocks.contents(), prefix + block) << where;
                }
}

TEST(PrintBuffer, DecimalsAsTheStandardLibraryWritesThem) {
    std::vector<int64_t> values = {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT32_MIN, INT32_MAX};
    for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10)
        for (int64_t v : {power - 1, power, power + 1, 7 * power, -power, 1 - power}) values.push_back(v);
    // Past the inline room and every later growth.
    TEXT_BUFFER all;
    std::string expected;
    for (int round = 0; round < 200; ++round)
        for (int64_t v : values) {
            all.appendDecimal(v);
            all += ' ';
            expected += std::to_string(v) + ' ';
        }
    EXPECT_EQ(all.view(), expected);
    TEXT_BUFFER largest;
    largest.appendDecimal(UINT64_MAX);
    EXPECT_EQ(largest.view(), std::to_string(UINT64_MAX));
}

TEST(PrintBuffer, WritesWhatWasAppendedInOrder) {
    CFile file(_IOFBF, 4096);
    {
        PRINT_BUFFER buffer(file.out);
        std::string expected;
        for (int i = -70000; i < 70000; i += 7) {
            buffer.text().appendDecimal(int64_t(i));
            buffer.text() += ", ";
            buffer.flushIfFull();
            expected += std::to_string(i) + ", ";
        }
        buffer.flush();
        EXPECT_EQ(file.contents(), expected);
        buffer.text() += "tail";
    }  // the rest goes out when the buffer ends
    EXPECT_EQ(file.contents().substr(file.contents().size() - 4), "tail");
}
