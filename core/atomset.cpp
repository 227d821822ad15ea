#include "atomset.h"

#include <algorithm>
#include <ostream>

#include "settings.h"

namespace quarn {

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(const ATOM& a) {
    if (sets.size() < PredicatesTable.size()) sets.resize(PredicatesTable.size());
    return sets[a.getPredIndex()].insert(a);
}

bool VATOMSET::contains(const ATOM& a) const {
    return a.getPredIndex() < sets.size() && sets[a.getPredIndex()].contains(a);
}

ATOMSET::FIND_RESULT VATOMSET::find(const ATOM& a) const {
    static const ATOMSET emptySet;
    const ATOMSET& s = a.getPredIndex() < sets.size() ? sets[a.getPredIndex()] : emptySet;
    return {&a.getName(), s.begin(), s.end()};
}

bool VATOMSET::printCensored(std::ostream& out, bool printedBefore) const {
    bool printed = printedBefore;
    for (const ATOMSET& s : sets)
        for (const ATOM& a : s) {
            if (a.isCensored()) continue;
            if (printed) out << ", ";
            if (ObjectsUsed)
                a.printWithoutObjectID(out);
            else
                out << a;
            printed = true;
        }
    return printed;
}

size_t VATOMSET::count() const {
    size_t n = 0;
    for (const ATOMSET& s : sets) n += s.size();
    return n;
}

bool INTERPRET::isTrue(const LITERAL& l) const {
    if (!l.isNegative()) return positive.contains(l.getAtom());
    return !positive.contains(l.getAtom()) && !undefined.contains(l.getAtom());
}

GATOMSET::GATOMSET() : bytes(GroundAtomCount, 0) {}

bool operator<(const GATOMSET& a, const GATOMSET& b) {
    return std::lexicographical_compare(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end());
}

}  // namespace quarn
