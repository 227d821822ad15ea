/*
 * Opens a planning file, parses it through a restarted scanner, and closes it.
 */
#include "frontends/planning/plan_reader.h"

#include <cstdio>

#include "frontends/planning/plan_scanner.h"
#include "input/parse_state.h"

namespace quarn {

void readPlanningFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        yyerror("can't open input");
        return;
    }
    restartPlanScanner(file);
    planyyparse();
    std::fclose(file);
    // A null planyyin makes the scanner read standard input, not the closed file.
    planyyin = nullptr;
}

}  // namespace quarn
