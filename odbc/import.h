// The "#import" directives: every row that a directive's SELECT query
// returns becomes one fact of its predicate, one argument per column,
// converted by the directive's type list or by the column's SQL type.
//
// The driver calls odbcImportAll once, before basic rewriting, when the
// parser recorded any import (ODBCImports, input/directives.h). The facts go
// into EDB, or, for a predicate that has rules, into IDB as rules without a
// body. The conversion helpers below are the rules of that conversion; the
// import applies them to the values it fetches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Runs every import in list order. Imports in a row with the same data
// source, user and password share one connection. On the first failure it
// prints "Error during ODBC connect." or "Error during ODBC Import." (after
// the message of the failing step) and returns false; the caller ends the
// run with status 1.
bool odbcImportAll();

// ---- Conversion rules ------------------------------------------------------

// How a column becomes a term: an integer (U_INT: integer part; UT_INT:
// rounded down; UR_INT: rounded to the nearest), a constant as the text
// stands (CONST) or as a quoted string (Q_CONST); IMPORT_DEFAULT picks by
// the column's SQL type (text Q_CONST, floating UR_INT, integer U_INT).
enum IMPORT_TYPE : int { U_INT = 0, UT_INT = 1, UR_INT = 2, CONST = 3, Q_CONST = 4, IMPORT_DEFAULT = 5 };

// The type list of a directive ("Q_CONST, u_int"), split at commas; each
// piece, after leading blanks, must begin with a type name in any letter
// case. Empty list: no entries. False when a piece names no type.
bool parseImportTypes(std::string_view list, std::vector<IMPORT_TYPE>& types);

// True when the query begins, after blanks, with "SELECT" in any letter case.
bool isSelectQuery(std::string_view query);

// The text without its trailing blanks (an all-blank text becomes empty).
std::string_view withoutTrailingBlanks(std::string_view text);

// An integer made from a column value: integers are 32-bit and, as numbers
// in programs, never negative, so a negative value or one beyond
// 2147483647 is refused rather than changed.
struct IMPORTED_INTEGER {
    enum STATUS { OK, NEGATIVE, TOO_LARGE } status = OK;
    int32_t value = 0;
};
// The decimal integer the text begins with (leading white space and a sign
// allowed; 0 when there is no digit).
IMPORTED_INTEGER integerFromText(std::string_view text);
IMPORTED_INTEGER integerFromInteger(int64_t value);
// Rounded down (U_INT, UT_INT) or to the nearest, halves up (UR_INT).
IMPORTED_INTEGER integerFromFloating(double value, IMPORT_TYPE type);

}  // namespace quarn
