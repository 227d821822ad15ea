#include "frontends/sql/sql_reader.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "frontends/sql/sql_scanner.h"
#include "frontends/sql/translation.h"
#include "frontends/sql/view_headers.h"
#include "input/parse_state.h"
#include "sql_parser.hpp"

namespace quarn {

// The views of every WITH are looked up first, so that a view is read by
// its columns also before its definition; the parse then reads the copy of
// the input that the look ahead made. A file whose look ahead met a byte
// the scanner refuses is not parsed: that byte is its error.
int parseSQLStream(std::istream& input) {
    std::string text;
    std::optional<WithViews> views = findViewHeaders(input, text);
    int result = 1;
    if (views) {
        std::istringstream copy(std::move(text));
        beginSqlParse(std::move(*views));
        startSqlScanning(copy);
        result = sqlyyparse();
        stopSqlScanning();
        endSqlParse();
    }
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
