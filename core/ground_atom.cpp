#include "ground_atom.h"

#include <ostream>

#include "internal_error.h"

namespace quarn {

std::pair<uint32_t, bool> GROUNDATOMSTABLE::add(const ATOM& atom) {
    auto it = index.find(atom);
    if (it != index.end()) return {*it, false};
    atoms.push_back(atom);
    const uint32_t n = uint32_t(atoms.size() - 1);
    index.insert(n);
    return {n, true};
}

std::pair<uint32_t, bool> GROUNDATOMSTABLE::find(const ATOM& atom) const {
    auto it = index.find(atom);
    if (it == index.end()) return {0, false};
    return {*it, true};
}

GATOM::GATOM(const ATOM& atom) {
    auto [n, inserted] = GroundAtomsTable.add(atom);
    index = n;
    if (inserted && GroundAtomsFrozen) internalError("freeze violation");
}

const ATOM& GATOM::getTheRealOne() const { return GroundAtomsTable.get(index); }

std::ostream& operator<<(std::ostream& out, GATOM a) { return out << a.getTheRealOne(); }

}  // namespace quarn
