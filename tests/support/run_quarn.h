// Runs whole command lines of quarn for the tests of whole runs: how a run
// ends (status, outputs, resource limits) and differential runs against an
// oracle or against other options. Two runners give the same results:
//
//   Runner::ChildProcess  the built program as a child process (its path
//                         from the build, QU_QUARN_PROGRAM). Output goes to
//                         files, so a run never blocks on a full pipe, and
//                         several runs may proceed side by side (QuarnRun).
//                         For what needs a process: an end by a signal, a
//                         resource limit, a closed or full standard output,
//                         the interactive planning dialogue, ODBC, the
//                         status of a crash.
//   Runner::InProcess     the same command line run inside the test process
//                         (run_in_process.h), one run after another: every
//                         module's process-wide state is reset before the
//                         run and the run's end returns here. No process is
//                         started, which makes seeded oracles of thousands
//                         of runs cheap, above all under the sanitizers.
//
// The functions without a Runner take a child process, as before; an oracle
// switches by passing Runner::InProcess first. With the environment variable
// QU_RUNNER=child every run takes a child process, whatever its runner: to
// tell whether a failure depends on the runner, and to time the difference.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/temporary_directory.h"

namespace quarn::test {

enum class Runner { ChildProcess, InProcess };

struct RunRequest {
    std::vector<std::string> args;  // without the program name
    std::string directory;          // where it runs; empty: the current one
    std::string standardInput;      // a file to read as standard input; empty: /dev/null
    // Variables set in the child's environment, over the inherited ones.
    std::vector<std::pair<std::string, std::string>> environment;
    bool errorsToOutput = false;    // standard error into `out` as well ("2>&1")
    // Standard output written to this file instead of `out` (e.g. "/dev/full");
    // with closeStandardOutput it is closed instead (">&-").
    std::string standardOutput;
    bool closeStandardOutput = false;
    size_t addressSpaceLimit = 0;   // bytes of address space (RLIMIT_AS), 0 = none
    // A hung run is killed after this many seconds (a safety net, not a
    // measurement: the tests assert nothing about time). Generous, as runs
    // under the sanitizers on a busy machine are slow.
    unsigned killAfterSeconds = 300;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;   // the signal that ended it, 0 when it exited
    // `out` split into lines, without their line ends.
    std::vector<std::string> lines() const;
};

// A run started at construction and waited for by collect(), so that
// several runs may proceed side by side. A run never collected is waited
// for when the object goes.
//
// In the test process (Runner::InProcess) the run is made at construction
// and collect() only hands its result over.
class QuarnRun {
public:
    explicit QuarnRun(const RunRequest& request, Runner runner = Runner::ChildProcess);
    ~QuarnRun();
    QuarnRun(const QuarnRun&) = delete;
    QuarnRun& operator=(const QuarnRun&) = delete;
    RunResult collect();

private:
    TemporaryDirectory scratch;  // the child's standard output and error
    int child = -1;
    bool ranInProcess = false;
    RunResult inProcess;
};

RunResult runQuarn(const RunRequest& request);
RunResult runQuarn(Runner runner, const RunRequest& request);

// The words of an option text such as "-brave -ODMS" (split at blanks).
std::vector<std::string> words(const std::string& text);

// Runs "quarn -silent <options> <file>" on the program text, written to a
// file of its own; standard input is empty.
RunResult runQuarnOn(const std::string& program, const std::string& options, bool errorsToOutput = false);
RunResult runQuarnOn(Runner runner, const std::string& program, const std::string& options,
                     bool errorsToOutput = false);

// Runs every program text under every option text ("quarn -silent <options>
// <file>"), `batch` programs side by side (one after another in the test
// process), and hands each program's index and its results, in the order of
// `options`, to `check`.
void runUnderOptions(const std::vector<std::string>& programs, const std::vector<std::string>& options,
                     unsigned batch, bool errorsToOutput,
                     const std::function<void(size_t program, std::vector<RunResult>& results)>& check);
void runUnderOptions(Runner runner, const std::vector<std::string>& programs, const std::vector<std::string>& options,
                     unsigned batch, bool errorsToOutput,
                     const std::function<void(size_t program, std::vector<RunResult>& results)>& check);

// The lines a run printed (see RunResult::lines), sorted: for outputs whose
// order is left open.
std::vector<std::string> sortedLines(const RunResult& run);

// The atoms of a printed answer set, "{a, b(1)}" (also after "Best model: "
// under weak constraints), sorted; nothing for any other line.
std::optional<std::vector<std::string>> printedAnswerSet(std::string line);

// The answer sets a run printed ("{a, b(1)}", also after "Best model: "
// under weak constraints), each as its set of atom texts, sorted; other
// lines are passed over.
std::vector<std::set<std::string>> printedAnswerSets(const RunResult& run);

// Expects the answer sets a run printed to be `want`, in any order; with
// `firstOnly` (a run under "-n=1"), one of them, or none where `want` is
// empty. `context` is shown with a failure.
void expectPrintedAnswerSets(const RunResult& run, std::vector<std::set<std::string>> want, bool firstOnly,
                             const std::string& context);

// True in a build with address or undefined-behaviour sanitizers, whose
// runtime reserves far more address space than any limit a test can set,
// and under which every run is much slower.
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
