#include "brute_force.h"

#include <algorithm>

#include "core/internal_error.h"

namespace quarn {

namespace {

// The program over local numbers 0..n-1 (the head atoms), as bit masks;
// a body atom that heads no rule is false in every model.
struct MASKS {
    uint64_t head = 0, pos = 0, neg = 0;
    bool impossible = false;  // a positive body atom heads no rule
};

struct LOCAL_PROGRAM {
    std::vector<uint32_t> atoms;  // local -> global, ascending
    std::vector<MASKS> rules;
    std::vector<MASKS> constraints;

    uint64_t bit(uint32_t global, bool& known) const {
        auto it = std::lower_bound(atoms.begin(), atoms.end(), global);
        known = it != atoms.end() && *it == global;
        return known ? uint64_t(1) << (it - atoms.begin()) : 0;
    }
    void body(const GCONJUNCTION& b, MASKS& m) const {
        for (const GLITERAL& l : b) {
            bool known = false;
            const uint64_t x = bit(l.getAtom().getIndex(), known);
            if (l.isNegative())
                m.neg |= x;
            else if (known)
                m.pos |= x;
            else
                m.impossible = true;
        }
    }

    LOCAL_PROGRAM(const std::vector<GRULE>& R, const std::vector<GCONSTRAINT>& C, unsigned maxAtoms) {
        for (const GRULE& r : R)
            for (GATOM h : *r.getHead()) atoms.push_back(h.getIndex());
        std::sort(atoms.begin(), atoms.end());
        atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
        if (atoms.size() > maxAtoms || atoms.size() > 62) internalError("brute force: too many atoms");
        for (const GRULE& r : R) {
            MASKS m;
            bool known = false;
            for (GATOM h : *r.getHead()) m.head |= bit(h.getIndex(), known);
            if (r.getBody()) body(*r.getBody(), m);
            rules.push_back(m);
        }
        for (const GCONSTRAINT& c : C) {
            MASKS m;
            body(c.getBody(), m);
            constraints.push_back(m);
        }
    }

    // Every rule (with its negative body read against `reductBy`) and, when
    // asked, every constraint holds in M.
    bool satisfies(uint64_t M, uint64_t reductBy, bool withConstraints) const {
        for (const MASKS& r : rules) {
            if (r.impossible || (r.pos & M) != r.pos || (r.neg & reductBy)) continue;
            if (!(r.head & M)) return false;
        }
        if (withConstraints)
            for (const MASKS& c : constraints)
                if (!c.impossible && (c.pos & M) == c.pos && !(c.neg & M)) return false;
        return true;
    }
    // M is a model and no proper subset is a model of the reduct by M.
    bool stable(uint64_t M) const {
        if (!satisfies(M, M, true)) return false;
        if (M == 0) return true;
        // Proper subsets of M, by enumeration.
        for (uint64_t S = (M - 1) & M;; S = (S - 1) & M) {
            if (satisfies(S, M, false)) return false;
            if (S == 0) break;
        }
        return true;
    }
    // The mask of a global model; false when it holds an atom heading no rule.
    bool mask(const GMODEL& model, uint64_t& M) const {
        M = 0;
        for (uint32_t a : model) {
            bool known = false;
            M |= bit(a, known);
            if (!known) return false;
        }
        return true;
    }
    GMODEL global(uint64_t M) const {
        GMODEL g;
        for (size_t i = 0; i < atoms.size(); ++i)
            if (M >> i & 1) g.push_back(atoms[i]);
        return g;
    }
};

}  // namespace

std::vector<GMODEL> bruteForceAnswerSets(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                                         unsigned maxAtoms) {
    const LOCAL_PROGRAM p(rules, constraints, maxAtoms);
    std::vector<GMODEL> result;
    const uint64_t all = p.atoms.size() == 64 ? ~uint64_t(0) : (uint64_t(1) << p.atoms.size()) - 1;
    for (uint64_t M = 0;; ++M) {
        if (p.stable(M)) result.push_back(p.global(M));
        if (M == all) break;
    }
    std::sort(result.begin(), result.end());
    return result;
}

bool isAnswerSet(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const GMODEL& model) {
    const LOCAL_PROGRAM p(rules, constraints, 62);
    uint64_t M;
    return p.mask(model, M) && p.stable(M);
}

bool isModel(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints, const GMODEL& model) {
    const LOCAL_PROGRAM p(rules, constraints, 62);
    uint64_t M;
    return p.mask(model, M) && p.satisfies(M, M, true);
}

}  // namespace quarn
