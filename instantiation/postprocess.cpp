// Post-processing of the ground rules (GROUNDING::RemoveSatisfiedRules) and
// the test that skips constraints of one form that can never be violated
// (GROUNDING::IsRedundantConstraint).
#include "core/program.h"
#include "instantiation/grounding.h"

namespace quarn {

// Maps the ground atom number to its predicate-local id through gatomOwner. An atom with no owner
// is never true.
bool GROUNDING::IsTrueInI(GATOM atom) const {
    const uint32_t g = atom.getIndex();
    if (g >= gatomOwner.size() || gatomOwner[g] == NO_ATOM) return false;
    return atoms[GroundAtomsTable.getPredIndex(g)].inI(gatomOwner[g]) == IS_TRUE;
}

void GROUNDING::RemoveSatisfiedRules() {
    // The undefined part of I is rebuilt from the heads of the rules kept.
    for (PREDICATE_ATOMS& store : atoms) {
        // Only ids still marked IS_UNDEFINED are reset; ids that are stale or have since become
        // true keep their value.
        for (uint32_t id : store.parts[PART_I_UNDEFINED].ids)
            if (store.inI(id) == IS_UNDEFINED) store.setI(id, NOT_IN);
        store.parts[PART_I_UNDEFINED].clear();
        store.staleUndefined = 0;
    }
    size_t k = 0;
    while (k < GroundIDB.size()) {
        GRULE& rule = GroundIDB[k];
        bool remove = false;
        for (GATOM h : *rule.getHead()) remove = remove || IsTrueInI(h);
        if (!remove && rule.getBody()) {
            const GCONJUNCTION& body = *rule.getBody();
            for (auto it = body.neg_begin(); it != body.neg_end() && !remove; ++it) remove = IsTrueInI(it->getAtom());
        }
        if (remove) {
            // Swap-remove, so the order of GroundIDB is not kept. For example, removing the rule
            // at index 2 of 5 moves the rule from index 4 into index 2.
            if (k + 1 < GroundIDB.size()) GroundIDB[k] = std::move(GroundIDB.back());
            GroundIDB.pop_back();
            continue;  // the moved rule is examined at this place
        }
        for (GATOM h : *rule.getHead()) {
            const uint32_t g = h.getIndex();
            if (g >= gatomOwner.size() || gatomOwner[g] == NO_ATOM) continue;
            PREDICATE_ATOMS& store = atoms[GroundAtomsTable.getPredIndex(g)];
            const uint32_t id = gatomOwner[g];
            // An atom already true or undefined is skipped, so each id enters the undefined list
            // at most once, however many kept rules have it in their head.
            if (store.inI(id) != NOT_IN) continue;
            store.setI(id, IS_UNDEFINED);
            store.parts[PART_I_UNDEFINED].ids.push_back(id);
        }
        if (GCONJUNCTION* body = rule.getBody()) {
            size_t i = 0;
            // After a removal i stays where it is, so the literal shifted into place is tested
            // next.
            while (i < body->getFirstNegative()) {
                if (IsTrueInI((*body)[i].getAtom()))
                    body->remove(i);
                else
                    ++i;
            }
            // An emptied body is no body, as for instances stored without one.
            if (body->empty()) rule.setBody(nullptr);
        }
        ++k;
    }
    statistics->dropValueSets();
}

// found becomes the only rule of the subprogram whose head holds the literal's predicate, or null
// when there is none or more than one. The subprogram is identified by its position in
// graph.subprograms, so program must be one of its elements. Null answers are cached too.
bool GROUNDING::FindSingleDefiningRule(const PROGRAM& program, const LITERAL& literal, const RULE*& found) const {
    // Answers are kept per subprogram and predicate: many constraints ask
    // about the same few predicates.
    const uint64_t predicate = literal.getAtom().getPredIndex();
    const size_t component = size_t(&program - graph.subprograms.data());
    const uint64_t key = (uint64_t(component) << 32) ^ predicate;
    if (auto it = definingRules.find(key); it != definingRules.end()) {
        found = it->second;
        return found != nullptr;
    }
    found = nullptr;
    for (const RULE* rule : program.rules) {
        bool defines = false;
        if (rule->getHead())
            for (const ATOM& h : *rule->getHead()) defines = defines || h.getPredIndex() == predicate;
        if (!defines) continue;
        if (found) {
            found = nullptr;
            break;
        }
        found = rule;
    }
    definingRules.emplace(key, found);
    return found != nullptr;
}

namespace {

bool isIntensional(const ATOM& atom) {
    const PREDICATE_NAMES::TYPE k = atom.getKind();
    return k == PREDICATE_NAMES::IDB || k == PREDICATE_NAMES::QUERY;
}

}  // namespace

// The constraint is skipped when its first intensional positive literal q has no component. It is
// also skipped when every later intensional positive literal has q's arguments, repeats no earlier
// predicate, and has the same single defining rule as q. This needs at least one such later
// literal and a rule whose head atoms all share their arguments.
bool GROUNDING::IsRedundantConstraint(const CONSTRAINT& constraint) const {
    const CONJUNCTION& body = constraint.getBody();
    auto q = body.pos_begin();
    while (q != body.pos_end() && !isIntensional(q->getAtom())) ++q;
    if (q == body.pos_end()) return false;
    const unsigned qp = unsigned(q->getAtom().getPredIndex());
    if (!graph.hasNode(qp) || graph.componentOfNode(qp) == DG_NO_COMPONENT) return true;
    const PROGRAM& program = graph.subprograms[graph.componentOfNode(qp)];
    const RULE* defining = nullptr;
    if (!FindSingleDefiningRule(program, *q, defining)) return false;
    bool later = false;
    for (auto r = q + 1; r != body.pos_end(); ++r) {
        if (!isIntensional(r->getAtom())) continue;
        later = true;
        const unsigned rp = unsigned(r->getAtom().getPredIndex());
        if (!graph.hasNode(rp) || graph.componentOfNode(rp) == DG_NO_COMPONENT) return true;
        if (r->getAtom().getParams() != q->getAtom().getParams()) return false;
        for (auto before = body.begin(); before != r; ++before)
            if (before->getAtom().getPredIndex() == r->getAtom().getPredIndex()) return false;
        const RULE* other = nullptr;
        if (!FindSingleDefiningRule(program, *r, other) || other != defining) return false;
    }
    if (!later) return false;
    const DISJUNCTION& head = *defining->getHead();
    for (const ATOM& h : head)
        if (h.getParams() != head[0].getParams()) return false;
    return true;
}

}  // namespace quarn
