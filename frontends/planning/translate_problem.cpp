/*
 * Translates the planning problem in a fixed order over the process-wide tables. It checks the
 * background program (IDB, Constraints, WConstraints, PredicatesTable) against the declared names.
 * It builds the action graph from planStatements as they were read, before the split replaces the
 * heads of conditional executability statements with $exec atoms. It turns planDeclarations costs
 * into weak constraints and their defining rules through parsed program text, and only then
 * translates every statement.
 */
#include "frontends/planning/translate_problem.h"

#include <cctype>
#include <iostream>
#include <set>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/program.h"
#include "frontends/planning/causation_rules.h"
#include "frontends/planning/limits_time_goal.h"
#include "frontends/planning/records.h"
#include "input/reader.h"

namespace quarn {

bool refuseTranslation(const char* message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    return false;
}

namespace {

// True as soon as any body literal's atom is of aggregate kind; an empty body answers false.
bool hasAggregateLiteral(const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (l.getAtom().getKind() == PREDICATE_NAMES::AGGREGATE) return true;
    return false;
}

// A declared name that the background program uses (as p or -p).
bool usedInBackground(const PREDICATE_NAMES& names) {
    // A name counts as used when PredicatesTable knows it or its strong negation: fluent name on
    // is refused if the rules mention only -on.
    for (uint64_t i = 0; i < names.size(); ++i) {
        const std::string& name = names.getName(i);
        if (PredicatesTable.find(name).second || PredicatesTable.find("-" + name).second) return true;
    }
    return false;
}

// Writes the arguments comma-separated, nothing for an atom without arguments: p(a,X) gives "a,X".
void joinParams(std::ostream& out, const KATOM& atom) {
    if (!atom.params) return;
    for (size_t i = 0; i < atom.params->size(); ++i) out << (i ? "," : "") << (*atom.params)[i];
}

// The atoms of the action graph: 0-ary, one per action, under a prefix that
// no other generated name uses, so that no action name (time, nexttime, ...)
// can make them clash with the step predicates.
ATOM graphAtom(const std::string& action) { return ATOM("$graph_" + action, PREDICATE_NAMES::IDB); }

// $exec_a with the arguments of the action atom a: the executability
// condition of the action holds.
KATOM execAtom(const KATOM& action) {
    KATOM exec("$exec_" + action.name, false);
    exec.params = action.params;
    return exec;
}

// A capitalised cost or level is a variable of the rule language; the weak constraint then adds a
// "0 <" test on it.
bool isUpperStart(const std::string& s) { return !s.empty() && std::isupper(static_cast<unsigned char>(s[0])); }

}  // namespace

bool checkBackgroundKnowledge() {
    if (!WConstraints.empty()) return refuseTranslation("Background knowledge must not contain weak constraints.");
    for (const CONSTRAINT& c : Constraints)
        if (hasAggregateLiteral(c.getBody()))
            return refuseTranslation("Background knowledge must not contain aggregates.");
    for (const RULE& r : IDB)
        if (r.getBody() && hasAggregateLiteral(*r.getBody()))
            return refuseTranslation("Background knowledge must not contain aggregates.");
    {
        // Only the rules enter the graph, split by predicate with negative and disjunctive edges;
        // constraints were only checked for aggregates above.
        const DEPGRAPH<ATOM> graph(IDB, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE | DG_NEG_AND_DISJ_EDGES);
        graph.computeSpecialEdges();
        for (unsigned c = 0; c < graph.componentCount(); ++c)
            if (graph.isComponentNotStratified(c) || graph.isComponentDisjunctive(c)) {
                std::cout.flush();
                std::cerr << "Warning: Background knowledge is either unstratified or includes disjunction."
                          << std::endl;
                // One component suffices: the warning is printed at most once and never stops the
                // translation.
                break;
            }
    }
    if (usedInBackground(fluentNames))
        return refuseTranslation("Predicate names used in the background knowledge can not be used as fluent names.");
    if (usedInBackground(actionNames))
        return refuseTranslation("Predicate names used in the background knowledge can not be used as action names.");
    return true;
}

// Each node is a 0-ary graph atom per action name, so all instances of an action share one node. A
// statement headed by a with b in its if-part, together with one headed by b with a, gives
// $graph_a :- $graph_b and $graph_b :- $graph_a, which is a cycle.
bool buildActionGraph() {
    std::vector<RULE> rules;
    for (const KRULE& s : planStatements) {
        if (!s.head || !isActionName(s.head->name) || !s.ifPart) continue;
        for (const KLITERAL& l : *s.ifPart) {
            // Default-negated literals and non-action literals add no edge, so only positive
            // dependencies can close a cycle.
            if (l.naf || !isActionName(l.atom.name)) continue;
            CONJUNCTION body;
            body.add(LITERAL(graphAtom(l.atom.name), false));
            rules.emplace_back(DISJUNCTION{graphAtom(s.head->name)}, std::move(body));
        }
    }
    // Without any edge there is no cycle, and no graph is built.
    if (rules.empty()) return false;
    const DEPGRAPH<ATOM> graph(rules, std::vector<CONSTRAINT>{}, DG_BY_PREDICATE);
    return graph.isCyclic();
}

bool translateDeclarationCosts() {
    std::stringstream text;
    for (const KRULE& d : planDeclarations) {
        if (!d.costs) continue;
        // A copy of the head with the time variable T$ appended: p(X) becomes p(X,T$).
        KATOM h = *d.head;
        h.push_back_param("T$");
        const std::string& s = *d.costs;
        // The cost text splits at its first colon into cost and level: "C:1" gives c "C" and l
        // "1".
        const std::string c = s.substr(0, s.find(':'));
        const std::string l = s.substr(s.find(':') + 1);
        std::ostringstream a;
        a << "$costs_" << h.name << "(";
        joinParams(a, h);
        if (costLevelsUsed) a << "," << l;
        a << "," << c << ")";

        // With p(X), costs "C:1" and no cost levels, the text reads ":~ $costs_p(X,T$,C), 0 < C.
        // [C:1]".
        text << ":~ " << a.str();
        if (isUpperStart(c)) text << ", 0 < " << c;
        if (isUpperStart(l)) text << ", 0 < " << l;
        text << ". [" << s << "]";
        bool ok = parseProgramText(text);

        // The defining rule, such as "$costs_p(X,T$,C) :- p(X,T$), <if-part>, <after-part>.", is
        // parsed only when the weak constraint parsed.
        if (ok) {
            text << a.str() << " :- " << h;
            if (d.ifPart) {
                text << ", ";
                printLiterals(text, *d.ifPart);
            }
            // T$1 in the cost text or in an after-part argument needs $nexttime to tie it to T$.
            bool nextTime = s.find("T$1") != std::string::npos;
            if (d.afterPart) {
                text << ", ";
                printLiterals(text, *d.afterPart);
                for (const KLITERAL& w : *d.afterPart)
                    if (w.atom.params)
                        for (const std::string& p : *w.atom.params) nextTime = nextTime || p == "T$1";
            }
            if (nextTime) text << ", $nexttime(T$,T$1)";
            text << ".\n";
            ok = parseProgramText(text);
        }
        // Either parse failing reports the whole declaration and stops the translation.
        if (!ok) {
            std::cout.flush();
            std::cerr << "Error while translating declaration:\n   " << d << std::endl;
            return false;
        }
    }
    return true;
}

void splitCyclicExecutability() {
    // New statements are collected apart and appended at the end, because pushing into
    // planStatements here could reallocate it under the reference s.
    std::vector<KRULE> added;
    std::set<std::string> split;
    const size_t count = planStatements.size();
    for (size_t i = 0; i < count; ++i) {
        KRULE& s = planStatements[i];
        if (!s.head || !isActionName(s.head->name) || !s.ifPart) continue;
        // Records the split actions, so that the second loop adds $exec facts only for those
        // actions.
        split.insert(s.head->name);
        KATOM exec = execAtom(*s.head);

        KRULE executable;
        // The unconditional executability statement of the action ("executable a.").
        executable.total = true;
        executable.head = *s.head;
        added.push_back(std::move(executable));

        KRULE forbid;
        // No head: "caused false after a, not $exec_a."
        forbid.afterPart = KLITERALS{KLITERAL{false, *s.head}, KLITERAL{true, exec}};
        added.push_back(std::move(forbid));

        // The original statement keeps its if-part but now derives $exec_a, so it no longer makes
        // the action executable itself.
        s.head = exec;
        s.total = false;
    }
    // An executability statement without condition makes its action
    // executable at every step: it holds the action's condition too, or the
    // constraints above would forbid the action wherever none of the
    // conditional statements applies.
    for (size_t i = 0; i < count; ++i) {
        const KRULE& s = planStatements[i];
        if (!s.head || !isActionName(s.head->name) || s.ifPart || !split.count(s.head->name)) continue;
        KRULE always;
        always.head = execAtom(*s.head);
        added.push_back(std::move(always));
    }
    for (KRULE& r : added) planStatements.push_back(std::move(r));
}

bool translatePlanningProblem() {
    if (!checkBackgroundKnowledge()) return false;
    // The graph is taken before the split rewrites the statement heads.
    const bool actionGraphCyclic = buildActionGraph();
    if (!translateDeclarationCosts()) return false;
    if (actionGraphCyclic) splitCyclicExecutability();
    // The size is re-read on each pass, so a statement appended during the loop is translated as
    // well.
    for (size_t i = 0; i < planStatements.size(); ++i) {
        addDeclarationTyping(planStatements[i]);
        if (!translateCausationRule(planStatements[i])) return false;
    }
    // Short-circuits: after the first step that fails, the remaining steps do not run.
    return addActionLimits() && addTimeFacts() && translateGoal();
}

}  // namespace quarn
