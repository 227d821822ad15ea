/*
 * Gives each distinct ground atom a dense number. The predicate of atom i is in predicates, and
 * its packed arguments sit in the flat arguments vector between offsets[i] and offsets[i+1].
 * Ordinary atoms are found through an open-addressing table of slots, each holding a 32-bit hash
 * tag above the atom number, with linear probing and at most half the slots used. Aggregate atoms
 * are stored whole, flagged in predicates and found through a separate hash set. Atoms stored by
 * append are indexed lazily before the next add or find.
 */
#include "ground_atom.h"

#include <ostream>

#include "aggregate.h"
#include "internal_error.h"

namespace quarn {

namespace {

// No used slot can equal this value: checkRoom keeps every atom number below it, so the low half
// of a used slot always differs.
constexpr uint64_t EMPTY_SLOT = ~uint32_t(0);

// 64-bit finaliser: every input bit reaches every output bit.
inline uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

inline bool sameArgs(const PACKED_TERM* a, const PACKED_TERM* b, unsigned arity) {
    for (unsigned i = 0; i < arity; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// Predicate and arity are mixed first, then each argument in order, so the same arguments in
// another order hash differently. Callers use only the upper 32 bits as the tag.
uint64_t GROUNDATOMSTABLE::hashOf(uint64_t predicate, const PACKED_TERM* args, unsigned arity) const {
    uint64_t h = mix(predicate ^ (uint64_t(arity) << 40));
    for (unsigned i = 0; i < arity; ++i) h = mix(h ^ args[i]);
    return h;
}

// The table starts at 64 slots and doubles, and shift falls by one each time, so tag >> shift is
// always a home slot in [0, size). Example: tag 0xC0000000 has home 48 among 64 slots (shift 26)
// and home 96 among 128 (shift 25). Entries move by their stored tag, with no rehashing.
void GROUNDATOMSTABLE::grow() const {
    std::vector<uint64_t> bigger(slots.empty() ? 64 : slots.size() * 2, EMPTY_SLOT);
    shift = slots.empty() ? 26 : shift - 1;
    const size_t mask = bigger.size() - 1;
    for (const uint64_t slot : slots) {
        if (slot == EMPTY_SLOT) continue;
        size_t s = uint32_t(slot >> 32) >> shift;
        while (bigger[s] != EMPTY_SLOT) s = (s + 1) & mask;
        bigger[s] = slot;
    }
    slots.swap(bigger);
}

void GROUNDATOMSTABLE::clear() {
    predicates.clear();
    // The single leading 0 lets atom i's arguments always run from offsets[i] to offsets[i+1].
    offsets.assign(1, 0);
    arguments.clear();
    aggregates.clear();
    slots.clear();
    shift = 32;
    ordinaryCount = 0;
    indexedCount = 0;
    aggregateIndex.clear();
}

void GROUNDATOMSTABLE::checkRoom(uint64_t predicate) const {
    // Predicate indices must stay below AGGREGATE_FLAG, which marks aggregate entries, and atom
    // numbers must stay below EMPTY_SLOT.
    if (predicate >= AGGREGATE_FLAG || predicates.size() >= EMPTY_SLOT) internalError("ground atom table overflow");
}

// Stores the atom without a duplicate check and without touching slots; indexAppended indexes it
// later.
uint32_t GROUNDATOMSTABLE::append(uint64_t predicate, const PACKED_TERM* args, unsigned arity) {
    checkRoom(predicate);
    const uint32_t n = uint32_t(predicates.size());
    predicates.push_back(uint32_t(predicate));
    arguments.insert(arguments.end(), args, args + arity);
    offsets.push_back(arguments.size());
    return n;
}

void GROUNDATOMSTABLE::indexAppended() const {
    const uint32_t count = uint32_t(predicates.size());
    for (uint32_t n = indexedCount; n < count; ++n) {
        // Aggregates are skipped because aggregateIndex finds them. Growing before each insertion
        // keeps an empty slot, which ends every probe loop.
        if (isAggregate(n)) continue;
        if ((size_t(ordinaryCount) + 1) * 2 > slots.size()) grow();
        const uint32_t tag = uint32_t(hashOf(predicates[n], getArgs(n), getArity(n)) >> 32);
        const size_t mask = slots.size() - 1;
        size_t s = tag >> shift;
        while (slots[s] != EMPTY_SLOT) s = (s + 1) & mask;
        slots[s] = (uint64_t(tag) << 32) | n;
        ++ordinaryCount;
    }
    indexedCount = count;
}

std::pair<uint32_t, bool> GROUNDATOMSTABLE::add(uint64_t predicate, const PACKED_TERM* args, unsigned arity) {
    // Pending atoms are indexed first, so a duplicate of one of them is found.
    if (indexedCount != predicates.size()) indexAppended();
    if ((size_t(ordinaryCount) + 1) * 2 > slots.size()) grow();
    const uint32_t tag = uint32_t(hashOf(predicate, args, arity) >> 32);
    const size_t mask = slots.size() - 1;
    size_t s = tag >> shift;
    // The probe stops at an equal atom or at the first empty slot, and a new atom goes into that
    // very slot. Nothing grows between the probe and the store. The tag test rejects most
    // mismatches before any argument is compared.
    for (;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) break;
        const uint32_t n = uint32_t(slot);
        if (uint32_t(slot >> 32) == tag && predicates[n] == predicate && getArity(n) == arity &&
            sameArgs(getArgs(n), args, arity))
            return {n, false};
    }
    const uint32_t n = append(predicate, args, arity);
    slots[s] = (uint64_t(tag) << 32) | n;
    ++ordinaryCount;
    // Every earlier atom is indexed by now, so the count can jump to n + 1.
    indexedCount = n + 1;
    return {n, true};
}

std::pair<uint32_t, bool> GROUNDATOMSTABLE::add(const ATOM& atom) {
    if (!atom.isAggregate()) {
        const PACKED_ARGS packed(atom.getParams());
        return add(atom.getPredIndex(), packed.data(), packed.size());
    }
    // Aggregate atoms are hashed and compared through aggregates, so the atom is pushed there
    // before its number enters the set. Its single argument entry holds its position in
    // aggregates.
    auto it = aggregateIndex.find(atom);
    if (it != aggregateIndex.end()) return {*it, false};
    checkRoom(atom.getPredIndex());
    const uint32_t n = uint32_t(predicates.size());
    predicates.push_back(uint32_t(atom.getPredIndex()) | AGGREGATE_FLAG);
    arguments.push_back(aggregates.size());
    offsets.push_back(arguments.size());
    aggregates.push_back(atom);
    aggregateIndex.insert(n);
    // The count advances only when nothing is pending; otherwise indexAppended reaches and skips
    // this entry later.
    if (indexedCount == n) indexedCount = n + 1;
    return {n, true};
}

std::pair<uint32_t, bool> GROUNDATOMSTABLE::find(const ATOM& atom) const {
    if (atom.isAggregate()) {
        auto it = aggregateIndex.find(atom);
        if (it == aggregateIndex.end()) return {0, false};
        return {*it, true};
    }
    if (indexedCount != predicates.size()) indexAppended();
    // With no slots yet, no atom is indexed and there is nothing to probe.
    if (slots.empty()) return {0, false};
    const PACKED_ARGS packed(atom.getParams());
    const unsigned arity = packed.size();
    const uint64_t predicate = atom.getPredIndex();
    const uint32_t tag = uint32_t(hashOf(predicate, packed.data(), arity) >> 32);
    const size_t mask = slots.size() - 1;
    for (size_t s = tag >> shift;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == EMPTY_SLOT) return {0, false};
        const uint32_t n = uint32_t(slot);
        if (uint32_t(slot >> 32) == tag && predicates[n] == predicate && getArity(n) == arity &&
            sameArgs(getArgs(n), packed.data(), arity))
            return {n, true};
    }
}

ATOM GROUNDATOMSTABLE::get(uint32_t i) const {
    // An aggregate returns its stored atom; an ordinary atom is rebuilt term by term from its
    // packed arguments.
    if (isAggregate(i)) return aggregates[arguments[offsets[i]]];
    const unsigned arity = getArity(i);
    std::vector<TERM> terms(arity);
    const PACKED_TERM* args = getArgs(i);
    for (unsigned k = 0; k < arity; ++k) terms[k] = unpack(args[k]);
    return ATOM(getPredIndex(i), std::move(terms));
}

const AGGREGATEATOM& GROUNDATOMSTABLE::getAggregate(uint32_t i) const {
    return aggregates[arguments[offsets[i]]].getAggregate();
}

size_t GROUNDATOMSTABLE::hash(uint32_t i) const {
    if (isAggregate(i)) return ATOM_hasher{}(aggregates[arguments[offsets[i]]]);
    uint64_t h = 0;
    // This hash is separate from the slot tags. Starting at 0, it takes h = 5h + c for each
    // sign-extended character of the predicate name, then h = 5h + termHashValue for each
    // argument.
    for (char c : PredicatesTable.getName(getPredIndex(i))) h = 5 * h + uint64_t(int64_t(static_cast<signed char>(c)));
    const unsigned arity = getArity(i);
    const PACKED_TERM* args = getArgs(i);
    for (unsigned k = 0; k < arity; ++k) {
        const TERM t = unpack(args[k]);
        h = 5 * h + termHashValue(t);
    }
    return size_t(h);
}

std::ostream& GROUNDATOMSTABLE::print(std::ostream& out, uint32_t i) const {
    if (isAggregate(i)) return out << aggregates[arguments[offsets[i]]];
    out << PredicatesTable.getName(getPredIndex(i));
    const unsigned arity = getArity(i);
    // An atom with no arguments prints as its bare name, without parentheses.
    if (arity == 0) return out;
    const PACKED_TERM* args = getArgs(i);
    out << '(';
    for (unsigned k = 0; k < arity; ++k) {
        if (k) out << ',';
        unpack(args[k]).printTo(out);
    }
    return out << ')';
}

// Reaches the aggregate through the entry's single argument, its position in aggregates.
size_t GROUNDATOMSTABLE::Hash::operator()(uint32_t i) const { return ATOM_hasher{}(table->aggregates[table->arguments[table->offsets[i]]]); }

bool GROUNDATOMSTABLE::Equal::operator()(const ATOM& a, uint32_t b) const {
    return a == table->aggregates[table->arguments[table->offsets[b]]];
}

GATOM::GATOM(const ATOM& atom) {
    auto [n, inserted] = GroundAtomsTable.add(atom);
    index = n;
    // The atom is entered before the freeze test, so a new atom added after the freeze is already
    // in the table when the internal error is raised.
    if (inserted && GroundAtomsFrozen) internalError("freeze violation");
}

ATOM GATOM::getTheRealOne() const { return GroundAtomsTable.get(index); }
bool GATOM::isAggregate() const { return GroundAtomsTable.isAggregate(index); }
const AGGREGATEATOM& GATOM::getAggregate() const { return GroundAtomsTable.getAggregate(index); }
uint64_t GATOM::getPredIndex() const { return GroundAtomsTable.getPredIndex(index); }

std::ostream& operator<<(std::ostream& out, GATOM a) { return GroundAtomsTable.print(out, a.getIndex()); }

// Compares the rebuilt atoms with the ATOM overload.
bool strongComplements(GATOM a, GATOM b) { return strongComplements(a.getTheRealOne(), b.getTheRealOne()); }

}  // namespace quarn
