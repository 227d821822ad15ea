#include "frontends/planning/secure_check.h"

#include "core/aggregate.h"
#include "core/program.h"
#include "core/settings.h"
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
    const uint32_t statement = rule.planStatement;
    return statement != 0 && statement <= headNegatingLaws.size() && headNegatingLaws[statement - 1] &&
           rule.getHead() && !rule.getHead()->empty() && rule.getBody();
}

void saveInstantiatedAggregateStates() {
    instantiatedAggregateStates.clear();
    for (uint32_t i = 0; i < AggregateFunctionsTable.size(); ++i)
        instantiatedAggregateStates.push_back(AggregateFunctionsTable.get(i).getState());
}

void markLaterStateConstraints() {
    laterStateConstraints.assign(GroundConstraints.size(), false);
    for (const GROUND_CONSTRAINT_PLAN_ORIGIN& origin : GroundConstraintPlanOrigins) {
        if (origin.position >= laterStateConstraints.size() || origin.planStatement == 0 ||
            origin.planStatement > transitionLaws.size())
            continue;
        const bool laterState = origin.stateTime.isInt() && origin.stateTime.getInt() != 0;
        laterStateConstraints[origin.position] = transitionLaws[origin.planStatement - 1] || laterState;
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
                     const std::vector<GCONSTRAINT>& groundConstraints, const std::vector<bool>& laterState,
                     int method) {
    ++secureCheckCount;
    const GATOMSET key = planKey(&I);
    PLAN_CACHE& cache = planCache[method == 1 ? 1 : 0];
    if (auto it = cache.answers.find(key); it != cache.answers.end()) {
        ++planCacheHits;
        return it->second;
    }

    const GATOM abs = specialAtom("$abs");
    const GATOM goal = specialAtom("$goal");
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;

    // A plan action that does not happen is a failed execution.
    for (uint32_t i = 0; i < GroundAtomCount; ++i) {
        const GATOM a = GATOM::fromIndex(i);
        if (!key.contains(a)) continue;
        GCONJUNCTION body;
        body.add(GLITERAL(a, true));
        rules.emplace_back(GDISJUNCTION{abs}, std::move(body));
    }
    // The plan's actions happen (their choice rules lose the alternative),
    // the others do not; rules that need an action against the plan go.
    std::vector<const GRULE*> ruleConstraints;
    for (const GRULE& r : groundRules) {
        if (standsForConstraint(r)) {
            ruleConstraints.push_back(&r);
            continue;
        }
        const GDISJUNCTION* head = r.getHead();
        if (head && !head->empty() && isAction(head->front())) {
            if (!trueIn(I, head->front())) continue;
            const GDISJUNCTION single{head->front()};
            rules.emplace_back(&single, r.getBody());
            continue;
        }
        if (hasFalsifiedAction(r.getBody(), I)) continue;
        rules.push_back(r);
    }

    // A constraint of the ground program, or the body of a rule that stands
    // for one; `later`: it instantiates a law about a later state.
    bool goalConstraint = false;
    const auto addConstraint = [&](const GCONJUNCTION& body, bool later) {
        if (body.empty()) {
            constraints.emplace_back(body);
            return;
        }
        const GATOM first = body[0].getAtom();
        if (first == goal) {
            goalConstraint = true;
            return;
        }
        if (first == abs || PredicatesTable.getKind(first.getPredIndex()) == PREDICATE_NAMES::AGGREGATE) return;
        const GLITERAL* dynamic = nullptr;
        for (const GLITERAL& l : body) {
            int time = 0;
            if (isAction(l.getAtom()) ||
                (fluentMask && fluentMask->contains(l.getAtom()) && atomTime(l.getAtom(), time) && time != 0)) {
                dynamic = &l;
                break;
            }
        }
        // An instance of a law about a later state constrains the execution
        // even when instantiation left only literals of the initial state
        // (or none of a fluent) in it.
        if (!dynamic && !later) {
            constraints.emplace_back(body);
        } else if (dynamic && falsifiedAction(*dynamic, I)) {
            return;
        } else if (method == 0) {
            rules.emplace_back(GDISJUNCTION{abs}, body);
        } else {
            GCONJUNCTION extended = body;
            extended.add(GLITERAL(abs, true));
            constraints.emplace_back(std::move(extended));
        }
    };
    for (size_t position = 0; position < groundConstraints.size(); ++position)
        addConstraint(groundConstraints[position].getBody(),
                      position < laterState.size() && laterState[position]);
    // The rules that basic rewriting would have made constraints, behind the
    // constraints as it appends them. The law's state is the time of the
    // head atom, which the body holds negated.
    for (const GRULE* r : ruleConstraints) {
        int time = 0;
        const bool later = transitionLaws[r->planStatement - 1] ||
                           (atomTime(r->getHead()->front(), time) && time != 0);
        addConstraint(*r->getBody(), later);
    }
    GCONJUNCTION last;
    if (goalConstraint) last.add(GLITERAL(goal, false));
    last.add(GLITERAL(abs, true));
    constraints.emplace_back(std::move(last));

    const bool answer = checkProgramInconsistent(rules, constraints);
    remember(cache, key, answer);
    return answer;
}

bool checkGroundPlanSecure(const GINTERPRET& I, int method) {
    return checkPlanSecure(I, GroundIDB, GroundConstraints, laterStateConstraints, method);
}

bool secureCheckFilter(MODEL_GENERATOR*, VATOMSET*, GINTERPRET* I) {
    if (!(planningFlags & 1) || !I) return true;
    if (soundCheckMethod >= 0 && checkGroundPlanSecure(*I, soundCheckMethod)) return true;
    if (completeCheckMethod >= 0 && checkGroundPlanSecure(*I, completeCheckMethod)) return true;
    return checkGroundPlanSecure(*I, secureCheckMethod);
}

}  // namespace quarn
