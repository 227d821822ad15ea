// The in-process runner (run_quarn.h, Runner::InProcess).
//
// Basic idea. The run is the program's own: runCommandLine with the same
// argument vector as the child gets, after resetProcessState has put every
// module's process-wide state back to its start-up state. The standard
// streams are the process's file descriptors 0, 1 and 2, pointed at the
// request's input and at two files in memory for the run (one when standard
// error goes into standard output), as the child's are pointed at files. Every end of a run ends in quitProcess (core/internal_error.h),
// whose last step this runner replaces by a jump back here: the frames of
// the run are left as std::exit leaves them, without their destructors.
// What those frames own is what the process would hand back at its exit;
// the leak checker is told to ignore what the run allocates, and the files
// the run left open are closed here.
//
// The C standard streams keep state of their own across runs: their error
// and end-of-file flags, the bytes of standard input read ahead, the
// buffering of standard output (in the child, a fresh stream on a file:
// fully buffered by the file's block size, which decides where standard
// output is cut when it shares a file with standard error), and the
// formatting flags of std::cout and std::cerr (a timer leaves the fill
// character '0'). Each is put back before every run.
#include "support/run_in_process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/internal_error.h"
#include "driver/run.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QU_LSAN_DISABLE() __lsan_disable()
#define QU_LSAN_ENABLE() __lsan_enable()
#else
#define QU_LSAN_DISABLE() ((void)0)
#define QU_LSAN_ENABLE() ((void)0)
#endif

namespace quarn::test {

namespace {

// Where a run's end jumps to, and the status it ended with.
std::jmp_buf RunEnd;
int EndStatus = 0;

[[noreturn]] void endRun(int status) {
    EndStatus = status;
    std::longjmp(RunEnd, 1);
}

// Standard output's buffer while a run writes to a file; a fresh process
// gives a stream on a file a buffer of the file's block size.
char OutputBuffer[1 << 16];

// Whether standard output was line-buffered before the first run.
bool lineBufferedOutput() {
    static const bool lineBuffered = __flbf(stdout) != 0;
    return lineBuffered;
}

std::set<int> openDescriptors() {
    std::set<int> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) fds.insert(std::atoi(entry->d_name));
        ::closedir(dir);
    }
    return fds;
}

// The C and C++ streams as a fresh process has them, on descriptors 0-2.
void freshStreams() {
    // The formatting of a newly made stream; copyfmt also copies the tie, so
    // each stream keeps its own.
    const std::ios fresh(nullptr);
    std::ostream* outTie = std::cout.tie();
    std::ostream* errTie = std::cerr.tie();
    std::ostream* inTie = std::cin.tie();
    std::cout.copyfmt(fresh);
    std::cerr.copyfmt(fresh);
    std::cin.copyfmt(fresh);
    std::cout.tie(outTie);
    std::cerr.tie(errTie);
    std::cin.tie(inTie);
    std::cout.clear();
    std::cerr.clear();
    std::cin.clear();
    __fpurge(stdin);
    std::clearerr(stdin);
    std::clearerr(stdout);
    std::clearerr(stderr);
    struct stat info {};
    size_t block = ::fstat(STDOUT_FILENO, &info) == 0 && info.st_blksize > 0 ? size_t(info.st_blksize) : BUFSIZ;
    if (block > sizeof OutputBuffer) block = sizeof OutputBuffer;
    std::setvbuf(stdout, OutputBuffer, _IOFBF, block);
}

// Everything written to the file, from its start.
std::string contents(int fd) {
    std::string text;
    char buffer[1 << 16];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// Sets the request's environment variables for the run and puts the old
// values back afterwards.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const std::vector<std::pair<std::string, std::string>>& variables) {
        for (const auto& [name, value] : variables) {
            const char* old = std::getenv(name.c_str());
            saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~EnvironmentScope() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Runs the command line to its end: its exit status. Kept apart from the
// runner's own objects, which the jump back does not touch.
int runToEnd(std::vector<char*>& argv) {
    resetProcessState();
    setProcessEnd(endRun);
    QU_LSAN_DISABLE();
    if (setjmp(RunEnd) == 0) {
        runCommandLine(int(argv.size()) - 1, argv.data());
        EndStatus = 0;  // not reached: every run ends through quitProcess
    }
    QU_LSAN_ENABLE();
    setProcessEnd(nullptr);
    // Nothing of the run stays behind for the test's own use of the tables.
    resetProcessState();
    return EndStatus;
}

}  // namespace

RunResult runInProcess(const RunRequest& request) {
    RunResult result;
    if (request.addressSpaceLimit || request.closeStandardOutput || !request.standardOutput.empty()) {
        ADD_FAILURE() << "a resource limit or another standard output needs a process of its own (Runner::ChildProcess)";
        return result;
    }
    lineBufferedOutput();
    const char* inPath = request.standardInput.empty() ? "/dev/null" : request.standardInput.c_str();

    std::vector<std::string> args;
    args.push_back(QU_QUARN_PROGRAM);
    args.insert(args.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    const std::set<int> fdsBefore = openDescriptors();
    const int savedIn = ::dup(STDIN_FILENO), savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
    // The outputs go to files in memory, with the block size of a file.
    const int fdIn = ::open(inPath, O_RDONLY);
    const int fdOut = ::memfd_create("quarn-out", 0);
    const int fdErr = request.errorsToOutput ? fdOut : ::memfd_create("quarn-err", 0);
    if (savedIn < 0 || savedOut < 0 || savedErr < 0 || fdIn < 0 || fdOut < 0 || fdErr < 0) {
        ADD_FAILURE() << "cannot set up the standard streams of an in-process run";
        return result;
    }
    std::string cwd;
    if (!request.directory.empty()) {
        char* here = ::getcwd(nullptr, 0);
        cwd = here ? here : "";
        std::free(here);
        if (::chdir(request.directory.c_str()) != 0) ADD_FAILURE() << "cannot enter " << request.directory;
    }

    {
        const EnvironmentScope environment(request.environment);
        ::dup2(fdIn, STDIN_FILENO);
        ::dup2(fdOut, STDOUT_FILENO);
        ::dup2(fdErr, STDERR_FILENO);
        freshStreams();
        result.status = runToEnd(argv);
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedIn, STDIN_FILENO);
        ::dup2(savedOut, STDOUT_FILENO);
        ::dup2(savedErr, STDERR_FILENO);
        __fpurge(stdin);
        std::clearerr(stdin);
        std::clearerr(stdout);
        std::clearerr(stderr);
        // The buffer stays; the test's own output is buffered as before.
        std::setvbuf(stdout, nullptr, lineBufferedOutput() ? _IOLBF : _IOFBF, 0);
        std::cout.clear();
        std::cerr.clear();
        std::cin.clear();
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd;
    // The files the run left open (an input whose parse a fatal error
    // ended), closed as the process's exit would close them.
    for (int fd : openDescriptors())
        if (!fdsBefore.count(fd) && fd != savedIn && fd != savedOut && fd != savedErr && fd != fdIn && fd != fdOut &&
            fd != fdErr)
            ::close(fd);
    result.out = contents(fdOut);
    if (fdErr != fdOut) result.err = contents(fdErr);
    for (int fd : {savedIn, savedOut, savedErr, fdIn, fdOut})
        ::close(fd);
    if (fdErr != fdOut) ::close(fdErr);
    return result;
}

}  // namespace quarn::test
