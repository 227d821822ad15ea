// The start-up banner, the usage text and the terms of use. main prints them
// after the option scan; they read ProgramName and Verbose (options.h).
#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quarn {

// On standard output: `prefix`, "QUARN [build ...]" with the build date and
// compiler, a newline and an empty line. Under "-v" the first three
// paragraphs of the terms of use follow, without empty lines between them,
// and an empty line.
void printBanner(std::string_view prefix);

// The usage line and an empty line on `out`. The short form then prints the
// hint to use -help (and an empty line) on standard output, whatever `out`
// is; the full form lists the options on `out`.
void printUsage(std::ostream& out, bool full);

// The whole terms of use, paragraphs separated by empty lines, then an empty
// line, on `out` ("-license").
void printTermsOfUse(std::ostream& out);

// The lines of the full usage text after the usage line, in order.
std::span<const std::string_view> usageDetailLines();

}  // namespace quarn
