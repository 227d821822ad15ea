#include "frontends/sql/text_order.h"

#include <memory>

#include "core/builtins.h"
#include "core/internal_error.h"
#include "core/names_table.h"
#include "input/term_actions.h"

namespace quarn {

namespace {

// Byte by byte over the characters, as SQL compares texts by default. The
// same text written both ways ("ab" and ab) compares equal.
int compareTexts(TERM a, TERM b) {
    if (a == b) return 0;
    const int byText = constantText(a.getName()).compare(constantText(b.getName()));
    return (byText > 0) - (byText < 0);
}

bool holds(int code, int order) {
    switch (code) {
    case 0: return order == 0;
    case 1: return order != 0;
    case 2: return order < 0;
    case 3: return order > 0;
    case 4: return order <= 0;
    default: return order >= 0;
    }
}

// One SQL comparison. It answers to the id of the rule language's
// comparison of the same sense, so that every analysis treats it as that
// comparison, and leaves every pair of values that is not two texts to it.
// "=" answers to the id of "!=" instead: the rule language's equality
// binds a variable to a value, while this one only tests two bound values
// and, like "!=", binds nothing and may take its operands in either order.
class SQL_TEXT_BUILTIN : public FUNCTIONAL_BUILTIN {
public:
    SQL_TEXT_BUILTIN(int code, const char* name)
        : code(code), name(name), general(makeBuiltin(code)) {
        if (!general || !general->isFunctional()) internalError("SQL comparison code");
    }
    int getId() const override { return code == 0 ? 1 : code; }
    const char* getName() const override { return name; }
    int getNeedToBeBound() const override { return 2; }

    bool evaluate(const ATOM& atom, TERM* substitution) const override {
        const auto& params = atom.getParams();
        if (params.size() != 2) return false;
        const TERM x = params[0].isVar() ? substitution[params[0].getIndex()] : params[0];
        const TERM y = params[1].isVar() ? substitution[params[1].getIndex()] : params[1];
        if (x.isConst() && y.isConst()) return holds(code, compareTexts(x, y));
        return static_cast<const FUNCTIONAL_BUILTIN&>(*general).evaluate(atom, substitution);
    }

private:
    const int code;
    const char* const name;
    const std::unique_ptr<BUILTIN_TYPE> general;
};

}  // namespace

ATOM sqlComparisonAtom(int code, TERM left, TERM right) {
    const char* name = nullptr;
    switch (code) {
    case 0: name = "#sql="; break;
    case 1: name = "#sql<>"; break;
    case 2: name = "#sql<"; break;
    case 3: name = "#sql>"; break;
    case 4: name = "#sql<="; break;
    case 5: name = "#sql>="; break;
    default: internalError("SQL comparison code");
    }
    return newBuiltinAtom(std::make_unique<SQL_TEXT_BUILTIN>(code, name), {left, right});
}

}  // namespace quarn
