/*
 * Enumerates the answer sets of small ground programs with aggregates by brute force, then picks
 * the cheapest. aggregateAnswerSets builds each candidate from the head atoms and keeps it when
 * every rule whose body holds also has a true head atom. It then tests minimality against those
 * rules by walking every proper subset, using bodyHolds and literalHolds over bitmask
 * interpretations. costOf sums weak-constraint weights per level, and optimalAnswerSets keeps the
 * sets of least cost.
 */
#include "support/aggregate_brute_force.h"

#include <algorithm>
#include <optional>

namespace quarn::test {

namespace {

// The atom must be below 64, since shifting a uint64_t by 64 or more is undefined.
bool contains(ATOM_SET set, unsigned atom) { return (set >> atom) & 1; }

// The aggregate's value over the interpretation; none for "#min" and "#max"
// without a true element.
std::optional<int64_t> valueOf(const ORACLE_AGGREGATE& g, ATOM_SET interpretation) {
    std::optional<int64_t> value;
    for (const auto& [v, atom] : g.elements) {
        if (!contains(interpretation, atom)) continue;
        switch (g.kind) {
        // value_or seeds the first true element with the function's identity, so a count over two
        // true elements is 0+1+1=2.
        case AGGREGATE_KIND::COUNT: value = value.value_or(0) + 1; break;
        case AGGREGATE_KIND::SUM: value = value.value_or(0) + v; break;
        case AGGREGATE_KIND::TIMES: value = value.value_or(1) * v; break;
        case AGGREGATE_KIND::MIN: value = value ? std::min(*value, v) : v; break;
        case AGGREGATE_KIND::MAX: value = value ? std::max(*value, v) : v; break;
        }
    }
    // With no true element, count and sum become 0 and times becomes 1, while min and max stay
    // empty.
    if (!value) {
        if (g.kind == AGGREGATE_KIND::COUNT || g.kind == AGGREGATE_KIND::SUM) value = 0;
        if (g.kind == AGGREGATE_KIND::TIMES) value = 1;
    }
    return value;
}

bool literalHolds(const ORACLE_PROGRAM& program, const ORACLE_LITERAL& l, ATOM_SET interpretation) {
    if (!l.aggregate) return contains(interpretation, l.index) != l.negative;
    const ORACLE_AGGREGATE& g = program.aggregates[l.index];
    const std::optional<int64_t> value = valueOf(g, interpretation);
    if (!value) return false;  // no value: false, negated or not
    // Both ends of the range are inclusive, so a count of 2 with low 1 and high 3 holds, and its
    // negated literal fails.
    return (g.low <= *value && *value <= g.high) != l.negative;
}

bool headHolds(const ORACLE_RULE& rule, ATOM_SET interpretation) {
    for (unsigned h : rule.head)
        if (contains(interpretation, h)) return true;
    return false;
}

}  // namespace

bool bodyHolds(const ORACLE_PROGRAM& program, const std::vector<ORACLE_LITERAL>& body, ATOM_SET interpretation) {
    for (const ORACLE_LITERAL& l : body)
        if (!literalHolds(program, l, interpretation)) return false;
    return true;
}

std::vector<ATOM_SET> aggregateAnswerSets(const ORACLE_PROGRAM& program) {
    // Only head atoms can be true; the candidates are the subsets of them,
    // enumerated as the numbers below 2^k spread over their bits.
    ATOM_SET heads = 0;
    for (const ORACLE_RULE& r : program.rules)
        for (unsigned h : r.head) heads |= ATOM_SET(1) << h;
    std::vector<unsigned> headAtoms;
    for (unsigned a = 0; a < program.atoms; ++a)
        if (contains(heads, a)) headAtoms.push_back(a);

    std::vector<ATOM_SET> result;
    std::vector<const ORACLE_RULE*> reduct;
    // Bit i of k picks headAtoms[i], so with head atoms {2,5}, k=3 sets bits 2 and 5 of m.
    for (uint64_t k = 0; k < (uint64_t(1) << headAtoms.size()); ++k) {
        ATOM_SET m = 0;
        for (size_t i = 0; i < headAtoms.size(); ++i)
            if ((k >> i) & 1) m |= ATOM_SET(1) << headAtoms[i];
        reduct.clear();
        bool model = true;
        for (const ORACLE_RULE& r : program.rules) {
            if (!bodyHolds(program, r.body, m)) continue;
            if (!headHolds(r, m)) {
                model = false;
                break;
            }
            reduct.push_back(&r);
        }
        if (!model) continue;
        // No proper subset may satisfy the reduct (the empty set has none).
        bool minimal = true;
        // The step (n-1)&m walks every proper subset of m downward; m=0b101 yields 0b100, 0b001
        // and then 0, where the loop stops.
        for (ATOM_SET n = (m - 1) & m; m != 0 && minimal; n = (n - 1) & m) {
            bool satisfies = true;
            for (const ORACLE_RULE* r : reduct)
                if (bodyHolds(program, r->body, n) && !headHolds(*r, n)) {
                    satisfies = false;
                    break;
                }
            // One subset that satisfies the reduct is enough to make m non-minimal.
            minimal = !satisfies;
            if (n == 0) break;
        }
        if (minimal) result.push_back(m);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<unsigned> costOf(const ORACLE_PROGRAM& program, ATOM_SET interpretation) {
    unsigned levels = 0;
    // The vector gets one entry per level up to the highest, so weak constraints at levels 1 and 3
    // give three entries, with level 3 in cost[2].
    for (const ORACLE_WEAK& w : program.weak) levels = std::max(levels, w.level);
    std::vector<unsigned> cost(levels, 0);
    for (const ORACLE_WEAK& w : program.weak)
        if (bodyHolds(program, w.body, interpretation)) cost[w.level - 1] += w.weight;
    return cost;
}

OPTIMAL_ANSWER_SETS optimalAnswerSets(const ORACLE_PROGRAM& program) {
    OPTIMAL_ANSWER_SETS best;
    // Compared from the highest level down.
    auto less = [](const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
        // Reversed order puts the highest level first, so {5,0} counts as less than {0,1}.
        return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    };
    for (ATOM_SET m : aggregateAnswerSets(program)) {
        const std::vector<unsigned> cost = costOf(program, m);
        // A worse cost is skipped, a strictly better one discards the kept sets, and an equal cost
        // is appended.
        if (!best.answerSets.empty()) {
            if (less(best.cost, cost)) continue;
            if (less(cost, best.cost)) best.answerSets.clear();
        }
        best.cost = cost;
        best.answerSets.push_back(m);
    }
    return best;
}

}  // namespace quarn::test
