// A fresh empty directory under the system's temporary directory for one
// test's files, removed with everything in it when the object goes. Made by
// the tests that write input files or run the built program; a failure to
// make or write it is a test failure.
#pragma once

#include <string>

namespace quarn::test {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return directory; }
    // Writes `text` to the file `name` in the directory; answers its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string directory;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace quarn::test
