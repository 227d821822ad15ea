// The order in which the Magic Sets adornment takes body literals, against
// the plain greedy scan it replaces (kept here as the oracle): the first
// selectable literal not taken is the best, each later selectable literal
// the best prefers replaces it, the chosen literal binds its variables when
// it is called with a binding. Random bodies mix every kind of predicate,
// negation, comparisons and other built-ins, aggregates, constants and
// compound arguments, with long runs of one kind (propositional intensional
// atoms, aggregates, undefined predicates) where the best passes through
// many literals. The positions of literals in the generating rule are
// checked against the plain per-literal search the same way.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/magic_sets.h"
#include "core/aggregate.h"
#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/names_table.h"

using namespace quarn;

namespace {

using BOUND_SET = MagicSets::BOUND_SET;

// ---- The plain scan.

bool plainIntensional(PREDICATE_NAMES::TYPE kind) {
    return kind == PREDICATE_NAMES::IDB || kind == PREDICATE_NAMES::QUERY;
}
bool plainPropositional(const ATOM& a) { return !a.isAggregate() && a.getParams().empty(); }
bool plainIsBound(const TERM& t, const BOUND_SET& bound) { return !t.isVar() || bound.count(t); }
bool plainComparison(const ATOM& a) {
    if (!a.isBuiltin()) return false;
    const BUILTIN_TYPE* builtin = BuiltinRegistry.find(a.getPredIndex());
    return builtin && builtin->getId() >= 1 && builtin->getId() <= 5;
}
bool plainAllBound(const ATOM& a, const BOUND_SET& bound) {
    for (const TERM& t : a.getParams())
        if (t.isVar() && !bound.count(t)) return false;
    return true;
}
unsigned plainBoundArguments(const ATOM& a, const BOUND_SET& bound) {
    unsigned n = 0;
    for (const TERM& t : a.getParams()) n += plainIsBound(t, bound) ? 1 : 0;
    return n;
}
bool plainHasBound(const ATOM& a, const BOUND_SET& bound) {
    for (const TERM& t : a.getParams())
        if (plainIsBound(t, bound)) return true;
    return false;
}
bool plainSelectable(const LITERAL& l, const BOUND_SET& bound) {
    const ATOM& a = l.getAtom();
    if (plainPropositional(a)) return true;
    if (!l.isNegative() && !a.isBuiltin()) return true;
    if (l.isNegative() || plainComparison(a)) return plainAllBound(a, bound);
    return false;
}
bool plainPrefer(const LITERAL& best, const LITERAL& later, const BOUND_SET& bound) {
    const ATOM& B = best.getAtom();
    const ATOM& K = later.getAtom();
    const PREDICATE_NAMES::TYPE kindB = B.getKind(), kindK = K.getKind();
    const bool propB = plainPropositional(B), propK = plainPropositional(K);
    if (propB && kindB == PREDICATE_NAMES::UNKNOWN) return false;
    if (propB && kindB == PREDICATE_NAMES::EDB) return false;
    if (propK && kindK == PREDICATE_NAMES::EDB) return true;
    if (propB && plainIntensional(kindB)) return true;
    if (propK && plainIntensional(kindK)) return false;
    const bool boundB = plainHasBound(B, bound), boundK = plainHasBound(K, bound);
    const bool extensionalB = kindB == PREDICATE_NAMES::EDB || kindB == PREDICATE_NAMES::BUILTIN;
    if (boundB && !boundK) return false;
    if (boundB && boundK) {
        if (extensionalB) return false;
        if (plainIntensional(kindK)) {
            if (plainAllBound(B, bound)) return false;
            if (plainAllBound(K, bound)) return true;
            return plainBoundArguments(K, bound) > plainBoundArguments(B, bound);
        }
        return true;
    }
    if (!boundB && boundK) return true;
    return !(extensionalB || plainIntensional(kindK));
}

std::vector<uint32_t> plainOrder(const CONJUNCTION& body, BOUND_SET bound, size_t& selected) {
    std::vector<uint32_t> remaining;
    for (size_t i = 0; i < body.size(); ++i) remaining.push_back(uint32_t(i));
    std::vector<uint32_t> order;
    while (!remaining.empty()) {
        size_t best = 0;
        while (best < remaining.size() && !plainSelectable(body[remaining[best]], bound)) ++best;
        if (best == remaining.size()) break;
        for (size_t k = best + 1; k < remaining.size(); ++k)
            if (plainSelectable(body[remaining[k]], bound) &&
                plainPrefer(body[remaining[best]], body[remaining[k]], bound))
                best = k;
        const ATOM& chosen = body[remaining[best]].getAtom();
        order.push_back(remaining[best]);
        if (!chosen.getParams().empty() && plainHasBound(chosen, bound))
            for (const TERM& t : chosen.getParams())
                if (t.isVar()) bound.insert(t);
        remaining.erase(remaining.begin() + int64_t(best));
    }
    selected = order.size();
    order.insert(order.end(), remaining.begin(), remaining.end());
    return order;
}

// ---- Random bodies.

ATOM builtin(int id, std::vector<TERM> args) {
    ATOM a(makeBuiltin(id)->getName(), std::move(args), PREDICATE_NAMES::BUILTIN);
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(id));
    return a;
}

class BodyMaker {
public:
    explicit BodyMaker(uint32_t seed) : rng(seed) {}

    // A body of n literals; `kinds` limits the shapes drawn (bit k: shape k
    // of literal()), so that long runs of one shape occur.
    CONJUNCTION body(size_t n, uint32_t kinds) {
        CONJUNCTION c;
        for (size_t i = 0; i < n; ++i) c.add(literal(kinds));
        return c;
    }
    BOUND_SET bound() {
        BOUND_SET b;
        for (unsigned v = 0; v < VARIABLES; ++v)
            if (pick(4) == 0) b.insert(TERM::variable(v));
        return b;
    }
    unsigned pick(unsigned n) { return unsigned(rng() % n); }

private:
    static constexpr unsigned VARIABLES = 8;

    TERM argument() {
        const unsigned k = pick(10);
        if (k < 7) return TERM::variable(pick(VARIABLES));
        if (k < 9) return pick(2) ? TERM::integer(int32_t(pick(3))) : TERM::constant("mo_c");
        return ComplexTermsTable.intern(
            COMPLEX_TERM::function(FunctorsTable.add("mo_f").first, {TERM::variable(pick(VARIABLES))}));
    }
    std::vector<TERM> arguments(unsigned arity) {
        std::vector<TERM> args;
        for (unsigned i = 0; i < arity; ++i) args.push_back(argument());
        return args;
    }
    ATOM ordinary(PREDICATE_NAMES::TYPE kind, const char* tag, unsigned arity) {
        const std::string name = std::string("mo_") + tag + std::to_string(pick(2)) + "_" + std::to_string(arity);
        return ATOM(name, arguments(arity), kind);
    }
    LITERAL literal(uint32_t kinds) {
        unsigned shape;
        do shape = pick(9);
        while (!((kinds >> shape) & 1));
        const bool negative = pick(4) == 0;
        switch (shape) {
        case 0: {  // propositional, any kind
            static const PREDICATE_NAMES::TYPE kindsOf[] = {PREDICATE_NAMES::EDB, PREDICATE_NAMES::IDB,
                                                            PREDICATE_NAMES::QUERY, PREDICATE_NAMES::UNKNOWN};
            static const char* tags[] = {"pe", "pi", "pq", "pu"};
            const unsigned k = pick(4);
            return LITERAL(ordinary(kindsOf[k], tags[k], 0), negative);
        }
        case 1:
            return LITERAL(ordinary(PREDICATE_NAMES::EDB, "e", 1 + pick(3)), negative);
        case 2:
            return LITERAL(ordinary(PREDICATE_NAMES::IDB, "i", 1 + pick(4)), negative);
        case 3:
            return LITERAL(ordinary(PREDICATE_NAMES::QUERY, "q", 1 + pick(3)), negative);
        case 4:
            return LITERAL(ordinary(PREDICATE_NAMES::UNKNOWN, "u", 1 + pick(3)), negative);
        case 5:  // a comparison
            return LITERAL(builtin(1 + int(pick(5)), arguments(2)), negative);
        case 6:  // an equality or an arithmetic built-in
            return LITERAL(pick(2) ? builtin(0, arguments(2)) : builtin(12, arguments(3)), negative);
        case 7: {  // an aggregate
            CONJUNCTION conj;
            conj.add(LITERAL(ordinary(PREDICATE_NAMES::EDB, "e", 1), false));
            auto agg = std::make_unique<AGGREGATEATOM>(
                makeAggregateFunction(AGGREGATEFUNCTION::COUNT, std::vector<TERM>{TERM::variable(pick(VARIABLES))},
                                      conj),
                TERM::integer(int32_t(pick(2))), true, TERM::integer(5), true, false);
            return LITERAL(ATOM("#count", std::move(agg)), negative);
        }
        default:  // propositional intensional
            return LITERAL(ordinary(PREDICATE_NAMES::IDB, "pi", 0), negative);
        }
    }

    std::mt19937 rng;
};

TEST(MagicOrder, MatchesThePlainGreedyScan) {
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        BodyMaker maker(seed);
        // Mostly every shape; else a few shapes, for long runs of a kind.
        uint32_t kinds = 0x1ff;
        if (seed % 3 == 0)
            while ((kinds = maker.pick(512)) == 0) {
            }
        const size_t length = seed % 50 == 0 ? 300 : 1 + seed % 14;
        const CONJUNCTION body = maker.body(length, kinds);
        const BOUND_SET bound = maker.bound();
        size_t fastSelected = 0, plainSelected = 0;
        const std::vector<uint32_t> fast = MagicSets::bodyOrder(body, bound, fastSelected);
        const std::vector<uint32_t> plain = plainOrder(body, bound, plainSelected);
        ASSERT_EQ(fast, plain) << "seed " << seed;
        ASSERT_EQ(fastSelected, plainSelected) << "seed " << seed;
    }
}

// Positions in the generating rule: head atoms 1..h, body literals after,
// the first equal one counting; shifted-in head atoms and literals of no
// rule get h + 1 + n.
TEST(MagicOrder, LiteralPositionsMatchThePlainSearch) {
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        BodyMaker maker(seed);
        const uint32_t kinds = 0x1f;  // small, so that literals repeat
        const CONJUNCTION generatorBody = maker.body(seed % 40 == 0 ? 200 : 1 + seed % 8, kinds);
        DISJUNCTION head;
        const size_t headSize = 1 + maker.pick(3);
        for (size_t j = 0; j < headSize; ++j) head.push_back(maker.body(1, 0x6)[0].getAtom());
        const RULE R(head, generatorBody);
        // The literals looked up: the rule's own, head atoms both signs,
        // and fresh ones.
        CONJUNCTION looked = generatorBody;
        for (const ATOM& a : head) looked.add(LITERAL(a, maker.pick(2) == 0));
        for (const LITERAL& l : maker.body(4, kinds)) looked.add(l);
        const MagicSets::ADORNMENT_GENERATOR generator{&R, nullptr};
        for (const MagicSets::AG_TYPE type : {MagicSets::all, MagicSets::allButSource, MagicSets::onlySource}) {
            const std::vector<uint64_t> positions = MagicSets::literalPositions(looked, generator, type);
            ASSERT_EQ(positions.size(), looked.size());
            for (size_t i = 0; i < looked.size(); ++i)
                ASSERT_EQ(positions[i], MagicSets::getLiteralPosition(looked[i], generator, type))
                    << "seed " << seed << " type " << type << " literal " << i;
        }
    }
}

}  // namespace
