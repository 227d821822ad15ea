// Built-ins and aggregates in bodies: the evaluation of a built-in literal
// under the substitution, the instantiation of an aggregate's ground set
// (GROUNDING::MatchAggregate) and the comparison of its bounds with the
// guards (GROUNDING::EvaluateAggregate).
//
// The elements of an aggregate range over a predicate of an earlier
// component, whose atoms no longer change while the aggregate is matched.
// They are read through an index of their own (ELEMENT_INDEX): per
// argument position, the atoms of the facts or of I grouped by value, each
// group in the order of atoms, so a bound argument narrows the scan without
// changing the order in which the elements are met.
#include <iostream>

#include <cstdint>
#include "core/complex_term.h"
#include "core/internal_error.h"
#include "core/names_table.h"
#include "instantiation/grounding.h"

namespace quarn {

// ---- Built-ins -------------------------------------------------------------------

bool GROUNDING::EvaluateBuiltin(const BODY_LITERAL& literal, cell* c) {
    const BUILTIN_TYPE* object = literal.builtin;
    if (!object) internalError("built-in predicate without object");
    const ATOM& atom = *literal.atom;
    const std::vector<TERM>& params = atom.getParams();
    if (!c) {
        // A negated functional built-in has no cell: whatever it binds is
        // undone at once (a negated literal binds nothing).
        const uint32_t mark = uint32_t(trail.size());
        for (const TERM& t : params)
            if (t.isVar() && substitution[t.getIndex()].isNull()) trail.push_back(uint32_t(t.getIndex()));
        bool holds;
        if (object->isFunctional()) {
            holds = static_cast<const FUNCTIONAL_BUILTIN*>(object)->evaluate(atom, substitution.data());
        } else {
            BuiltinEnumeration record;
            holds = static_cast<const NON_FUNCTIONAL_BUILTIN*>(object)->evaluate(atom, substitution.data(), record);
        }
        UndoTrail(mark);
        return holds;
    }
    bool holds;
    if (object->isFunctional())
        holds = static_cast<const FUNCTIONAL_BUILTIN*>(object)->evaluate(atom, substitution.data());
    else
        holds = static_cast<const NON_FUNCTIONAL_BUILTIN*>(object)->evaluate(atom, substitution.data(), c->counter);
    // The output variable goes on the trail, so that resetting the cell
    // unbinds it.
    for (size_t i = 0; i < params.size(); ++i)
        if (unboundArgs[c->argBase + i] && params[i].isVar() && !substitution[params[i].getIndex()].isNull())
            trail.push_back(uint32_t(params[i].getIndex()));
    return holds;
}

// ---- Element indices ---------------------------------------------------------------

const GROUNDING::ELEMENT_INDEX::GROUP* GROUNDING::ELEMENT_INDEX::find(PACKED_TERM key) const {
    if (table.empty()) return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t s = hashTerm(key) & mask;; s = (s + 1) & mask) {
        const uint32_t g = table[s];
        if (g == NO_ENTRY) return nullptr;
        if (groups[g].key == key) return &groups[g];
    }
}

uint32_t GROUNDING::ELEMENT_INDEX::groupOf(PACKED_TERM key) {
    if ((groups.size() + 1) * 2 > table.size()) {
        std::vector<uint32_t> bigger(table.empty() ? 16 : table.size() * 2, NO_ENTRY);
        const size_t mask = bigger.size() - 1;
        for (uint32_t g = 0; g < groups.size(); ++g) {
            size_t s = hashTerm(groups[g].key) & mask;
            while (bigger[s] != NO_ENTRY) s = (s + 1) & mask;
            bigger[s] = g;
        }
        table.swap(bigger);
    }
    const size_t mask = table.size() - 1;
    size_t s = hashTerm(key) & mask;
    for (; table[s] != NO_ENTRY; s = (s + 1) & mask)
        if (groups[table[s]].key == key) return table[s];
    table[s] = uint32_t(groups.size());
    groups.push_back(GROUP{key, {0, 0}, {0, 0}});
    return table[s];
}

const GROUNDING::ELEMENT_INDEX* GROUNDING::ElementIndex(uint64_t predicate, unsigned position) {
    std::vector<std::unique_ptr<ELEMENT_INDEX>>& perPosition = elementIndices[predicate];
    if (perPosition.size() <= position) perPosition.resize(position + 1);
    if (perPosition[position]) return perPosition[position].get();
    auto index = std::make_unique<ELEMENT_INDEX>();
    PREDICATE_ATOMS& store = atoms[predicate];
    const bool facts = PredicatesTable.getKind(predicate) == PREDICATE_NAMES::EDB;
    const int parts[2] = {facts ? int(PART_FACTS) : int(PART_I_TRUE), facts ? -1 : int(PART_I_UNDEFINED)};
    std::vector<uint32_t> groupOfId;
    for (int j = 0; j < 2; ++j) {
        if (parts[j] < 0) continue;
        store.ensureSorted(parts[j]);
        // Counting sort by group, stable: each group keeps the order of atoms.
        groupOfId.clear();
        for (uint32_t id : store.parts[parts[j]].ids) {
            if (!store.inPart(id, parts[j])) continue;
            const uint32_t g = index->groupOf(store.args(id)[position]);
            groupOfId.push_back(g);
            ++index->groups[g].end[j];
        }
        uint32_t offset = 0;
        for (auto& g : index->groups) {
            g.begin[j] = offset;
            offset += g.end[j];
            g.end[j] = g.begin[j];
        }
        index->ids[j].resize(offset);
        size_t k = 0;
        for (uint32_t id : store.parts[parts[j]].ids) {
            if (!store.inPart(id, parts[j])) continue;
            auto& g = index->groups[groupOfId[k++]];
            index->ids[j][g.end[j]++] = id;
        }
    }
    perPosition[position] = std::move(index);
    return perPosition[position].get();
}

// ---- Aggregates ------------------------------------------------------------------

namespace {

// The elements came in atom order; the set is put in its own order once.
void finishGroundSet(AGGREGATEFUNCTION& f) {
    if (f.getOwnGroundSet()) f.ownGroundSet().finish();
}

}  // namespace

void GROUNDING::ResetAggregate(const BODY_LITERAL& literal) {
    AGGREGATEATOM& a = *literal.aggregate;
    if (a.isAssignment && a.lowerGuard.isVar()) substitution[a.lowerGuard.getIndex()] = TERM::null();
    if (!a.ownsFunction()) return;
    AGGREGATEFUNCTION& f = *a.function;
    f.initBounds();
    if (f.getOwnGroundSet()) f.ownGroundSet().clear();
}

bool GROUNDING::MatchAggregate(const BODY_LITERAL& literal) {
    AGGREGATEATOM& a = *literal.aggregate;
    if (!a.ownsFunction()) internalError("aggregate without function");
    AGGREGATEFUNCTION& f = *a.function;
    f.initBounds();
    if (f.getOwnGroundSet()) f.ownGroundSet().clear();
    // A bound variable on the left makes an assignment a comparison, from
    // now on.
    if (a.lowerGuard.isVar() && !substitution[a.lowerGuard.getIndex()].isNull()) a.isAssignment = false;
    if (!literal.inner || knownCounts[literal.innerPredicate] == 0) {
        f.finishBounds();
        return true;
    }
    if (!a.isAssignment) {
        for (const TERM& g : {a.lowerGuard, a.upperGuard})
            if (g.isVar() && !substitution[g.getIndex()].isInt()) return false;
    }

    const ATOM& inner = *literal.inner;
    const uint64_t predicate = literal.innerPredicate;
    const uint32_t base = literal.argBase;
    PREDICATE_ATOMS& store = atoms[predicate];
    const bool facts = inner.getKind() == PREDICATE_NAMES::EDB;
    const TERM element = f.getVariables().empty() ? TERM::null() : f.getVariables()[0];
    auto take = [&](uint32_t id, bool isTrue) {
        const TERM v = element.isVar() ? substitution[element.getIndex()] : element;
        if (isTrue) {
            f.updateBounds(v, true);
        } else {
            f.ownGroundSet().append({v, NumberAtom(predicate, id)});
        }
        f.updateBounds(v);
    };

    const uint32_t mark = uint32_t(trail.size());
    if (PrepareArgs(inner, base)) {
        // Every argument bound: one membership test.
        const uint32_t id = store.find(expectedArgs.data() + base);
        if (id != NO_ATOM) {
            if (facts)
                take(id, true);
            else if (store.inI(id) != NOT_IN)
                take(id, store.inI(id) == IS_TRUE);
        }
        finishGroundSet(f);
        f.finishBounds();
        return true;
    }
    // The bound argument that splits the atoms into the most groups.
    const ELEMENT_INDEX* best = nullptr;
    unsigned bestPosition = 0;
    for (unsigned i = 0; i < inner.getParams().size(); ++i) {
        if (unboundArgs[base + i]) continue;
        const ELEMENT_INDEX* index = ElementIndex(predicate, i);
        if (!best || index->groups.size() > best->groups.size()) {
            best = index;
            bestPosition = i;
        }
    }
    const int parts[2] = {facts ? int(PART_FACTS) : int(PART_I_TRUE), facts ? -1 : int(PART_I_UNDEFINED)};
    for (int j = 0; j < 2; ++j) {
        if (parts[j] < 0) continue;
        const uint32_t* from;
        const uint32_t* to;
        if (best) {
            const ELEMENT_INDEX::GROUP* g = best->find(expectedArgs[base + bestPosition]);
            if (!g) break;
            from = best->ids[j].data() + g->begin[j];
            to = best->ids[j].data() + g->end[j];
        } else {
            store.ensureSorted(parts[j]);
            from = store.parts[parts[j]].ids.data();
            to = from + store.parts[parts[j]].ids.size();
        }
        for (; from != to; ++from) {
            const uint32_t id = *from;
            if (!store.inPart(id, parts[j])) continue;
            if (MatchArgs(inner, base, store.args(id))) take(id, facts || parts[j] == PART_I_TRUE);
            UndoTrail(mark);
        }
    }
    finishGroundSet(f);
    f.finishBounds();
    return true;
}

namespace {

// The integer value of a guard: an integer, or a variable bound to one.
bool guardValue(const TERM& guard, const std::vector<TERM>& substitution, int64_t& value) {
    const TERM t = guard.isVar() ? substitution[guard.getIndex()] : guard;
    if (!t.isInt()) return false;
    value = t.getInt();
    return true;
}

}  // namespace

// The values lie in [lo, hi], the limits of the guards with a strict guard
// moved by one; the function's bounds are compared as lowerValue and
// upperValue, so a sum or product past 2147483647 (PAST_THE_RANGE) lies
// above every guard, which stays within [0, 2147483647]. The one exception
// is the integer 2147483647 as the upper guard: the parser puts it in place
// of an absent guard (no number of the input has ten digits), so it leaves
// the values unbounded above. A variable bound to 2147483647 is a limit as
// any other.
GROUNDING::AggregateVerdict GROUNDING::CompareAggregate(const AGGREGATEATOM& a) const {
    int64_t lo, hi;
    if (!guardValue(a.lowerGuard, substitution, lo) || !guardValue(a.upperGuard, substitution, hi))
        return AggregateVerdict::GUARD_NOT_INTEGER;
    if (!a.lowerInclusive) ++lo;
    if (!a.upperGuard.isVar() && a.upperInclusive && hi == INT32_MAX) hi = INT64_MAX;
    if (!a.upperInclusive) --hi;
    const AGGREGATEFUNCTION& f = a.getFunction();
    const int64_t L = f.lowerValue(), U = f.upperValue();
    if (lo > hi || lo > U || L > hi) return AggregateVerdict::CERTAINLY_FALSE;
    // Only an aggregate with a value can be certainly true.
    if (f.hasTrueValue() && L >= lo && U <= hi) return AggregateVerdict::CERTAINLY_TRUE;
    return AggregateVerdict::OPEN;
}

bool GROUNDING::EvaluateAggregate(const BODY_LITERAL& literal) {
    AGGREGATEATOM& a = *literal.aggregate;
    AGGREGATEFUNCTION& f = *a.function;
    if (f.isUndefinedOnEmptySet()) return true;
    if (a.isAssignment) {
        if (!literal.inner || !noUndefined[literal.innerPredicate]) {
            std::cout.flush();
            std::cerr << "Aggregate function cannot be applied on disjunctive or unstratified predicates, if it is "
                         "used in an assignment with an unbounded variable."
                      << std::endl;
            status = 2;
            return false;
        }
        if (a.lowerGuard.isVar()) {
            // As for "+": a sum or product past 2147483647 is no value, and
            // the literal fails. The "-N=" or "#maxint" bound is not
            // consulted: an aggregate's value above it binds as before.
            if (f.lowerValue() > INT32_MAX) return true;
            substitution[a.lowerGuard.getIndex()] = TERM::integer(f.lowerBound);
        }
        return false;
    }
    switch (CompareAggregate(a)) {
    case AggregateVerdict::GUARD_NOT_INTEGER: return true;
    case AggregateVerdict::CERTAINLY_FALSE: return !literal.negative;
    case AggregateVerdict::CERTAINLY_TRUE: return literal.negative;
    case AggregateVerdict::OPEN: break;
    }
    return false;
}

}  // namespace quarn
