// The views of the WITHs of one SQL file, found by a look at the file's
// tokens before it is parsed (sql_reader.cpp) and handed to the translation
// (translation.h): a view is known by its name and column list in its whole
// WITH, also to the views before it, as WITH RECURSIVE reads them. A view
// counts from the "(" that opens its query, where the parse begins its
// definition. A file with a byte or text that the scanner refuses is not
// parsed: the look ahead stops there and reports it as the file's first
// error, since the views after it, never named, could make the translation
// of the statements before it fail in their stead.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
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

// Scans the stream to its end and appends every byte read to `copy`, which
// the parse then reads; LineNumber is left as it was. At the first byte or
// text that the scanner refuses, the scan stops with the scanner's report
// at that line, and no views are answered.
std::optional<WithViews> findViewHeaders(std::istream& input, std::string& copy);

}  // namespace quarn
