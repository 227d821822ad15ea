/*
 * Builds integer and constant terms by adding the value to IntegersTable or ConstantsTable and
 * keeping the returned index as the payload, so reading a term's value goes back through the same
 * table. getMaxVar, compare and the printers switch on the kind, and compound terms pass through
 * to ComplexTermsTable. The stream printer fills a TEXT_BUFFER with the buffer printer, so both
 * routes give the same text.
 */
#include "term.h"

#include <ostream>

#include "complex_term.h"
#include "names_table.h"
#include "print_buffer.h"

namespace quarn {

TERM TERM::integer(int32_t value) { return TERM(INTEGER, IntegersTable.add(value).first); }

TERM TERM::constant(const char* name) { return TERM(CONSTANT, ConstantsTable.add(name).first); }

int32_t TERM::getInt() const { return IntegersTable.getValue(payload); }

const char* TERM::getName() const { return ConstantsTable.getItem(payload).c_str(); }

// A variable's payload is its own number. Constants, integers and null return false and leave
// `highest` alone. Example: with highest 3, variable 5 raises it to 5; a compound term holding
// only variables 1 and 2 returns true and leaves it at 3.
bool TERM::getMaxVar(unsigned& highest) const {
    if (kind == VARIABLE) {
        if (payload > highest) highest = unsigned(payload);
        return true;
    }
    if (kind != COMPLEX) return false;
    bool any = false;
    ComplexTermsTable.get(payload).foreachVar([&](const TERM& v) {
        if (v.payload > highest) highest = unsigned(v.payload);
        any = true;
    });
    return any;
}

// Kinds order by their enum values, so any variable sorts before any constant, which sorts before
// any integer. Integers compare by value, not index, because the index follows the order of first
// interning: 7 interned before 2 still sorts after 2.
int compare(const TERM& a, const TERM& b) {
    if (a.getType() != b.getType()) return a.getType() < b.getType() ? -1 : 1;
    switch (a.getType()) {
    case TERM::NULLCONST:
        return 0;
    case TERM::INTEGER: {
        const int32_t x = a.getInt(), y = b.getInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        return a.getIndex() < b.getIndex() ? -1 : (a.getIndex() > b.getIndex() ? 1 : 0);
    }
}

std::ostream& TERM::printTo(std::ostream& out) const {
    TEXT_BUFFER text;
    printTo(text);
    writeThrough(out, text.view());
    return out;
}

// A variable prints as VariablePrefix then its number, so variable 4 prints as "_4", or "X4" while
// the Magic Sets rewriting is printed.
void TERM::printTo(TEXT_BUFFER& text) const {
    switch (kind) {
    case VARIABLE:
        text += VariablePrefix;
        text.appendDecimal(payload);
        return;
    case CONSTANT:
        text += ConstantsTable.getItem(payload);
        return;
    case INTEGER:
        // Widened to int64_t before being appended.
        text.appendDecimal(int64_t(getInt()));
        return;
    case NULLCONST:
        text += "NullConst";
        return;
    case COMPLEX:
        ComplexTermsTable.get(payload).printTo(text);
        return;
    }
}

std::ostream& operator<<(std::ostream& out, const TERM& t) { return t.printTo(out); }

}  // namespace quarn
