#include "driver/listings.h"

#include <ostream>

#include "core/program.h"
#include "driver/options.h"

namespace quarn {

namespace {

template <typename T>
void printLines(std::ostream& out, const std::vector<T>& items) {
    for (size_t i = 0; i < items.size(); ++i) out << (i ? "\n" : "") << items[i];
    out << '\n';
}

}  // namespace

void printProgramListings(std::ostream& out, unsigned listingFlags) {
    if (listingFlags & LIST_EDB) {
        out << '{';
        for (size_t p = 0; p < EDB.size(); ++p)
            for (const ATOM& a : EDB[p]) out << a << ' ';
        out << "}\n";
    }
    if (listingFlags & LIST_IDB) printLines(out, IDB);
    if (listingFlags & LIST_CONSTRAINTS) printLines(out, Constraints);
    if (listingFlags & LIST_WCONSTRAINTS) {
        print_list(out, WConstraints, "\n");
        out << '\n';
    }
}

}  // namespace quarn
