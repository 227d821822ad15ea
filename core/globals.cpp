// Every process-wide object of the core, defined here in start-up order:
// construction follows the order of definition within this file and
// destruction runs in reverse at exit. All start empty; their writers fill
// them during the run.
#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "aggregate.h"
#include "builtins.h"
#include "globals.h"
#include "complex_term.h"
#include "ground_atom.h"
#include "names_table.h"
#include "object.h"
#include "predicates.h"
#include "program.h"
#include "settings.h"
#include "timer.h"

namespace quarn {

std::array<TIMER, 10> Timers;
NAMESTABLE<NAMES_ITEM> ConstantsTable;
INTEGERSTABLE IntegersTable;
COMPLEXTERMSTABLE ComplexTermsTable;
NAMESTABLE<NAMES_ITEM> FunctorsTable;
PREDICATE_NAMES PredicatesTable;
AGGREGATESETSTABLE AggregateSetsTable;
AGGREGATEFUNCTIONSTABLE AggregateFunctionsTable;
BUILTINREGISTRY BuiltinRegistry;
GROUNDATOMSTABLE GroundAtomsTable;
std::vector<RULE> IDB;
std::vector<CONSTRAINT> Constraints;
std::vector<WEAKCONSTRAINT> WConstraints;
std::vector<GRULE> GroundIDB;
std::vector<GCONSTRAINT> GroundConstraints;
std::vector<GWEAKCONSTRAINT> GroundWConstraints;
std::vector<GWEAKCONSTRAINT> ViolatedWConstraints;
std::vector<GROUND_CONSTRAINT_PLAN_ORIGIN> GroundConstraintPlanOrigins;
INTERPRET Interpretation;
VATOMSET EDB;
std::vector<OID> Objects;
std::set<std::string> FilterPredicates;
std::set<std::string> PositiveFilterPredicates;
std::vector<unsigned> HeuristicCriteria;
std::vector<unsigned> CheckHeuristicCriteria;
std::vector<unsigned> HeuristicCombinations;
uint32_t StatementVariableCount = 0;
std::map<std::string, uint32_t> StatementVariables;
std::set<uint64_t> StronglyNegatedPredicates;
std::unordered_map<NAMES_ITEM, TERM, NAMES_ITEM_hasher> NamedConstants;
RUN_QUERY Query;

// Scalars with initial values.
uint64_t GroundAtomCount = 0;
bool GroundAtomsFrozen = false;
char VariablePrefix = '_';
bool ObjectsUsed = false;
unsigned MaxWeakLevel = 0;
unsigned GroundAggregateCount = 0;

void resetCoreGlobals() {
    // What holds terms, atoms and ground-atom numbers goes before the tables
    // that give them meaning.
    Query.clear();
    GroundIDB.clear();
    GroundConstraints.clear();
    GroundWConstraints.clear();
    ViolatedWConstraints.clear();
    GroundConstraintPlanOrigins.clear();
    Interpretation.positive.clear();
    Interpretation.undefined.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    EDB.clear();
    Objects.clear();
    StatementVariables.clear();
    StatementVariableCount = 0;
    StronglyNegatedPredicates.clear();
    NamedConstants.clear();
    BuiltinRegistry.destroyBuiltins();
    AggregateFunctionsTable = AGGREGATEFUNCTIONSTABLE();
    AggregateSetsTable = AGGREGATESETSTABLE();
    GroundAtomsTable.clear();
    GroundAtomCount = 0;
    GroundAtomsFrozen = false;
    MaxWeakLevel = 0;
    GroundAggregateCount = 0;
    // Constants, functors and compound terms order by their indices, and so
    // do the atoms of printed answer sets: the numbering starts again at 0.
    PredicatesTable = PREDICATE_NAMES();
    FunctorsTable = NAMESTABLE<NAMES_ITEM>();
    ComplexTermsTable.clear();
    IntegersTable = INTEGERSTABLE();
    ConstantsTable = NAMESTABLE<NAMES_ITEM>();
    for (TIMER& t : Timers) t.reset();
    VariablePrefix = '_';
    ObjectsUsed = false;
}

}  // namespace quarn
