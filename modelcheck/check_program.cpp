#include "check_program.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "analysis/depgraph.h"
#include "core/internal_error.h"
#include "model_check.h"
#include "sat_solver.h"

namespace quarn {

bool ReuseCheckState = true;
char** unfoundedAtomsOutput = nullptr;
char* unfoundedSetFoundOutput = nullptr;

namespace {

// The candidate set of a check over the whole program: its storage is kept
// between checks.
std::vector<char> CheckSet;

std::vector<char>& checkSetScratch() { return CheckSet; }

bool trueOrMustBeTrue(const GINTERPRET& I, GATOM a) { return isTrueOrMustBeTrueValue(I[a.getIndex()]); }

// Whether a rule takes part in the check: not when its body is false or a
// positive body atom is also a head atom, nor when its head is empty, has a
// true atom outside the set, or has no true atom at all.
bool ruleEntersCheck(const GRULE& rule, const GINTERPRET& I, const char* set) {
    const GDISJUNCTION* head = rule.getHead();
    const GCONJUNCTION* body = rule.getBody();
    if (body)
        for (const GLITERAL& l : *body) {
            const GATOM b = l.getAtom();
            if (l.isNegative()) {
                if (trueOrMustBeTrue(I, b)) return false;
            } else {
                if (I[b.getIndex()] == TruthValue::FALSE) return false;
                if (head && std::find(head->begin(), head->end(), b) != head->end()) return false;
            }
        }
    if (!head || head->empty()) return false;
    bool anyTrue = false;
    for (GATOM h : *head)
        if (trueOrMustBeTrue(I, h)) {
            if (!set[h.getIndex()]) return false;
            anyTrue = true;
        }
    return anyTrue;
}

// The first check rule: a fact whose head is every atom of the set that is
// chosen or must-be-true, ascending. Every true atom that was not chosen was
// derived from a rule that supports it, so an unfounded set holds a chosen
// (or must-be-true) atom; requiring one keeps the solver from finding sets
// that the generator's propagation rules out anyway. Should none of the
// atoms left be chosen, any non-empty unfounded set is asked for instead,
// which keeps the check exact for any interpretation.
void appendFirstCheckRule(const GINTERPRET& I, const char* chosen, const char* set, std::vector<GRULE>& checkRules) {
    GDISJUNCTION head;
    for (uint32_t a = 0; a < I.size(); ++a)
        if (set[a] && ((chosen && chosen[a]) || I[a] == TruthValue::MUST_BE_TRUE)) head.push_back(GATOM::fromIndex(a));
    if (head.empty())
        for (uint32_t a = 0; a < I.size(); ++a)
            if (set[a]) head.push_back(GATOM::fromIndex(a));
    checkRules.emplace_back(std::move(head));
}

template <typename RULES, typename GET>
unsigned buildCheckProgram(const RULES& rules, GET rule, const GINTERPRET& I, const char* chosen, const char* set,
                           std::vector<GRULE>& checkRules, std::vector<GCONSTRAINT>& checkConstraints) {
    appendFirstCheckRule(I, chosen, set, checkRules);
    unsigned built = 0;
    for (const auto& item : rules) {
        CheckBuilder builder(checkRules, checkConstraints);
        if (BuildCheckRule(rule(item), I, set, builder, 1)) ++built;
    }
    return built;
}

// The search of an unfounded set in a built check program over the set:
// false (the check fails) when the solver finds one, or at once when no
// rule but the first check rule was built (then the first atom of the first
// check rule alone is unfounded).
bool solveCheckProgram(unsigned built, const std::vector<GRULE>& checkRules,
                       const std::vector<GCONSTRAINT>& checkConstraints, const char* set, const GINTERPRET& I) {
    char* output = unfoundedAtomsOutput ? *unfoundedAtomsOutput : nullptr;
    if (built > 0) {
        if (!satSolve(checkRules, checkConstraints, set, output, I.size())) return true;
    } else if (output) {
        std::memset(output, 0, I.size());
        const GDISJUNCTION& first = *checkRules.front().getHead();
        if (!first.empty()) output[first.front().getIndex()] = 1;
    }
    if (unfoundedSetFoundOutput) *unfoundedSetFoundOutput = 1;
    return false;
}

// The check program read straight into clauses, as satSolve would read the
// rules and constraints BuildCheckProgram appends: the first check rule,
// then the reversed rules in rule order, then the constraints in rule
// order. No rule object is made; the buffers keep their storage between
// checks. Returns the number of rules that gave a clause (as
// BuildCheckProgram), and the first atom of the first check rule in `first`
// (-1 when it has none).
class CHECK_CLAUSE_BUILDER {
public:
    template <typename RULES, typename GET>
    unsigned build(const RULES& rules, GET rule, const GINTERPRET& I, const char* chosen, const char* set,
                   int64_t& first) {
        clauses.clear();
        constraints.clear();
        first = -1;
        for (uint32_t a = 0; a < I.size(); ++a)
            if (set[a] && ((chosen && chosen[a]) || I[a] == TruthValue::MUST_BE_TRUE)) addFirst(a, first);
        if (first < 0)
            for (uint32_t a = 0; a < I.size(); ++a)
                if (set[a]) addFirst(a, first);
        clauses.endClause();

        unsigned built = 0;
        for (const auto& item : rules)
            if (addRule(rule(item), I, set)) ++built;
        // The constraints come after every rule.
        size_t from = 0;
        for (const uint32_t to : constraints.ends) {
            clauses.literals.insert(clauses.literals.end(), constraints.literals.begin() + std::ptrdiff_t(from),
                                    constraints.literals.begin() + std::ptrdiff_t(to));
            clauses.endClause();
            from = to;
        }
        return built;
    }

    const CHECK_CLAUSES& result() const { return clauses; }

private:
    void addFirst(uint32_t a, int64_t& first) {
        if (first < 0) first = a;
        clauses.addLiteral(a, false);
    }

    // The reversed form of one rule, under the conditions of BuildCheckRule.
    bool addRule(const GRULE& rule, const GINTERPRET& I, const char* set) {
        if (!ruleEntersCheck(rule, I, set)) return false;
        const GDISJUNCTION* head = rule.getHead();
        const GCONJUNCTION* body = rule.getBody();

        // Candidate positive body atoms as the head, true head atoms as the
        // body; without the former the clause is a constraint's.
        bool anyHead = false;
        if (body)
            for (auto l = body->pos_begin(); l != body->pos_end(); ++l) {
                const uint32_t b = l->getAtom().getIndex();
                if (!set[b]) continue;
                clauses.addLiteral(b, false);
                anyHead = true;
            }
        CHECK_CLAUSES& out = anyHead ? clauses : constraints;
        for (GATOM h : *head)
            if (trueOrMustBeTrue(I, h)) out.addLiteral(h.getIndex(), true);
        out.endClause();
        return true;
    }

    CHECK_CLAUSES clauses;
    CHECK_CLAUSES constraints;
};

CHECK_CLAUSE_BUILDER Builder;

CHECK_CLAUSE_BUILDER& clauseBuilder() { return Builder; }

// The search of an unfounded set, with the check program built straight as
// clauses: the same verdict, set and flag as solveCheckProgram on the
// program BuildCheckProgram builds.
template <typename RULES, typename GET>
bool solveCheckClauses(const RULES& rules, GET rule, const GINTERPRET& I, const char* chosen, const char* set) {
    CHECK_CLAUSE_BUILDER& builder = clauseBuilder();
    int64_t first = -1;
    const unsigned built = builder.build(rules, rule, I, chosen, set, first);
    char* output = unfoundedAtomsOutput ? *unfoundedAtomsOutput : nullptr;
    if (built > 0) {
        if (!satSolveClauses(builder.result(), set, output, I.size())) return true;
    } else if (output) {
        std::memset(output, 0, I.size());
        if (first >= 0) output[first] = 1;
    }
    if (unfoundedSetFoundOutput) *unfoundedSetFoundOutput = 1;
    return false;
}

void recordInnerCheckTime(double seconds) { worstInnerCheckTime = std::max(worstInnerCheckTime, seconds); }

}  // namespace

bool BuildCheckRule(const GRULE& rule, const GINTERPRET& I, const char* set, CheckBuilder& builder, int reversed) {
    // 1. and 2.: the rule enters the check at all.
    if (!ruleEntersCheck(rule, I, set)) return false;
    const GDISJUNCTION* head = rule.getHead();
    const GCONJUNCTION* body = rule.getBody();

    // 3. Candidate positive body atoms: the new head (reversed) or body.
    if (body)
        for (auto l = body->pos_begin(); l != body->pos_end(); ++l) {
            const GATOM b = l->getAtom();
            if (!set[b.getIndex()]) continue;
            if (reversed)
                builder.addHead(b);
            else
                builder.addBody(b);
        }
    // 4. True head atoms: the new body (reversed) or head.
    for (GATOM h : *head) {
        if (!trueOrMustBeTrue(I, h)) continue;
        if (reversed)
            builder.addBody(h);
        else
            builder.addHead(h);
    }

    // 5. A rule with a head, else a constraint.
    if (!builder.noHead) {
        if (builder.noBody)
            builder.checkRules.emplace_back(std::move(builder.head));
        else
            builder.checkRules.emplace_back(std::move(builder.head), std::move(builder.body));
    } else {
        builder.checkConstraints.emplace_back(std::move(builder.body));
    }
    return true;
}

unsigned BuildCheckProgram(const std::vector<GRULE*>& rules, const GINTERPRET& I, const char* chosen,
                           const char* set, std::vector<GRULE>& checkRules,
                           std::vector<GCONSTRAINT>& checkConstraints) {
    return buildCheckProgram(rules, [](const GRULE* r) -> const GRULE& { return *r; }, I, chosen, set, checkRules,
                             checkConstraints);
}

unsigned BuildCheckProgram(const std::vector<GRULE>& rules, const GINTERPRET& I, const char* chosen,
                           const char* set, std::vector<GRULE>& checkRules,
                           std::vector<GCONSTRAINT>& checkConstraints) {
    return buildCheckProgram(rules, [](const GRULE& r) -> const GRULE& { return r; }, I, chosen, set, checkRules,
                             checkConstraints);
}

bool RunInnerCheck(const std::vector<GRULE*>& rules, const GINTERPRET& I, const char* chosen, const char* set,
                   unsigned count, InnerCheckMethod method) {
    maxInnerCheckAtoms = std::max(maxInnerCheckAtoms, count);
    CHECK_CLOCK clock;
    bool passed = true;
    if (count != 0) {
        if (method != InnerCheckMethod::SAT_SOLVER) internalError("model check");
        if (ReuseCheckState) {
            passed = solveCheckClauses(rules, [](const GRULE* r) -> const GRULE& { return *r; }, I, chosen, set);
        } else {
            std::vector<GRULE> checkRules;
            std::vector<GCONSTRAINT> checkConstraints;
            const unsigned built = BuildCheckProgram(rules, I, chosen, set, checkRules, checkConstraints);
            passed = solveCheckProgram(built, checkRules, checkConstraints, set, I);
        }
    }
    recordInnerCheckTime(clock.elapsed());
    return passed;
}

bool RunInnerCheckProgram(const DEPGRAPH<GATOM>& graph, const std::vector<GRULE>& rules, const GINTERPRET& I,
                          const char* chosen, int reduce, InnerCheckMethod method) {
    std::vector<char>& set = checkSetScratch();
    unsigned count = CollectCandidates(I, set);
    if (reduce) {
        ReduceToFixpoint(rules, I, set.data(), count);
        if (count == 0) return true;
        // What the reduction leaves in a head-cycle-free program is unfounded.
        if (graph.isHCF()) return false;
    }

    maxInnerCheckAtoms = std::max(maxInnerCheckAtoms, count);
    CHECK_CLOCK clock;
    bool passed = true;
    if (count != 0) {
        // The reduction alone decides only head-cycle-free programs: a caller
        // that said so of a program whose ground graph is not is wrong.
        if (method != InnerCheckMethod::SAT_SOLVER) internalError("model check");
        if (ReuseCheckState) {
            passed = solveCheckClauses(rules, [](const GRULE& r) -> const GRULE& { return r; }, I, chosen, set.data());
        } else {
            std::vector<GRULE> checkRules;
            std::vector<GCONSTRAINT> checkConstraints;
            const unsigned built = BuildCheckProgram(rules, I, chosen, set.data(), checkRules, checkConstraints);
            passed = solveCheckProgram(built, checkRules, checkConstraints, set.data(), I);
        }
    }
    recordInnerCheckTime(clock.elapsed());
    return passed;
}

void resetCheckProgramState() {
    CheckSet = std::vector<char>();
    Builder = CHECK_CLAUSE_BUILDER();
}

}  // namespace quarn
