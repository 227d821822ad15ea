/*
 * Writes the global program stores to a stream: EDB, IDB, constraints, weak constraints, their
 * ground forms and the interpretation. printProgramListings and printGroundListings test one bit
 * of `listingFlags` per listing. printResidualProgram and printMagicProgram print without flags
 * and leave out only the sections that are empty. Two helpers print every set of a VATOMSET,
 * either as atoms separated by blanks or as facts.
 */
#include "driver/listings.h"

#include <ostream>

#include "core/program.h"
#include "core/settings.h"

namespace quarn {

namespace {

// Items separated by newlines, then one newline (also when there is none).
template <typename T>
void printLines(std::ostream& out, const std::vector<T>& items) {
    // The separator goes before every item but the first, so {r1, r2} prints "r1\nr2\n" and an
    // empty vector prints only the final newline.
    for (size_t i = 0; i < items.size(); ++i) out << (i ? "\n" : "") << items[i];
    out << '\n';
}

void printAtomsFollowedByBlank(std::ostream& out, const VATOMSET& atoms) {
    for (size_t p = 0; p < atoms.size(); ++p)
        for (const ATOM& a : atoms[p]) out << a << ' ';
}

void printAtomsAsFacts(std::ostream& out, const VATOMSET& atoms) {
    for (size_t p = 0; p < atoms.size(); ++p)
        for (const ATOM& a : atoms[p]) out << a << ".\n";
}

}  // namespace

void printProgramListings(std::ostream& out, unsigned listingFlags) {
    if (listingFlags & LIST_EDB) {
        out << '{';
        printAtomsFollowedByBlank(out, EDB);
        out << "}\n";
    }
    if (listingFlags & LIST_IDB) printLines(out, IDB);
    if (listingFlags & LIST_CONSTRAINTS) printLines(out, Constraints);
    if (listingFlags & LIST_WCONSTRAINTS) {
        print_list(out, WConstraints, "\n");
        out << '\n';
    }
}

void printGroundListings(std::ostream& out, unsigned listingFlags) {
    if (listingFlags & LIST_GIDB) printLines(out, GroundIDB);
    if (listingFlags & LIST_GCONSTRAINTS) printLines(out, GroundConstraints);
    if (listingFlags & LIST_GWCONSTRAINTS) {
        print_list(out, GroundWConstraints, "\n");
        out << '\n';
    }
    if (listingFlags & LIST_INTERPRET) {
        out << "< {";
        printAtomsFollowedByBlank(out, Interpretation.positive);
        out << "} , {";
        printAtomsFollowedByBlank(out, Interpretation.undefined);
        out << "} >\n";
    }
}

void printResidualProgram(std::ostream& out) {
    if (FactsInOutput) {
        out << "% EDB facts:\n";
        printAtomsAsFacts(out, EDB);
    }
    if (!Interpretation.positive.empty()) {
        out << "% Facts derived to be true in every answer set:\n";
        printAtomsAsFacts(out, Interpretation.positive);
    }
    if (!GroundIDB.empty() || !GroundConstraints.empty() || !GroundWConstraints.empty()) {
        out << "% Residual ground instantiation of the program:\n";
        printLines(out, GroundIDB);
        printLines(out, GroundConstraints);
        print_list(out, GroundWConstraints, "\n");
        out << '\n';
    }
    // Each ground-atom number from 0 to GroundAtomCount-1 is followed by a tab and its atom from
    // GroundAtomsTable.
    if (SatLike)
        for (uint64_t i = 0; i < GroundAtomCount; ++i)
            out << i << '\t' << GroundAtomsTable.get(uint32_t(i)) << '\n';
}

void printMagicProgram(std::ostream& out) {
    const char prefix = VariablePrefix;
    // The prefix is saved above and restored at the end, so the 'X' prefix holds only while this
    // listing prints.
    VariablePrefix = 'X';
    printLines(out, IDB);
    // Unlike printProgramListings, empty constraint blocks are left out entirely, so no lone
    // newline appears for them.
    if (!Constraints.empty()) printLines(out, Constraints);
    if (!WConstraints.empty()) {
        print_list(out, WConstraints, "\n");
        out << '\n';
    }
    VariablePrefix = prefix;
}

}  // namespace quarn
