/*
 * Creates a uniquely named directory under TMPDIR, or under /tmp when TMPDIR is unset or empty,
 * and writes files into it. The destructor removes the directory recursively and ignores any
 * errors. readFile returns the whole contents of a file.
 */
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarn::test {

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    directory = std::string(base && *base ? base : "/tmp") + "/quarn-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable data().
    if (!::mkdtemp(directory.data())) ADD_FAILURE() << "cannot make a directory like " << directory;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(directory, ignored);
}

std::string TemporaryDirectory::write(const std::string& name, const std::string& text) const {
    const std::string path = directory + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quarn::test
