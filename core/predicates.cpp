/*
 * Interns predicate names with a kind, an arity and a hidden bit. intern records these only for a
 * new name. add builds on intern: for a known name it checks the arity and reconciles the kind.
 */
#include "predicates.h"

namespace quarn {

bool PREDICATE_NAMES::hiddenName(std::string_view name, TYPE kind) {
    if (kind == BUILTIN) return false;
    // "magic#" and "aux#" are listed for clarity; "#"-prefixed names and
    // "__"-prefixed names cover the object rewriting and internal names.
    return name.starts_with("\"_") || name.starts_with("aux#") || name.starts_with("#") ||
           name.starts_with("__") || name.starts_with("magic#");
}

std::pair<uint64_t, bool> PREDICATE_NAMES::intern(std::string_view name, unsigned arity, TYPE kind) {
    auto [i, inserted] = names.add(name);
    if (inserted) {
        kinds.push_back(kind);
        arities.push_back(arity);
        hidden.push_back(hiddenName(name, kind));
    }
    return {i, inserted};
}

std::pair<uint64_t, bool> PREDICATE_NAMES::add(std::string_view name, unsigned arity, TYPE kind) {
    auto [i, inserted] = intern(name, arity, kind);
    if (inserted) return {i, true};
    // Example: p interned with arity 2, then add(p, 3, EDB) returns (index of p, false), and p
    // keeps arity 2 and its kind.
    if (arities[i] != arity) return {i, false};
    if (kind == UNKNOWN || kind == kinds[i]) return {i, true};
    // A stored UNKNOWN is raised only once: after that, a different kind fails.
    if (kinds[i] == UNKNOWN) {
        kinds[i] = kind;
        return {i, true};
    }
    return {i, false};
}

}  // namespace quarn
