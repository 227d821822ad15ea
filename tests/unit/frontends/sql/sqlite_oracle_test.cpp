// Random SQL queries over random relations, answered by the SQL front-end
// and by sqlite3 over the same rows, compared as sets of rows.
//
// Values mix the three kinds both sides can write: symbolic constants (ab),
// quoted strings ("ab c" in the rule language, 'ab c' in SQL) and integers
// (only in facts: SQL numbers are refused). Each column holds texts,
// integers or both. The generator leaves out what the front-end defines
// apart from SQL: an order comparison between a text and an integer (the
// rule language puts texts first, sqlite3 integers), two different
// constants made equal (refused), and quoted strings written like symbolic
// constants (a join, "<>" between columns and the set operations tell "ab"
// from ab, SQL does not). Tables have no column types, so sqlite3 converts
// nothing: the integer 5 and the text '5' differ on both sides.
//
// Queries: SELECTs over one to three correlations with conditions of the
// six comparisons joined by AND, set operations up to two levels deep
// (UNION, INTERSECT, EXCEPT), and views with and without column lists,
// some named like a relation they hide, some taking the view defined after
// them; or WITHs nested in views up to two levels deep, whose views take
// the names of base relations and of outer views; or a view named like a
// base relation, with its columns in another order or one more column,
// that the view before it takes by the relation's column names; or views
// that read the views defined after them by their columns (qualified,
// alone, through column lists), in chains, from WITHs nested in them, and
// a recursive last view; or nested WITHs whose views' column lists, and
// the column lists of FROM entries, take the column names of the schema,
// so that a view hiding a relation stands beside entries that show the
// hidden relation's names, read alone. A SELECT may also take,
// as a FROM entry whose attributes it does not name, a view without a
// column list or the relation u, which no schema declares and whose facts
// may be none. The front-end reads the query before or after the facts.
// Views may name a column twice in their column lists: no query names such
// a column and the rows are sqlite3's; or one query names it, or two views
// of one WITH have one name, and the front-end refuses the statement as
// PostgreSQL does (sqlite3 refuses the second too, and reads the first
// column of a repeated name).
// sqlite3 gives its set operations one precedence, so every operand of a
// set operation is a subquery there; the front-end gets the usual
// precedence with parentheses only where they are needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontends/sql/sql_reader.h"
#include "input/reader.h"
#include "sql_test_support.h"
#include "support/temporary_directory.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

using SqliteOracleTest = SqlTest;

// ---- Values ----

enum Kind { TEXT = 1, INTEGER = 2, MIXED = 3 };  // bits

struct Value {
    Kind kind;
    std::string text;  // the characters of a text, the digits of an integer
    bool quoted;       // a text the rule language writes in double quotes
};

const Value Values[] = {
    {TEXT, "ab", false},     {TEXT, "ac", false},       {TEXT, "abc", false},    {TEXT, "b", false},
    {TEXT, "b1", false},     {TEXT, "k_2", false},      {TEXT, "zz", false},     {TEXT, "ab c", true},
    {TEXT, "Ab", true},      {TEXT, "zz Top", true},    {TEXT, " ab", true},     {TEXT, "a b", true},
    {TEXT, "5", true},       {TEXT, "10", true},        {TEXT, "New York", true}, {TEXT, "ab-c", true},
    {TEXT, "B", true},       {TEXT, "", true},          {INTEGER, "0", false},   {INTEGER, "1", false},
    {INTEGER, "2", false},   {INTEGER, "5", false},     {INTEGER, "10", false},  {INTEGER, "42", false},
};

std::string ruleText(const Value& v) { return v.quoted ? "\"" + v.text + "\"" : v.text; }
// As SQL writes it, and as sqlite3 prints it in its quote mode.
std::string sqlText(const Value& v) { return v.kind == INTEGER ? v.text : "'" + v.text + "'"; }

// ---- Relations and queries ----

struct Relation {
    std::string name;
    std::vector<std::string> columns;
    std::vector<int> kinds;  // Kind bits per column
    // Whether the front-end knows the columns by name: a relation of the
    // schema, a view with a column list. The others (an undeclared
    // relation, a view without a column list) are FROM entries whose
    // attributes no query names.
    bool named = true;
    // Per column, whether a reference to it is ambiguous: its name stands
    // twice in the column list the reference is read by (empty: none is).
    // No query names such a column, unless it is to be refused.
    std::vector<bool> ambiguous;
    // Whether a FROM entry over it may have a column list: not the model of
    // a view taken before its definition by the columns of the relation it
    // hides, since a list renames the view's columns by position.
    bool listable = true;
};

// The columns of `r` that a query may name.
std::vector<int> clearColumns(const Relation& r) {
    std::vector<int> clear;
    for (size_t c = 0; c < r.columns.size(); ++c)
        if (r.ambiguous.empty() || !r.ambiguous[c]) clear.push_back(int(c));
    return clear;
}

// A column list with `column` named more than once in it.
std::vector<bool> repeatedColumns(const std::vector<std::string>& columns) {
    std::vector<bool> repeated;
    for (const std::string& column : columns)
        repeated.push_back(std::count(columns.begin(), columns.end(), column) > 1);
    return repeated;
}

struct Operand {
    int correlation = -1;  // -1: the text `literal`
    int column = 0;
    const Value* literal = nullptr;
    bool unqualified = false;  // the column's name alone
};

struct Comparison {
    const char* op;
    Operand left, right;
};

struct Select {
    std::vector<int> from;  // relation indices; correlation i is "x<i>"
    size_t named = 0;       // the correlations [0, named) may be named, the others are not
    std::vector<Operand> items;
    std::vector<Comparison> where;
    // Per correlation, the column list of its FROM entry (empty: none);
    // no correlation has one when this is empty.
    std::vector<std::vector<std::string>> lists;
};

// The names of the columns that correlation i shows: its relation's,
// renamed by position by the entry's column list. The columns of a
// relation whose names the front-end does not know (an undeclared
// relation, a view without a column list) have empty names, unless the
// list renames them.
std::vector<std::string> shownColumns(const std::vector<Relation>& relations, const Select& s, size_t i) {
    const Relation& r = relations[size_t(s.from[i])];
    std::vector<std::string> shown = r.named ? r.columns : std::vector<std::string>(r.columns.size());
    if (s.lists.empty()) return shown;
    // A list too long for the relation (to be refused) shows its names all.
    if (shown.size() < s.lists[i].size()) shown.resize(s.lists[i].size());
    std::copy(s.lists[i].begin(), s.lists[i].end(), shown.begin());
    return shown;
}

// The names sqlite3 knows correlation i's columns by: those shown, and the
// relation's own where none is shown (sqlite3's views always have their
// column lists).
std::vector<std::string> sqliteColumns(const std::vector<Relation>& relations, const Select& s, size_t i) {
    std::vector<std::string> names = shownColumns(relations, s, i);
    const Relation& r = relations[size_t(s.from[i])];
    for (size_t j = 0; j < names.size(); ++j)
        if (names[j].empty()) names[j] = r.columns[j];
    return names;
}

// A SELECT (no operands) or a set operation over two queries.
struct Query {
    const char* op = nullptr;
    Select select;
    std::unique_ptr<Query> left, right;
};

const char* const Operators[] = {"UNION", "INTERSECT", "EXCEPT"};
const char* const OrderComparisons[] = {"<", "<=", ">", ">="};

// The relations a query may take: those whose attributes it may name, and
// those it may only take as FROM entries whose attributes it never names.
struct Available {
    std::vector<int> named;
    std::vector<int> unnamed;
};

class Generator {
public:
    // The shapes added later draw from a stream of their own, so that the
    // rounds of the first stream stay as they were.
    explicit Generator(unsigned seed) : random(seed), later(seed + 1) {}

    // Off: a correlation may be left without any attribute named, and
    // still multiplies the others' rows.
    bool nameEveryCorrelation = true;
    // On: FROM entries may have column lists (giveColumnLists), and a
    // reference may name a column alone where no other entry has its name.
    bool columnLists = false;
    // Names that the column lists of views (makeWith) and of FROM entries
    // may take besides fresh ones: the columns of the schema's relations,
    // so that a view hiding a relation stands beside entries that show the
    // hidden relation's column names.
    std::vector<std::string> borrowedNames;

    // A borrowed name that `taken` does not hold yet, about half of the
    // time; else `fresh`.
    std::string columnName(const std::vector<std::string>& taken, std::string fresh) {
        if (borrowedNames.empty() || pickLater(0, 1) == 0) return fresh;
        const std::string& name = borrowedNames[size_t(pickLater(0, int(borrowedNames.size()) - 1))];
        return std::find(taken.begin(), taken.end(), name) == taken.end() ? name : fresh;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    int pickLater(int low, int high) { return std::uniform_int_distribution<int>(low, high)(later); }

    // r, s and t, declared in the schema, and u, declared nowhere, whose
    // facts the front-end may read after the query.
    std::vector<Relation> baseRelations() {
        presentTexts.clear();
        std::vector<Relation> relations = {{"r", {"a", "b"}, {}}, {"s", {"c", "d"}, {}}, {"t", {"e"}, {}}};
        for (Relation& r : relations)
            for (size_t i = 0; i < r.columns.size(); ++i) r.kinds.push_back(pick(1, 3));
        Relation u{"u", {"u0"}, {pickLater(1, 3)}, false};
        if (pickLater(0, 1) == 0) {
            u.columns.push_back("u1");
            u.kinds.push_back(pickLater(1, 3));
        }
        relations.push_back(u);
        return relations;
    }

    std::vector<std::vector<const Value*>> rows(const Relation& r) {
        std::vector<std::vector<const Value*>> result(size_t(pick(0, 9) == 0 ? 0 : pick(2, 8)));
        for (auto& row : result)
            for (int kind : r.kinds) {
                row.push_back(value(kind));
                if (row.back()->kind == TEXT) presentTexts.push_back(row.back());
            }
        return result;
    }

    const Value* value(int kind) {
        for (;;) {
            const Value* v = &Values[pick(0, int(std::size(Values)) - 1)];
            if (v->kind & kind) return v;
        }
    }

    // A query of `arity` columns over the relations `available` (indices
    // into `relations`), set operations nested up to `depth` levels.
    std::unique_ptr<Query> query(const std::vector<Relation>& relations, const Available& available, int arity,
                                 int depth) {
        auto q = std::make_unique<Query>();
        if (depth > 0 && pick(0, 2) != 0) {
            q->op = Operators[pick(0, 2)];
            q->left = query(relations, available, arity, depth - 1);
            q->right = query(relations, available, arity, depth - 1);
        } else {
            q->select = select(relations, available, arity);
        }
        return q;
    }
    std::unique_ptr<Query> query(const std::vector<Relation>& relations, const std::vector<int>& available, int arity,
                                 int depth) {
        return query(relations, Available{available, {}}, arity, depth);
    }

private:
    // A text for a condition: mostly one that the relations hold.
    const Value* literal() {
        if (presentTexts.empty() || pick(0, 2) == 0) return value(TEXT);
        return presentTexts[size_t(pick(0, int(presentTexts.size()) - 1))];
    }

    // Equalities unify attributes, and an attribute made equal to a text
    // becomes that text: classes of attributes with their text, so that no
    // equality makes two different texts one. An attribute is numbered
    // correlation * MaxColumns + column.
    static constexpr int MaxColumns = 3;
    struct Classes {
        std::vector<int> parent;
        std::vector<const Value*> literal;
        int find(int i) { return parent[size_t(i)] == i ? i : find(parent[size_t(i)]); }
    };

    Select select(const std::vector<Relation>& relations, const Available& available, int arity) {
        Select s;
        const int drawn = pick(0, 3) == 0 ? 3 : pick(1, 2);
        for (int i = 0; i < drawn; ++i)
            s.from.push_back(available.named[size_t(pick(0, int(available.named.size()) - 1))]);
        s.named = s.from.size();
        if (!available.unnamed.empty() && pickLater(0, 1) == 0)
            s.from.push_back(available.unnamed[size_t(pickLater(0, int(available.unnamed.size()) - 1))]);
        if (columnLists) {
            giveColumnLists(relations, s);
            // The entry whose attributes were not to be named may be named
            // by the columns its list renames.
            if (s.named < s.from.size() && !clearListed(relations, s, s.named).empty()) s.named = s.from.size();
        }
        const int correlations = int(s.named);
        Classes classes;
        for (int i = 0; i < correlations * MaxColumns; ++i) {
            classes.parent.push_back(i);
            classes.literal.push_back(nullptr);
        }
        std::vector<bool> named(size_t(correlations), false);
        for (int i = 0; i < arity; ++i) s.items.push_back(attribute(relations, s, named));
        const int conditions = pick(0, 2);
        for (int i = 0; i < conditions; ++i) s.where.push_back(comparison(relations, s, named, classes, -1));
        for (int c = 0; c < correlations; ++c)
            if (!named[size_t(c)] && (nameEveryCorrelation || pick(0, 1) == 0))
                s.where.push_back(comparison(relations, s, named, classes, c));
        return s;
    }

    Operand attribute(const std::vector<Relation>& relations, const Select& s, std::vector<bool>& named,
                      int correlation = -1) {
        if (correlation < 0) correlation = pick(0, int(s.named) - 1);
        named[size_t(correlation)] = true;
        const Relation& r = relations[size_t(s.from[size_t(correlation)])];
        if (!s.lists.empty()) {
            const std::vector<int> clear = clearShown(relations, s, size_t(correlation));
            Operand o{correlation, clear[size_t(pickLater(0, int(clear.size()) - 1))], nullptr};
            o.unqualified = pickLater(0, 1) == 0 && mayStandAlone(relations, s, o);
            return o;
        }
        if (!r.ambiguous.empty()) {
            const std::vector<int> clear = clearColumns(r);
            return Operand{correlation, clear[size_t(pickLater(0, int(clear.size()) - 1))], nullptr};
        }
        return Operand{correlation, pick(0, int(r.columns.size()) - 1), nullptr};
    }

    // Column lists for the FROM entries: each entry over a relation that may
    // have one gets one about half of the time, as long as the relation
    // has columns or shorter, of fresh names or of names the relation has
    // (which swaps columns, or names one twice). A view defined after the
    // SELECT (makeRound) is not in `relations` yet: its entry gets none.
    void giveColumnLists(const std::vector<Relation>& relations, Select& s) {
        s.lists.assign(s.from.size(), {});
        for (size_t i = 0; i < s.from.size(); ++i) {
            if (size_t(s.from[i]) >= relations.size()) continue;
            const Relation& r = relations[size_t(s.from[i])];
            if (!r.listable || pickLater(0, 1) == 0) continue;
            const int length = pickLater(1, int(r.columns.size()));
            for (int j = 0; j < length; ++j) {
                if (r.named && pickLater(0, 2) != 0) {
                    s.lists[i].push_back(r.columns[size_t(pickLater(0, int(r.columns.size()) - 1))]);
                } else {
                    std::string fresh = "y";
                    fresh.append(std::to_string(i)).append("c").append(std::to_string(j));
                    s.lists[i].push_back(columnName(s.lists[i], fresh));
                }
            }
            // An entry to be named keeps a column it can be named by.
            if (i < s.named && clearShown(relations, s, i).empty()) s.lists[i].clear();
        }
    }

    // The columns of correlation i that a reference may name: shown once,
    // by a name. The entry that was not to be named (i >= named before it
    // got a list) shows only the columns its list renames: its relation may
    // be a view defined after it, whose other columns are not known yet.
    static std::vector<int> clearShown(const std::vector<Relation>& relations, const Select& s, size_t i) {
        const std::vector<std::string> shown = shownColumns(relations, s, i);
        const std::vector<std::string> known = sqliteColumns(relations, s, i);
        std::vector<int> clear;
        for (size_t j = 0; j < shown.size(); ++j)
            if (!shown[j].empty() && std::count(shown.begin(), shown.end(), shown[j]) == 1 &&
                std::count(known.begin(), known.end(), shown[j]) == 1)
                clear.push_back(int(j));
        return clear;
    }
    static std::vector<int> clearListed(const std::vector<Relation>& relations, const Select& s, size_t i) {
        if (s.lists[i].empty()) return {};
        std::vector<int> clear = clearShown(relations, s, i);
        clear.erase(std::remove_if(clear.begin(), clear.end(), [&](int j) { return size_t(j) >= s.lists[i].size(); }),
                    clear.end());
        return clear;
    }

    // Whether the operand's column may be named without its correlation:
    // no other FROM entry of the SELECT has a column of that name, as
    // sqlite3 sees it. The front-end sees no more: it reads an entry by the
    // columns of what the entry's name stands for there, not by those of a
    // relation or outer view that a view of that name hides.
    static bool mayStandAlone(const std::vector<Relation>& relations, const Select& s, const Operand& o) {
        const std::string name = shownColumns(relations, s, size_t(o.correlation))[size_t(o.column)];
        for (size_t k = 0; k < s.from.size(); ++k) {
            if (int(k) == o.correlation) continue;
            // A view defined after the SELECT: its columns are not known here.
            if (size_t(s.from[k]) >= relations.size()) return false;
            const std::vector<std::string> known = sqliteColumns(relations, s, k);
            if (std::find(known.begin(), known.end(), name) != known.end()) return false;
        }
        return true;
    }

    int kindOf(const std::vector<Relation>& relations, const Select& s, const Operand& o) {
        if (!o.literal) return relations[size_t(s.from[size_t(o.correlation)])].kinds[size_t(o.column)];
        return o.literal->kind;
    }

    // A comparison whose left operand is an attribute (of `correlation`
    // when it is not -1). Order comparisons only between two texts or two
    // integers; an equality that would make two texts one becomes "<>".
    Comparison comparison(const std::vector<Relation>& relations, const Select& s, std::vector<bool>& named,
                          Classes& classes, int correlation) {
        Comparison c;
        c.left = attribute(relations, s, named, correlation);
        if (pick(0, 2) != 0) c.right = attribute(relations, s, named);
        // An attribute against itself decides nothing.
        if (c.right.correlation < 0 || (c.right.correlation == c.left.correlation && c.right.column == c.left.column))
            c.right = Operand{-1, 0, literal()};
        if (pick(0, 1) == 0) std::swap(c.left, c.right);
        const int l = kindOf(relations, s, c.left), r = kindOf(relations, s, c.right);
        const bool ordered = l == r && l != MIXED;
        const int choice = pick(0, ordered ? 5 : 1);
        c.op = choice == 0 ? "=" : (choice == 1 ? "<>" : OrderComparisons[choice - 2]);
        // An integer never equals a text: mostly ask something else then.
        if (c.op[0] == '=' && (l & r) == 0 && pick(0, 3) != 0) c.op = "<>";
        if (c.op[0] == '=') {
            auto classOf = [&](const Operand& o) {
                return o.literal ? -1 : classes.find(o.correlation * MaxColumns + o.column);
            };
            const int a = classOf(c.left), b = classOf(c.right);
            const Value* textA = a < 0 ? c.left.literal : classes.literal[size_t(a)];
            const Value* textB = b < 0 ? c.right.literal : classes.literal[size_t(b)];
            if (textA && textB && textA->text != textB->text) {
                c.op = "<>";
            } else if (a >= 0 && b >= 0) {
                classes.parent[size_t(a)] = b;
                if (!textB) classes.literal[size_t(b)] = textA;
            } else {
                classes.literal[size_t(a >= 0 ? a : b)] = a >= 0 ? textB : textA;
            }
        }
        return c;
    }

    std::mt19937 random;
    std::mt19937 later;
    std::vector<const Value*> presentTexts;  // in the rows of the current round
};

// The kinds of the columns of a query's answer.
std::vector<int> answerKinds(const std::vector<Relation>& relations, const Query& q) {
    if (q.op) {
        std::vector<int> kinds = answerKinds(relations, *q.left);
        const std::vector<int> right = answerKinds(relations, *q.right);
        for (size_t i = 0; i < kinds.size(); ++i) kinds[i] |= right[i];
        return kinds;
    }
    std::vector<int> kinds;
    for (const Operand& o : q.select.items)
        kinds.push_back(relations[size_t(q.select.from[size_t(o.correlation)])].kinds[size_t(o.column)]);
    return kinds;
}

// ---- Writing the query for each side ----

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

std::string operandText(const Operand& o, const std::vector<Relation>& relations, const Select& s) {
    if (o.literal) return "'" + o.literal->text + "'";
    if (!s.lists.empty()) {
        const std::string name = shownColumns(relations, s, size_t(o.correlation))[size_t(o.column)];
        return o.unqualified ? name : "x" + std::to_string(o.correlation) + "." + name;
    }
    return "x" + std::to_string(o.correlation) + "." +
           relations[size_t(s.from[size_t(o.correlation)])].columns[size_t(o.column)];
}

// A FROM entry. sqlite3 has no column lists in FROM: there the entry is a
// subquery that renames the relation's columns.
std::string fromText(const std::vector<Relation>& relations, const Select& s, size_t i, bool forSqlite) {
    const Relation& r = relations[size_t(s.from[i])];
    const std::string correlation = " x" + std::to_string(i);
    if (s.lists.empty() || s.lists[i].empty()) return r.name + correlation;
    if (!forSqlite) return r.name + correlation + "(" + joined(s.lists[i], ", ") + ")";
    const std::vector<std::string> names = sqliteColumns(relations, s, i);
    std::vector<std::string> columns;
    for (size_t j = 0; j < names.size(); ++j) columns.push_back(r.columns[j] + " AS " + names[j]);
    return "(SELECT " + joined(columns, ", ") + " FROM " + r.name + ")" + correlation;
}

// sqlite3 takes a SELECT as a bag of rows; DISTINCT keeps the products of
// views over views as small as the front-end's sets.
std::string selectText(const Select& s, const std::vector<Relation>& relations, bool forSqlite = false) {
    const bool distinct = forSqlite;
    std::vector<std::string> items, from, where;
    for (const Operand& o : s.items) items.push_back(operandText(o, relations, s));
    for (size_t i = 0; i < s.from.size(); ++i) from.push_back(fromText(relations, s, i, forSqlite));
    for (const Comparison& c : s.where)
        where.push_back(operandText(c.left, relations, s) + " " + c.op + " " + operandText(c.right, relations, s));
    return std::string(distinct ? "SELECT DISTINCT " : "SELECT ") + joined(items, ", ") + " FROM " +
           joined(from, ", ") +
           (where.empty() ? "" : " WHERE " + joined(where, " AND "));
}

bool isUnionOrExcept(const Query& q) { return q.op && q.op[0] != 'I'; }

// The front-end's grammar: INTERSECT binds more tightly than UNION and
// EXCEPT, and all three take their operands from the left.
std::string quarnText(const Query& q, const std::vector<Relation>& relations) {
    if (!q.op) return selectText(q.select, relations);
    const std::string left = quarnText(*q.left, relations), right = quarnText(*q.right, relations);
    auto parenthesized = [](const std::string& t) { return "(" + t + ")"; };
    if (q.op[0] != 'I')
        return left + " " + q.op + " " + (isUnionOrExcept(*q.right) ? parenthesized(right) : right);
    return (isUnionOrExcept(*q.left) ? parenthesized(left) : left) + " INTERSECT " +
           (q.right->op ? parenthesized(right) : right);
}

std::string sqliteText(const Query& q, const std::vector<Relation>& relations) {
    if (!q.op) return selectText(q.select, relations, true);
    auto operand = [&](const Query& o) {
        return o.op ? "SELECT * FROM (" + sqliteText(o, relations) + ")" : selectText(o.select, relations, true);
    };
    return operand(*q.left) + " " + q.op + " " + operand(*q.right);
}

struct View {
    Relation relation;
    std::unique_ptr<Query> query;
};

// "RECURSIVE" when a view takes one defined after it.
std::string withText(const std::vector<View>& views, const std::vector<Relation>& relations, bool forSqlite,
                     bool recursive) {
    std::string text;
    for (size_t i = 0; i < views.size(); ++i) {
        const Relation& v = views[i].relation;
        text += i ? ", " : (recursive ? "WITH RECURSIVE " : "WITH ");
        text += v.name + (v.named || forSqlite ? "(" + joined(v.columns, ", ") + ")" : "") + " AS (" +
                (forSqlite ? sqliteText(*views[i].query, relations) : quarnText(*views[i].query, relations)) +
                ")\n";
    }
    return text;
}

// ---- One round ----

struct Round {
    std::string facts;         // rule text
    std::string quarnSql;      // for the front-end
    std::string sqliteScript;  // tables, rows and the query
    bool sqlFirst = false;     // the front-end reads the query before the facts
    // What the front-end must refuse, as PostgreSQL does: a reference to
    // a column that its column list names twice (sqlite3 reads the first),
    // a name defined by two views of one WITH (sqlite3 refuses it too).
    enum { NONE, AMBIGUOUS_COLUMN, VIEW_DEFINED_TWICE, LONG_COLUMN_LIST } refusal = NONE;
    std::string refusedName;  // the column or the view, or what a long column list names
    size_t queryAt = 0;       // where the query starts in sqliteScript
};

// The base relations of a round with their rows, as facts and as sqlite3
// tables.
std::vector<Relation> makeTables(Generator& g, Round& round) {
    std::vector<Relation> relations = g.baseRelations();
    for (const Relation& r : relations) {
        round.sqliteScript +=
            "DROP TABLE IF EXISTS " + r.name + ";\nCREATE TABLE " + r.name + "(" + joined(r.columns, ", ") + ");\n";
        std::set<std::vector<const Value*>> rows;
        for (const auto& row : g.rows(r)) rows.insert(row);
        for (const auto& row : rows) {
            std::vector<std::string> ruleArgs, sqlArgs;
            for (const Value* v : row) {
                ruleArgs.push_back(ruleText(*v));
                sqlArgs.push_back(sqlText(*v));
            }
            round.facts += r.name + "(" + joined(ruleArgs, ", ") + "). ";
            round.sqliteScript += "INSERT INTO " + r.name + " VALUES (" + joined(sqlArgs, ", ") + ");\n";
        }
    }
    return relations;
}

std::string schemaText(const std::vector<Relation>& relations) {
    std::vector<std::string> declarations;
    for (const Relation& r : relations)
        if (r.named) declarations.push_back(r.name + "(" + joined(r.columns, ", ") + ")");
    return "DATALOG SCHEMA " + joined(declarations, ", ") + ";\n";
}

Round makeRound(Generator& g) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const size_t baseCount = relations.size();
    const int undeclared = int(baseCount) - 1;  // u
    const int declaredCount = undeclared;

    // Views: some hide a relation of their name. A hidden relation is
    // named by no view, since within the statement its name is the view's.
    // A view without a column list is taken by FROM entries only, whose
    // attributes no query names.
    std::vector<View> views(size_t(g.pick(0, 2)));
    std::vector<bool> hidden(baseCount, false);
    for (size_t k = 0; k < views.size(); ++k) {
        Relation& v = views[k].relation;
        v.name = "v";
        v.name.append(std::to_string(k));
        if (g.pick(0, 2) == 0) {
            const int r = g.pick(0, declaredCount - 1);
            bool taken = hidden[size_t(r)];
            if (!taken) {
                hidden[size_t(r)] = true;
                v.name = relations[size_t(r)].name;
            }
        }
        const int arity = g.pick(1, 2);
        for (int c = 0; c < arity; ++c) {
            std::string column = "w";
            column.append(std::to_string(k)).append("x").append(std::to_string(c));
            v.columns.push_back(column);
        }
        v.named = g.pickLater(0, 2) != 0;
    }
    // A view may take the view after it, as a FROM entry whose attributes
    // it does not name; that view then takes the base relations only, so
    // that no view depends on itself.
    std::vector<bool> takesNext(views.size(), false);
    for (size_t k = 0; k + 1 < views.size(); ++k) takesNext[k] = g.pickLater(0, 1) == 0;

    Available base;
    for (int r = 0; r < declaredCount; ++r)
        if (!hidden[size_t(r)]) base.named.push_back(r);
    base.unnamed.push_back(undeclared);
    Available available = base;
    for (size_t k = 0; k < views.size(); ++k) {
        View& view = views[k];
        Available forView = k > 0 && takesNext[k - 1] ? base : available;
        // The next view's index in `relations` once it is added.
        if (takesNext[k]) forView.unnamed.push_back(int(relations.size()) + 1);
        view.query = g.query(relations, forView, int(view.relation.columns.size()), 1);
        view.relation.kinds = answerKinds(relations, *view.query);
        if (view.relation.named) available.named.push_back(int(relations.size()));
        available.unnamed.push_back(int(relations.size()));
        relations.push_back(view.relation);
    }
    const std::unique_ptr<Query> main = g.query(relations, available, g.pick(1, 2), 2);

    const bool recursive = std::find(takesNext.begin(), takesNext.end(), true) != takesNext.end();
    round.quarnSql = schemaText(std::vector<Relation>(relations.begin(), relations.begin() + long(baseCount))) +
                     withText(views, relations, false, recursive) + quarnText(*main, relations) + ";\n";
    round.sqliteScript += withText(views, relations, true, recursive) + sqliteText(*main, relations) + ";\n";
    round.sqlFirst = g.pickLater(0, 1) == 0;
    return round;
}

// ---- Nested WITHs ----

struct NestedView;
// A query with the views of its WITH (none: a plain query).
struct With {
    std::vector<NestedView> views;
    std::unique_ptr<Query> query;
};
struct NestedView {
    Relation relation;
    With body;
};

// A WITH over the relations `visible` (indices into `relations`; views are
// appended there), its views nested up to `depth` more levels. A view takes
// a fresh name or the name of a relation or view it could see, which it
// hides in the whole WITH: there that name is used only after the view's
// definition, for the view. A view without a column list is taken only by
// FROM entries whose attributes no query names, and hides nothing. `views`
// counts the views of the round, which number the fresh names and the
// columns.
With makeWith(Generator& g, std::vector<Relation>& relations, const Available& visible, int arity, int depth,
              int& views) {
    With w;
    std::vector<std::string> names;
    Available inner = visible;
    const int count = g.pick(1, 2);
    const int first = views;
    views += count;
    for (int k = 0; k < count; ++k) {
        std::string name = "v";
        name.append(std::to_string(first + k));
        // Something must stay visible for the first view's query.
        if (g.pick(0, 1) == 0 && inner.named.size() > 1) {
            const size_t hidden = size_t(g.pick(0, int(inner.named.size()) - 1));
            name = relations[size_t(inner.named[hidden])].name;
            const int index = inner.named[hidden];
            inner.named.erase(inner.named.begin() + long(hidden));
            inner.unnamed.erase(std::remove(inner.unnamed.begin(), inner.unnamed.end(), index), inner.unnamed.end());
        }
        names.push_back(name);
    }
    for (int k = 0; k < count; ++k) {
        NestedView v;
        v.relation.name = names[size_t(k)];
        const int columns = g.pick(1, 2);
        for (int c = 0; c < columns; ++c) {
            std::string column = "w";
            column.append(std::to_string(first + k)).append("x").append(std::to_string(c));
            v.relation.columns.push_back(g.columnName(v.relation.columns, column));
        }
        v.relation.named = g.pickLater(0, 2) != 0;
        if (depth > 0 && g.pick(0, 1) == 0) v.body = makeWith(g, relations, inner, columns, depth - 1, views);
        else v.body.query = g.query(relations, inner, columns, 1);
        v.relation.kinds = answerKinds(relations, *v.body.query);
        if (v.relation.named) inner.named.push_back(int(relations.size()));
        inner.unnamed.push_back(int(relations.size()));
        relations.push_back(v.relation);
        w.views.push_back(std::move(v));
    }
    w.query = g.query(relations, inner, arity, 1);
    return w;
}

std::string withQueryText(const With& w, const std::vector<Relation>& relations, bool forSqlite) {
    std::string text;
    for (size_t i = 0; i < w.views.size(); ++i) {
        const Relation& v = w.views[i].relation;
        text += i ? ", " : "WITH ";
        text += v.name + (v.named || forSqlite ? "(" + joined(v.columns, ", ") + ")" : "") + " AS (" +
                withQueryText(w.views[i].body, relations, forSqlite) + ")\n";
    }
    return text + (forSqlite ? sqliteText(*w.query, relations) : quarnText(*w.query, relations));
}

Round makeNestedRound(Generator& g) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const std::vector<Relation> base = relations;
    int views = 0;
    const With w = makeWith(g, relations, Available{{0, 1, 2}, {3}}, g.pick(1, 2), 2, views);
    round.quarnSql = schemaText(base) + withQueryText(w, relations, false) + ";\n";
    round.sqliteScript += withQueryText(w, relations, true) + ";\n";
    round.sqlFirst = g.pickLater(0, 1) == 0;
    return round;
}

// ---- A view taken before its definition ----

// A view named like a relation of the schema hides it in the whole WITH,
// with the relation's columns in another order, or one more column. The
// view before it takes it by the names of the relation's columns, which
// then name the view's columns; the query of the WITH takes both views.
Round makeForwardRound(Generator& g) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const std::vector<Relation> base = relations;
    const int hidden = g.pick(0, 2);  // r, s or t
    Available visible;
    for (int r = 0; r < 3; ++r)
        if (r != hidden) visible.named.push_back(r);
    visible.unnamed.push_back(3);  // u

    View hiding;
    hiding.relation.name = base[size_t(hidden)].name;
    std::vector<std::string>& columns = hiding.relation.columns;
    columns = base[size_t(hidden)].columns;
    // The generator's relations have at most two columns.
    if (columns.size() < 2 && g.pick(0, 1) == 0) columns.push_back("w");
    for (size_t i = columns.size(); i > 1; --i) std::swap(columns[i - 1], columns[size_t(g.pick(0, int(i) - 1))]);
    hiding.query = g.query(relations, visible, int(columns.size()), 1);
    hiding.relation.kinds = answerKinds(relations, *hiding.query);
    const int hidingIndex = int(relations.size());
    relations.push_back(hiding.relation);

    // What the first view sees of it: the relation's own columns.
    Relation early{hiding.relation.name, base[size_t(hidden)].columns, {}};
    early.listable = false;
    for (const std::string& column : early.columns) {
        const auto at = std::find(columns.begin(), columns.end(), column);
        early.kinds.push_back(hiding.relation.kinds[size_t(at - columns.begin())]);
    }
    const int earlyIndex = int(relations.size());
    relations.push_back(early);
    Available forFirst = visible;
    forFirst.named.push_back(earlyIndex);
    forFirst.unnamed.push_back(earlyIndex);

    View first;
    first.relation.name = "v0";
    for (int c = g.pick(1, 2); c > 0; --c) first.relation.columns.push_back("w0x" + std::to_string(c));
    first.query = g.query(relations, forFirst, int(first.relation.columns.size()), 1);
    first.relation.kinds = answerKinds(relations, *first.query);
    const int firstIndex = int(relations.size());
    relations.push_back(first.relation);

    Available forMain = visible;
    forMain.named.push_back(hidingIndex);
    forMain.named.push_back(firstIndex);
    const std::unique_ptr<Query> main = g.query(relations, forMain, g.pick(1, 2), 2);
    std::vector<View> views;
    views.push_back(std::move(first));
    views.push_back(std::move(hiding));
    round.quarnSql = schemaText(base) + withText(views, relations, false, false) + quarnText(*main, relations) + ";\n";
    round.sqliteScript += withText(views, relations, true, false) + sqliteText(*main, relations) + ";\n";
    round.sqlFirst = g.pick(0, 1) == 0;
    return round;
}

// ---- Repeated names ----

// A SELECT over the relation `target` alone that names its ambiguous column
// `column`: in the select list, or in the condition beside a column it may
// name.
std::unique_ptr<Query> ambiguousSelect(Generator& g, const std::vector<Relation>& relations, int target, int column,
                                       int arity) {
    auto q = std::make_unique<Query>();
    Select& s = q->select;
    s.from.push_back(target);
    s.named = 1;
    const std::vector<int> clear = clearColumns(relations[size_t(target)]);
    const bool inCondition = !clear.empty() && g.pickLater(0, 1) == 0;
    for (int i = 0; i < arity; ++i)
        s.items.push_back(Operand{0, inCondition ? clear[size_t(g.pickLater(0, int(clear.size()) - 1))] : column});
    if (inCondition) s.where.push_back(Comparison{"<>", Operand{0, column}, Operand{-1, 0, &Values[0]}});
    return q;
}

// Puts the SELECT beside the query, as one operand of a UNION.
std::unique_ptr<Query> besideUnion(Generator& g, std::unique_ptr<Query> query, std::unique_ptr<Query> select) {
    auto q = std::make_unique<Query>();
    q->op = "UNION";
    const bool first = g.pickLater(0, 1) == 0;
    q->left = first ? std::move(select) : std::move(query);
    q->right = first ? std::move(query) : std::move(select);
    return q;
}

// ---- Column lists ----

// A round whose FROM entries may have column lists, from one of the shapes
// above: views with and without column lists, nested WITHs, or a view
// taken before its definition (that entry has no list).
Round makeColumnListRound(Generator& g, int shape) {
    if (shape == 0) return makeRound(g);
    if (shape == 1) return makeNestedRound(g);
    return makeForwardRound(g);
}

// A round of makeRound's shape with one more SELECT beside the query whose
// FROM entry's column list names one or two columns more than its relation
// or view has: the front-end refuses the statement, as PostgreSQL does.
// The relation is one whose arity the front-end learns: not u when u has
// no facts. `refusedName` is the message's tail.
Round makeLongListRound(Generator& g) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const std::vector<Relation> base = relations;
    std::vector<View> views(size_t(g.pick(0, 2)));
    Available available{{0, 1, 2}, {}};
    if (round.facts.find("u(") != std::string::npos) available.unnamed.push_back(3);
    for (size_t k = 0; k < views.size(); ++k) {
        Relation& v = views[k].relation;
        v.name = "v" + std::to_string(k);
        for (int c = g.pick(1, 2); c > 0; --c) v.columns.push_back("w" + std::to_string(k) + "x" + std::to_string(c));
        v.named = g.pickLater(0, 2) != 0;
        views[k].query = g.query(relations, available, int(v.columns.size()), 1);
        v.kinds = answerKinds(relations, *views[k].query);
        if (v.named) available.named.push_back(int(relations.size()));
        available.unnamed.push_back(int(relations.size()));
        relations.push_back(v);
    }
    std::unique_ptr<Query> main = g.query(relations, available, g.pick(1, 2), 2);
    std::vector<int> targets = available.named;
    targets.insert(targets.end(), available.unnamed.begin(), available.unnamed.end());
    const Relation& target = relations[size_t(targets[size_t(g.pick(0, int(targets.size()) - 1))])];
    auto refused = std::make_unique<Query>();
    Select& s = refused->select;
    s.from.push_back(int(&target - relations.data()));
    s.named = 1;
    s.lists.emplace_back();
    const size_t length = target.columns.size() + size_t(g.pick(1, 2));
    for (size_t j = 0; j < length; ++j) s.lists[0].push_back("y0c" + std::to_string(j));
    for (size_t i = answerKinds(relations, *main).size(); i > 0; --i)
        s.items.push_back(Operand{0, 0, nullptr});
    round.refusal = Round::LONG_COLUMN_LIST;
    round.refusedName = "x0 names " + std::to_string(length) + " columns, but relation " + target.name + " has " +
                        std::to_string(target.columns.size()) + ".";
    main = besideUnion(g, std::move(main), std::move(refused));
    round.quarnSql = schemaText(base) + withText(views, relations, false, false) + quarnText(*main, relations) + ";\n";
    round.sqlFirst = g.pick(0, 1) == 0;
    return round;
}

// A WITH whose views' column lists name a column twice. Either every
// reference names a column its list names once, and the rows are
// sqlite3's; or one reference names a repeated column, or two views of the
// WITH have one name, and the front-end refuses the query. A view that
// hides a relation of the schema may name one of the relation's columns
// twice, and the view before it take that relation by its own columns.
Round makeRepeatedNamesRound(Generator& g) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const std::vector<Relation> base = relations;
    const int mode = g.pick(0, 3);
    if (mode == 2) round.refusal = Round::AMBIGUOUS_COLUMN;
    if (mode == 3) round.refusal = Round::VIEW_DEFINED_TWICE;
    Available available{{0, 1, 2}, {3}};
    // The relation the refused reference reads.
    int target = -1;
    const auto add = [&](const Relation& r) {
        if (!clearColumns(r).empty()) available.named.push_back(int(relations.size()));
        available.unnamed.push_back(int(relations.size()));
        relations.push_back(r);
        return int(relations.size()) - 1;
    };
    // Puts a SELECT that names a repeated column of `target` beside the
    // query.
    const auto refuseIn = [&](std::unique_ptr<Query>& query, int arity) {
        const Relation& r = relations[size_t(target)];
        std::vector<int> repeated;
        for (size_t c = 0; c < r.columns.size(); ++c)
            if (r.ambiguous[c]) repeated.push_back(int(c));
        const int column = repeated[size_t(g.pick(0, int(repeated.size()) - 1))];
        round.refusedName = r.columns[size_t(column)];
        query = besideUnion(g, std::move(query), ambiguousSelect(g, relations, target, column, arity));
    };
    std::vector<View> views;
    if (mode != 3 && g.pick(0, 2) == 0) {
        // The view hiding a relation of the schema: the relation's columns
        // in another order, one of them twice.
        const int hidden = g.pick(0, 2);
        available.named.erase(std::find(available.named.begin(), available.named.end(), hidden));
        View hiding;
        Relation& h = hiding.relation;
        h.name = base[size_t(hidden)].name;
        h.columns = base[size_t(hidden)].columns;
        h.columns.push_back(h.columns[size_t(g.pick(0, int(h.columns.size()) - 1))]);
        for (size_t i = h.columns.size(); i > 1; --i) std::swap(h.columns[i - 1], h.columns[size_t(g.pick(0, int(i) - 1))]);
        h.ambiguous = repeatedColumns(h.columns);
        hiding.query = g.query(relations, available, int(h.columns.size()), 1);
        h.kinds = answerKinds(relations, *hiding.query);
        // What the view before it reads: the relation's own columns, by name.
        Relation early{h.name, base[size_t(hidden)].columns, {}};
        early.listable = false;
        for (const std::string& column : early.columns) {
            const size_t at = size_t(std::find(h.columns.begin(), h.columns.end(), column) - h.columns.begin());
            early.kinds.push_back(h.kinds[at]);
            early.ambiguous.push_back(h.ambiguous[at]);
        }
        const Available outer = available;
        const int earlyIndex = add(early);
        View first;
        first.relation.name = "v0";
        for (int c = g.pick(1, 2); c > 0; --c) first.relation.columns.push_back("w0x" + std::to_string(c));
        first.query = g.query(relations, available, int(first.relation.columns.size()), 1);
        first.relation.kinds = answerKinds(relations, *first.query);
        if (mode == 2) {
            target = earlyIndex;
            refuseIn(first.query, int(first.relation.columns.size()));
        }
        available = outer;
        add(first.relation);
        add(hiding.relation);
        views.push_back(std::move(first));
        views.push_back(std::move(hiding));
    } else {
        const int count = g.pick(mode == 3 ? 2 : 1, 3);
        for (int k = 0; k < count; ++k) {
            View v;
            v.relation.name = "v" + std::to_string(k);
            const int arity = g.pick(1, 3);
            for (int c = 0; c < arity; ++c) v.relation.columns.push_back("w" + std::to_string(k) + "x" + std::to_string(c));
            // The first view of a refused reference has a repeated column.
            if (arity > 1 && ((mode == 2 && k == 0) || g.pick(0, 2) != 0)) {
                const int from = g.pick(0, arity - 2);
                v.relation.columns[size_t(g.pick(from + 1, arity - 1))] = v.relation.columns[size_t(from)];
            } else if (mode == 2 && k == 0) {
                v.relation.columns.push_back(v.relation.columns.back());
            }
            v.relation.ambiguous = repeatedColumns(v.relation.columns);
            v.query = g.query(relations, available, int(v.relation.columns.size()), 1);
            v.relation.kinds = answerKinds(relations, *v.query);
            const int index = add(v.relation);
            if (mode == 2 && (target < 0 || g.pick(0, 1) == 0) &&
                clearColumns(v.relation).size() < v.relation.columns.size())
                target = index;
            views.push_back(std::move(v));
        }
        if (mode == 3) {
            // A later view takes the name of an earlier one.
            const int later = g.pick(1, count - 1);
            round.refusedName = views[size_t(g.pick(0, later - 1))].relation.name;
            views[size_t(later)].relation.name = round.refusedName;
        }
    }
    std::unique_ptr<Query> main = g.query(relations, available, g.pick(1, 2), 2);
    if (mode == 2 && round.refusedName.empty()) refuseIn(main, int(answerKinds(relations, *main).size()));
    round.quarnSql = schemaText(base) + withText(views, relations, false, false) + quarnText(*main, relations) + ";\n";
    round.queryAt = round.sqliteScript.size();
    round.sqliteScript += withText(views, relations, true, false) + sqliteText(*main, relations) + ";\n";
    round.sqlFirst = g.pick(0, 1) == 0;
    return round;
}

// ---- Views read by their columns before their definition ----

// The last view of a WITH as the UNION of a SELECT over the relations
// `available` and one that takes the view itself (at `self` in
// `relations`, where it stands already) joined with a relation of the
// schema, as sqlite3's recursive views are written. The view's kinds grow
// with what the recursive operand passes on, up to a fixpoint; the
// recursive operand compares by one equality only, so no order comparison
// meets a kind it was not drawn for.
std::unique_ptr<Query> recursiveQuery(Generator& g, std::vector<Relation>& relations, const Available& available,
                                      int self) {
    const int arity = int(relations[size_t(self)].columns.size());
    auto q = std::make_unique<Query>();
    q->op = "UNION";
    q->left = g.query(relations, available, arity, 0);
    relations[size_t(self)].kinds = answerKinds(relations, *q->left);
    q->right = std::make_unique<Query>();
    Select& s = q->right->select;
    const int joined = available.named[size_t(g.pickLater(0, int(available.named.size()) - 1))];
    s.from = {self, joined};
    s.named = 2;
    const int joinedArity = int(relations[size_t(joined)].columns.size());
    for (int c = 0; c < arity; ++c)
        s.items.push_back(g.pickLater(0, 1) == 0 ? Operand{0, g.pickLater(0, arity - 1), nullptr}
                                                 : Operand{1, g.pickLater(0, joinedArity - 1), nullptr});
    s.where.push_back(Comparison{"=", Operand{0, g.pickLater(0, arity - 1), nullptr},
                                 Operand{1, g.pickLater(0, joinedArity - 1), nullptr}});
    for (;;) {
        const std::vector<int> kinds = answerKinds(relations, *q);
        if (kinds == relations[size_t(self)].kinds) break;
        relations[size_t(self)].kinds = kinds;
    }
    return q;
}

// A WITH of two to four views, each of which may read the views defined
// after it by their columns: qualified, alone, renamed by the column
// lists of its FROM entries, or as FROM entries whose attributes it does
// not name. The views' queries are drawn from the last to the first, so
// that each knows the columns and kinds of the views after it: a view
// reads views that read views defined later still. A view may hide a
// relation of the schema in the whole WITH. One without a column list is
// read by FROM entries whose attributes only their column lists name. The
// last view may take itself (recursiveQuery); an earlier view's query may
// be a WITH of its own, whose view reads the later views of the WITH
// around it. With `misspelled`, the first view also reads a column that a
// later view lacks: the front-end refuses the statement, as sqlite3 and
// PostgreSQL do.
Round makeLaterViewRound(Generator& g, bool misspelled) {
    Round round;
    std::vector<Relation> relations = makeTables(g, round);
    const std::vector<Relation> base = relations;
    const int count = g.pickLater(2, 4);
    With w;
    w.views.resize(size_t(count));
    std::vector<bool> hidden(3, false);
    int hiddenCount = 0;
    for (int k = 0; k < count; ++k) {
        Relation& v = w.views[size_t(k)].relation;
        v.name = "v" + std::to_string(k);
        const int r = g.pickLater(0, 2);
        // Something of the schema stays visible for the SELECTs.
        if (g.pickLater(0, 3) == 0 && !hidden[size_t(r)] && hiddenCount < 2) {
            hidden[size_t(r)] = true;
            ++hiddenCount;
            v.name = base[size_t(r)].name;
        }
        for (int c = g.pickLater(1, 2); c > 0; --c) v.columns.push_back("w" + std::to_string(k) + "x" + std::to_string(c));
        v.named = g.pickLater(0, 3) != 0 || (misspelled && k == count - 1);
    }
    Available schema{{}, {3}};
    for (int r = 0; r < 3; ++r)
        if (!hidden[size_t(r)]) schema.named.push_back(r);
    Available later = schema;  // the schema's relations and the views after the one drawn
    for (int k = count - 1; k >= 0; --k) {
        NestedView& view = w.views[size_t(k)];
        const int arity = int(view.relation.columns.size());
        if (k == count - 1 && view.relation.named && g.pickLater(0, 2) == 0) {
            const int self = int(relations.size());
            relations.push_back(view.relation);
            view.body.query = recursiveQuery(g, relations, schema, self);
            view.relation.kinds = relations[size_t(self)].kinds;
        } else {
            Available forQuery = later;
            if (k < count - 1 && g.pickLater(0, 3) == 0) {
                NestedView inner;
                inner.relation.name = "i" + std::to_string(k);
                for (int c = g.pickLater(1, 2); c > 0; --c)
                    inner.relation.columns.push_back("i" + std::to_string(k) + "x" + std::to_string(c));
                inner.body.query = g.query(relations, later, int(inner.relation.columns.size()), 1);
                inner.relation.kinds = answerKinds(relations, *inner.body.query);
                forQuery.named.push_back(int(relations.size()));
                forQuery.unnamed.push_back(int(relations.size()));
                relations.push_back(inner.relation);
                view.body.views.push_back(std::move(inner));
            }
            view.body.query = g.query(relations, forQuery, arity, 1);
            view.relation.kinds = answerKinds(relations, *view.body.query);
            relations.push_back(view.relation);
        }
        if (view.relation.named) later.named.push_back(int(relations.size()) - 1);
        later.unnamed.push_back(int(relations.size()) - 1);
    }
    w.query = g.query(relations, later, g.pickLater(1, 2), 2);
    if (misspelled) {
        // A column the last view lacks, beside the first view's query.
        const Relation& last = w.views.back().relation;
        auto wrong = std::make_unique<Query>();
        Select& s = wrong->select;
        relations.push_back(Relation{last.name, {"w" + std::to_string(count - 1) + "x9"}, {TEXT}, true, {}, true});
        s.from.push_back(int(relations.size()) - 1);
        s.named = 1;
        for (size_t c = 0; c < w.views.front().relation.columns.size(); ++c) s.items.push_back(Operand{0, 0, nullptr});
        round.refusedName = "Relation " + last.name + " has no attribute 'w" + std::to_string(count - 1) + "x9'.";
        With& first = w.views.front().body;
        first.query = besideUnion(g, std::move(first.query), std::move(wrong));
    }
    round.quarnSql = schemaText(base) + withQueryText(w, relations, false) + ";\n";
    round.sqliteScript += withQueryText(w, relations, true) + ";\n";
    round.sqlFirst = g.pickLater(0, 1) == 0;
    return round;
}

// A tuple of the front-end's answer, "(v1,v2)", as sqlite3's quote mode
// prints the row: 'text',42.
std::string asSqliteRow(const std::string& tuple) {
    std::string row;
    std::string value;
    auto flush = [&] {
        if (!row.empty()) row += ",";
        if (!value.empty() && value.front() == '"') row += "'" + value.substr(1, value.size() - 2) + "'";
        else if (!value.empty() && value.front() >= '0' && value.front() <= '9') row += value;
        else row += "'" + value + "'";
        value.clear();
    };
    bool inQuotes = false;
    for (size_t i = 1; i + 1 < tuple.size(); ++i) {
        const char c = tuple[i];
        if (c == '"') inQuotes = !inQuotes;
        if (c == ',' && !inQuotes) flush();
        else value += c;
    }
    flush();
    return row;
}

// A translation error ends the process in the middle of a round, while the
// test captures standard error: the round's query is then written to the
// standard error the test began with.
int OriginalStderr = -1;
std::string UnfinishedRound;

void reportUnfinishedRound() {
    if (UnfinishedRound.empty() || OriginalStderr < 0) return;
    const std::string text = "\nthe front-end ended the process in this round:\n" + UnfinishedRound;
    if (::write(OriginalStderr, text.data(), text.size()) < 0) return;
}

// With QU_SQL_ROUNDS naming a directory, the rounds are written there too,
// for runs of the built program outside the test (bench/sql/diff.py):
// <name>-<i>.dl (the facts), <name>-<i>.sql (the query) and
// <name>-<i>.order ("sql" when the query is read first, else "facts").
void writeRounds(const std::string& name, const std::vector<Round>& rounds) {
    const char* directory = std::getenv("QU_SQL_ROUNDS");
    if (!directory) return;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const std::string stem = std::string(directory) + "/" + name + "-" + std::to_string(i);
        std::ofstream(stem + ".dl") << rounds[i].facts << "\n";
        std::ofstream(stem + ".sql") << rounds[i].quarnSql;
        std::ofstream(stem + ".order") << (rounds[i].sqlFirst ? "sql" : "facts") << "\n";
    }
}

// Runs the rounds' scripts through sqlite3 and compares each round's rows
// with the front-end's answer; `reset` empties the program between rounds.
void expectSqliteAnswers(const std::vector<Round>& rounds, const std::function<void()>& reset) {
    std::string script = ".mode quote\n";
    for (size_t i = 0; i < rounds.size(); ++i)
        script += "SELECT '#round " + std::to_string(i) + "';\n" + rounds[i].sqliteScript;
    const test::TemporaryDirectory directory;
    directory.write("script.sql", script);
    const std::string& dir = directory.path();
    const int status = std::system(("sqlite3 -batch -bail :memory: < " + dir + "/script.sql > " + dir +
                                    "/out.txt 2> " + dir + "/err.txt")
                                       .c_str());
    ASSERT_EQ(status, 0) << "sqlite3 failed (is it installed? `make deps`):\n" << test::readFile(dir + "/err.txt");

    std::vector<std::set<std::string>> expected(rounds.size());
    std::istringstream out(test::readFile(dir + "/out.txt"));
    int current = -1;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("'#round ", 0) == 0) current = std::stoi(line.substr(8));
        else if (current >= 0) expected[size_t(current)].insert(line);
    }

    if (OriginalStderr < 0) {
        OriginalStderr = ::dup(2);
        std::atexit(reportUnfinishedRound);
    }
    int failures = 0;
    for (size_t i = 0; i < rounds.size() && failures < 5; ++i) {
        reset();
        const std::string order = rounds[i].sqlFirst ? "query read before the facts" : "facts read before the query";
        UnfinishedRound = "facts: " + rounds[i].facts + "\nquery:\n" + rounds[i].quarnSql + order + "\n";
        const Answer a = answer(rounds[i].facts, rounds[i].quarnSql, "o",
                                rounds[i].sqlFirst ? FileOrder::SQL_FIRST : FileOrder::RULES_FIRST);
        UnfinishedRound.clear();
        std::set<std::string> rows;
        for (const std::string& tuple : a.sql) rows.insert(asSqliteRow(tuple));
        if (rows == expected[i]) continue;
        ++failures;
        std::string got, want;
        for (const std::string& r : rows) got += "  " + r + "\n";
        for (const std::string& r : expected[i]) want += "  " + r + "\n";
        ADD_FAILURE() << "round " << i << " (" << order << ")\nfacts: " << rounds[i].facts << "\nquery:\n"
                      << rounds[i].quarnSql << "sqlite3:\n"
                      << rounds[i].sqliteScript << "front-end rows:\n"
                      << got << "sqlite3 rows:\n"
                      << want;
    }
}

TEST_F(SqliteOracleTest, RandomQueriesAnswerAsSqliteDoes) {
    constexpr int RoundCount = 400;
    Generator g(20261215);
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeRound(g));
    writeRounds("random", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

TEST_F(SqliteOracleTest, NestedWithsHideNamesWithinThemselves) {
    constexpr int RoundCount = 200;
    Generator g(20261216);
    g.nameEveryCorrelation = false;
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeNestedRound(g));
    writeRounds("nested", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

// Views of nested WITHs hide relations and outer views whose column names
// other FROM entries show, through their own column lists or those of the
// entries: a name alone is read by the columns the view declares.
TEST_F(SqliteOracleTest, HidingViewsAnswerToTheirOwnColumnsOnly) {
    constexpr int RoundCount = 300;
    Generator g(20261223);
    g.columnLists = true;
    g.borrowedNames = {"a", "b", "c", "d", "e"};
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeNestedRound(g));
    writeRounds("hiding", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

TEST_F(SqliteOracleTest, ViewsTakenBeforeTheirDefinitionByTheirOwnColumns) {
    constexpr int RoundCount = 200;
    Generator g(20261217);
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeForwardRound(g));
    writeRounds("forward", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

// The refused rounds through sqlite3, one script that goes on after an
// error: each round whose view name is defined twice is refused at its
// query's line, and no other statement is.
void expectSqliteRefusals(const std::vector<Round>& rounds) {
    std::string script;
    size_t lines = 0;
    std::map<size_t, const Round*> roundAtLine;  // the line of each round's query
    for (const Round& round : rounds) {
        roundAtLine[lines + size_t(std::count(round.sqliteScript.begin(),
                                              round.sqliteScript.begin() + long(round.queryAt), '\n')) +
                    1] = &round;
        script += round.sqliteScript;
        lines += size_t(std::count(round.sqliteScript.begin(), round.sqliteScript.end(), '\n'));
    }
    const test::TemporaryDirectory directory;
    directory.write("script.sql", script);
    const std::string& dir = directory.path();
    if (std::system(("sqlite3 -batch :memory: < " + dir + "/script.sql > /dev/null 2> " + dir + "/err.txt").c_str()) ==
        -1)
        FAIL() << "sqlite3 could not be run";
    std::map<size_t, std::string> refused;  // line -> message
    std::istringstream err(test::readFile(dir + "/err.txt"));
    for (std::string line; std::getline(err, line);) {
        const size_t at = line.find("near line ");
        ASSERT_NE(at, std::string::npos) << line;
        refused[size_t(std::stoul(line.substr(at + 10)))] = line.substr(line.find(": ", at) + 2);
    }
    for (const auto& [line, round] : roundAtLine) {
        const auto message = refused.find(line);
        if (round->refusal == Round::VIEW_DEFINED_TWICE)
            EXPECT_TRUE(message != refused.end() &&
                        message->second == "duplicate WITH table name: " + round->refusedName)
                << "sqlite3 does not refuse it:\n" << round->sqliteScript;
        else
            EXPECT_TRUE(message == refused.end()) << message->second << "\n" << round->sqliteScript;
        refused.erase(line);
    }
    for (const auto& [line, message] : refused) ADD_FAILURE() << "sqlite3 refused line " << line << ": " << message;
}

// Reads the round's files in its order up to the refusal, which ends the
// process (inside a death test): at the latest when the input ends.
void readRefusedRound(const Round& round) {
    enterDeathTestChild();
    const auto readFacts = [&] {
        std::stringstream facts(round.facts);
        parseProgramText(facts);
    };
    if (!round.sqlFirst) readFacts();
    parseSqlUncaptured(round.quarnSql);
    if (round.sqlFirst) readFacts();
    finishSQLInput();
}

TEST_F(SqliteOracleTest, RepeatedNamesAnswerAsSqliteDoesOrAreRefused) {
    constexpr int RoundCount = 240;
    Generator g(20261218);
    std::vector<Round> answered, refused;
    for (int i = 0; i < RoundCount; ++i) {
        Round round = makeRepeatedNamesRound(g);
        (round.refusal == Round::NONE ? answered : refused).push_back(std::move(round));
    }
    writeRounds("repeated", answered);
    writeRounds("repeated-refused", refused);
    expectSqliteAnswers(answered, [this] { SetUp(); });
    expectSqliteRefusals(refused);
    for (const Round& round : refused) {
        SetUp();
        const std::string message =
            round.refusal == Round::AMBIGUOUS_COLUMN
                ? "Error: Attribute '" + round.refusedName + "' is ambiguous.\n"
                : "Error: View " + round.refusedName + " is defined more than once in one WITH.\n";
        EXPECT_EXIT(readRefusedRound(round), ::testing::ExitedWithCode(1), literally(message))
            << (round.sqlFirst ? "query read before the facts" : "facts read before the query") << "\nfacts: "
            << round.facts << "\nquery:\n" << round.quarnSql;
    }
}

TEST_F(SqliteOracleTest, ColumnListsRenameColumnsAsSubqueriesDo) {
    constexpr int RoundCount = 300;
    Generator g(20261219);
    g.columnLists = true;
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeColumnListRound(g, i % 3));
    writeRounds("lists", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

TEST_F(SqliteOracleTest, ColumnListsLongerThanTheRelationAreRefused) {
    constexpr int RoundCount = 30;
    Generator g(20261220);
    g.columnLists = true;
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeLongListRound(g));
    writeRounds("long-lists", rounds);
    for (const Round& round : rounds) {
        SetUp();
        EXPECT_EXIT(readRefusedRound(round), ::testing::ExitedWithCode(1),
                    literally("Error: The column list of correlation " + round.refusedName + "\n"))
            << (round.sqlFirst ? "query read before the facts" : "facts read before the query") << "\nfacts: "
            << round.facts << "\nquery:\n" << round.quarnSql;
    }
}

TEST_F(SqliteOracleTest, ViewsDefinedLaterAreReadByTheirColumns) {
    constexpr int RoundCount = 300;
    Generator g(20261221);
    g.columnLists = true;
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeLaterViewRound(g, false));
    writeRounds("later", rounds);
    expectSqliteAnswers(rounds, [this] { SetUp(); });
}

TEST_F(SqliteOracleTest, ColumnsThatViewsDefinedLaterLackAreRefused) {
    constexpr int RoundCount = 20;
    Generator g(20261222);
    g.columnLists = true;
    std::vector<Round> rounds;
    for (int i = 0; i < RoundCount; ++i) rounds.push_back(makeLaterViewRound(g, true));
    writeRounds("later-refused", rounds);
    for (const Round& round : rounds) {
        SetUp();
        EXPECT_EXIT(readRefusedRound(round), ::testing::ExitedWithCode(1), literally("Error: " + round.refusedName + "\n"))
            << (round.sqlFirst ? "query read before the facts" : "facts read before the query") << "\nfacts: "
            << round.facts << "\nquery:\n" << round.quarnSql;
    }
}

}  // namespace
