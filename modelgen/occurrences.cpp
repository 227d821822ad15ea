// Occurrence lists and clause counters: per atom the rules, constraints,
// weak constraints and aggregate sets it occurs in, and in every ground
// clause the counters of its undecided literals, set up from the run's
// starting interpretation; released after each run.
//
// The lists are compressed rows: one offsets array per kind of list and the
// entries back to back, counted in a first pass over the program and filled
// in a second. With the unfounded-set check on, a head or positive-body list
// starts with the rules internal to the atom's component (in reverse program
// order), followed by the others (in program order).
#include <algorithm>
#include <array>

#include "analysis/depgraph.h"
#include "core/aggregate.h"
#include "core/internal_error.h"
#include "model_generator.h"

namespace quarn {

namespace {

// The head atoms of one rule as (component, atom), sorted, to answer "has
// the rule a head atom other than x in component c" for every literal.
class HEAD_COMPONENTS {
public:
    // Refills the entries for one rule: the previous rule's entries are dropped, and each head
    // atom becomes a (component, atom) pair. Sorting groups the pairs by component and, within a
    // component, by atom. An atom that appears twice in the head gives two equal pairs.
    void build(const GDISJUNCTION& head, const std::vector<unsigned>& atomComponent) {
        entries.clear();
        for (GATOM h : head) entries.push_back({atomComponent[h.getIndex()], h.getIndex()});
        std::sort(entries.begin(), entries.end());
    }
    // lower_bound with atom 0 lands on the first pair of the component, since 0 is the least atom
    // index. The scan then stops at the first pair naming another atom. Example: with pairs
    // (2,5),(2,9),(4,1), asking (2,5) finds (2,9) and answers true, asking (4,1) answers false,
    // and asking component 3 starts at (4,1) and answers false at once.
    bool hasOtherIn(unsigned component, uint32_t atom) const {
        auto lo = std::lower_bound(entries.begin(), entries.end(), std::pair<unsigned, uint32_t>{component, 0});
        for (auto it = lo; it != entries.end() && it->first == component; ++it)
            if (it->second != atom) return true;
        return false;
    }

private:
    // Sorted (component, atom) pairs of the current rule's head.
    std::vector<std::pair<unsigned, uint32_t>> entries;
};

}  // namespace

// Builds every table of the run in a fixed order: rule lists, flat rule literals, constraint
// lists, weak-constraint lists, per-atom tables, then the counters. Returns false as soon as
// InitRules or InitConstraints finds a clause with no way left to be satisfied, and the later
// initialisers are then not run.
bool MODEL_GENERATOR::InitDataStructures(GINTERPRET& I) {
    const size_t n = atomCount;
    const std::vector<GRULE>& R = *rules;

    // ---- Rule lists --------------------------------------------------------------
    // Pass 1 counts per atom (internal and other entries), pass 2 fills.
    std::vector<unsigned> headInternal(gusOn ? n : 0), positiveInternal(gusOn ? n : 0);
    // offsets gets n+1 zeros so that pass 1 can count atom a into offsets[a+1], which the prefix
    // sum then turns into start positions. boundary is sized only for split lists.
    auto resetLists = [n](OCCURRENCES& o, bool split) {
        o.offsets.assign(n + 1, 0);
        o.rules.clear();
        o.boundary.assign(split ? n : 0, 0);
    };
    resetLists(headOccurrences, gusOn);
    resetLists(positiveOccurrences, gusOn);
    resetLists(negativeOccurrences, false);

    HEAD_COMPONENTS heads;
    // With gusOn off, heads is never built and never queried, because every hasOtherIn call sits
    // behind the gusOn test.
    for (const GRULE& r : R) {
        const GDISJUNCTION& head = *r.getHead();
        if (gusOn) heads.build(head, atomComponent);
        for (GATOM h : head) {
            const uint32_t a = h.getIndex();
            ++headOccurrences.offsets[a + 1];
            // A head entry counts as internal when the same rule has another head atom in a's
            // component.
            if (gusOn && heads.hasOtherIn(atomComponent[a], a)) ++headInternal[a];
        }
        if (const GCONJUNCTION* body = r.getBody()) {
            for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
                const uint32_t a = it->getAtom().getIndex();
                ++positiveOccurrences.offsets[a + 1];
                // A positive-body entry counts as internal when the rule has a head atom in a's
                // component other than a itself.
                if (gusOn && heads.hasOtherIn(atomComponent[a], a)) ++positiveInternal[a];
            }
            for (auto it = body->neg_begin(); it != body->neg_end(); ++it)
                ++negativeOccurrences.offsets[it->getAtom().getIndex() + 1];
        }
    }
    // Prefix sum: offsets[a] becomes the start of atom a's entries and offsets[n] the total.
    // Example: counts 2,0,1 for three atoms give offsets 0,2,2,3 and three entries.
    for (OCCURRENCES* o : {&headOccurrences, &positiveOccurrences, &negativeOccurrences}) {
        for (size_t a = 0; a < n; ++a) o->offsets[a + 1] += o->offsets[a];
        o->rules.assign(o->offsets[n], 0);
    }
    // The internal counts are copied into boundary before pass 2 counts headInternal and
    // positiveInternal back down to zero. Entries offsets[a] up to offsets[a]+boundary[a] are
    // internal.
    if (gusOn) {
        headOccurrences.boundary = headInternal;
        positiveOccurrences.boundary = positiveInternal;
    }
    // Fill cursors: internal entries count down from the boundary, the
    // others count up from it.
    std::vector<uint32_t> headNext(n), positiveNext(n), negativeNext(n);
    // The cursor for the other entries starts just past the internal section of each atom.
    for (size_t a = 0; a < n; ++a) {
        headNext[a] = headOccurrences.offsets[a] + (gusOn ? headInternal[a] : 0);
        positiveNext[a] = positiveOccurrences.offsets[a] + (gusOn ? positiveInternal[a] : 0);
        negativeNext[a] = negativeOccurrences.offsets[a];
    }
    // Pass 2 rebuilds heads per rule exactly as pass 1 did, so each entry takes the same internal
    // or other decision and every section is filled exactly. Example: internal rules 3 and 7 of an
    // atom with boundary 2 land in slots 1 and 0 respectively, so the list reads 7, 3.
    for (uint32_t ri = 0; ri < R.size(); ++ri) {
        const GRULE& r = R[ri];
        const GDISJUNCTION& head = *r.getHead();
        if (gusOn) heads.build(head, atomComponent);
        for (GATOM h : head) {
            const uint32_t a = h.getIndex();
            if (gusOn && heads.hasOtherIn(atomComponent[a], a))
                headOccurrences.rules[headOccurrences.offsets[a] + --headInternal[a]] = ri;
            else
                headOccurrences.rules[headNext[a]++] = ri;
        }
        if (const GCONJUNCTION* body = r.getBody()) {
            for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
                const uint32_t a = it->getAtom().getIndex();
                if (gusOn && heads.hasOtherIn(atomComponent[a], a))
                    positiveOccurrences.rules[positiveOccurrences.offsets[a] + --positiveInternal[a]] = ri;
                else
                    positiveOccurrences.rules[positiveNext[a]++] = ri;
            }
            // Negative-body lists are never split.
            for (auto it = body->neg_begin(); it != body->neg_end(); ++it)
                negativeOccurrences.rules[negativeNext[it->getAtom().getIndex()]++] = ri;
        }
    }

    // ---- The rules' literals, flat ------------------------------------------------
    ruleShapes.assign(R.size(), RULE_SHAPE{});
    // Flat literal layout per rule: starting at shape.first come the head atoms, then the positive
    // body atoms, then the negative ones. The two body counts split the body at getFirstNegative.
    // Rules without a body keep the body counts of RULE_SHAPE{}.
    ruleAtoms.clear();
    for (size_t ri = 0; ri < R.size(); ++ri) {
        const GRULE& r = R[ri];
        RULE_SHAPE& shape = ruleShapes[ri];
        shape.first = uint32_t(ruleAtoms.size());
        shape.heads = uint16_t(r.getHead()->size());
        for (GATOM h : *r.getHead()) ruleAtoms.push_back(h.getIndex());
        if (const GCONJUNCTION* body = r.getBody()) {
            shape.positives = uint16_t(body->getFirstNegative());
            shape.negatives = uint16_t(body->size() - body->getFirstNegative());
            for (const GLITERAL& l : *body) ruleAtoms.push_back(l.getAtom().getIndex());
        }
    }
    // shape.first is a 32-bit offset into ruleAtoms, so the total is held to below 2^32.
    if (ruleAtoms.size() >= (size_t(1) << 32)) internalError("more than 2^32 literals in ground rules");

    // ---- Constraint and weak-constraint lists -----------------------------------
    auto buildPositions = [n](POSITIONS& pos, POSITIONS& neg, const auto& clauses) {
        pos.offsets.assign(n + 1, 0);
        neg.offsets.assign(n + 1, 0);
        for (const auto& c : clauses)
            for (const GLITERAL& l : c.getBody()) ++(l.isNegative() ? neg : pos).offsets[l.getAtom().getIndex() + 1];
        for (POSITIONS* p : {&pos, &neg}) {
            for (size_t a = 0; a < n; ++a) p->offsets[a + 1] += p->offsets[a];
            p->items.assign(p->offsets[n], 0);
        }
        // Each cursor starts at its atom's offset; the last offset, the total, is not needed as a
        // cursor.
        std::vector<uint32_t> posNext(pos.offsets.begin(), pos.offsets.end() - 1);
        std::vector<uint32_t> negNext(neg.offsets.begin(), neg.offsets.end() - 1);
        for (unsigned i = 0; i < clauses.size(); ++i)
            for (const GLITERAL& l : clauses[i].getBody()) {
                const uint32_t a = l.getAtom().getIndex();
                if (l.isNegative())
                    neg.items[negNext[a]++] = i;
                else
                    pos.items[posNext[a]++] = i;
            }
    };
    buildPositions(positiveConstraintOccurrences, negativeConstraintOccurrences, *constraints);
    // buildConstraintLists runs before InitConstraints because it tags pair constraints in
    // constraintSatisfied, and InitConstraints keeps those tags.
    buildConstraintLists(I);
    buildPositions(positiveWeakOccurrences, negativeWeakOccurrences, *weakConstraints);

    // ---- Per-atom tables -------------------------------------------------------------
    potentialSupport.assign(n, 0);
    // These two tables only grow here, so existing entries are kept. The two tables after them are
    // sized to the aggregate table, not to aggregateCount.
    if (aggregateOccurrences.size() < n) aggregateOccurrences.resize(n);
    if (aggregateAtoms.size() < aggregateCount) aggregateAtoms.resize(aggregateCount);
    aggregateSetDecided.assign(aggregateAtoms.size(), 0);
    aggregateBase.assign(aggregateAtoms.size(), AGGREGATE_BASE{});
    handledPositive.assign(n, false);
    handledNegative.assign(n, false);
    positiveScores.assign(n, 0);
    negativeScores.assign(n, 0);
    weakWeight.clear();
    weakLevel.clear();
    // Weight and level are copied per weak constraint, by the same index, so that
    // InitWeakConstraints can charge a violated one.
    for (const GWEAKCONSTRAINT& w : *weakConstraints) {
        weakWeight.push_back(uint32_t(w.getWeight().getInt()));
        weakLevel.push_back(unsigned(w.getLevel().getInt()));
    }

    // Room for the search: the propagation queue holds at most two entries
    // per atom (every atom changes value at most twice in one propagation),
    // a branch marks at most every atom as chosen.
    queue.clear();
    queueHead = 0;
    queue.reserve(2 * n + 16);
    chosenAtoms.clear();
    chosenAtoms.reserve(n);
    supportQueue.clear();
    supportQueueHead = 0;
    supportQueue.reserve(n);

    if (!InitRules(I)) return false;
    if (!InitConstraints(I)) return false;
    InitWeakConstraints(I);
    return true;
}

// The steps' constraint lists (CONSTRAINT_LIST): pass 1 counts the four
// parts of every list, pass 2 fills them in constraint order.
void MODEL_GENERATOR::buildConstraintLists(const GINTERPRET& I) {
    // Each literal has one list, at index 2*atom + (1 if negative); for example, negative atom 5
    // uses list 11. Step items hold an index times 4 plus a two-bit tag, which is why indices must
    // stay below 2^30.
    const size_t n = atomCount;
    const std::vector<GCONSTRAINT>& C = *constraints;
    if (n >= (size_t(1) << 30) || C.size() >= (size_t(1) << 30))
        internalError("more than 2^30 ground atoms or constraints in the search");
    steppedFalse.assign(n, 0);
    steppedTrue.assign(n, 0);
    // pairAtom marks every atom that occurs in at least one pair constraint.
    pairAtom.assign(n, 0);
    // Pairs: two literals on two different atoms, both undefined now.
    auto isPair = [&](const GCONSTRAINT& c) {
        const GCONJUNCTION& body = c.getBody();
        if (!pairConstraints || body.size() != 2) return false;
        const uint32_t a = body[0].getAtom().getIndex(), b = body[1].getAtom().getIndex();
        return a != b && I[a] == TruthValue::UNDEFINED && I[b] == TruthValue::UNDEFINED;
    };
    std::vector<char> pair(C.size());
    constraintSatisfied.assign(C.size(), 0);
    // Part sizes per list: steps, positive partners, negative partners, generals.
    std::vector<std::array<uint32_t, 4>> sizes(2 * n, std::array<uint32_t, 4>{});
    // Pass 1: every literal is counted in its list's steps part, and also in generals for an
    // ordinary constraint or, for a pair, in the part named by its partner's sign.
    for (size_t ci = 0; ci < C.size(); ++ci) {
        const GCONJUNCTION& body = C[ci].getBody();
        pair[ci] = isPair(C[ci]);
        if (pair[ci]) constraintSatisfied[ci] = PAIR_CONSTRAINT;
        for (size_t k = 0; k < body.size(); ++k) {
            std::array<uint32_t, 4>& z = sizes[2 * body[k].getAtom().getIndex() + body[k].isNegative()];
            ++z[0];
            if (!pair[ci]) {
                ++z[3];
                continue;
            }
            // body[1 - k] is the other literal, valid because a pair has exactly two literals.
            const GLITERAL& partner = body[1 - k];
            ++z[partner.isNegative() ? 2 : 1];
            pairAtom[body[k].getAtom().getIndex()] = 1;
        }
    }
    constraintLists.assign(2 * n, CONSTRAINT_LIST{});
    uint64_t total = 0;
    for (size_t l = 0; l < 2 * n; ++l) {
        CONSTRAINT_LIST& list = constraintLists[l];
        std::array<uint32_t, 4>& z = sizes[l];
        // The steps only where two parts are not empty.
        if ((z[1] != 0) + (z[2] != 0) + (z[3] != 0) < 2) z[0] = 0;
        // The parts lie back to back as steps, positive partners, negative partners, generals, and
        // each list starts where the previous one ends.
        list.steps = uint32_t(total);
        list.positivePartners = list.steps + z[0];
        list.negativePartners = list.positivePartners + z[1];
        list.generals = list.negativePartners + z[2];
        list.end = list.generals + z[3];
        total += uint64_t(z[0]) + z[1] + z[2] + z[3];
        if (total >= (uint64_t(1) << 32)) internalError("more than 2^31 literals in ground constraints");
    }
    constraintItems.assign(total, 0);
    // Fill cursors, one per part.
    for (size_t l = 0; l < 2 * n; ++l) {
        const CONSTRAINT_LIST& list = constraintLists[l];
        sizes[l] = {list.steps, list.positivePartners, list.negativePartners, list.generals};
    }
    for (size_t ci = 0; ci < C.size(); ++ci) {
        const GCONJUNCTION& body = C[ci].getBody();
        for (size_t k = 0; k < body.size(); ++k) {
            const size_t l = 2 * body[k].getAtom().getIndex() + body[k].isNegative();
            std::array<uint32_t, 4>& at = sizes[l];
            // The steps part is non-empty exactly when pass 1 kept its count, so the fill matches
            // the sizes.
            const bool steps = constraintLists[l].steps != constraintLists[l].positivePartners;
            if (!pair[ci]) {
                // Steps interleave all of a literal's constraints in constraint order: an ordinary
                // constraint as ci*4 with tag 0, and a pair as partner atom*4 plus 1 for a
                // positive or 2 for a negative partner. For example, negative partner atom 7 gives
                // 30. The other parts hold plain indices.
                if (steps) constraintItems[at[0]++] = uint32_t(ci) * 4;
                constraintItems[at[3]++] = uint32_t(ci);
                continue;
            }
            const GLITERAL& partner = body[1 - k];
            const uint32_t x = partner.getAtom().getIndex();
            if (steps) constraintItems[at[0]++] = x * 4 + (partner.isNegative() ? 2 : 1);
            constraintItems[at[partner.isNegative() ? 2 : 1]++] = x;
        }
    }
}

// Computes each rule's counters from I. A must-be-true atom counts both as undefined and as
// must-be-true. satisfactionState becomes 2 at the first true head atom, with supportedPosition
// set to its 1-based index, and a second true head atom clears that position. A false body moves
// state 0 to 1 and 2 to 3, and clears the position.
bool MODEL_GENERATOR::InitRules(GINTERPRET& I) {
    // The counters are computed in the rule's own fields and kept in the
    // dense array, which the search reads and updates.
    ruleCounts.assign(rules->size(), RULE_COUNTS{});
    for (size_t ri = 0; ri < rules->size(); ++ri) {
        GRULE& r = (*rules)[ri];
        r.satisfactionState = 0;
        r.undefinedHead = r.undefinedPositiveBody = r.undefinedNegativeBody = 0;
        r.mustBeTrueHead = r.mustBeTruePositiveBody = r.supportedPosition = 0;
        // Stays true only if every head atom is false and no body literal is undefined or false
        // under I. A must-be-true positive body atom leaves it unchanged.
        bool unsatisfiable = true;
        const GDISJUNCTION& head = *r.getHead();
        for (size_t i = 0; i < head.size(); ++i) {
            switch (I[head[i].getIndex()]) {
            case TruthValue::UNDEFINED:
                ++r.undefinedHead;
                unsatisfiable = false;
                break;
            case TruthValue::MUST_BE_TRUE:
                ++r.mustBeTrueHead;
                ++r.undefinedHead;
                unsatisfiable = false;
                break;
            case TruthValue::FALSE:
                break;
            default:  // true
                if (r.satisfactionState != 0) {
                    r.supportedPosition = 0;
                } else {
                    r.supportedPosition = uint16_t(i + 1);
                    r.satisfactionState = 2;
                }
                unsatisfiable = false;
            }
        }
        auto bodyFalse = [&r] {
            r.satisfactionState = r.satisfactionState == 0 ? 1 : (r.satisfactionState == 2 ? 3 : r.satisfactionState);
            r.supportedPosition = 0;
        };
        if (const GCONJUNCTION* body = r.getBody()) {
            for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
                const GATOM b = it->getAtom();
                if (isAggregateAtom[b.getIndex()]) RecordAggregateData(b);
                switch (I[b.getIndex()]) {
                case TruthValue::UNDEFINED:
                    ++r.undefinedPositiveBody;
                    unsatisfiable = false;
                    break;
                case TruthValue::MUST_BE_TRUE:
                    ++r.mustBeTruePositiveBody;
                    ++r.undefinedPositiveBody;
                    break;
                case TruthValue::FALSE:
                    bodyFalse();
                    unsatisfiable = false;
                    break;
                default:
                    break;
                }
            }
            for (auto it = body->neg_begin(); it != body->neg_end(); ++it) {
                const GATOM b = it->getAtom();
                if (isAggregateAtom[b.getIndex()]) RecordAggregateData(b);
                switch (I[b.getIndex()]) {
                case TruthValue::UNDEFINED:
                    ++r.undefinedNegativeBody;
                    unsatisfiable = false;
                    break;
                case TruthValue::FALSE:
                    break;
                default:  // true or must-be-true
                    bodyFalse();
                    unsatisfiable = false;
                }
            }
        }
        // Example: with head (a,b,a), state 2 and position 1, atom a is counted twice and b not at
        // all. With state 0, every head atom is counted.
        for (size_t i = 0; i < head.size(); ++i) {
            if ((r.supportedPosition != 0 && head[r.supportedPosition - 1] == head[i]) ||
                (r.supportedPosition == 0 && r.satisfactionState == 0))
                ++potentialSupport[head[i].getIndex()];
        }
        if (unsatisfiable) {
            // The rules not reached keep the fields they had.
            for (size_t rest = ri; rest < rules->size(); ++rest) copyRuleCounts(uint32_t(rest));
            return false;
        }
        copyRuleCounts(uint32_t(ri));
    }
    return true;
}

// Packs the rule's fields into the dense RULE_COUNTS entry. The 1-based position becomes the atom
// index, or NO_SUPPORTED_ATOM when it is 0.
void MODEL_GENERATOR::copyRuleCounts(uint32_t ri) {
    const GRULE& r = (*rules)[ri];
    ruleCounts[ri] = {uint8_t(r.satisfactionState),
                      uint8_t(r.outsideNonHcf),
                      r.undefinedHead,
                      r.undefinedPositiveBody,
                      r.undefinedNegativeBody,
                      r.mustBeTrueHead,
                      r.mustBeTruePositiveBody,
                      r.supportedPosition != 0 ? (*r.getHead())[r.supportedPosition - 1].getIndex()
                                               : NO_SUPPORTED_ATOM};
}

namespace {

// The three counters of a constraint or weak constraint; false when every
// literal is true.
template <typename C, typename AGG>
bool initClause(C& c, const GINTERPRET& I, const std::vector<char>& isAggregateAtom, AGG&& aggregateData) {
    // Every literal is visited, so aggregate data is recorded for all aggregate atoms and the
    // counts cover all undefined literals. A literal made false by I, meaning a negative literal
    // whose atom is true or must-be-true, or a positive literal whose atom is false, sets
    // satisfied.
    c.satisfied = c.undefinedPositive = c.undefinedNegative = 0;
    bool violated = true;
    for (const GLITERAL& l : c.getBody()) {
        const uint32_t b = l.getAtom().getIndex();
        if (isAggregateAtom[b]) aggregateData(l.getAtom());
        const TruthValue v = I[b];
        if (v == TruthValue::UNDEFINED) {
            ++(l.isNegative() ? c.undefinedNegative : c.undefinedPositive);
            violated = false;
        } else if (l.isNegative() ? isTrueOrMustBeTrueValue(v) : v == TruthValue::FALSE) {
            c.satisfied = 1;
            violated = false;
        }
    }
    return !violated;
}

}  // namespace

// Stops at the first violated constraint after storing its counts. Later constraints keep the
// counts of CONSTRAINT_COUNTS{} and the flags set by buildConstraintLists.
bool MODEL_GENERATOR::InitConstraints(GINTERPRET& I) {
    auto aggregateData = [this](GATOM g) { RecordAggregateData(g); };
    const size_t n = constraints->size();
    // The flags were set up with the lists: PAIR_CONSTRAINT for pairs.
    constraintCounts.assign(n, CONSTRAINT_COUNTS{});
    for (size_t ci = 0; ci < n; ++ci) {
        // The counters are computed in the constraint's own fields and kept
        // in the dense arrays, which the search reads and updates.
        GCONSTRAINT& c = (*constraints)[ci];
        const bool ok = initClause(c, I, isAggregateAtom, aggregateData);
        if (constraintSatisfied[ci] != PAIR_CONSTRAINT) constraintSatisfied[ci] = uint8_t(c.satisfied);
        constraintCounts[ci] = {c.undefinedPositive, c.undefinedNegative};
        if (!ok) return false;
    }
    return true;
}

// Never fails: each violated weak constraint adds its weight at its level to I's cost.
void MODEL_GENERATOR::InitWeakConstraints(GINTERPRET& I) {
    auto aggregateData = [this](GATOM g) { RecordAggregateData(g); };
    for (size_t w = 0; w < weakConstraints->size(); ++w)
        if (!initClause((*weakConstraints)[w], I, isAggregateAtom, aggregateData))
            I.addCost(weakLevel[w], weakWeight[w]);
}

// Each trail undoes back to d and hands every recorded key to its callback. Counts that the search
// decremented are incremented again and the reverse. Keys: stepTrail uses 2*atom + (1 for the true
// marks), so 7 is atom 3's true mark. constraintCountTrail uses 2*constraint + (1 for negative).
// ruleCountTrail uses 8*rule + change kind. ruleValueTrail uses 2*rule + (1 for supportedAtom),
// and passes the value to restore.
void MODEL_GENERATOR::undoCounters(int d) {
    shortStack.undo(d);
    supportStack.undo(d);
    intStack.undo(d);
    satisfiedTrail.undo(d, [flags = constraintSatisfied.data()](uint32_t c) { flags[c] = 0; });
    // The table is picked before it is indexed: GCC 12 with its shift check
    // (-fsanitize=shift) drops the index of a shift inside the subscript of
    // a conditional pointer, "(c ? p : q)[k >> 1]", on the second branch,
    // and would clear q[0] instead.
    stepTrail.undo(d, [stepFalse = steppedFalse.data(), stepTrue = steppedTrue.data()](uint32_t k) {
        uint8_t* const marks = (k & 1) ? stepTrue : stepFalse;
        marks[k >> 1] = 0;
    });
    constraintCountTrail.undo(d, [counts = constraintCounts.data()](uint32_t k) {
        CONSTRAINT_COUNTS& c = counts[k >> 1];
        ++((k & 1) ? c.undefinedNegative : c.undefinedPositive);
    });
    ruleCountTrail.undo(d, [counts = ruleCounts.data()](uint32_t k) {
        RULE_COUNTS& c = counts[k >> 3];
        switch (RuleCountChange(k & 7)) {
        case HEAD_DECREASED: ++c.undefinedHead; break;
        case POSITIVE_DECREASED: ++c.undefinedPositiveBody; break;
        case NEGATIVE_DECREASED: ++c.undefinedNegativeBody; break;
        case MBT_HEAD_INCREASED: --c.mustBeTrueHead; break;
        case MBT_POSITIVE_INCREASED: --c.mustBeTruePositiveBody; break;
        case MBT_POSITIVE_DECREASED: ++c.mustBeTruePositiveBody; break;
        }
    });
    ruleValueTrail.undo(d, [counts = ruleCounts.data()](uint32_t k, uint32_t value) {
        RULE_COUNTS& c = counts[k >> 1];
        if (k & 1)
            c.supportedAtom = value;
        else
            c.satisfactionState = uint8_t(value);
    });
}

// Empties every trail without restoring any value, so it belongs after the counters are no longer
// needed.
void MODEL_GENERATOR::clearCounters() {
    shortStack.clear();
    supportStack.clear();
    intStack.clear();
    satisfiedTrail.clear();
    stepTrail.clear();
    constraintCountTrail.clear();
    ruleCountTrail.clear();
    ruleValueTrail.clear();
}

// Releases the occurrence lists and the counter tables; std::vector::clear keeps their capacity.
void MODEL_GENERATOR::ClearOccurrenceLists() {
    for (OCCURRENCES* o : {&headOccurrences, &positiveOccurrences, &negativeOccurrences}) {
        o->offsets.clear();
        o->rules.clear();
        o->boundary.clear();
    }
    for (POSITIONS* p : {&positiveConstraintOccurrences, &negativeConstraintOccurrences, &positiveWeakOccurrences,
                         &negativeWeakOccurrences}) {
        p->offsets.clear();
        p->items.clear();
    }
    constraintLists.clear();
    constraintItems.clear();
    steppedFalse.clear();
    steppedTrue.clear();
    pairAtom.clear();
    potentialSupport.clear();
    ruleCounts.clear();
    ruleShapes.clear();
    ruleAtoms.clear();
    aggregateOccurrences.clear();
    aggregateAtoms.clear();
    aggregateSetDecided.clear();
    aggregateBase.clear();
}

void MODEL_GENERATOR::Cleanup() {
    ClearOccurrenceLists();
    chosenFlags.clear();
    chosenAtoms.clear();
    handledPositive.clear();
    handledNegative.clear();
    positiveScores.clear();
    negativeScores.clear();
    clearCounters();
    queue.clear();
    queueHead = 0;
    if (gusOn) {
        // Only entries not yet taken from the queue, from componentQueueHead on, have their queued
        // flag reset.
        for (size_t i = componentQueueHead; i < componentQueue.size(); ++i) componentQueued[componentQueue[i]] = 0;
        componentQueue.clear();
        componentQueueHead = 0;
    }
    // costBound is cleared only when an optimum was found.
    if (optimumFound) costBound.clear();
}

}  // namespace quarn
