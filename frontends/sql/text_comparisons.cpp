#include "frontends/sql/text_comparisons.h"

#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/builtins.h"
#include "core/internal_error.h"
#include "core/names_table.h"
#include "core/predicates.h"
#include "core/rule.h"
#include "core/settings.h"
#include "frontends/sql/statement_tree.h"
#include "input/rule_store.h"
#include "input/term_actions.h"

namespace quarn {

namespace {

// The SQL equality's built-in number. The rule language numbers its
// built-ins from 0 to 28 (core/builtins.h); this one stands apart from them,
// so that no analysis takes it for one of them: it neither binds a variable
// as "==" does nor excludes as "!=" does, it only tests two bound values.
constexpr int SqlEqualityId = 100;

// The six comparisons, in the order of SQL_COMPARISON, each with the
// scanner's code (statement_tree.h), its predicate name, the number of the
// rule language's comparison of the same sense, and the orders of two
// texts (below, equal, above) under which it holds. Every comparison but
// the equality answers to that number, so that every analysis treats it as
// that comparison (the equality has SqlEqualityId); each evaluates every
// pair of values that is not two texts by that comparison ("==" for the
// equality).
struct COMPARISON {
    SQL_COMPARISON op;
    int scannerCode;
    const char* predicate;
    int ruleLanguageId;
    bool below, equal, above;
};
constexpr COMPARISON Comparisons[] = {
    {SQL_COMPARISON::EQUAL, SSC_Operator::EQUAL, "#sql=", 0, false, true, false},
    {SQL_COMPARISON::NOT_EQUAL, SSC_Operator::NOT_EQUAL, "#sql<>", 1, true, false, true},
    {SQL_COMPARISON::LESS, SSC_Operator::LESS, "#sql<", 2, true, false, false},
    {SQL_COMPARISON::GREATER, SSC_Operator::GREATER, "#sql>", 3, false, false, true},
    {SQL_COMPARISON::LESS_OR_EQUAL, SSC_Operator::LESS_OR_EQUAL, "#sql<=", 4, true, true, false},
    {SQL_COMPARISON::GREATER_OR_EQUAL, SSC_Operator::GREATER_OR_EQUAL, "#sql>=", 5, false, true, true},
};

// True when entry i of Comparisons describes the comparison numbered i, so
// that comparison() may index the table by SQL_COMPARISON.
constexpr bool comparisonsIndexedByOperator() {
    for (size_t i = 0; i < std::size(Comparisons); ++i)
        if (size_t(Comparisons[i].op) != i) return false;
    return true;
}
static_assert(comparisonsIndexedByOperator(), "Comparisons is indexed by SQL_COMPARISON");

const COMPARISON& comparison(SQL_COMPARISON op) {
    if (size_t(op) >= std::size(Comparisons)) internalError("SQL comparison operator");
    return Comparisons[size_t(op)];
}

// Byte by byte over the characters, as SQL compares texts by default. The
// same text written both ways ("ab" and ab) compares equal.
int compareTexts(TERM a, TERM b) {
    if (a == b) return 0;
    const int byText = constantText(a.getName()).compare(constantText(b.getName()));
    return (byText > 0) - (byText < 0);
}

bool holds(SQL_COMPARISON op, int order) {
    const COMPARISON& c = comparison(op);
    return order < 0 ? c.below : order == 0 ? c.equal : c.above;
}

// One SQL comparison: both operands bound, nothing bound by it, so it may
// take its operands in either order.
class SQL_TEXT_BUILTIN : public FUNCTIONAL_BUILTIN {
public:
    explicit SQL_TEXT_BUILTIN(SQL_COMPARISON op) : op(op), general(makeBuiltin(comparison(op).ruleLanguageId)) {
        if (!general || !general->isFunctional()) internalError("SQL comparison operator");
    }
    int getId() const override { return op == SQL_COMPARISON::EQUAL ? SqlEqualityId : comparison(op).ruleLanguageId; }
    const char* getName() const override { return comparison(op).predicate; }
    int getNeedToBeBound() const override { return 2; }

    bool evaluate(const ATOM& atom, TERM* substitution) const override {
        const auto& params = atom.getParams();
        if (params.size() != 2) return false;
        const TERM x = params[0].isVar() ? substitution[params[0].getIndex()] : params[0];
        const TERM y = params[1].isVar() ? substitution[params[1].getIndex()] : params[1];
        if (x.isConst() && y.isConst()) return holds(op, compareTexts(x, y));
        return static_cast<const FUNCTIONAL_BUILTIN&>(*general).evaluate(atom, substitution);
    }

private:
    const SQL_COMPARISON op;
    const std::unique_ptr<BUILTIN_TYPE> general;
};

// The predicates of the quoted texts: text constant -> predicate name.
std::unordered_map<std::string, std::string> TextPredicates;

// The predicate whose facts are the constants with the characters of the
// text: the quoted string, and the bare name unless that reads as a quoted
// string itself (or is empty). Its name holds a colon, which no predicate
// name of the rule language holds.
const std::string& textPredicate(const std::string& text) {
    const auto known = TextPredicates.find(text);
    if (known != TextPredicates.end()) return known->second;
    const std::string& name =
        TextPredicates.emplace(text, "sql2dl__text" + std::to_string(TextPredicates.size()) + ":" + text)
            .first->second;
    const std::string characters(constantText(text));
    const std::string spellings[] = {characters, "\"" + characters + "\""};
    for (const std::string& spelling : spellings) {
        if (spelling.empty() || constantText(spelling) != characters) continue;
        storeRule(RULE(DISJUNCTION{ATOM(name, {TERM::constant(spelling.c_str())}, PREDICATE_NAMES::UNKNOWN)}));
    }
    return name;
}

}  // namespace

SQL_COMPARISON sqlComparisonOf(int scannerCode) {
    for (const COMPARISON& c : Comparisons)
        if (c.scannerCode == scannerCode) return c.op;
    internalError("SQL comparison operator");
}

ATOM sqlComparisonAtom(SQL_COMPARISON op, TERM left, TERM right) {
    return newBuiltinAtom(std::make_unique<SQL_TEXT_BUILTIN>(op), {left, right});
}

ATOM sqlTextEqualityAtom(TERM value, const std::string& text) {
    if (BodyOrderingLevel >= 2) return sqlComparisonAtom(SQL_COMPARISON::EQUAL, value, TERM::constant(text.c_str()));
    return ATOM(textPredicate(text), {value}, PREDICATE_NAMES::UNKNOWN);
}

void resetTextPredicates() { TextPredicates.clear(); }

}  // namespace quarn
