/*
 * Runs the built program either inside the test process or as a forked child whose standard output
 * and error go to files in a scratch directory, and reads those files back after waiting for it. A
 * QuarnRun starts its run in the constructor and ends it in collect(); the destructor waits for
 * any child never collected. runUnderOptions builds a whole batch of QuarnRun objects before
 * collecting any, so children of one batch run side by side. The remaining functions split the
 * printed output into lines, words and sorted answer sets.
 */
#include "support/run_quarn.h"

#include "support/run_in_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>

extern char** environ;

namespace quarn::test {

namespace {

// QU_RUNNER=child sends the in-process runs to child processes as well: to
// tell whether a failure of an oracle depends on the runner, and to time it.
Runner chosen(Runner runner) {
    const char* forced = std::getenv("QU_RUNNER");
    // Only the exact value "child" overrides the runner; any other value leaves it unchanged.
    return forced && std::string(forced) == "child" ? Runner::ChildProcess : runner;
}

}  // namespace

// getline drops each '\n', so "a\nb\n" gives {"a", "b"} with no empty last line, while "a\nb"
// gives the same.
std::vector<std::string> RunResult::lines() const {
    std::vector<std::string> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

QuarnRun::QuarnRun(const RunRequest& request, Runner runner) {
    if (chosen(runner) == Runner::InProcess) {
        inProcess = runInProcess(request);
        ranInProcess = true;
        return;
    }
    // Both paths are built in the parent because the child only opens them.
    const std::string outPath = scratch.path() + "/out", errPath = scratch.path() + "/err";
    // Everything the child needs is made before the fork: after it, the
    // child makes only calls that are safe there.
    std::vector<std::string> environment;
    // An inherited entry is dropped when it starts with a requested "name=", so that
    // request.environment wins; a request for "QU" does not drop "QUX=1". The requested pairs are
    // appended afterwards.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : request.environment) replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) environment.push_back(entry);
    }
    for (const auto& [name, value] : request.environment) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // envp points into the strings of `environment`, which must outlive the execve call below.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    // argv[0] is the program path; the const_casts only satisfy execve's signature.
    argv.push_back(const_cast<char*>(QU_QUARN_PROGRAM));
    for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* in = request.standardInput.empty() ? "/dev/null" : request.standardInput.c_str();

    child = ::fork();
    // On failure child stays negative, so collect() returns a default RunResult with status -1.
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (child > 0) return;
    // The exit codes 120 to 124 tell which setup step failed in the child before execve, and the
    // test sees them as the status.
    if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) ::_exit(120);
    const int fdIn = ::open(in, O_RDONLY);
    const int fdOut = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With errorsToOutput both descriptors are the same file, as "2>&1", and no err file is made.
    const int fdErr =
        request.errorsToOutput ? fdOut : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(121);
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdErr, 2);
    // Closing takes precedence over standardOutput; both are applied after the dup2 calls and so
    // replace the out file as descriptor 1.
    if (request.closeStandardOutput) {
        ::close(1);
    } else if (!request.standardOutput.empty()) {
        // Without O_CREAT the file must already exist, for example "/dev/full".
        const int fd = ::open(request.standardOutput.c_str(), O_WRONLY);
        if (fd < 0) ::_exit(124);
        ::dup2(fd, 1);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A limit of 0 sets no address-space limit.
    if (request.addressSpaceLimit) {
        const rlimit memory{request.addressSpaceLimit, request.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(122);
    }
    ::alarm(request.killAfterSeconds);  // survives exec
    ::execve(QU_QUARN_PROGRAM, argv.data(), envp.data());
    ::_exit(123);
}

// A run never collected is still waited for here, so no child is left behind; its result is
// discarded.
QuarnRun::~QuarnRun() {
    if (child > 0) collect();
}

RunResult QuarnRun::collect() {
    if (ranInProcess) {
        ranInProcess = false;
        // The in-process result is handed over once; a second call finds child at -1 and gets a
        // default RunResult.
        return std::move(inProcess);
    }
    RunResult result;
    if (child <= 0) return result;
    int wstatus = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // Resetting child keeps the destructor and a second collect() from waiting again.
    child = -1;
    result.out = readFile(scratch.path() + "/out");
    // Under errorsToOutput this file does not exist, so err is empty.
    result.err = readFile(scratch.path() + "/err");
    // For a signalled run status keeps its -1 and signal is set; for an exit, signal stays 0.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

RunResult runQuarn(const RunRequest& request) { return QuarnRun(request).collect(); }

RunResult runQuarn(Runner runner, const RunRequest& request) {
    return chosen(runner) == Runner::InProcess ? runInProcess(request) : runQuarn(request);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    // Splits at any whitespace; empty or blank text gives no words.
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

RunResult runQuarnOn(const std::string& program, const std::string& options, bool errorsToOutput) {
    return runQuarnOn(Runner::ChildProcess, program, options, errorsToOutput);
}

RunResult runQuarnOn(Runner runner, const std::string& program, const std::string& options, bool errorsToOutput) {
    const TemporaryDirectory files;
    RunRequest request;
    // The arguments are "-silent", then the option words, then the program file last.
    request.args = words("-silent " + options);
    request.args.push_back(files.write("program.dl", program));
    request.errorsToOutput = errorsToOutput;
    return runQuarn(runner, request);
}

void runUnderOptions(const std::vector<std::string>& programs, const std::vector<std::string>& options,
                     unsigned batch, bool errorsToOutput,
                     const std::function<void(size_t program, std::vector<RunResult>& results)>& check) {
    runUnderOptions(Runner::ChildProcess, programs, options, batch, errorsToOutput, check);
}

void runUnderOptions(Runner runner, const std::vector<std::string>& programs, const std::vector<std::string>& options,
                     unsigned batch, bool errorsToOutput,
                     const std::function<void(size_t program, std::vector<RunResult>& results)>& check) {
    // Each pass handles the programs [first, end), and its directory lives until all of that
    // batch's runs are collected.
    for (size_t first = 0; first < programs.size(); first += batch) {
        const size_t end = std::min(programs.size(), first + batch);
        const TemporaryDirectory files;
        std::vector<std::unique_ptr<QuarnRun>> runs;
        for (size_t p = first; p < end; ++p) {
            const std::string file = files.write(std::to_string(p) + ".dl", programs[p]);
            for (const std::string& o : options) {
                RunRequest request;
                request.args = words("-silent " + o);
                request.args.push_back(file);
                request.errorsToOutput = errorsToOutput;
                // Runs are pushed program by program, and within a program in the order of
                // options.
                runs.push_back(std::make_unique<QuarnRun>(request, runner));
            }
        }
        size_t next = 0;
        for (size_t p = first; p < end; ++p) {
            std::vector<RunResult> results;
            // next walks runs in the order they were pushed, so results[k] is the run under
            // options[k].
            for (size_t k = 0; k < options.size(); ++k) results.push_back(runs[next++]->collect());
            check(p, results);
        }
    }
}

std::vector<std::string> sortedLines(const RunResult& run) {
    std::vector<std::string> lines = run.lines();
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::optional<std::vector<std::string>> printedAnswerSet(std::string line) {
    if (line.starts_with("Best model: ")) line = line.substr(12);
    // Example: "Best model: {a, b(1)}" loses its prefix, leaving "{a, b(1)}", and its inner text
    // "a, b(1)" gives {"a", "b(1)"}; "{}" gives an empty set.
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') return std::nullopt;
    std::vector<std::string> atoms;
    const std::string inner = line.substr(1, line.size() - 2);
    for (size_t from = 0; from < inner.size();) {
        const size_t comma = inner.find(", ", from);
        atoms.push_back(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        from = comma == std::string::npos ? inner.size() : comma + 2;
    }
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

std::vector<std::set<std::string>> printedAnswerSets(const RunResult& run) {
    std::vector<std::set<std::string>> sets;
    for (const std::string& line : run.lines())
        if (const std::optional<std::vector<std::string>> atoms = printedAnswerSet(line))
            sets.emplace_back(atoms->begin(), atoms->end());
    // The sets are sorted so that a comparison ignores the order in which the run printed them;
    // duplicate sets are kept.
    std::sort(sets.begin(), sets.end());
    return sets;
}

void expectPrintedAnswerSets(const RunResult& run, std::vector<std::set<std::string>> want, bool firstOnly,
                             const std::string& context) {
    // want is sorted to match the sorted result of printedAnswerSets.
    std::sort(want.begin(), want.end());
    const std::vector<std::set<std::string>> got = printedAnswerSets(run);
    if (!firstOnly) {
        EXPECT_EQ(got, want) << context;
        return;
    }
    // firstOnly expects exactly one set when want is non-empty and none when it is empty; the
    // ASSERT stops the check on a mismatch.
    ASSERT_EQ(got.size(), std::min<size_t>(want.size(), 1)) << context;
    if (!got.empty()) {
        EXPECT_NE(std::find(want.begin(), want.end(), got[0]), want.end()) << context;
    }
}

}  // namespace quarn::test
