// Object inheritance rewriting: compiles the objects read by the parser
// (Objects, core/object.h) into the ordinary program.
//
// Called once by the driver, when objects besides the default object are
// declared, after query preparation and before the imports and basic
// rewriting. Every fact and rule of every object ends up in EDB and IDB;
// the objects' own containers keep their rewritten facts and rules.
//
// Basic idea: an atom of a predicate p whose complement ("-p" for p, p for
// "-p") is a known predicate gets its object as an extra first argument, so
// p(a) stated in o1 becomes p(o1, a); in a body it gets a fresh variable (it
// may hold in any object), and "not p(a)" becomes "not __projp(a)" with
// __projp(X) :- p(O, X). The ancestors of each object are listed by
// __prec(O, A) facts. A conclusion of an object that a more specific object
// contradicts is blocked: for every atom of an object's override set (its
// facts and rule heads that a descendant contradicts, filled by the parser)
// __ovrp(O, X) :- -p(D, X), __prec(D, O) says that some descendant D
// concludes the complement, and a rule whose head atoms are all in the
// override set gets "not __ovr<k>(O, head arguments)" with
// __ovr<k>(O, ...) :- __ovrp1(...), ..., __ovrpm(...): it is blocked when
// every head atom is overridden. Strict rules were stored with the default
// object by the parser and are rewritten as its rules.
//
// Every generated predicate is hidden ("__" prefix). Integrity constraints
// get the fresh object variables and "__proj" literals too. Inside
// aggregates and in weak constraints every literal of a complementary
// predicate becomes a "__proj" literal (each tuple counts once, whatever
// the objects it holds in). The query is not rewritten: a ground query was
// turned into constraints and a non-ground one into a "#query" rule before.
#pragma once

#include <string>
#include <vector>

#include "core/object.h"

namespace quarn {

// The whole pass over the objects, the default object (position 0) first.
// A fact that a descendant contradicts needs the override test: its
// predicate's facts become rules without body first, as when a predicate
// gets a rule while the program is read.
void rewriteInheritance(std::vector<OID>& objects);

// Numbers the "__ovr<k>" predicates from 0 again, as at start-up, for a
// process that runs one whole command line after another.
void resetInheritanceState();

// "-p" for "p", "p" for "-p".
std::string complementName(const std::string& name);

}  // namespace quarn
