#include "input/reader.h"

#include <fstream>
#include <iostream>

#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/scanner.h"
#include "input/term_actions.h"
#include "input/weak_constraints.h"
#include "rule_parser.hpp"

namespace quarn {

int yyparse() {
    const int result = quyyparse();
    // An exhausted stack or too many errors leave the rest of the input
    // unread: count it, so that the run stops after parsing instead of going
    // on with a part.
    if (result != 0) ++ParseErrors;
    return result;
}

int parseRuleStream(std::istream& input) {
    // Statements are stored for the current object: make sure the default
    // object exists even when no driver has registered it.
    registerDefaultObject();
    startScanning(input);
    const int result = yyparse();
    stopScanning();
    return result;
}

bool parseRuleFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    parseRuleStream(file);
    return true;
}

int parseStandardInput() { return parseRuleStream(std::cin); }

bool parseProgramText(std::stringstream& text) {
    const int errorsBefore = ParseErrors;
    const std::string copy = text.str();
    registerDefaultObject();
    startScanningText(copy);
    yyparse();
    stopScanning();
    text.str("");
    text.clear();
    return ParseErrors == errorsBefore;
}

void resetInputState() {
    stopScanning();
    resetParserState();
    ParseErrors = 0;
    InternalParse = true;
    CurrentFileName.clear();
    LineNumber = 1;
    ODBCImports.clear();
    ODBCExports.clear();
    CurrentObject = 0;
    StrictRulesUsed = false;
    WeightFormat = 0;
    MaxIntegerRead = -1;
    RulesGround = true;
    ConstraintsGround = true;
    WConstraintsGround = true;
    clearLongStatements();
    clearReservedHeads();
}

}  // namespace quarn
