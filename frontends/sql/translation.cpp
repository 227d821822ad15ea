#include "frontends/sql/translation.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/atom.h"
#include "core/internal_error.h"
#include "core/predicates.h"
#include "core/program.h"
#include "core/rule.h"
#include "core/term.h"
#include "frontends/sql/text_comparisons.h"
#include "input/parse_state.h"
#include "input/rule_store.h"
#include "input/term_actions.h"

namespace quarn {

std::string sqlQueryPredicate;

namespace {

// What an attribute reference stands for in the rule: a variable or a
// constant.
struct Binding {
    bool isVariable = true;
    unsigned variable = 0;
    std::string constant;

    static Binding ofVariable(unsigned n) { return Binding{true, n, {}}; }
    static Binding ofConstant(std::string name) { return Binding{false, 0, std::move(name)}; }
    TERM term() const { return isVariable ? TERM::variable(variable) : TERM::constant(constant.c_str()); }
};

// A generator of names: the prefix followed by a counter.
struct NameSpace {
    std::string prefix;
    unsigned counter = 0;
    std::string get() { return prefix + std::to_string(counter++); }
};

// A comparison other than "=" of the SELECT being translated; its operands
// are read when the rule is built, after every equality has been unified.
struct PendingComparison {
    int code;
    const Binding* left;
    const Binding* right;
};

// Every map orders its keys byte-wise; equal keys of a multimap keep their
// insertion order.
struct ParseTables {
    // One parse.
    std::map<std::string, std::vector<std::string>> schemaTable;   // relation -> attributes
    std::multimap<std::string, std::string> attributeIndex;        // attribute -> declaring relation
    std::vector<std::string> headNames;                            // the last one is the current head
    NameSpace queryNames{"sql2dl__intern"};
    NameSpace variableNames{"X"};  // only its counter numbers the variables of a SELECT
    // One SELECT.
    std::map<std::string, std::string> correlationTable;                   // correlation -> relation
    std::map<std::string, std::vector<std::string>> columnLists;           // correlation -> its column list, if any
    std::multimap<std::string, std::string> relationCorrelations;          // relation -> correlations
    std::map<std::string, std::map<std::string, Binding>> bindingTable;    // correlation -> attribute -> Binding
    std::vector<Binding*> headBindings;                                    // into bindingTable or constants
    std::deque<Binding> constants;                                         // quoted texts of the conditions
    std::vector<PendingComparison> comparisons;
    // Attributes made equal to a quoted text, with the variable each takes
    // in its body atom: the value is tested against the text by its
    // characters, so that ab and "ab" both equal 'ab'.
    std::map<const Binding*, unsigned> textVariables;

    // One WITH: its views hide the relations and outer views of their names
    // from the WITH's start to its end, its view list and its query alike,
    // so each view has a predicate of its own. All views of the WITH are
    // known from its start on, by the look ahead (view_headers.h): a view
    // is read by its columns also before its definition.
    struct Scope {
        std::map<std::string, std::string> views;  // view name -> its predicate
        std::set<std::string> defined;              // the views whose definitions have begun
        // The schema entries the views replaced, put back at the WITH's end
        // (no entry: the name was not declared), and the attribute index
        // entries they added, taken out then.
        std::map<std::string, std::optional<std::vector<std::string>>> hiddenSchemas;
        std::vector<std::pair<std::string, std::string>> viewAttributes;  // (attribute, view)
    };
    std::vector<Scope> scopes;  // the WITHs around the point of the parse, innermost last
    // The views of every WITH of the file, in the order of the WITHs, and
    // how many WITHs have begun. A view's predicate is numbered by the
    // order of its definition in the file, from the number the parse began
    // with.
    WithViews withViews;
    size_t withsBegun = 0;
    unsigned firstViewNumber = 0;

    // One query statement.
    std::map<std::string, std::string> viewOfPredicate;  // view predicate -> view name
    // The row tests made before the statement (PendingRowTests): they test
    // relations, which only later files or the imports may give an arity.
    size_t rowTestsBefore = 0;
    // The EXCEPTs of the statement: the auxiliary predicate that the rules
    // of the head take away, and the line where the right operand ended.
    struct Difference {
        uint64_t auxiliary;
        uint64_t head;
        unsigned line;
    };
    std::vector<Difference> differences;

    // The rules of IDB by head predicate, indices ascending; covers
    // [0, indexedRules) and is brought up to date when it is read.
    std::unordered_map<uint64_t, std::vector<size_t>> rulesByHead;
    size_t indexedRules = 0;
};

std::unique_ptr<ParseTables> Tables;
// The auxiliary predicates of EXCEPT and INTERSECT, numbered across all
// files so that two files never define the same one.
NameSpace AuxiliaryNames{"sql2dl__aux"};
// The predicates of views, numbered across all files the same way. The
// view's name follows a colon, which no predicate name of the rule
// language holds, so a view never meets a relation of the program.
NameSpace ViewNames{"sql2dl__view"};

// The row tests of FROM entries none of whose attributes the SELECT names,
// made when the entry's relation or view had no arity yet: an undeclared
// relation whose facts or rules come in a later file or whose rows an
// import brings, a view without a column list before its first rule (also
// one defined after its use). Such an entry only asks whether its relation
// has a row, so its literal is a predicate without arguments, defined by
// the rule "test :- p(X0, ...)." once the arity of the tested predicate p
// is known: at the end of the query statement, or after the last input
// file and the imports. Kept across files in the order made. The names
// hold a colon, as those of views do.
//
// A FROM entry with a column list may name the columns the list renames
// while the arity is unknown: its row test then passes on the first columns
// of the tested predicate, one per name of the list, as the rule
// "test(X0, ...) :- p(X0, ...).". A tested predicate with fewer columns
// than the list names is refused once its arity is known.
struct RowTest {
    std::string predicate;
    std::string tested;
    size_t columns;  // passed on
    // The FROM entry, for the refusal: its correlation, its relation or
    // view as written, and the line of its SELECT's end.
    std::string correlation;
    std::string relation;
    unsigned line;
};
std::vector<RowTest> PendingRowTests;
NameSpace RowTestNames{"sql2dl__rows"};

ParseTables& tables() {
    if (!Tables) internalError("SQL translation outside a parse");
    return *Tables;
}

// The literal of the FROM entry of `correlation` over `relation` that asks
// whether the predicate `tested` has a row, with the values of its first
// columns as `columns`.
ATOM rowTestAtom(const std::string& correlation, const std::string& relation, const std::string& tested,
                 std::vector<TERM> columns, unsigned line) {
    PendingRowTests.push_back(
        {RowTestNames.get() + ":" + relation, tested, columns.size(), correlation, relation, line});
    return ATOM(PendingRowTests.back().predicate, std::move(columns), PREDICATE_NAMES::UNKNOWN);
}

[[noreturn]] void tooManyColumnNames(const std::string& correlation, const std::string& relation, size_t named,
                                     size_t columns, unsigned line);

// Defines every pending row test from the index `from` on whose tested
// predicate has an arity now; the others keep waiting.
void defineKnownRowTests(size_t from) {
    size_t kept = from;
    for (size_t i = from; i < PendingRowTests.size(); ++i) {
        const RowTest& test = PendingRowTests[i];
        const auto [index, known] = PredicatesTable.find(test.tested);
        if (!known) {
            if (kept != i) PendingRowTests[kept] = std::move(PendingRowTests[i]);
            ++kept;
            continue;
        }
        const size_t arity = PredicatesTable.getArity(index);
        if (arity < test.columns) tooManyColumnNames(test.correlation, test.relation, test.columns, arity, test.line);
        std::vector<TERM> terms;
        for (unsigned k = 0; k < arity; ++k) terms.push_back(TERM::variable(k));
        DISJUNCTION head;
        head.push_back(ATOM(test.predicate, std::vector<TERM>(terms.begin(), terms.begin() + long(test.columns)),
                            PREDICATE_NAMES::IDB));
        CONJUNCTION body;
        body.add(LITERAL(ATOM(test.tested, std::move(terms), PREDICATE_NAMES::UNKNOWN), false));
        IDB.emplace_back(std::move(head), std::move(body));
    }
    PendingRowTests.resize(kept);
}

// ---- Messages ----

[[noreturn]] void fail(int status) { quitProcess(status); }

void statementLine(unsigned line = LineNumber) {
    std::cout.flush();
    std::cerr << "In statement ending at line " << line << ":" << std::endl;
}

void atLine() {
    std::cout.flush();
    std::cerr << "At line " << LineNumber << ":" << std::endl;
}

[[noreturn]] void internalInconsistency(const char* message) {
    statementLine();
    std::cerr << message;
    fail(5);
}

[[noreturn]] void unsupportedOperators() {
    statementLine();
    std::cerr << "Error: Operators other than = and AND "
              << "are not supported yet." << std::endl;
    fail(4);
}

[[noreturn]] void unsupportedNumber() {
    statementLine();
    std::cerr << "Error: Numbers in select lists and conditions are not supported yet." << std::endl;
    fail(4);
}

// `owner` is "Relation r", or "Correlation x" for a FROM entry that
// renames its columns (ownerOfColumns).
[[noreturn]] void missingAttribute(const std::string& owner, const std::string& attribute) {
    statementLine();
    std::cerr << "Error: " << owner << " has no attribute '" << attribute << "'." << std::endl;
    fail(1);
}

// A column list may name a column twice (a schema, a view's column list);
// a reference by that name could mean either column, and reading both as
// one would join them: it is refused. Such a column stays readable as a
// FROM entry whose attributes the SELECT does not name.
[[noreturn]] void ambiguousColumn(const std::string& owner, const std::string& attribute) {
    statementLine();
    std::cerr << "Error: Attribute '" << attribute << "' is ambiguous." << std::endl
              << "       " << owner << " has more than one column of that name." << std::endl;
    fail(1);
}

// A column list of a FROM entry names more columns than its relation has.
[[noreturn]] void tooManyColumnNames(const std::string& correlation, const std::string& relation, size_t named,
                                     size_t columns, unsigned line) {
    statementLine(line);
    std::cerr << "Error: The column list of correlation " << correlation << " names " << named
              << " columns, but relation " << relation << " has " << columns << "." << std::endl;
    fail(1);
}

[[noreturn]] void unknownCorrelation(const std::string& correlation) {
    atLine();
    std::cerr << "Error: Correlation " << correlation << " doesn't exist in the current context." << std::endl;
    fail(9);
}

// ---- Attributes and Bindings ----

// The view predicate a relation name of a FROM list stands for: that of
// the innermost WITH that defines the name; null when none does.
const std::string* viewPredicateOf(const std::string& relation) {
    const ParseTables& t = tables();
    for (auto scope = t.scopes.rbegin(); scope != t.scopes.rend(); ++scope) {
        const auto view = scope->views.find(relation);
        if (view != scope->views.end()) return &view->second;
    }
    return nullptr;
}

// The columns a FROM entry shows, by name: its relation's as a schema or a
// view's column list declares them, or, for a relation that declares none
// (undeclared, or a view without a column list), as many unnamed columns
// (empty names) as its predicate's arity. The entry's column list renames
// them by position: a shorter list the first ones; a longer list is refused.
// When the arity is not known yet, the columns are those the list names,
// and `complete` is false.
struct ShownColumns {
    std::vector<std::string> names;
    bool complete = true;
};

// Renames `shown` by the column list of the correlation `c` over `relation`.
void renameColumns(ShownColumns& shown, const std::vector<std::string>& columnList, const std::string& c,
                   const std::string& relation, unsigned line) {
    if (shown.complete && columnList.size() > shown.names.size())
        tooManyColumnNames(c, relation, columnList.size(), shown.names.size(), line);
    if (shown.names.size() < columnList.size()) shown.names.resize(columnList.size());
    std::copy(columnList.begin(), columnList.end(), shown.names.begin());
}

ShownColumns columnsOf(const std::string& c) {
    ParseTables& t = tables();
    const std::string& relation = t.correlationTable.at(c);
    ShownColumns shown;
    const auto schema = t.schemaTable.find(relation);
    const std::string* view = viewPredicateOf(relation);
    if (schema != t.schemaTable.end() && !schema->second.empty())
        shown.names = schema->second;
    else if (const auto [index, known] = PredicatesTable.find(view ? *view : relation); known)
        shown.names.resize(PredicatesTable.getArity(index));
    else
        shown.complete = false;
    const auto list = t.columnLists.find(c);
    if (list != t.columnLists.end()) renameColumns(shown, list->second, c, relation, LineNumber);
    return shown;
}

// How messages name the columns of the correlation `c`: by its relation, or
// by the correlation when its FROM entry renames them.
std::string ownerOfColumns(const std::string& c) {
    const ParseTables& t = tables();
    if (t.columnLists.count(c)) return "Correlation " + c;
    return "Relation " + t.correlationTable.at(c);
}

// The correlations of `relation` in the FROM list that show the column
// `a`. A correlation whose FROM entry has no column list shows the
// attributes that the declarations index for its relation (`declared`).
std::vector<std::string> correlationsShowing(const std::string& relation, const std::string& a, bool declared) {
    const ParseTables& t = tables();
    std::vector<std::string> showing;
    const auto [from, to] = t.relationCorrelations.equal_range(relation);
    for (auto it = from; it != to; ++it) {
        const std::string& c = it->second;
        bool shows = declared;
        if (t.columnLists.count(c)) {
            const std::vector<std::string> names = columnsOf(c).names;
            shows = std::find(names.begin(), names.end(), a) != names.end();
        }
        if (shows) showing.push_back(c);
    }
    return showing;
}

void printCorrelations(const std::vector<std::string>& correlations) {
    for (const std::string& c : correlations) std::cerr << "         " << c << std::endl;
}

// True when the name `relation` declares the attribute `a` here, as the
// attribute index has it. A view declares its column list only: the
// attributes of the relation or outer view it hides count again at the end
// of its WITH.
bool declaresHere(const std::string& relation, const std::string& a) {
    if (!viewPredicateOf(relation)) return true;
    const std::vector<std::string>& columns = tables().schemaTable.at(relation);
    return std::find(columns.begin(), columns.end(), a) != columns.end();
}

// The correlation an unqualified attribute belongs to: the first
// correlation showing it of the first relation in the FROM list that has
// one. The relations that declare the attribute come first, in the order
// of their declarations, then those of the FROM entries whose column lists
// name it. Ends the process when the attribute is unknown, shown by no
// correlation, or ambiguous.
std::string resolveAttribute(const std::string& a) {
    ParseTables& t = tables();
    // Each relation with its correlations that show a.
    std::vector<std::pair<std::string, std::vector<std::string>>> candidates;
    const auto [from, to] = t.attributeIndex.equal_range(a);
    for (auto it = from; it != to; ++it)
        if (declaresHere(it->second, a)) candidates.emplace_back(it->second, correlationsShowing(it->second, a, true));
    for (const auto& [c, list] : t.columnLists) {
        const std::string& relation = t.correlationTable.at(c);
        const auto known = [&](const auto& candidate) { return candidate.first == relation; };
        if (std::find(list.begin(), list.end(), a) != list.end() &&
            std::none_of(candidates.begin(), candidates.end(), known))
            candidates.emplace_back(relation, correlationsShowing(relation, a, false));
    }
    if (candidates.empty()) {
        std::cout.flush();
        std::cerr << "Error: reference to undefined attribute '" << a << "'" << std::endl;
        fail(1);
    }
    const auto shown = [](const auto& candidate) { return !candidate.second.empty(); };
    const auto found = std::find_if(candidates.begin(), candidates.end(), shown);
    if (found == candidates.end()) {
        atLine();
        std::cerr << "Error: Attribute '" << a << "' doesn't occur in any active relation" << std::endl;
        fail(2);
    }
    const std::string& relation = found->first;
    const std::string result = found->second.front();

    const bool several = found->second.size() > 1;
    if (several) {
        statementLine();
        std::cerr << "Error: Attribute '" << a << "' is ambiguous." << std::endl
                  << "       There are several Correlation names "
                  << "for a matching relation" << std::endl
                  << "       You'll have to qualify the attribute." << std::endl
                  << "       Relation:" << std::endl
                  << "         " << relation << std::endl
                  << "       Correlations:" << std::endl;
        printCorrelations(found->second);
    }

    auto other = std::find_if(std::next(found), candidates.end(), shown);
    const bool others = other != candidates.end();
    if (others) {
        if (several) {
            std::cerr << "       There are even other relations "
                      << "having the same attribute:" << std::endl;
        } else {
            statementLine();
            std::cerr << "Error: Attribute '" << a << "' is ambiguous." << std::endl
                      << "       You'd better qualifiy it." << std::endl
                      << "       Candidate relations/correlations are:" << std::endl;
        }
        std::cerr << "       Relation:" << std::endl
                  << "         " << relation << std::endl
                  << "       Correlation(s):" << std::endl
                  << "         " << result << std::endl;
        for (; other != candidates.end(); other = std::find_if(std::next(other), candidates.end(), shown)) {
            std::cerr << "       Relation:" << std::endl
                      << "         " << other->first << std::endl
                      << "       Correlation(s):" << std::endl;
            printCorrelations(other->second);
        }
    }
    if (several) fail(1);
    if (others) fail(2);
    return result;
}

// The stored Binding of (c, a), or null.
Binding* findBinding(const std::string& c, const std::string& a) {
    ParseTables& t = tables();
    const auto outer = t.bindingTable.find(c);
    if (outer == t.bindingTable.end()) return nullptr;
    const auto inner = outer->second.find(a);
    return inner == outer->second.end() ? nullptr : &inner->second;
}

void replaceVariable(unsigned n, const Binding& b) {
    for (auto& [correlation, attributes] : tables().bindingTable)
        for (auto& [attribute, binding] : attributes)
            if (binding.isVariable && binding.variable == n) binding = b;
}

// Makes a and b stand for the same thing; every Binding of the SELECT that
// shared a's variable follows.
void unifyBindings(Binding* a, Binding* b) {
    if (a->isVariable && b->isVariable) {
        if (a->variable == b->variable) return;
        const unsigned n = a->variable;
        a->variable = b->variable;
        replaceVariable(n, *b);
    } else if (a->isVariable || b->isVariable) {
        Binding* variable = a->isVariable ? a : b;
        const Binding constant = a->isVariable ? *b : *a;
        const unsigned n = variable->variable;
        *variable = constant;
        replaceVariable(n, constant);
    } else if (a->constant != b->constant) {
        statementLine();
        std::cerr << "Error: One condition will always be false." << std::endl
                  << "         The query will always be empty." << std::endl
                  << "Error: Cannot handle this yet." << std::endl;
        fail(3);
    }
}

void registerBinding(const std::string& c, const std::string& a, const Binding& b) {
    if (Binding* stored = findBinding(c, a)) {
        Binding copy = b;
        unifyBindings(stored, &copy);
    } else {
        tables().bindingTable[c].emplace(a, b);
    }
}

// The Binding of an attribute reference, made (a new variable) at its first
// use. The correlation must be in the FROM list and show the attribute
// once: otherwise the rule would carry a variable that no body atom binds,
// or could mean either of two columns.
Binding* referencedBinding(std::string correlation, const std::string& attribute) {
    ParseTables& t = tables();
    if (correlation.empty()) correlation = resolveAttribute(attribute);
    if (t.correlationTable.count(correlation) == 0) unknownCorrelation(correlation);
    const std::vector<std::string> columns = columnsOf(correlation).names;
    const long named = std::count(columns.begin(), columns.end(), attribute);
    if (named == 0) missingAttribute(ownerOfColumns(correlation), attribute);
    if (named > 1) ambiguousColumn(ownerOfColumns(correlation), attribute);
    if (Binding* found = findBinding(correlation, attribute)) return found;
    registerBinding(correlation, attribute, Binding::ofVariable(t.variableNames.counter++));
    if (Binding* found = findBinding(correlation, attribute)) return found;
    internalInconsistency("Internal Error: A Binding just registered"
                          " for a scalar value wasn't found again.\n");
}

Binding* processScalar(const SSC_Tree& tree) {
    if (tree.empty()) unsupportedNumber();
    switch (tree.node->nodeType) {
    case SSC_Node::OPERATOR: {
        const auto& op = static_cast<const SSC_Operator&>(*tree.node);
        if (op.isComparison() || op.code == SSC_Operator::AND) {
            statementLine();
            std::cerr << "Error: Boolean operator encountered"
                      << " where scalar was expected." << std::endl;
            fail(6);
        }
        unsupportedOperators();
    }
    case SSC_Node::RELSPEC: {
        const auto& reference = static_cast<const SSC_RelSpec&>(*tree.node);
        return referencedBinding(reference.correlation, reference.attribute);
    }
    case SSC_Node::CONSTANT:
        return &tables().constants.emplace_back(
            Binding::ofConstant(static_cast<const SSC_Constant&>(*tree.node).name));
    }
    internalInconsistency("Internal Error: Undefined SSC_Tree Nodetype");
}

// The conditions joined by AND are taken from left to right; the tree of a
// long conjunction is walked with a stack of its own, not by recursion.
void processCondition(const SSC_Tree& condition) {
    std::vector<const SSC_Tree*> pending{&condition};
    while (!pending.empty()) {
        const SSC_Tree& tree = *pending.back();
        pending.pop_back();
        if (tree.empty()) internalInconsistency("Internal Error: Undefined SSC_Tree Nodetype");
        if (tree.node->nodeType != SSC_Node::OPERATOR) {
            statementLine();
            std::cerr << "Error: Scalar value encountered"
                      << " where boolean was expected." << std::endl;
            fail(7);
        }
        const auto& op = static_cast<const SSC_Operator&>(*tree.node);
        if (!tree.left || !tree.right) internalInconsistency("Internal Error: Undefined SSC_Tree Nodetype");
        if (op.code == SSC_Operator::AND) {
            pending.push_back(tree.right.get());
            pending.push_back(tree.left.get());
        } else if (op.code == SSC_Operator::EQUAL) {
            Binding* left = processScalar(*tree.left);
            unifyBindings(left, processScalar(*tree.right));
        } else if (op.isComparison()) {
            const Binding* left = processScalar(*tree.left);
            tables().comparisons.push_back({op.code, left, processScalar(*tree.right)});
        } else {
            unsupportedOperators();
        }
    }
}

// ---- Dependencies between predicates ----

void indexRules() {
    ParseTables& t = tables();
    for (; t.indexedRules < IDB.size(); ++t.indexedRules)
        for (const ATOM& h : *IDB[t.indexedRules].getHead()) {
            std::vector<size_t>& rules = t.rulesByHead[h.getPredIndex()];
            if (rules.empty() || rules.back() != t.indexedRules) rules.push_back(t.indexedRules);
        }
}

// True when the rules of IDB make `from` depend on `to`, directly or through
// other predicates. Walks only what `from` reaches.
bool dependsOn(uint64_t from, uint64_t to) {
    indexRules();
    const ParseTables& t = tables();
    std::unordered_set<uint64_t> reached{from};
    std::vector<uint64_t> pending{from};
    while (!pending.empty()) {
        const uint64_t p = pending.back();
        pending.pop_back();
        if (p == to) return true;
        const auto rules = t.rulesByHead.find(p);
        if (rules == t.rulesByHead.end()) continue;
        for (const size_t i : rules->second) {
            if (!IDB[i].getBody()) continue;
            for (const LITERAL& l : *IDB[i].getBody()) {
                const uint64_t q = l.getAtom().getPredIndex();
                if (reached.insert(q).second) pending.push_back(q);
            }
        }
    }
    return false;
}

[[noreturn]] void refuseDifferenceOverItself(unsigned line) {
    std::cout.flush();
    std::cerr << "At line " << line << ":" << std::endl
              << "Error: EXCEPT over the view being defined not supported yet." << std::endl;
    fail(4);
}

// ---- The rule ----

// The term of a Binding in the rule: an attribute made equal to a quoted
// text stands for the value of its body atom, tested by a comparison.
TERM termOf(const Binding* b) {
    const ParseTables& t = tables();
    const auto text = t.textVariables.find(b);
    return text == t.textVariables.end() ? b->term() : TERM::variable(text->second);
}

// A comparison with a quoted text, and every order comparison, takes texts
// by their characters (text_comparisons.h). "<>" between two attributes is
// the rule language's inequality, the complement of the equality that
// joins them.
ATOM comparisonAtom(const PendingComparison& c) {
    if (c.code == SSC_Operator::NOT_EQUAL && c.left->isVariable && c.right->isVariable)
        return newBuiltinAtom("!=", {c.left->term(), c.right->term()});
    return sqlComparisonAtom(sqlComparisonOf(c.code), c.left->term(), c.right->term());
}

// An atom over the predicate `name`. A view's predicate that is used with
// another arity than before is reported under the view's own name.
ATOM predicateAtom(const std::string& name, std::vector<TERM> terms, PREDICATE_NAMES::TYPE kind) {
    const ParseTables& t = tables();
    const auto view = t.viewOfPredicate.find(name);
    if (view != t.viewOfPredicate.end()) {
        const auto [index, known] = PredicatesTable.find(name);
        if (known && PredicatesTable.getArity(index) != terms.size()) {
            std::cout.flush();
            std::cerr << view->second << ", first used with arity " << PredicatesTable.getArity(index)
                      << ", now seen with arity " << terms.size() << "." << std::endl;
            fail(1);
        }
    }
    return ATOM(name, std::move(terms), kind);
}

// The head predicates of query statements and set operands have names that
// a rule file can write too. Facts or rules read before under such a name
// would add to the answer: that is reported with the SQL file's line and
// counted, so the run stops after reading. The kind the head atom takes.
PREDICATE_NAMES::TYPE headKind(const std::string& name) {
    const auto [index, known] = PredicatesTable.find(name);
    if (!known) return PREDICATE_NAMES::IDB;
    if (PredicatesTable.getKind(index) == PREDICATE_NAMES::EDB) {
        countedError("the SQL statement's predicate " + name + " already has facts");
        return PREDICATE_NAMES::UNKNOWN;
    }
    // A head an SQL statement defined before (the first query statement of
    // every file defines "sql2dl__intern0") is reserved; its rules are the
    // front-end's own.
    if (PredicatesTable.getKind(index) == PREDICATE_NAMES::IDB && !isReservedHead(index))
        countedError("the SQL statement's predicate " + name + " already has rules");
    return PREDICATE_NAMES::IDB;
}

DISJUNCTION buildHeadAtom(const std::vector<Binding*>& bindings, const std::string& name) {
    std::vector<TERM> terms;
    for (const Binding* b : bindings) terms.push_back(termOf(b));
    const PREDICATE_NAMES::TYPE kind = headKind(name);
    DISJUNCTION head;
    head.push_back(predicateAtom(name, std::move(terms), kind));
    reserveHeadPredicate(head.back().getPredIndex());
    return head;
}

// One literal for the correlation's relation: an atom with, per column the
// correlation shows (columnsOf), its Binding, or a fresh variable when the
// SELECT never names it. When the arity of the relation's predicate is not
// known yet, the entry's literal is a row test, which passes on the
// columns that the entry's column list names.
void buildRelationAtom(const std::string& c, CONJUNCTION& body) {
    ParseTables& t = tables();
    const std::string& relation = t.correlationTable.at(c);
    const std::string* view = viewPredicateOf(relation);
    const std::string& predicate = view ? *view : relation;
    const ShownColumns columns = columnsOf(c);
    std::vector<TERM> terms;
    for (const std::string& name : columns.names) {
        const Binding* b = name.empty() ? nullptr : findBinding(c, name);
        terms.push_back(b ? termOf(b) : TERM::variable(t.variableNames.counter++));
    }
    if (!columns.complete) {
        body.add(LITERAL(rowTestAtom(c, relation, predicate, std::move(terms), LineNumber), false));
        return;
    }
    if (view) {
        body.add(LITERAL(predicateAtom(*view, std::move(terms), PREDICATE_NAMES::UNKNOWN), false));
        return;
    }
    body.add(LITERAL(ATOM(relation, std::move(terms), PREDICATE_NAMES::UNKNOWN), false));
}

// Every correlation of the FROM list gives one atom, also one whose
// attributes the SELECT never names: its rows still multiply the others.
void buildSQLRule(const std::string& name) {
    ParseTables& t = tables();
    for (auto& [correlation, attributes] : t.bindingTable)
        for (auto& [attribute, binding] : attributes)
            if (!binding.isVariable) t.textVariables.emplace(&binding, t.variableNames.counter++);
    DISJUNCTION head = buildHeadAtom(t.headBindings, name);
    CONJUNCTION body;
    for (const auto& entry : t.correlationTable) buildRelationAtom(entry.first, body);
    for (const auto& [correlation, attributes] : t.bindingTable)
        for (const auto& [attribute, binding] : attributes)
            if (!binding.isVariable)
                body.add(LITERAL(sqlTextEqualityAtom(termOf(&binding), binding.constant), false));
    for (const PendingComparison& c : t.comparisons) body.add(LITERAL(comparisonAtom(c), false));
    IDB.emplace_back(std::move(head), std::move(body));
}

}  // namespace

// ---- Select-list items ----

void SSC_RelSpec::process() const { tables().headBindings.push_back(referencedBinding(correlation, attribute)); }

void SSC_Operator::process() const {
    statementLine();
    std::cerr << "Error: Complex select lists not supported yet." << std::endl;
    fail(4);
}

void SSC_Constant::process() const {
    statementLine();
    std::cerr << "Error: Complex select lists not supported yet." << std::endl;
    fail(4);
}

// ---- Parser actions ----

void beginSqlParse(WithViews views) {
    Tables = std::make_unique<ParseTables>();
    Tables->withViews = std::move(views);
    Tables->firstViewNumber = ViewNames.counter;
    Tables->rowTestsBefore = PendingRowTests.size();
    Tables->headNames.push_back(Tables->queryNames.get());
    sqlQueryPredicate = Tables->headNames.back();
}

void endSqlParse() { Tables.reset(); }

namespace {

// Adds (attribute, relation) to the attribute index unless it is there: a
// relation declared again with the same attribute is still one candidate
// for it, not two. True when added.
bool indexAttribute(const std::string& attribute, const std::string& relation) {
    ParseTables& t = tables();
    const auto [from, to] = t.attributeIndex.equal_range(attribute);
    for (auto it = from; it != to; ++it)
        if (it->second == relation) return false;
    t.attributeIndex.emplace(attribute, relation);
    return true;
}

// The end of a query statement. Every EXCEPT whose right operand depends on
// the head it takes away from, through any chain of views, is refused: the
// cycle may have been closed by a view defined after the EXCEPT.
void endStatementScope() {
    ParseTables& t = tables();
    for (const ParseTables::Difference& d : t.differences)
        if (dependsOn(d.auxiliary, d.head)) refuseDifferenceOverItself(d.line);
    t.viewOfPredicate.clear();
    t.differences.clear();
}

// Makes `name` a view of the innermost WITH with the predicate `predicate`
// and the column list `columns` (empty: no list): the view hides the
// schema and the attributes of the relation or outer view of its name up
// to the WITH's end.
void declareView(const std::string& name, const std::vector<std::string>& columns, const std::string& predicate) {
    ParseTables& t = tables();
    ParseTables::Scope& scope = t.scopes.back();
    scope.views.emplace(name, predicate);
    t.viewOfPredicate.emplace(predicate, name);
    const auto schema = t.schemaTable.find(name);
    scope.hiddenSchemas.emplace(name, schema == t.schemaTable.end()
                                          ? std::nullopt
                                          : std::optional<std::vector<std::string>>(schema->second));
    t.schemaTable[name] = columns;
    for (const std::string& column : columns)
        if (indexAttribute(column, name)) scope.viewAttributes.emplace_back(column, name);
}

}  // namespace

// The WITH's views are known from here on: the first view of each name
// (a second one is refused at its definition), in the order of the list.
void beginWith() {
    ParseTables& t = tables();
    t.scopes.emplace_back();
    if (t.withsBegun < t.withViews.size())
        for (const ViewHeader& view : t.withViews[t.withsBegun])
            if (!t.scopes.back().views.count(view.name)) {
                NameSpace numbered{ViewNames.prefix, t.firstViewNumber + unsigned(view.order)};
                declareView(view.name, view.columns, numbered.get() + ":" + view.name);
            }
    ++t.withsBegun;
}

// The relations and views that the WITH's views hid are visible again.
void endWith() {
    ParseTables& t = tables();
    if (t.scopes.empty()) internalError("SQL WITH ended twice");
    ParseTables::Scope scope = std::move(t.scopes.back());
    t.scopes.pop_back();
    for (auto& [name, schema] : scope.hiddenSchemas) {
        if (schema) t.schemaTable[name] = std::move(*schema);
        else t.schemaTable.erase(name);
    }
    for (const auto& [attribute, view] : scope.viewAttributes) {
        const auto [from, to] = t.attributeIndex.equal_range(attribute);
        for (auto it = from; it != to; ++it)
            if (it->second == view) {
                t.attributeIndex.erase(it);
                break;
            }
    }
}

void endQueryStatement() {
    ParseTables& t = tables();
    // The views of the statement have their arities now; the EXCEPTs are
    // looked at through their row tests too.
    defineKnownRowTests(t.rowTestsBefore);
    t.rowTestsBefore = PendingRowTests.size();
    endStatementScope();
    t.headNames.push_back(t.queryNames.get());
}

void declareRelationSchema(const std::string& relation, const std::vector<std::string>& attributes) {
    tables().schemaTable[relation] = attributes;
    for (const std::string& attribute : attributes) indexAttribute(attribute, relation);
}

// A name that a view of the same WITH defined already is refused: the two
// definitions would add their rows to one predicate, each read by its own
// columns. A WITH that the look ahead did not see (a parse driven through
// this interface alone) has its views declared at their definitions.
void beginView(const std::string& name, const std::vector<std::string>& columns) {
    ParseTables& t = tables();
    if (t.scopes.empty()) internalError("SQL view outside a WITH");
    ParseTables::Scope& scope = t.scopes.back();
    if (!scope.defined.insert(name).second) {
        statementLine();
        std::cerr << "Error: View " << name << " is defined more than once in one WITH." << std::endl;
        fail(1);
    }
    const std::string predicate = ViewNames.get() + ":" + name;
    const auto declared = scope.views.find(name);
    if (declared == scope.views.end()) declareView(name, columns, predicate);
    else if (declared->second != predicate || t.schemaTable[name] != columns)
        internalError("SQL view defined otherwise than the look ahead found it");
    t.headNames.push_back(predicate);
}

void endView() { tables().headNames.pop_back(); }

void registerCorrelation(const std::string& c, const std::string& r, const std::vector<std::string>& columnList) {
    ParseTables& t = tables();
    const auto known = t.correlationTable.find(c);
    if (known == t.correlationTable.end()) {
        t.correlationTable.emplace(c, r);
        t.relationCorrelations.emplace(r, c);
        if (!columnList.empty()) t.columnLists.emplace(c, columnList);
        return;
    }
    std::cout.flush();
    std::cerr << "At Selectlist on line " << LineNumber << ":" << std::endl
              << "Error: Correlation " << c << " already exists." << std::endl;
    const std::string& registered = known->second;
    if (c != r && registered == c)
        std::cerr << "       You've used this correlation as an "
                  << "unaliased relation before." << std::endl;
    else if (c == r && registered != c)
        std::cerr << "       You've used this unaliased relation "
                  << "as a correlation before." << std::endl;
    else if (c == r && registered == c)
        std::cerr << "       You probably have the same "
                  << "relation twice in your selectlist," << std::endl
                  << "       without defining aliases" << std::endl;
    fail(8);
}

size_t translateSelect(const SelectList& selectList, const SSC_Tree* condition) {
    ParseTables& t = tables();
    for (const auto& item : selectList) {
        if (item->empty()) unsupportedNumber();
        item->node->process();
    }
    if (condition && !condition->empty()) processCondition(*condition);
    buildSQLRule(t.headNames.back());
    t.relationCorrelations.clear();
    t.correlationTable.clear();
    t.columnLists.clear();
    t.bindingTable.clear();
    t.variableNames.counter = 0;
    t.headBindings.clear();
    t.constants.clear();
    t.comparisons.clear();
    t.textVariables.clear();
    return IDB.size() - 1;
}

size_t beginSetOperand() {
    tables().headNames.push_back(AuxiliaryNames.get());
    return IDB.size();
}

void endSetOperand(size_t leftFirst, size_t leftEnd, bool negated) {
    ParseTables& t = tables();
    const std::string auxiliary = t.headNames.back();
    t.headNames.pop_back();
    const auto [head, known] = PredicatesTable.find(t.headNames.back());
    if (!known) internalError("SQL set operation without a left operand");
    // A view that takes away what depends on itself has no answer that
    // instantiation could compute: its rules would negate themselves. Views
    // defined later in the statement may still close such a cycle; the
    // statement's end looks again.
    const auto [operand, defined] = PredicatesTable.find(auxiliary);
    if (negated && defined) {
        if (dependsOn(operand, head)) refuseDifferenceOverItself(LineNumber);
        t.differences.push_back({operand, head, LineNumber});
    }
    // The left operand's rules of the head, found through the index: a chain
    // of operands takes each one's own rules, not the whole growing range.
    indexRules();
    const std::vector<size_t>& rules = t.rulesByHead[head];
    for (auto i = std::lower_bound(rules.begin(), rules.end(), leftFirst); i != rules.end() && *i < leftEnd; ++i) {
        RULE& rule = IDB[*i];
        const ATOM& ruleHead = rule.getHead()->front();
        rule.getBody()->add(LITERAL(ATOM(auxiliary, ruleHead.getParams(), PREDICATE_NAMES::UNKNOWN), negated));
    }
}

void defineWaitingRowTests() {
    defineKnownRowTests(0);
    PendingRowTests.clear();
}

void resetSqlTranslation() {
    PendingRowTests.clear();
    resetTextPredicates();
    Tables.reset();
    sqlQueryPredicate.clear();
    AuxiliaryNames.counter = 0;
    ViewNames.counter = 0;
    RowTestNames.counter = 0;
}

void refuseConstruct(const char* construct) {
    atLine();
    std::cerr << "Error: " << construct << " not supported yet." << std::endl;
    fail(4);
}

}  // namespace quarn
