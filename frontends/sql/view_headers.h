// The views of the WITHs of one SQL file, found by a look at the file's
// tokens before it is parsed (sql_reader.cpp) and handed to the translation
// (translation.h): a view is known by its name and column list in its whole
// WITH, also to the views before it, as WITH RECURSIVE reads them. The look
// ahead follows the grammar's view lists only as far as the parse can get:
// it stops at the first byte the scanner refuses, and a view counts from
// the "(" that opens its query, where the parse begins its definition.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace quarn {

struct ViewHeader {
    std::string name;
    std::vector<std::string> columns;  // its column list; empty when it has none
    size_t order;                      // among the views of the file, in the order of their definitions
};

// Per WITH keyword of the file, in their order, its views in theirs.
using WithViews = std::vector<std::vector<ViewHeader>>;

// Scans the stream quietly to its end or to its first refused byte and
// appends every byte read to `copy`, which the parse then reads; LineNumber
// is left as it was.
WithViews findViewHeaders(std::istream& input, std::string& copy);

}  // namespace quarn
