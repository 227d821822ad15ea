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

void translatePlanningProblem();

// The steps, in the order translatePlanningProblem runs them.
void checkBackgroundKnowledge();
// True when an action depends positively, through the if-parts of statements
// headed by actions, on itself.
bool buildActionGraph();
void translateDeclarationCosts();
void splitCyclicExecutability();

}  // namespace quarn
