/*
 * Runs the quarn program in a forked child and captures what it writes, for tests that check how a
 * whole run ends. TemporaryDirectory makes a uniquely named directory with mkdtemp and removes it,
 * with its contents, when the object is destroyed. runQuarn sends the child's standard output and
 * error to files in such a directory and waits for the child to end. It then reads both files back
 * and fills RunResult from them and from the wait status. In the child, each setup step that fails
 * ends it with its own exit status, from 120 to 123, before exec.
 */
#include "run_quarn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarn::test {

namespace {

// A file that cannot be opened yields an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the name never starts with "/".
    directory = std::string(base && *base ? base : "/tmp") + "/quarn-run-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place in the string's buffer, so directory then
    // holds the real name. A failure marks the test failed but still constructs the object.
    if (!::mkdtemp(directory.data())) ADD_FAILURE() << "cannot make a directory like " << directory;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(directory, ignored);
}

void TemporaryDirectory::write(const std::string& name, const std::string& text) const {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << name;
}

RunResult runQuarn(const RunRequest& request) {
    // The child writes into scratch, and the parent must read those files before scratch is
    // destroyed at return.
    const TemporaryDirectory scratch;
    const std::string outPath = scratch.path() + "/out", errPath = scratch.path() + "/err";
    RunResult result;
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    if (child == 0) {
        // In the child: only calls that are safe after fork, then exec.
        if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) ::_exit(120);
        const char* in = request.standardInput.empty() ? "/dev/null" : request.standardInput.c_str();
        const int fdIn = ::open(in, O_RDONLY);
        const int fdOut = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(121);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        // Core dumps are turned off, so runs that crash on purpose leave no core files behind.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (request.addressSpaceLimit) {
            // The soft and hard limits are both set, so the program cannot raise its own limit.
            const rlimit memory{request.addressSpaceLimit, request.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(122);
        }
        ::alarm(request.killAfterSeconds);  // survives exec
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QU_QUARN_PROGRAM));
        for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QU_QUARN_PROGRAM, argv.data());
        ::_exit(123);
    }
    int wstatus = 0;
    // The call is retried when a signal interrupts it. Otherwise wstatus could be read before the
    // child has ended.
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    // At most one of these holds. status keeps -1 after a signal, and signal keeps 0 after a
    // normal exit.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

}  // namespace quarn::test
