// Candidate iteration and atom matching: the cell of a body literal, its
// walk over the parts that its role reads (whole lists in the order of
// atoms, or one key's chain of an argument index), and the matching of a
// body atom against a candidate, which binds the atom's unbound variables.
//
// Bindings made by matches are recorded on the grounder's trail; a cell
// remembers the trail's height when it was made, so resetting what it bound
// (GROUNDING::ResetBindings) is popping the trail back to that height. This
// also covers variables inside compound terms, which a candidate may bind
// at any depth.
#include "core/complex_term.h"
#include "core/internal_error.h"
#include "instantiation/grounding.h"

namespace quarn {

namespace {

// The parts a role reads after `part`, in order; 0 when none is left.
int nextPart(DeltaRole role, int part) {
    // Each role reads its parts in a fixed order: role 0 reads PART_I_TRUE and then
    // PART_I_UNDEFINED, and role 1 reads PART_DELTA_TRUE and then PART_DELTA_UNDEFINED. Role 2
    // steps up by one from the current part and stops after PART_DELTA_UNDEFINED.
    switch (role) {
    case 0: return part == PART_I_TRUE ? PART_I_UNDEFINED : 0;
    case 1: return part == PART_DELTA_TRUE ? PART_DELTA_UNDEFINED : 0;
    default: return part < PART_DELTA_UNDEFINED ? part + 1 : 0;
    }
}

// Only role 1 starts among the Delta parts; roles 0 and 2 start at PART_I_TRUE, so role 2 walks
// every part from there up to PART_DELTA_UNDEFINED.
int firstPart(DeltaRole role) { return role == 1 ? PART_DELTA_TRUE : PART_I_TRUE; }

}  // namespace

// Packs the atom's arguments under the current substitution into out, which needs room for one
// value per parameter. An unbound variable is packed as the variable itself, and a non-ground
// compound is packed with its variables substituted.
void GROUNDING::GroundArgs(const ATOM& atom, PACKED_TERM* out) const {
    const std::vector<TERM>& params = atom.getParams();
    for (size_t i = 0; i < params.size(); ++i) {
        const TERM t = params[i];
        if (t.isVar()) {
            // A variable numbered past the end of the substitution counts as unbound, the same as
            // a null binding.
            const TERM b = t.getIndex() < substitution.size() ? substitution[t.getIndex()] : TERM::null();
            out[i] = pack(b.isNull() ? t : b);
        } else if (t.isComplex() && !ComplexTermsTable.get(t.getIndex()).isGround()) {
            out[i] = pack(ComplexTermsTable.get(t.getIndex()).bindVars(substitution.data()));
        } else {
            out[i] = pack(t);
        }
    }
}

// Fills slots [base, base + n) of unboundArgs and expectedArgs for one atom. MatchArgs compares
// the bound slots directly, and it resolves the unbound slots term by term. The result is true
// only when every argument has a value, so the atom can be found by one lookup.
bool GROUNDING::PrepareArgs(const ATOM& atom, uint32_t base) {
    const std::vector<TERM>& params = atom.getParams();
    bool allBound = true;
    for (size_t i = 0; i < params.size(); ++i) {
        const TERM t = params[i];
        uint8_t unbound = 0;
        TERM value = t;
        if (t.isVar()) {
            value = substitution[t.getIndex()];
            unbound = value.isNull();
        } else if (t.isComplex()) {
            const COMPLEX_TERM& c = ComplexTermsTable.get(t.getIndex());
            if (!c.isGround()) {
                if (c.isUnbound(substitution.data()))
                    unbound = 1;
                else
                    value = c.bindVars(substitution.data());
            }
        }
        unboundArgs[base + i] = unbound;
        expectedArgs[base + i] = pack(value);
        if (unbound) allBound = false;
    }
    return allBound;
}

// Sets up a cell for one visit of a body atom. The trail height is taken before any match, so
// ResetBindings undoes exactly what this cell's matches bound.
void GROUNDING::MakeCell(cell& c, const ATOM& atom, DeltaRole role, int indexPosition, uint32_t base) {
    const uint64_t predicate = atom.getPredIndex();
    c.kind = atom.getKind();
    c.role = role;
    c.trailMark = uint32_t(trail.size());
    c.argBase = base;
    c.counter = BuiltinEnumeration{};
    c.index = nullptr;
    c.indexPosition = -1;
    c.cursor = c.end = nullptr;
    c.entry = NO_ENTRY;
    c.atoms = predicate < atoms.size() ? &atoms[predicate] : nullptr;
    c.allBound = PrepareArgs(atom, base);
    c.exhausted = false;
    // Built-ins and fully bound atoms need no walk over candidates: MatchNextCandidate handles a
    // fully bound atom with one IsKnownAtom lookup.
    if (c.kind == PREDICATE_NAMES::BUILTIN || c.allBound) return;
    if (!c.atoms) {
        c.exhausted = true;
        return;
    }
    // A position whose argument is not bound now cannot be looked up.
    if (indexPosition >= 0 && !unboundArgs[base + unsigned(indexPosition)] && indices[predicate]) {
        const bool extensional = c.kind == PREDICATE_NAMES::EDB;
        const bool withDelta = !extensional && !solved[predicate];
        const INDEX_ON s = indices[predicate]->state(unsigned(indexPosition));
        // Facts need only their own index state. An unsolved intensional predicate also needs its
        // Delta parts indexed, because its roles may read them. The index is rebuilt only when its
        // state ranks below what is needed.
        const INDEX_ON needed = extensional ? INDEX_FACTS : (withDelta ? INDEX_I_DELTA : INDEX_I);
        if (s < needed) CreateIndex(atom, unsigned(indexPosition), withDelta);
        c.index = indices[predicate].get();
        c.indexPosition = indexPosition;
        // The key is the packed value bound at the index position, so every chain the cell walks
        // is that key's chain.
        c.key = expectedArgs[base + unsigned(indexPosition)];
    }
    Start(c);
}

// Facts live in one part. Other atoms try their role's parts in order until one holds a candidate;
// when none does, the last SeekPart leaves the cell exhausted.
void GROUNDING::Start(cell& c) {
    if (c.kind == PREDICATE_NAMES::EDB) {
        SeekPart(c, PART_FACTS);
        return;
    }
    for (int part = firstPart(c.role); part != 0; part = nextPart(c.role, part))
        if (SeekPart(c, part)) return;
}

// Moves the cell to the start of a part: either the chain of the key in that part's index, or the
// part's whole id list. Only non-Delta parts are sorted before they are walked. Returns true when
// a candidate is left after skipping stale ids.
bool GROUNDING::SeekPart(cell& c, int part) {
    c.part = part;
    if (c.index) {
        c.entry = c.index->findInstancesWithKEY(c.key, unsigned(c.indexPosition), part);
        c.cursor = c.end = nullptr;
    } else {
        PREDICATE_ATOMS& store = *c.atoms;
        if (part != PART_DELTA_TRUE && part != PART_DELTA_UNDEFINED) store.ensureSorted(part);
        const ID_LIST& ids = store.parts[part].ids;
        c.cursor = ids.data();
        c.end = ids.data() + ids.size();
        c.entry = NO_ENTRY;
    }
    SkipStale(c);
    return !c.exhausted;
}

// Only PART_I_UNDEFINED can hold ids whose atom has since left the part; these are skipped here.
// Every other part is exhausted only at its end.
void GROUNDING::SkipStale(cell& c) {
    if (c.part != PART_I_UNDEFINED) {
        c.exhausted = c.index ? c.entry == NO_ENTRY : c.cursor == c.end;
        return;
    }
    if (c.index) {
        const INDEX_ENTRY* pool = c.index->pool(unsigned(c.indexPosition), c.part);
        while (c.entry != NO_ENTRY && !c.atoms->inPart(pool[c.entry].atom, c.part)) c.entry = pool[c.entry].next;
        c.exhausted = c.entry == NO_ENTRY;
    } else {
        while (c.cursor != c.end && !c.atoms->inPart(*c.cursor, c.part)) ++c.cursor;
        c.exhausted = c.cursor == c.end;
    }
}

// Precondition: the cell is not exhausted, because the entry or the cursor must point at a
// candidate.
uint32_t GROUNDING::CurrentCandidate(const cell& c) const {
    if (c.index) return c.index->pool(unsigned(c.indexPosition), c.part)[c.entry].atom;
    return *c.cursor;
}

// Steps past the current candidate. When the part runs out, the cell moves on to the role's later
// parts; facts have no later part.
void GROUNDING::Advance(cell& c) {
    if (c.index)
        c.entry = c.index->pool(unsigned(c.indexPosition), c.part)[c.entry].next;
    else
        ++c.cursor;
    SkipStale(c);
    if (!c.exhausted || c.kind == PREDICATE_NAMES::EDB) return;
    for (int part = nextPart(c.role, c.part); part != 0; part = nextPart(c.role, part))
        if (SeekPart(c, part)) return;
}

// The substitution is checked again for unbound variables because an earlier argument of the same
// atom may have bound them. For example, p(X,X) against p(1,2) binds X to 1 at the first argument
// and then fails at the second. Bindings made before a failure stay on the trail for the caller to
// undo.
bool GROUNDING::MatchArgs(const ATOM& atom, uint32_t base, const PACKED_TERM* candidate) {
    const std::vector<TERM>& params = atom.getParams();
    const size_t n = params.size();
    const uint8_t* unbound = unboundArgs.data() + base;
    const PACKED_TERM* expected = expectedArgs.data() + base;
    for (size_t i = 0; i < n; ++i) {
        if (!unbound[i]) {
            if (expected[i] != candidate[i]) return false;
            continue;
        }
        const TERM t = params[i];
        if (t.isVar()) {
            const TERM b = substitution[t.getIndex()];
            if (b.isNull())
                Bind(t.getIndex(), unpack(candidate[i]));
            else if (pack(b) != candidate[i])
                return false;
        } else if (!MatchComplexTerm(t, unpack(candidate[i]))) {
            return false;
        }
    }
    return true;
}

// On success, the variables hold the candidate's values and the cell already points past it. Those
// bindings stay in force, so a later call compares candidates against them unless ResetBindings
// pops them first.
bool GROUNDING::MatchNextCandidate(const ATOM& atom, cell& c) {
    if (c.allBound) {
        // Tested once per visit: a second request finds it spent.
        if (c.exhausted) return false;
        c.exhausted = true;
        return IsKnownAtom(c);
    }
    while (!c.exhausted) {
        const uint32_t id = CurrentCandidate(c);
        const bool matched = MatchArgs(atom, c.argBase, c.atoms->args(id));
        // A failed match may have bound some variables before it failed; popping to the cell's
        // mark clears them before the next candidate is tried.
        if (!matched) UndoTrail(c.trailMark);
        Advance(c);
        if (matched) return true;
    }
    return false;
}

// A compound matches structurally. A variable binds on first use and compares afterwards. Any
// other term must be equal.
bool GROUNDING::MatchTerm(const TERM& pattern, const TERM& ground) {
    if (pattern.isComplex()) return MatchComplexTerm(pattern, ground);
    if (pattern.isVar()) {
        const TERM b = substitution[pattern.getIndex()];
        if (b.isNull()) {
            Bind(pattern.getIndex(), ground);
            return true;
        }
        return b == ground;
    }
    return pattern == ground;
}

// Kinds must agree, and for functions the functors must agree too. Argument counts are checked
// after the head-tail case.
bool GROUNDING::MatchComplexTerm(const TERM& pattern, const TERM& ground) {
    if (!ground.isComplex()) return false;
    // Entries are re-read by index after every step that may intern a
    // term: interning can move the table's entries.
    const uint64_t pi = pattern.getIndex(), gi = ground.getIndex();
    {
        const COMPLEX_TERM& p = ComplexTermsTable.get(pi);
        const COMPLEX_TERM& g = ComplexTermsTable.get(gi);
        if (p.getKind() != g.getKind()) return false;
        if (p.isFunction() && p.getFunctor() != g.getFunctor()) return false;
    }
    // Failure pops only to this local mark, so bindings made outside this compound survive. On
    // success, the new bindings are left for the caller's own mark.
    const uint32_t mark = uint32_t(trail.size());
    auto fail = [&] {
        UndoTrail(mark);
        return false;
    };
    // A pattern [H|T] also matches a plain list. For example, against [a,b,c], H matches a and T
    // matches the interned list [b,c]. An empty ground list never matches.
    if (ComplexTermsTable.get(pi).isHeadTail()) {
        TERM first, rest;
        {
            const COMPLEX_TERM& g = ComplexTermsTable.get(gi);
            if (g.getArgs().empty()) return false;
            first = g.getArgs()[0];
            if (g.isHeadTail()) {
                rest = g.getArgs()[1];
            } else {
                std::vector<TERM> tail(g.getArgs().begin() + 1, g.getArgs().end());
                rest = ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(tail)));
            }
        }
        if (!MatchTerm(ComplexTermsTable.get(pi).getArgs()[0], first)) return fail();
        const TERM tailPattern = ComplexTermsTable.get(pi).getArgs()[1];
        if (tailPattern.isVar() || tailPattern.isComplex()) {
            if (!MatchTerm(tailPattern, rest)) return fail();
            return true;
        }
        return fail();  // a constant or integer tail never matches
    }
    size_t n;
    {
        const COMPLEX_TERM& p = ComplexTermsTable.get(pi);
        const COMPLEX_TERM& g = ComplexTermsTable.get(gi);
        // A plain pattern never matches a head-tail ground term, and argument counts must be
        // equal: f(X,Y) against f(a) fails.
        if (g.isHeadTail() || p.getArgs().size() != g.getArgs().size()) return false;
        n = p.getArgs().size();
    }
    for (size_t i = 0; i < n; ++i) {
        const TERM pa = ComplexTermsTable.get(pi).getArgs()[i];
        const TERM ga = ComplexTermsTable.get(gi).getArgs()[i];
        if (!MatchTerm(pa, ga)) return fail();
    }
    return true;
}

bool GROUNDING::IsKnownAtom(const cell& c) {
    if (!c.atoms) return false;
    const uint32_t id = c.atoms->find(expectedArgs.data() + c.argBase);
    if (id == NO_ATOM) return false;
    if (c.kind == PREDICATE_NAMES::EDB) return true;
    switch (c.role) {
    case 0: return c.atoms->inI(id) != NOT_IN;
    case 1: return haveDelta && c.atoms->inDelta(id) != NOT_IN;
    default: return c.atoms->inI(id) != NOT_IN || (haveDelta && c.atoms->inDelta(id) != NOT_IN);
    }
}

// Grounds the atom under the current substitution into the scratch tuple, which grows to the arity
// and never shrinks. Unlike IsKnownAtom, only an IS_TRUE value counts, so undefined atoms give
// false.
bool GROUNDING::IsTrueAtom(const ATOM& atom) {
    const uint64_t predicate = atom.getPredIndex();
    if (predicate >= atoms.size()) return false;
    const PREDICATE_ATOMS& store = atoms[predicate];
    if (tuple.size() < store.getArity()) tuple.resize(store.getArity());
    GroundArgs(atom, tuple.data());
    const uint32_t id = store.find(tuple.data());
    if (id == NO_ATOM) return false;
    if (atom.getKind() == PREDICATE_NAMES::EDB) return true;
    return store.inI(id) == IS_TRUE || (haveDelta && store.inDelta(id) == IS_TRUE);
}

void GROUNDING::ResetBindings(cell& c) { UndoTrail(c.trailMark); }

}  // namespace quarn
