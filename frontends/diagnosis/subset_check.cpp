#include "frontends/diagnosis/subset_check.h"

#include <set>
#include <string_view>

#include "core/ground_atom.h"
#include "core/predicates.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/diagnosis/rewriting.h"

namespace quarn {

namespace {

bool CheckNeeded = false;

bool isAb(const ATOM& atom) { return atom.getName() == "ab"; }

bool hasPositiveAb(const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (!l.isNegative() && isAb(l.getAtom())) return true;
    return false;
}

bool hasNegative(const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (l.isNegative()) return true;
    return false;
}

// What a ground atom is to the test.
enum class Role : uint8_t {
    Plain,      // an atom of the theory: derived by the ground rules
    Selection,  // _sol(i): fixed by the subset under test
    Encoding,   // an atom of the guess or of the copies: left out
};

// The predicates of the guess and of the minimality encoding (copies are
// "=" + the name of the copied predicate).
bool isEncodingName(std::string_view name) {
    static const std::set<std::string_view> generated = {"_notsol", "_sol1", "_eq",    "_fact",
                                                         "_isntsol", "_succ", "_notobs", "_hyp"};
    return name.starts_with('=') || generated.count(name) != 0;
}

// The ground theory: the ground rules and constraints that hold no atom of
// the encoding, built once after instantiation (the atoms are frozen then).
struct GROUND_THEORY {
    bool built = false;
    bool decidable = true;           // no disjunctive rule among them
    std::vector<Role> roles;         // one per ground atom, [0, GroundAtomCount)
    std::vector<uint32_t> numbers;   // the hypothesis number of a Selection atom, [0, GroundAtomCount)
    std::vector<size_t> rules;       // indices into GroundIDB
    std::vector<size_t> constraints; // indices into GroundConstraints
};

GROUND_THEORY Theory;

bool keeps(const GCONJUNCTION* body) {
    if (body)
        for (const GLITERAL& l : *body)
            if (Theory.roles[l.getAtom().getIndex()] == Role::Encoding) return false;
    return true;
}

void buildTheory() {
    Theory.built = true;
    const uint32_t count = uint32_t(GroundAtomCount);
    Theory.roles.assign(count, Role::Plain);
    Theory.numbers.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const ATOM a = GroundAtomsTable.get(i);
        const std::string& name = a.getName();
        if (name == "_sol") {
            Theory.roles[i] = Role::Selection;
            Theory.numbers[i] = uint32_t(selectedNumber(a, diagHypotheses.size()));
        } else if (isEncodingName(name)) {
            Theory.roles[i] = Role::Encoding;
        }
    }
    for (size_t r = 0; r < GroundIDB.size(); ++r) {
        const GDISJUNCTION* head = GroundIDB[r].getHead();
        if (!head || head->empty()) continue;
        bool keep = keeps(GroundIDB[r].getBody());
        // The guess _sol(i) v _notsol(i) is replaced by the subset.
        for (const GATOM a : *head)
            if (Theory.roles[a.getIndex()] != Role::Plain) keep = false;
        if (!keep) continue;
        // The rewriting refuses disjunctive theories; rules that reach the
        // program by another way (object inheritance) leave the test
        // undecided.
        if (head->size() != 1) Theory.decidable = false;
        Theory.rules.push_back(r);
    }
    for (size_t c = 0; c < GroundConstraints.size(); ++c)
        if (keeps(&GroundConstraints[c].getBody())) Theory.constraints.push_back(c);
}

// The truth of the atoms under one selection of hypotheses.
class EVALUATION {
public:
    EVALUATION(const std::vector<uint8_t>& chosen, const std::vector<uint8_t>& certain)
        : chosen(chosen), certain(certain) {}

    // The least model of the ground theory's reduct by `assumed`: a negative
    // literal holds when its atom is not in `assumed`.
    std::vector<uint8_t> leastModel(const std::vector<uint8_t>& assumed) const {
        std::vector<uint8_t> model = certain;
        for (bool changed = true; changed;) {
            changed = false;
            for (const size_t r : Theory.rules) {
                const GATOM head = GroundIDB[r].getHead()->front();
                if (model[head.getIndex()]) continue;
                if (!bodyHolds(GroundIDB[r].getBody(), model, assumed)) continue;
                model[head.getIndex()] = 1;
                changed = true;
            }
        }
        return model;
    }

    bool bodyHolds(const GCONJUNCTION* body, const std::vector<uint8_t>& positive,
                   const std::vector<uint8_t>& assumed) const {
        if (!body) return true;
        for (const GLITERAL& l : *body)
            if (holds(l.getAtom(), l.isNegative() ? assumed : positive) == l.isNegative()) return false;
        return true;
    }

private:
    bool holds(GATOM a, const std::vector<uint8_t>& in) const {
        const uint32_t i = a.getIndex();
        if (Theory.roles[i] == Role::Selection) return chosen[Theory.numbers[i]] != 0;
        return in[i] != 0;
    }

    const std::vector<uint8_t>& chosen;   // per hypothesis number, [0, hypotheses]
    const std::vector<uint8_t>& certain;  // per ground atom: true after instantiation
};

// Whether the selection `chosen` is a diagnosis: the theory with it has a
// model (its well-founded model, total on these stratified theories) that
// violates no constraint.
bool isDiagnosis(const std::vector<uint8_t>& chosen, const std::vector<uint8_t>& certain) {
    const EVALUATION e(chosen, certain);
    // Alternating fixpoint: `low` grows to the well-founded true atoms,
    // `high` = the atoms not well-founded false.
    std::vector<uint8_t> low = certain;
    std::vector<uint8_t> high;
    for (;;) {
        high = e.leastModel(low);
        std::vector<uint8_t> next = e.leastModel(high);
        if (next == low) break;
        low = std::move(next);
    }
    // Not total: no single model to judge (the refused theories only).
    if (low != high) return false;
    for (const size_t c : Theory.constraints)
        if (e.bodyHolds(&GroundConstraints[c].getBody(), low, low)) return false;
    return true;
}

}  // namespace

void decideSubsetCheck(const std::vector<CONSTRAINT>& constraints, size_t theoryConstraints,
                       const std::vector<LITERAL>& observations) {
    bool decide = true;
    if (FRONTEND == FRONTEND_DIAGNOSIS_REITER) {
        // More "ab" atoms make fewer theory atoms true and so break fewer
        // constraints, unless a constraint asks for an "ab" atom.
        for (size_t i = 0; i < theoryConstraints; ++i)
            if (hasPositiveAb(constraints[i].getBody())) decide = false;
        for (const LITERAL& o : observations)
            if (o.isNegative() && isAb(o.getAtom())) decide = false;
        for (const uint64_t negated : StronglyNegatedPredicates)
            if (PredicatesTable.getName(negated) == "-ab") decide = false;
    } else {
        // More hypotheses derive more (the rules are positive) and so break
        // positive constraints only.
        for (size_t i = 0; i < theoryConstraints; ++i)
            if (hasNegative(constraints[i].getBody())) decide = false;
    }
    CheckNeeded = !decide;
    Theory = GROUND_THEORY{};
}

bool subsetCheckNeeded() { return CheckNeeded; }

bool isSubsetMinimalSelection(const std::vector<uint32_t>& selected, const VATOMSET* trueAtoms) {
    if (selected.empty()) return true;
    if (!Theory.built) buildTheory();
    // Without a single model per subset there is nothing to judge: the
    // answer set stands, as single removals left it.
    if (!Theory.decidable) return true;
    std::vector<uint8_t> certain(Theory.roles.size(), 0);
    if (trueAtoms)
        for (size_t p = 0; p < trueAtoms->size(); ++p)
            for (const ATOM& a : (*trueAtoms)[p])
                if (const auto [i, found] = GroundAtomsTable.find(a); found && i < certain.size()) certain[i] = 1;
    // Every proper subset, counted in binary over the selected numbers from
    // the empty one up to the one before the whole selection.
    std::vector<uint8_t> chosen(diagHypotheses.size() + 1, 0);
    size_t ones = 0;
    while (ones < selected.size()) {
        if (isDiagnosis(chosen, certain)) return false;
        // Some number is not chosen yet, so the carry stops inside.
        size_t b = 0;
        for (; chosen[selected[b]]; ++b, --ones) chosen[selected[b]] = 0;
        chosen[selected[b]] = 1;
        ++ones;
    }
    return true;
}

void resetSubsetCheck() {
    CheckNeeded = false;
    Theory = GROUND_THEORY();
}

}  // namespace quarn
