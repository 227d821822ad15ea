#include "frontends/diagnosis/reader.h"

#include <fstream>

#include "frontends/diagnosis/problem.h"
#include "frontends/diagnosis/scanner.h"
#include "frontends/diagnosis/subset_check.h"
#include "input/parse_state.h"
#include "diag_parser.hpp"

namespace quarn {

std::istream* diagyyin = nullptr;

int diagyyparse() {
    if (!diagyyin) return 0;
    startDiagScanning(*diagyyin);
    const int result = qudiagparse();
    stopDiagScanning();
    // Going on after a syntax error would diagnose the part of the file read
    // before it: count it, so that the run stops after reading.
    if (result != 0) ++ParseErrors;
    return result;
}

void readDiagnosisFile(const std::string& path, bool observations) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LineNumber = 0;
        yyerror("can't open input");
        return;
    }
    diagyyin = &file;
    diagParsingObservations = observations;
    diagyyparse();
    diagyyin = nullptr;
}

void resetDiagnosisState() {
    stopDiagScanning();
    diagyyin = nullptr;
    resetDiagnosisProblem();
    resetSubsetCheck();
}

}  // namespace quarn
