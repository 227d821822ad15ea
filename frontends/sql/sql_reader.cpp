#include "frontends/sql/sql_reader.h"

#include <fstream>

#include "frontends/sql/sql_scanner.h"
#include "frontends/sql/translation.h"
#include "input/parse_state.h"
#include "sql_parser.hpp"

namespace quarn {

int parseSQLStream(std::istream& input) {
    beginSqlParse();
    startSqlScanning(input);
    const int result = sqlyyparse();
    stopSqlScanning();
    endSqlParse();
    // The rest of a file after an error is not read: count it, so that the
    // run stops after reading instead of answering from part of the file.
    if (result != 0) ++ParseErrors;
    return result;
}

void finishSQLInput() { defineWaitingRowTests(); }

bool readSQLFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    parseSQLStream(file);
    return true;
}

void resetSqlState() {
    stopSqlScanning();
    resetSqlTranslation();
}

}  // namespace quarn
