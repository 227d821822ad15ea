/*
 * Writes the plans found by the model generator. printPlan gathers true atoms from two sources,
 * those fixed by instantiation (trueAtoms, indexed by predicate) and those true in the
 * interpretation, sorts them by the masks that prepareSecureCheck builds and by their last
 * argument into per-step state and action lists, and prints STATE and ACTIONS lines (not under
 * secure planning), then a PLAN line labelled by the security check, with an optional cost.
 * planFoundCallback is the per-model hook: it counts printed plans, stops the search at the model
 * limit and, with planning flag 4, asks questions on standard input.
 */
#include "frontends/planning/plan_output.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <string>
#include <string_view>

#include "core/program.h"
#include "core/settings.h"
#include "frontends/planning/mux_stratification.h"
#include "frontends/planning/records.h"
#include "frontends/planning/secure_check.h"

namespace quarn {

namespace {

// A cost atom is named by this prefix followed by its action's name.
constexpr std::string_view CostPrefix = "$costs_";
constexpr size_t CostPrefixLength = CostPrefix.size();

std::vector<std::string> sortedNames(const PREDICATE_NAMES& table) {
    // Sorted so the atoms fixed by instantiation are gathered in name order.
    std::vector<std::string> names;
    for (uint64_t i = 0; i < table.size(); ++i) names.push_back(table.getName(i));
    std::sort(names.begin(), names.end());
    return names;
}

bool securePlanning() { return planningFlags & 1; }

// The atom without its last argument, as the atom printer writes it.
void printWithoutTime(std::ostream& out, const ATOM& a) {
    out << a.getName();
    const std::vector<TERM>& params = a.getParams();
    if (params.size() > 1) {
        out << '(';
        // Example: p(a,b,3) prints as p(a,b), and q(2) as plain q.
        for (size_t i = 0; i + 1 < params.size(); ++i) out << (i ? "," : "") << params[i];
        out << ')';
    }
}

// Reads one answer: at most 99 characters of a line; true when it begins
// with "y".
bool readAnswer() {
    std::string line;
    int c = 0;
    while (line.size() < 99 && (c = std::cin.get()) != EOF && c != '\n') line += char(c);
    // End of input with nothing read counts as no; characters past the 99th stay in the stream for
    // the next read.
    if (line.empty() && c == EOF) return false;
    return !line.empty() && line[0] == 'y';
}

bool ask(const char* question) {
    // Flushed so the question shows before the answer is read.
    std::cout << '\n' << question << std::flush;
    return readAnswer();
}

}  // namespace

void printPlanActions(std::ostream& out, const std::vector<const ATOM*>& atoms,
                      const std::vector<const ATOM*>* costs) {
    bool first = true;
    for (const ATOM* a : atoms) {
        if (!first) out << ", ";
        first = false;
        printWithoutTime(out, *a);
        if (!costs) continue;
        // A cost atom matches when its name is the prefix plus the action's name and its arguments
        // are the action's arguments followed by the cost, with a level before the cost when
        // levels are used. Example: action a(x,1) matches $costs_a(x,1,5) (3 - 1 = 2 arguments)
        // and prints a(x):5; with levels, $costs_a(x,1,2,5) prints a(x):<5:2>. The last match
        // wins.
        const size_t keep = costLevelsUsed ? 2 : 1;
        const ATOM* match = nullptr;
        for (const ATOM* c : *costs) {
            const std::string& name = c->getName();
            if (name.size() < CostPrefixLength || name.compare(CostPrefixLength, std::string::npos, a->getName()))
                continue;
            const std::vector<TERM>& cp = c->getParams();
            if (cp.size() < keep + 1 || cp.size() - keep != a->getParams().size()) continue;
            if (!std::equal(a->getParams().begin(), a->getParams().end(), cp.begin())) continue;
            match = c;
        }
        if (!match) continue;
        const std::vector<TERM>& cp = match->getParams();
        const TERM cost = cp.back();
        // A cost of 0 or a non-integer cost prints nothing.
        if (!cost.isInt() || cost.getInt() == 0) continue;
        if (costLevelsUsed)
            out << ":<" << cost.getInt() << ":" << cp[cp.size() - 2] << ">";
        else
            out << ":" << cost.getInt();
    }
}

bool printPlan(std::ostream& out, const VATOMSET* trueAtoms, const GINTERPRET* I, bool blankLine,
               bool printCost) {
    const bool secure = securePlanning();
    // Under secure planning a plan whose key was printed before is skipped and false returned, so
    // the caller does not count it.
    if (secure && !printedPlans.insert(planKey(I)).second) return false;

    // Times 0..n give n+1 states and n action steps; a negative PlanLength counts as 0.
    const int n = PlanLength > 0 ? PlanLength : 0;
    std::vector<std::vector<const ATOM*>> states(size_t(n) + 1);
    std::vector<std::vector<const ATOM*>> actions(static_cast<size_t>(n));
    std::vector<const ATOM*> costs;
    // The atoms listed below, held here: a flat set makes its atoms only
    // while it is walked, the ground-atom table makes a copy on each call.
    std::deque<ATOM> held;
    // The deque keeps earlier atoms in place as new ones are appended, so the pointers in the step
    // lists stay valid. Actions pass limit n - 1, since no action follows the last state.
    auto addToStep = [n](std::vector<std::vector<const ATOM*>>& steps, const ATOM& a, int limit) {
        // A time outside the plan never indexes the step lists.
        const std::vector<TERM>& params = a.getParams();
        if (params.empty() || !params.back().isInt()) return;
        const int t = params.back().getInt();
        if (t < 0 || t > limit) return;
        steps[size_t(t)].push_back(&a);
        (void)n;
    };

    if (trueAtoms) {
        // What instantiation fixed, by name: the fluents and their
        // complements, the actions (a law that holds in every interpretation
        // makes its action a fact) and their costs.
        auto fixed = [&](const std::string& name, auto add) {
            // Names missing from the predicate table, or beyond the predicates the set holds, add
            // nothing.
            const auto [index, found] = PredicatesTable.find(name);
            if (!found || index >= trueAtoms->size()) return;
            for (const ATOM& a : (*trueAtoms)[index]) add(held.emplace_back(a));
        };
        // Fluents and their strong negations are gathered only when states are printed.
        if (!secure)
            for (const std::string& name : sortedNames(fluentNames))
                for (const std::string& p : {name, "-" + name})
                    fixed(p, [&](const ATOM& a) { addToStep(states, a, n); });
        for (const std::string& name : sortedNames(actionNames)) {
            fixed(name, [&](const ATOM& a) { addToStep(actions, a, n - 1); });
            if (costsUsed) fixed(std::string(CostPrefix) + name, [&](const ATOM& a) { costs.push_back(&a); });
        }
    }
    if (I) {
        // Each true ground atom enters at most one list: actions first, then costs, then fluents
        // (only when states are printed); a missing mask gathers nothing.
        for (uint32_t i = 0; i < GroundAtomCount; ++i) {
            const GATOM g = GATOM::fromIndex(i);
            if (!isTrueValue(I->getValue(g))) continue;
            const ATOM& a = held.emplace_back(g.getTheRealOne());
            if (actionMask && actionMask->contains(g))
                addToStep(actions, a, n - 1);
            else if (costsUsed && costsMask && costsMask->contains(g))
                costs.push_back(&a);
            else if (!secure && fluentMask && fluentMask->contains(g))
                addToStep(states, a, n);
        }
    }

    if (blankLine && !Silent) out << '\n';
    const std::vector<const ATOM*>* costList = costsUsed ? &costs : nullptr;
    if (!secure) {
        for (int i = 0; i <= n; ++i) {
            out << "STATE " << i << ": ";
            printPlanActions(out, states[size_t(i)], nullptr);
            out << '\n';
            if (i < n) {
                out << "ACTIONS: ";
                if (actions[size_t(i)].empty())
                    out << "(no action)";
                else
                    printPlanActions(out, actions[size_t(i)], costList);
                out << '\n';
            }
        }
    }

    const char* label = "PLAN: ";
    if (I) {
        if (soundCheckMethod >= 0 && checkGroundPlanSecure(*I, soundCheckMethod))
            label = "PLAN (secure): ";
        else if (completeCheckMethod >= 0 && checkGroundPlanSecure(*I, completeCheckMethod))
            label = "PLAN (security unknown): ";
    }
    out << label;
    for (int i = 0; i < n; ++i) {
        if (i) out << "; ";
        if (actions[size_t(i)].empty())
            out << "(no action)";
        else
            printPlanActions(out, actions[size_t(i)], costList);
    }

    // Each cost is divided by 1000 and levels print as [value:level]: costs 3000 and 0 give
    // <[3:1],[0:2]>.
    if (printCost && I) {
        const COST& cost = I->getCost();
        out << "  COST: ";
        if (costLevelsUsed) {
            out << "<";
            for (unsigned k = 1; k <= cost.getLevels(); ++k)
                out << (k > 1 ? "," : "") << "[" << cost[k - 1] / 1000 << ":" << k << "]";
            out << ">";
        } else {
            out << (cost.getLevels() ? cost[0] / 1000 : 0);
        }
    }
    out << '\n';
    return true;
}

bool planFoundCallback(MODEL_GENERATOR* generator, VATOMSET* trueAtoms, GINTERPRET* I) {
    // Without an interpretation or a generator only the atoms fixed by instantiation are printed,
    // and false is returned.
    if (!I || !generator) {
        printPlan(std::cout, trueAtoms, nullptr, false, false);
        return false;
    }
    // A blank line precedes the plan once an earlier plan has been printed.
    const bool printed = printPlan(std::cout, trueAtoms, I, generator->modelsPrinted > 0, costsUsed);
    // Only printed plans are counted; the first stops the first-model timer, and reaching
    // maxModels (0 means no limit) sets the search to stop.
    if (printed) {
        ++generator->modelsPrinted;
        TIMER& first = generator->timers[MODEL_GENERATOR::TIMER_FIRST_MODEL];
        if (generator->modelsPrinted == 1 && first.isRunning()) first.stop();
        if (generator->maxModels != 0 && unsigned(generator->maxModels) == generator->modelsPrinted)
            generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
    }
    // Without flag 4 true is returned with no question; with it, a plan not under secure planning
    // may be checked on request, and the answer to the last question is returned.
    if (!(planningFlags & 4)) return true;
    if (!securePlanning() && ask("Check whether that plan is secure (y/n)? "))
        std::cout << (checkGroundPlanSecure(*I, secureCheckMethod)
                          ? "The plan is secure."
                          : "The plan is NOT secure.")
                  << '\n';
    return ask("Search for other plans (y/n)? ");
}

}  // namespace quarn
