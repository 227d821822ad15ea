// The translation of the planning problem into rules: the planning hook that
// the driver runs once right after all input has been read (InternalParse
// set, no parse error counted). It checks the background knowledge (the rule
// files), turns declaration costs into weak constraints, splits the
// executability conditions of mutually dependent actions, translates every
// statement (causation_rules.cpp) and adds the action limits, the time facts
// and the goal (limits_time_goal.cpp). From then on the problem is an
// ordinary program; the planning tables stay for the security check and the
// plan output.
#pragma once

namespace quarn {

// Answers false when the problem cannot be translated: the reason has been
// printed on standard error and the caller ends the run with status 1.
bool translatePlanningProblem();

// Prints why the translation stops (one line on standard error, after what
// standard output holds so far); answers false, for the caller to return.
bool refuseTranslation(const char* message);

// The steps, in the order translatePlanningProblem runs them; those that
// answer bool answer false as translatePlanningProblem does.
bool checkBackgroundKnowledge();
// True when an action depends positively, through the if-parts of statements
// headed by actions, on itself.
bool buildActionGraph();
bool translateDeclarationCosts();
// Run when the action graph is cyclic: every executability statement with a
// condition, "executable a if B.", becomes "caused $exec_a if B." together
// with "executable a." and "caused false after a, not $exec_a."; every
// unconditional "executable a." of such an action adds "caused $exec_a.".
void splitCyclicExecutability();

}  // namespace quarn
