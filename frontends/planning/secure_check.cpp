#include "frontends/planning/secure_check.h"

#include <algorithm>
#include <iostream>

#include "analysis/basic_rewriting.h"
#include "core/aggregate.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/complement_loops.h"
#include "frontends/planning/mux_stratification.h"
#include "frontends/planning/records.h"

namespace quarn {

namespace {

// The bounds of the ground aggregate functions after instantiation.
std::vector<AGGREGATESTATE> instantiatedAggregateStates;

bool isAction(GATOM a) { return actionMask && actionMask->contains(a); }

bool trueIn(const GINTERPRET& I, GATOM a) { return isTrueValue(I.getValue(a)); }

// An action literal that the interpretation falsifies.
bool falsifiedAction(const GLITERAL& l, const GINTERPRET& I) {
    if (!isAction(l.getAtom())) return false;
    const TruthValue v = I.getValue(l.getAtom());
    return l.isNegative() ? isTrueOrMustBeTrueValue(v) : v == TruthValue::FALSE;
}

bool hasFalsifiedAction(const GCONJUNCTION* body, const GINTERPRET& I) {
    if (!body) return false;
    for (const GLITERAL& l : *body)
        if (falsifiedAction(l, I)) return true;
    return false;
}

GATOM specialAtom(const char* name) { return GATOM(ATOM(name, PREDICATE_NAMES::IDB)); }

// While it lives, the aggregate functions hold the bounds of instantiation;
// afterwards they hold again what the suspended search had left in them.
class InstantiatedAggregateBounds {
public:
    InstantiatedAggregateBounds() {
        const uint32_t n = std::min<uint32_t>(AggregateFunctionsTable.size(),
                                              uint32_t(instantiatedAggregateStates.size()));
        outer.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            outer.push_back(AggregateFunctionsTable.get(i).getState());
            AggregateFunctionsTable.get(i).setState(instantiatedAggregateStates[i]);
        }
    }
    ~InstantiatedAggregateBounds() {
        for (uint32_t i = 0; i < outer.size(); ++i) AggregateFunctionsTable.get(i).setState(outer[i]);
    }
    InstantiatedAggregateBounds(const InstantiatedAggregateBounds&) = delete;
    InstantiatedAggregateBounds& operator=(const InstantiatedAggregateBounds&) = delete;

private:
    std::vector<AGGREGATESTATE> outer;
};

// The law of a rule or constraint; null for one that translates no planning
// statement.
const PLAN_LAW* lawOf(uint32_t planStatement) {
    return planStatement != 0 && planStatement <= planLaws.size() ? &planLaws[planStatement - 1] : nullptr;
}

// Whether an instance of the law constrains an execution rather than the
// initial state: every instance of a law on actions (what is executed at a
// step) or of a transition law does, an instance of a static law when the
// time of its state, the value of its "$time" variable (null for a law
// without one, PLAN_LAW::stateTimed), is not 0. The one test for ground
// constraints (markExecutionConstraints) and for the rules that stand for
// constraints (checkPlanSecure).
bool constrainsExecution(const PLAN_LAW& law, TERM stateTime) {
    return law.onActions || law.transition || (stateTime.isInt() && stateTime.getInt() != 0);
}

// The time of the state an instance of a law that became a rule speaks of:
// the value of the law's "$time" variable, which the rule's head atoms hold
// as their last argument; null for a law without that variable.
TERM stateTimeOf(const GRULE& rule, const PLAN_LAW& law) {
    if (!law.stateTimed) return TERM::null();
    const ATOM head = rule.getHead()->front().getTheRealOne();
    return head.getParams().empty() ? TERM::null() : head.getParams().back();
}

// The check program of one plan: its answer sets are the executions of the
// plan that fail.
struct CHECK_PROGRAM {
    CHECK_PROGRAM(const GINTERPRET& I, int checkMethod)
        : interpretation(I), method(checkMethod), abs(specialAtom("$abs")), goal(specialAtom("$goal")) {}

    const GINTERPRET& interpretation;
    int method;
    GATOM abs;
    GATOM goal;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    // A constraint of the ground program enforces the goal.
    bool goalConstraint = false;
};

// A plan action that does not happen is a failed execution.
void addUnexecutedPlanActions(CHECK_PROGRAM& check, const GATOMSET& plan) {
    for (uint32_t i = 0; i < GroundAtomCount; ++i) {
        const GATOM a = GATOM::fromIndex(i);
        if (!plan.contains(a)) continue;
        GCONJUNCTION body;
        body.add(GLITERAL(a, true));
        check.rules.emplace_back(GDISJUNCTION{check.abs}, std::move(body));
    }
}

// The head of a ground rule as basic rewriting would have left it: without
// the atoms that stand default-negated in its body and whose predicate's
// atom basic rewriting drops from the head of the law's rule
// (PLAN_LAW::dropsHeadAtomOf). Where it ran, the rule holds none of them
// and keeps its own head; where it did not, the atoms kept go into
// `rewritten`, which is answered.
const GDISJUNCTION* headAsRewritten(const GRULE& rule, GDISJUNCTION& rewritten) {
    const GDISJUNCTION* head = rule.getHead();
    const GCONJUNCTION* body = rule.getBody();
    const PLAN_LAW* law = lawOf(rule.planStatement);
    if (!head || !body || !law) return head;
    auto dropped = [&](GATOM a) { return law->dropsHeadAtomOf(a.getPredIndex()) && negatedInBody(a, *body); };
    // Most rules keep their head: copy only where an atom goes.
    if (std::none_of(head->begin(), head->end(), dropped)) return head;
    for (GATOM a : *head)
        if (!dropped(a)) rewritten.push_back(a);
    return &rewritten;
}

// The body of a law of an action (a rule whose head holds an action or an
// action's complement) with the plan's actions executed: their positive
// literals go, so that the laws of one step never read whether a plan action
// is executable. Otherwise a plan action could depend on another, or on
// itself through an action outside the plan, by default negation, which may
// leave an execution without answer set and so hide it. Answers the body
// itself, or `executed` holding what is left, null when nothing is.
const GCONJUNCTION* withPlanActionsExecuted(const GCONJUNCTION* body, const GINTERPRET& I, GCONJUNCTION& executed) {
    auto planAction = [&](const GLITERAL& l) {
        return !l.isNegative() && isAction(l.getAtom()) && trueIn(I, l.getAtom());
    };
    if (!body || std::none_of(body->begin(), body->end(), planAction)) return body;
    for (const GLITERAL& l : *body)
        if (!planAction(l)) executed.add(l);
    return executed.empty() ? nullptr : &executed;
}

bool complementsAction(GATOM a) { return actionComplementMask && actionComplementMask->contains(a); }

// The rules of the ground program for the check, with the heads that basic
// rewriting leaves (headAsRewritten), read with the plan's actions executed
// and every other action not executed: a rule that needs an action against
// the plan goes, and the laws of actions read the plan's actions as
// executed (withPlanActionsExecuted). A law of a plan action keeps the
// action alone as its head, which holds where the law makes the action
// executable. A law of an action outside the plan keeps its other head atom,
// the action's complement, which holds where the law makes the action
// executable; a law left without head forces the action there, so it is a
// constraint on the execution. Answers the rules that stand for a
// constraint (standsForConstraint, and those forcing laws), in order, which
// it leaves out.
std::vector<const GRULE*> addExecutionRules(CHECK_PROGRAM& check, const std::vector<GRULE>& groundRules) {
    std::vector<const GRULE*> ruleConstraints;
    for (const GRULE& r : groundRules) {
        if (standsForConstraint(r)) {
            ruleConstraints.push_back(&r);
            continue;
        }
        if (hasFalsifiedAction(r.getBody(), check.interpretation)) continue;
        GDISJUNCTION rewritten;
        const GDISJUNCTION* head = headAsRewritten(r, rewritten);
        GCONJUNCTION executed;
        if (head && !head->empty() && isAction(head->front())) {
            GDISJUNCTION kept;
            if (trueIn(check.interpretation, head->front()))
                kept.push_back(head->front());
            else
                kept.assign(head->begin() + 1, head->end());
            if (!kept.empty())
                check.rules.emplace_back(&kept, withPlanActionsExecuted(r.getBody(), check.interpretation, executed));
            else if (r.getBody())
                ruleConstraints.push_back(&r);
            else
                check.rules.emplace_back(GDISJUNCTION{check.abs});  // forced in every execution
        } else if (head && std::any_of(head->begin(), head->end(), complementsAction)) {
            check.rules.emplace_back(head, withPlanActionsExecuted(r.getBody(), check.interpretation, executed));
        } else if (head == &rewritten) {
            check.rules.emplace_back(head, r.getBody());
        } else {
            check.rules.push_back(r);
        }
    }
    return ruleConstraints;
}

// The first literal of the body on the execution after its initial state:
// an action literal, or a fluent literal of a time other than 0; null when
// there is none.
const GLITERAL* firstExecutionLiteral(const GCONJUNCTION& body) {
    for (const GLITERAL& l : body) {
        int time = 0;
        if (isAction(l.getAtom()) ||
            (fluentMask && fluentMask->contains(l.getAtom()) && atomTime(l.getAtom(), time) && time != 0))
            return &l;
    }
    return nullptr;
}

// Adds a constraint of the ground program, or the body of a rule that stands
// for one, to the check program; `onExecution`: it instantiates a law about
// an execution (constrainsExecution). The goal constraint and the constraints on "$abs" and on
// aggregates are left out. A constraint on the execution after its initial
// state fails the execution (method 0) or holds only while the execution has
// not failed (method 1); one that an action against the plan satisfies is
// left out; any other stays as it is.
void addCheckConstraint(CHECK_PROGRAM& check, const GCONJUNCTION& body, bool onExecution) {
    if (body.empty()) {
        check.constraints.emplace_back(body);
        return;
    }
    const GATOM first = body[0].getAtom();
    if (first == check.goal) {
        check.goalConstraint = true;
        return;
    }
    if (first == check.abs || PredicatesTable.getKind(first.getPredIndex()) == PREDICATE_NAMES::AGGREGATE) return;
    const GLITERAL* execution = firstExecutionLiteral(body);
    // An instance of a law about an execution constrains the execution even
    // when instantiation left only literals of the initial state (or none of
    // a fluent or an action) in it.
    if (!execution && !onExecution) {
        check.constraints.emplace_back(body);
    } else if (execution && falsifiedAction(*execution, check.interpretation)) {
        return;
    } else if (check.method == 0) {
        check.rules.emplace_back(GDISJUNCTION{check.abs}, body);
    } else {
        GCONJUNCTION extended = body;
        extended.add(GLITERAL(check.abs, true));
        check.constraints.emplace_back(std::move(extended));
    }
}

void remember(PLAN_CACHE& cache, const GATOMSET& key, bool answer) {
    cache.answers.emplace(key, answer);
    cache.order.push_front(key);
    if (cache.order.size() > PlanCacheSize) {
        for (unsigned k = PlanCacheSize / 10 + 1; k > 0 && !cache.order.empty(); --k) {
            cache.answers.erase(cache.order.back());
            cache.order.pop_back();
        }
    }
}

}  // namespace

bool standsForConstraint(const GRULE& rule) {
    const PLAN_LAW* law = lawOf(rule.planStatement);
    return law && law->negatesItsHead() && rule.getHead() && !rule.getHead()->empty() && rule.getBody();
}

void saveInstantiatedAggregateStates() {
    instantiatedAggregateStates.clear();
    for (uint32_t i = 0; i < AggregateFunctionsTable.size(); ++i)
        instantiatedAggregateStates.push_back(AggregateFunctionsTable.get(i).getState());
}

void markExecutionConstraints() {
    executionConstraints.assign(GroundConstraints.size(), false);
    for (const GROUND_CONSTRAINT_PLAN_ORIGIN& origin : GroundConstraintPlanOrigins) {
        const PLAN_LAW* law = lawOf(origin.planStatement);
        if (origin.position >= executionConstraints.size() || !law) continue;
        executionConstraints[origin.position] = constrainsExecution(*law, origin.stateTime);
    }
}

GATOMSET planKey(const GINTERPRET* I) {
    GATOMSET key;
    if (!I || !actionMask) return key;
    for (uint32_t i = 0; i < GroundAtomCount; ++i) {
        const GATOM a = GATOM::fromIndex(i);
        if (isAction(a) && trueIn(*I, a)) key.add(a);
    }
    return key;
}

bool checkProgramInconsistent(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints) {
    std::vector<GWEAKCONSTRAINT> noWeakConstraints;
    const int one = 1;
    InstantiatedAggregateBounds bounds;
    MODEL_GENERATOR generator(&rules, &constraints, &noWeakConstraints, nullptr, nullptr, nullptr, &one, nullptr,
                              MODEL_GENERATOR::MODE_MODEL_CHECK | MODEL_GENERATOR::MODE_GUS, nullptr, nullptr,
                              false, nullptr, false, false, false, false, 0, GroundAggregateCount,
                              HeuristicCriteria, HeuristicCombinations);
    generator.Run();
    return generator.modelsComputed == 0;
}

bool checkPlanSecure(const GINTERPRET& I, const std::vector<GRULE>& groundRules,
                     const std::vector<GCONSTRAINT>& groundConstraints, const std::vector<bool>& onExecution,
                     int method) {
    ++secureCheckCount;
    const GATOMSET key = planKey(&I);
    PLAN_CACHE& cache = planCache[method == 1 ? 1 : 0];
    if (auto it = cache.answers.find(key); it != cache.answers.end()) {
        ++planCacheHits;
        return it->second;
    }

    CHECK_PROGRAM check(I, method);
    addUnexecutedPlanActions(check, key);
    const std::vector<const GRULE*> ruleConstraints = addExecutionRules(check, groundRules);
    if (complementsLoopOddly(check.rules)) {
        if (!lawNegationCycleWarned) {
            lawNegationCycleWarned = true;
            std::cout.flush();
            std::cerr << "Warning: Executability laws depend on each other through default negation, "
                         "secure check takes the plans they concern as not secure."
                      << std::endl;
        }
        remember(cache, key, false);
        return false;
    }
    for (size_t position = 0; position < groundConstraints.size(); ++position)
        addCheckConstraint(check, groundConstraints[position].getBody(),
                           position < onExecution.size() && onExecution[position]);
    // The rules that basic rewriting would have made constraints, behind the
    // constraints as it appends them; about an execution as the constraint
    // made of the rule would be marked.
    for (const GRULE* r : ruleConstraints) {
        const PLAN_LAW* law = lawOf(r->planStatement);
        addCheckConstraint(check, *r->getBody(), !law || constrainsExecution(*law, stateTimeOf(*r, *law)));
    }
    GCONJUNCTION last;
    if (check.goalConstraint) last.add(GLITERAL(check.goal, false));
    last.add(GLITERAL(check.abs, true));
    check.constraints.emplace_back(std::move(last));

    const bool answer = checkProgramInconsistent(check.rules, check.constraints);
    remember(cache, key, answer);
    return answer;
}

bool checkGroundPlanSecure(const GINTERPRET& I, int method) {
    return checkPlanSecure(I, GroundIDB, GroundConstraints, executionConstraints, method);
}

bool secureCheckFilter(MODEL_GENERATOR*, VATOMSET*, GINTERPRET* I) {
    if (!(planningFlags & 1) || !I) return true;
    if (soundCheckMethod >= 0 && checkGroundPlanSecure(*I, soundCheckMethod)) return true;
    if (completeCheckMethod >= 0 && checkGroundPlanSecure(*I, completeCheckMethod)) return true;
    return checkGroundPlanSecure(*I, secureCheckMethod);
}

void resetSecureCheckState() {
    instantiatedAggregateStates.clear();
    forgetLoopVerdicts();
}

}  // namespace quarn
