// ground_bench: instantiates rule files the way the driver does and reports
// on standard error the time and peak memory of parsing and grounding and
// the sizes of the ground program.
//
//   ground_bench [-print] [-OGo0|-OGo1|-OGo2] [-OGs-] file...
//
// "-print" writes the true atoms, the ground rules and the ground
// constraints on standard output.
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "analysis/depgraph.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "instantiation/grounding.h"

using namespace quarn;

namespace {

// ru_maxrss is the process's peak resident set size so far, in kilobytes on Linux; it never falls,
// so the later reading also covers the parse peak.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The steady clock is monotonic, so the difference does not jump when the wall clock is set.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool print = false;
    int files = 0;
    // Taken before the argument loop, so the parse time covers every file read in it plus the
    // option handling.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-print")) {
            print = true;
        } else if (!std::strncmp(argv[i], "-OGo", 4)) {
            // Only the one character after the prefix is read as a digit: "-OGo2" gives level 2.
            BodyOrderingLevel = unsigned(argv[i][4] - '0');
        } else if (!std::strcmp(argv[i], "-OGs-")) {
            SemiNaiveEvaluation = false;
        } else {
            InternalParse = false;
            // The parser's file name and line counter are reset for each file so its messages
            // point into the file being read.
            CurrentFileName = argv[i];
            LineNumber = 1;
            if (!parseRuleFile(argv[i])) {
                std::cerr << "can't open input " << argv[i] << "\n";
                return 2;
            }
            ++files;
        }
    }
    // Parse errors are counted across all files, so a bad file stops the run only once every file
    // has been read.
    if (files == 0 || ParseErrors) {
        std::cerr << (files ? "Aborting due to parser errors." : "usage: ground_bench [-print] file...") << "\n";
        return 1;
    }
    const double parseTime = secondsSince(start);
    const long parseMemory = peakKilobytes();

    const auto groundStart = std::chrono::steady_clock::now();
    bool error = false, ok;
    {
        const DEPGRAPH<ATOM> graph(IDB, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING grounder(graph, false, 0);
        ok = grounder.Instantiate(error);
    }
    const double groundTime = secondsSince(groundStart);

    if (print) {
        std::cout << "True: {";
        Interpretation.positive.printCensored(std::cout, false);
        std::cout << "}\n";
        for (const GRULE& r : GroundIDB) std::cout << r << "\n";
        for (const GCONSTRAINT& c : GroundConstraints) std::cout << c << "\n";
    }
    std::cerr << "parse " << parseTime << " s, ground " << groundTime << " s, peak memory " << peakKilobytes()
              << " KB (after parse " << parseMemory << " KB)\n"
              << "result " << (ok ? "ok" : (error ? "error" : "violated")) << ", true atoms "
              << Interpretation.positive.count() << ", undefined atoms " << Interpretation.undefined.count()
              << ", ground rules " << GroundIDB.size() << ", ground constraints " << GroundConstraints.size()
              << ", ground atoms " << GroundAtomsTable.size() << "\n";
    // A violated result (not ok, no error) still exits 0; only an error gives 1.
    return ok || !error ? 0 : 1;
}
