// Runs the built quarn program as a child process, for tests of how a whole
// run ends: with what status, on which output, under which resource limits.
// The program's path comes from the build (QU_QUARN_PROGRAM).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarn::test {

struct RunRequest {
    std::vector<std::string> args;  // without the program name
    std::string directory;          // where it runs; empty: the current one
    std::string standardInput;      // a file to read as standard input; empty: /dev/null
    size_t addressSpaceLimit = 0;   // bytes of address space (RLIMIT_AS), 0 = none
    // A hung run is killed after this many seconds (a safety net, not a
    // measurement: the tests assert nothing about time).
    unsigned killAfterSeconds = 60;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;   // the signal that ended it, 0 when it exited
};

RunResult runQuarn(const RunRequest& request);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return directory; }
    // Writes `text` to the file `name` in the directory.
    void write(const std::string& name, const std::string& text) const;

private:
    std::string directory;
};

// True in a build with address or undefined-behaviour sanitizers, whose
// runtime reserves far more address space than any limit a test can set.
constexpr bool UnderSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace quarn::test
