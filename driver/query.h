// Query preparation and the variable count.
//
// A query ("body ?") is answered by changing the program before it is
// instantiated: a ground query becomes constraints, a non-ground one a rule
// with the hidden head "#query" over the query's variables (so does a
// ground brave or cautious query over weak constraints, see
// GroundQueryAsRule); the callbacks and the exit routine (driver/output.h,
// driver/exit.h) then read answer sets only. Either way each query literal
// holds where it would hold in a rule body. The pipeline calls prepareQuery
// once, after the strong-negation constraints, and getMaxVarOfProgram after
// basic rewriting and again after the listings of the rewritten program.
//
//   QueryGround        written here (prepareQuery); read by the callbacks,
//                      the exit routine, the propositional test and Magic Sets
//   GroundQueryAsRule  written here (prepareQuery); read by the callbacks
//   VariableCount      written by the pipeline from getMaxVarOfProgram; read
//                      by the instantiator to size its binding array
#pragma once

namespace quarn {

// True unless some literal of the query holds a variable.
extern bool QueryGround;
// A ground brave or cautious query over a program with weak constraints. It
// is decided over the optimal answer sets, as a non-ground query is: instead
// of constraints (under which the optimum would be the best of the answer
// sets that satisfy the query) it becomes the rule "#query :- <query>.", and
// the callbacks read the verdict from the "#query" atom of each optimal
// answer set. Written here; read by the callbacks.
extern bool GroundQueryAsRule;
// Variable slots the instantiator needs: the highest variable number of the
// program plus one, 0 without variables.
extern unsigned VariableCount;

// The three values above as at start-up (run.h's resetProcessState).
void resetQueryState();

// Checks the query against the reasoning mode and turns it into constraints
// (query mark set) or the "#query" rule (see GroundQueryAsRule).
//
// Outside cautious reasoning each literal of a ground query becomes the
// constraint that forbids its complement; but a "#max" or "#min" literal
// fails, positive or negative, when its aggregate has no element, so its
// complement is not its negation. Those literals form the body of the rule
// "#query :- <literals>.", and the constraint ":- not #query." keeps the
// answer sets in which they hold.
//
// The ground literals of a non-ground query are left to the rule's body,
// under brave as under cautious reasoning: they hold in no answer set of
// some programs that have answer sets, and the query then has no answer,
// which constraints would turn into no answer set.
//
// False, after its message on standard error, when the query cannot be
// answered in this mode: none under brave or cautious reasoning, or a
// non-ground one in another mode. `added` grows by one per constraint
// appended.
bool prepareQuery(unsigned* added);

// Raises *highest (set to 0 by the caller) to the highest variable number
// found in the program (rules, constraints, weak constraints, the query);
// true when any variable was found.
//
// Every place where the instantiator may bind a variable is looked at: head
// and body atoms of rules, the guards, aggregated variables and inner
// literals of aggregate atoms, and the weights and levels of weak
// constraints; so the binding array always has a slot for each of them,
// also for a variable that occurs only in a head or only as a guard.
bool getMaxVarOfProgram(unsigned* highest);

// The variable count as the pipeline stores it: getMaxVarOfProgram's result
// plus one, or 0 when there is no variable.
unsigned countProgramVariables();

}  // namespace quarn
