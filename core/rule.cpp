/*
 * Prints the rules, constraints, weak constraints and literals of both the parsed and the ground
 * program in the text form that rule.h declares. One template per clause kind serves both atom
 * types. Ground head atoms and ground literals go through printGroundAtom, which switches to atom
 * numbers under SatLike. Weak-constraint weights are stored times 1000 and go through printWeight,
 * so they print as decimals.
 */
#include "rule.h"

#include <iomanip>
#include <ostream>

#include "settings.h"

namespace quarn {

namespace {

void printGroundAtom(std::ostream& out, GATOM a) {
    // Aggregate atoms keep their written form under SatLike; every other ground atom prints as its
    // index.
    if (SatLike && !a.isAggregate())
        out << a.getIndex();
    else
        out << a;
}

template <typename L>
void printLiterals(std::ostream& out, const TCONJUNCTION<L>& body) {
    bool first = true;
    for (const L& l : body) {
        if (!first) out << ", ";
        first = false;
        out << l;
    }
}

template <typename L>
void printWeakConstraints(std::ostream& out, const std::vector<TWEAKCONSTRAINT<L>>& wcs, const char* sep) {
    bool first = true;
    for (const auto& wc : wcs) {
        if (!first) out << sep;
        first = false;
        out << ":~ ";
        printLiterals(out, wc.getBody());
        out << ". [";
        // A weight that is neither a variable nor an integer prints nothing, giving "[:level]". An
        // integer weight counts thousandths, so 1500 prints as 1.500.
        const TERM w = wc.getWeight();
        if (w.isVar())
            out << w;
        else if (w.isInt())
            printWeight(out, uint32_t(w.getInt()));
        out << ':';
        const TERM l = wc.getLevel();
        // A level that is neither a variable nor an integer likewise leaves nothing before the
        // closing bracket.
        if (l.isVar() || l.isInt()) out << l;
        out << ']';
    }
}

void printHeadAtom(std::ostream& out, const ATOM& a) { out << a; }
void printHeadAtom(std::ostream& out, GATOM a) { printGroundAtom(out, a); }

template <typename A, typename L>
void printRule(std::ostream& out, const TRULE<A, L>& r) {
    // A null head prints nothing, so the rule text starts with " :- ". A null body (a fact) prints
    // only the head and ".".
    if (const TDISJUNCTION<A>* head = r.getHead()) {
        for (size_t i = 0; i < head->size(); ++i) {
            if (i) out << " v ";
            printHeadAtom(out, (*head)[i]);
        }
    }
    if (const TCONJUNCTION<L>* body = r.getBody()) {
        out << " :- ";
        printLiterals(out, *body);
    }
    out << '.';
}

template <typename L>
void printConstraint(std::ostream& out, const TCONSTRAINT<L>& c) {
    out << ":- ";
    printLiterals(out, c.getBody());
    out << '.';
}

}  // namespace

void printWeight(std::ostream& out, uint64_t thousandths) {
    out << thousandths / 1000;
    if (const uint64_t rest = thousandths % 1000) {
        // The fill is switched to '0' and then restored, so the remainder keeps its leading zeros:
        // 2005 prints 2, then ".005". setw applies only to the next output.
        const char fill = out.fill('0');
        out << '.' << std::setw(3) << rest;
        out.fill(fill);
    }
}

std::ostream& operator<<(std::ostream& out, const LITERAL& l) {
    if (l.isNegative()) out << "not ";
    return out << l.getAtom();
}

std::ostream& operator<<(std::ostream& out, const GLITERAL& l) {
    if (l.isNegative()) out << "not ";
    // Goes through printGroundAtom rather than the atom's own operator<<, so SatLike numbering
    // also reaches body literals.
    printGroundAtom(out, l.getAtom());
    return out;
}

std::ostream& operator<<(std::ostream& out, const RULE& r) {
    printRule(out, r);
    return out;
}

std::ostream& operator<<(std::ostream& out, const GRULE& r) {
    printRule(out, r);
    return out;
}

std::ostream& operator<<(std::ostream& out, const CONSTRAINT& c) {
    printConstraint(out, c);
    return out;
}

std::ostream& operator<<(std::ostream& out, const GCONSTRAINT& c) {
    printConstraint(out, c);
    return out;
}

void print_list(std::ostream& out, const GLITERAL* first, const GLITERAL* last, const char* sep) {
    for (auto it = first; it != last; ++it) {
        // The separator goes before every item but the first; an empty range prints nothing.
        if (it != first) out << sep;
        out << *it;
    }
}

void print_list(std::ostream& out, const std::vector<GWEAKCONSTRAINT>& wcs, const char* sep) {
    printWeakConstraints(out, wcs, sep);
}

void print_list(std::ostream& out, const std::vector<WEAKCONSTRAINT>& wcs, const char* sep) {
    printWeakConstraints(out, wcs, sep);
}

}  // namespace quarn
