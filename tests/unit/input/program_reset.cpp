#include "program_reset.h"

#include "core/builtins.h"
#include "core/names_table.h"
#include "core/object.h"
#include "core/predicates.h"
#include "core/program.h"
#include "core/settings.h"
#include "input/directives.h"
#include "input/objects.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/term_actions.h"
#include "input/weak_constraints.h"

namespace quarn::test_support {

void resetProgram() {
    // Everything that holds predicate indices or names goes before the
    // tables that give them meaning.
    IDB.clear();
    EDB.clear();
    Constraints.clear();
    WConstraints.clear();
    Query.clear();
    Objects.clear();
    BuiltinRegistry.destroyBuiltins();
    StronglyNegatedPredicates.clear();
    NamedConstants.clear();
    ODBCImports.clear();
    ODBCExports.clear();
    StatementVariables.clear();
    StatementVariableCount = 0;

    // Moving a fresh table in keeps no reference to the old one's names.
    PredicatesTable = PREDICATE_NAMES();
    ConstantsTable = NAMESTABLE<NAMES_ITEM>();
    FunctorsTable = NAMESTABLE<NAMES_ITEM>();

    ParseErrors = 0;
    InternalParse = true;
    CurrentFileName.clear();
    LineNumber = 1;
    Verbose = 0;
    MaxInt = -1;
    MaxIntegerRead = -1;
    WeightFormat = 0;
    CurrentObject = 0;
    StrictRulesUsed = false;
    RulesGround = true;
    ConstraintsGround = true;
    WConstraintsGround = true;
    clearLongStatements();
    clearReservedHeads();
}

}  // namespace quarn::test_support
