/*
 * Implements the atom sets. An ATOMSET is either a std::set of ATOMs or a flat, sorted array of
 * the packed arguments of one predicate. appendFlat, compact and addFact enter the flat form,
 * while insert, add and out-of-order appends leave it through thaw. addFact may gather atoms
 * unsorted behind a hash index, so every reader (begin, end, contains, flatData, appendFlat) calls
 * settle first, which sorts them once. VATOMSET routes each atom to its predicate's ATOMSET in a
 * vector or a map, INTERPRET evaluates literals against two VATOMSETs, and GATOMSET keeps a byte
 * per ground atom.
 */
#include "atomset.h"

#include <algorithm>
#include <ostream>

#include "settings.h"

namespace quarn {

// ---- ATOMSET ----------------------------------------------------------------

const ATOM& ATOMSET::const_iterator::flatAtom() const {
    // The cached atom is rebuilt only when the iterator has moved since the last build. The first
    // build makes an ATOM with flatArity arguments; later builds overwrite those arguments in
    // place and reuse the argument vector.
    if (made != position) {
        const PACKED_TERM* args = flat->flatArgs(position);
        if (made == ~0u) current = ATOM(flat->flatPredicate, std::vector<TERM>(flat->flatArity));
        std::vector<TERM>& params = current.getParamsForUpdate();
        for (unsigned i = 0; i < flat->flatArity; ++i) params[i] = unpack(args[i]);
        made = position;
    }
    return current;
}

// Settles first so that a flat set is read in sorted order. A flat iterator leaves it at its
// default and a tree iterator leaves position at 0, so operator==, which compares both, tells
// positions apart in either form.
ATOMSET::const_iterator ATOMSET::begin() const {
    settle();
    const_iterator i;
    if (isFlat)
        i.flat = this;
    else
        i.it = atoms.begin();
    return i;
}

// The flat end is position flatCount, one past the last atom.
ATOMSET::const_iterator ATOMSET::end() const {
    settle();
    const_iterator i;
    if (isFlat) {
        i.flat = this;
        i.position = flatCount;
    } else {
        i.it = atoms.end();
    }
    return i;
}

std::pair<ATOMSET::const_iterator, bool> ATOMSET::insert(const ATOM& a) {
    // Thaws first, because only the tree form takes an atom at an arbitrary place; the answered
    // iterator is therefore always a tree iterator.
    thaw();
    const auto [it, inserted] = atoms.insert(a);
    const_iterator i;
    i.it = it;
    return {i, inserted};
}

std::pair<ATOMSET::const_iterator, bool> ATOMSET::insert(ATOM&& a) {
    thaw();
    const auto [it, inserted] = atoms.insert(std::move(a));
    const_iterator i;
    i.it = it;
    return {i, inserted};
}

// In flat form an atom of another predicate, an aggregate or another arity cannot be present.
// Otherwise its arguments are packed and binary-searched among the sorted tuples, with middle
// taken as low + (high - low) / 2 so the sum cannot overflow 32 bits.
bool ATOMSET::contains(const ATOM& a) const {
    settle();
    if (!isFlat) return atoms.count(a) != 0;
    if (a.getPredIndex() != flatPredicate || a.isAggregate() || a.getParams().size() != flatArity) return false;
    const PACKED_ARGS key(a.getParams());
    const PACKED_TERM* k = key.data();
    uint32_t low = 0, high = flatCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const int c = compareTuples(flatArgs(middle), k, flatArity);
        if (c == 0) return true;
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

void ATOMSET::add(const ATOMSET& other) {
    // Union with itself changes nothing, and returning early avoids iterating a set while it is
    // being thawed and grown.
    if (&other == this) return;
    thaw();
    for (const ATOM& a : other) atoms.insert(a);
}

// shrink_to_fit releases the memory of the flat array and the hash index, not only their contents.
void ATOMSET::clear() {
    atoms.clear();
    unsorted = false;
    factSlots.clear();
    factSlots.shrink_to_fit();
    isFlat = false;
    flatCount = 0;
    flatArguments.clear();
    flatArguments.shrink_to_fit();
}

void ATOMSET::appendFlat(uint64_t predicate, unsigned arity, const PACKED_TERM* args) {
    // Settling first puts atoms gathered by addFact in order, so the comparison with the last
    // tuple is valid.
    settle();
    // Only an empty ordinary set turns flat; one that already holds atoms stays ordinary.
    if (!isFlat && atoms.empty()) {
        isFlat = true;
        flatPredicate = predicate;
        flatArity = arity;
        flatCount = 0;
    }
    // Appends only strictly after the last tuple, which keeps the array sorted and free of
    // duplicates. Example: with flat (1),(3), appending (4) extends the array. Appending (2) or
    // (3) goes through insert, which thaws the set, and the tree then rejects the duplicate (3).
    // With arity 0, only the first atom is appended flat.
    if (isFlat && predicate == flatPredicate && arity == flatArity &&
        (flatCount == 0 || (arity > 0 && compareTuples(flatArgs(flatCount - 1), args, arity) < 0))) {
        flatArguments.insert(flatArguments.end(), args, args + arity);
        ++flatCount;
        return;
    }
    std::vector<TERM> terms(arity);
    for (unsigned i = 0; i < arity; ++i) terms[i] = unpack(args[i]);
    insert(ATOM(predicate, std::move(terms)));
}

void ATOMSET::reserveFlat(size_t n, unsigned arity) {
    // A tree set never uses the array, so nothing is reserved for it.
    if (isFlat || atoms.empty()) flatArguments.reserve(flatArguments.size() + n * arity);
}

void ATOMSET::compact() {
    settle();
    // Sets already flat, or empty, are left alone; the loop below gives up on any aggregate, other
    // predicate or other arity.
    if (isFlat || atoms.empty()) return;
    const ATOM& first = *atoms.begin();
    const size_t arity = first.getParams().size();
    for (const ATOM& a : atoms)
        if (a.isAggregate() || a.getParams().size() != arity || a.getPredIndex() != first.getPredIndex()) return;
    std::vector<PACKED_TERM, LARGE_TABLE_ALLOCATOR<PACKED_TERM>> args;
    args.reserve(atoms.size() * arity);
    // std::set iterates in the order of atoms, so the packed array comes out sorted, as the flat
    // form requires.
    for (const ATOM& a : atoms)
        for (const TERM& t : a.getParams()) args.push_back(pack(t));
    flatPredicate = first.getPredIndex();
    flatArity = unsigned(arity);
    flatCount = uint32_t(atoms.size());
    // The array is filled in a local vector and swapped in, so the set changes only after every
    // argument has been packed.
    flatArguments.swap(args);
    atoms.clear();
    isFlat = true;
}

void ATOMSET::thaw() {
    // Settles first so the tuples come out sorted, which lets emplace_hint at end() place each
    // atom without a search.
    if (!isFlat) return;
    settle();
    isFlat = false;
    // terms is reused for every atom, and each ATOM takes its own copy of it.
    std::vector<TERM> terms(flatArity);
    for (uint32_t i = 0; i < flatCount; ++i) {
        const PACKED_TERM* args = flatArgs(i);
        for (unsigned k = 0; k < flatArity; ++k) terms[k] = unpack(args[k]);
        atoms.emplace_hint(atoms.end(), flatPredicate, terms);
    }
    flatCount = 0;
    flatArguments.clear();
    flatArguments.shrink_to_fit();
}

namespace {

// Seeded with the arity, then mixed per argument by xor, multiply and shift; findOrIndex uses the
// upper 32 bits both for the start slot and as the tag.
uint64_t tupleHash(const PACKED_TERM* args, unsigned arity) {
    uint64_t h = arity;
    for (unsigned i = 0; i < arity; ++i) {
        h = (h ^ args[i]) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

}  // namespace

void ATOMSET::addFact(uint64_t predicate, unsigned arity, const PACKED_TERM* args) {
    // As in appendFlat, an empty ordinary set becomes flat, but without settling, so gathering
    // continues while the set is unsorted.
    if (!isFlat && atoms.empty()) {
        isFlat = true;
        flatPredicate = predicate;
        flatArity = arity;
        flatCount = 0;
    }
    // A set in the ordinary form, or an atom of another predicate or arity, goes through insert,
    // which thaws a flat set.
    if (!isFlat || predicate != flatPredicate || arity != flatArity) {
        std::vector<TERM> terms(arity);
        for (unsigned i = 0; i < arity; ++i) terms[i] = unpack(args[i]);
        insert(ATOM(predicate, std::move(terms)));
        return;
    }
    if (!unsorted) {
        // Atoms coming in order stay sorted without an index.
        const int c = flatCount == 0 ? -1 : compareTuples(flatArgs(flatCount - 1), args, arity);
        // An atom equal to the last one is a duplicate and is dropped; c < 0 means the new atom
        // goes strictly after the last one.
        if (c == 0) return;
        if (c < 0) {
            flatArguments.insert(flatArguments.end(), args, args + arity);
            ++flatCount;
            return;
        }
        // At the first atom out of order, the index is built over the atoms so far, all distinct
        // because they are strictly sorted. Gathering then continues unsorted until the next read.
        rebuildIndex(0);
        unsorted = true;
    }
    // Keeps the index at most half full after this atom. For example, with 64 slots and flatCount
    // 31, 2 * 32 = 64 is not above 64; at flatCount 32 the index grows to 128 slots.
    if (2 * (size_t(flatCount) + 1) > factSlots.size()) rebuildIndex(2 * factSlots.size());
    // flatCount is offered as the new entry; any other answer is the position of an equal atom
    // already present, so the new atom is dropped as a duplicate.
    if (findOrIndex(args, flatCount) != flatCount) return;
    flatArguments.insert(flatArguments.end(), args, args + arity);
    ++flatCount;
}

uint32_t ATOMSET::findOrIndex(const PACKED_TERM* args, uint32_t position) const {
    // factSlots.size() is a power of two, so the mask wraps the probe. Linear probing stops at an
    // empty slot, where position is recorded, or at a slot whose tag matches and whose arguments
    // compare equal. The half-full bound guarantees an empty slot exists, so the loop ends.
    const size_t mask = factSlots.size() - 1;
    const uint64_t hash = tupleHash(args, flatArity);
    const uint64_t tag = hash & ~uint64_t(0xFFFFFFFFu);
    // The slot comes from the tag's bits, so growing re-places the entries
    // without reading the atoms again.
    for (size_t h = size_t(hash >> 32) & mask;; h = (h + 1) & mask) {
        const uint64_t s = factSlots[h];
        if (s == NO_SLOT) {
            factSlots[h] = tag | position;
            return position;
        }
        const uint32_t at = uint32_t(s);
        if ((s & ~uint64_t(0xFFFFFFFFu)) == tag && std::equal(args, args + flatArity, flatArgs(at))) return at;
    }
}

void ATOMSET::rebuildIndex(size_t slotCount) const {
    // The new size is at least 64 and at least slotCount, doubled until 2 * (flatCount + 1) fits.
    // Example: flatCount 40 with slotCount 0 gives 64 < 82, so 128 slots.
    size_t n = std::max<size_t>(slotCount, 64);
    while (n < 2 * (size_t(flatCount) + 1)) n *= 2;
    // A fresh index enters every flat atom from position 0 onward; since the atoms are distinct,
    // each one finds an empty slot.
    if (factSlots.empty()) {
        factSlots.assign(n, NO_SLOT);
        for (uint32_t i = 0; i < flatCount; ++i) findOrIndex(flatArgs(i), i);
        return;
    }
    // Growing: every atom has its entry already.
    std::vector<uint64_t, LARGE_TABLE_ALLOCATOR<uint64_t>> larger(n, NO_SLOT);
    const size_t mask = n - 1;
    // Entries are distinct, so each stored word is re-placed by its tag alone, with no argument
    // comparison.
    for (const uint64_t s : factSlots) {
        if (s == NO_SLOT) continue;
        size_t h = size_t(s >> 32) & mask;
        while (larger[h] != NO_SLOT) h = (h + 1) & mask;
        larger[h] = s;
    }
    factSlots.swap(larger);
}

void ATOMSET::sortGathered() const {
    // The index is dropped first; the atoms are then ordered by a permutation and moved in place,
    // so no second copy of the argument array is needed.
    factSlots.clear();
    factSlots.shrink_to_fit();
    const unsigned arity = flatArity;
    std::vector<uint32_t, LARGE_TABLE_ALLOCATOR<uint32_t>> order(flatCount);
    if (arity > 0) {
        // Sorted by the order key of the first argument, which needs no
        // lookup while sorting (integers are compared by value, and their
        // values lie scattered in the integers table); ties by the rest.
        struct KEYED {
            uint64_t key;
            uint32_t atom;
        };
        std::vector<KEYED, LARGE_TABLE_ALLOCATOR<KEYED>> keyed(flatCount);
        for (uint32_t i = 0; i < flatCount; ++i) keyed[i] = {termOrderKey(flatArgs(i)[0]), i};
        std::sort(keyed.begin(), keyed.end(), [&](const KEYED& a, const KEYED& b) {
            if (a.key != b.key) return a.key < b.key;
            return compareTuples(flatArgs(a.atom) + 1, flatArgs(b.atom) + 1, arity - 1) < 0;
        });
        // order[i] becomes the old position of the atom that belongs at i; the sort is strict
        // because addFact has already dropped duplicates.
        for (uint32_t i = 0; i < flatCount; ++i) order[i] = keyed[i].atom;
    } else {
        for (uint32_t i = 0; i < flatCount; ++i) order[i] = i;
    }
    // Applies the permutation in place, cycle by cycle: position i takes
    // the atom at order[i]; a done position is marked with NO_ATOM.
    std::vector<PACKED_TERM> held(arity);
    // Example: order = [2,0,1]. Starting at 0, atom a0 is held, a2 moves to slot 0, a1 moves to
    // slot 2, and the held a0 lands in slot 1, giving [a2,a0,a1]. Positions 1 and 2 are now marked
    // NO_ATOM and are skipped.
    for (uint32_t start = 0; start < flatCount; ++start) {
        if (order[start] == NO_ATOM || order[start] == start) continue;
        std::copy_n(flatArguments.data() + size_t(start) * arity, arity, held.data());
        uint32_t to = start;
        for (;;) {
            const uint32_t from = order[to];
            order[to] = NO_ATOM;
            if (from == start) {
                std::copy_n(held.data(), arity, flatArguments.data() + size_t(to) * arity);
                break;
            }
            std::copy_n(flatArguments.data() + size_t(from) * arity, arity, flatArguments.data() + size_t(to) * arity);
            to = from;
        }
    }
    unsorted = false;
}

// ---- VATOMSET ---------------------------------------------------------------

ATOMSET& VATOMSET::of(uint64_t pred) {
    // Sparse: the map creates a missing set, and sparseEnd rises to cover pred. Dense: the vector
    // grows at once to the number of predicates, or to pred + 1 if that is larger. Growth may move
    // every ATOMSET, so references taken earlier from this VATOMSET must not be kept across it.
    if (sparse) {
        sparseEnd = std::max<size_t>(sparseEnd, size_t(pred) + 1);
        return sparseSets[pred];
    }
    const size_t n = std::max<size_t>(PredicatesTable.size(), size_t(pred) + 1);
    if (sets.size() < n) sets.resize(n);
    return sets[pred];
}

const ATOMSET& VATOMSET::operator[](size_t pred) const {
    // Dense access checks no bound, so pred must be below size(). A sparse set answers one shared
    // empty set for any predicate it has no set for.
    static const ATOMSET emptySet;
    if (!sparse) return sets[pred];
    const ATOMSET* s = lookup(pred);
    return s ? *s : emptySet;
}

const ATOMSET* VATOMSET::lookup(uint64_t pred) const {
    if (!sparse) return pred < sets.size() ? &sets[pred] : nullptr;
    const auto it = sparseSets.find(pred);
    return it == sparseSets.end() ? nullptr : &it->second;
}

size_t VATOMSET::next(size_t pred) const {
    // Dense: every index below size() is a candidate, so pred itself is answered, capped at
    // size(). Sparse: the answer is the first predicate with a set at or after pred, else
    // sparseEnd. Example: with sets for 3 and 7, next(0) = 3, next(4) = 7 and next(8) = 8 =
    // size().
    if (!sparse) return std::min(pred, sets.size());
    const auto it = sparseSets.lower_bound(pred);
    return it == sparseSets.end() ? sparseEnd : size_t(it->first);
}

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(const ATOM& a) {
    if (sparse) return of(a.getPredIndex()).insert(a);
    // A dense set grows to the number of predicates before indexing; a sparse one goes through of.
    if (sets.size() < PredicatesTable.size()) sets.resize(PredicatesTable.size());
    return sets[a.getPredIndex()].insert(a);
}

bool VATOMSET::contains(const ATOM& a) const {
    const ATOMSET* s = lookup(a.getPredIndex());
    return s && s->contains(a);
}

ATOMSET::FIND_RESULT VATOMSET::find(const ATOM& a) const {
    // A predicate with no set gets a cursor over a shared empty set, so the cursor starts already
    // at its end.
    static const ATOMSET emptySet;
    const ATOMSET* s = lookup(a.getPredIndex());
    if (!s) s = &emptySet;
    return {&a.getName(), s->begin(), s->end()};
}

bool VATOMSET::printCensored(std::ostream& out, bool printedBefore) const {
    bool printed = printedBefore;
    for (size_t p = next(0); p < size(); p = next(p + 1))
        for (const ATOM& a : (*this)[p]) {
            if (a.isCensored()) continue;
            if (printed) out << ", ";
            // With ObjectsUsed set, the object argument is left out wherever the complementary
            // predicate exists.
            if (ObjectsUsed)
                a.printWithoutObjectID(out);
            else
                out << a;
            printed = true;
        }
    return printed;
}

void VATOMSET::addFact(const ATOM& a) {
    // An aggregate atom has no packed form, so it goes through add; a plain atom's arguments are
    // packed once and passed on.
    if (a.isAggregate()) {
        add(a);
        return;
    }
    const PACKED_ARGS args(a.getParams());
    addFact(a.getPredIndex(), args.size(), args.data());
}

void VATOMSET::addFact(uint64_t predicate, unsigned arity, const PACKED_TERM* args) {
    of(predicate).addFact(predicate, arity, args);
}

void VATOMSET::compact() {
    // Only one of the two containers is filled, depending on the layout; visiting both covers
    // either.
    for (ATOMSET& s : sets) s.compact();
    for (auto& [pred, s] : sparseSets) s.compact();
}

size_t VATOMSET::count() const {
    size_t n = 0;
    for (const ATOMSET& s : sets) n += s.size();
    for (const auto& [pred, s] : sparseSets) n += s.size();
    return n;
}

bool INTERPRET::isTrue(const LITERAL& l) const {
    if (!l.isNegative()) return positive.contains(l.getAtom());
    // A negative literal is true only when its atom is neither true nor undefined, so an undefined
    // atom makes neither a literal nor its negation true.
    return !positive.contains(l.getAtom()) && !undefined.contains(l.getAtom());
}

// The byte count is fixed by GroundAtomCount at construction, so every GATOM index used later must
// stay below that count.
GATOMSET::GATOMSET() : bytes(GroundAtomCount, 0) {}

bool operator<(const GATOMSET& a, const GATOMSET& b) {
    return std::lexicographical_compare(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end());
}

}  // namespace quarn
