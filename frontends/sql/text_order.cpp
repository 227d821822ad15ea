#include "frontends/sql/text_order.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "core/builtins.h"
#include "core/internal_error.h"
#include "input/term_actions.h"

namespace quarn {

namespace {

// The characters of a constant's text: a quoted string without its quotes.
std::string_view textOf(TERM constant) {
    std::string_view name = constant.getName();
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return name;
}

// Byte by byte, as SQL compares texts by default; the same text written
// both ways ("ab" and ab) is told apart by the names, so that the order
// stays total and agrees with equality.
int compareTexts(TERM a, TERM b) {
    if (a == b) return 0;
    const int byText = textOf(a).compare(textOf(b));
    if (byText != 0) return byText < 0 ? -1 : 1;
    const int byName = std::strcmp(a.getName(), b.getName());
    return (byName > 0) - (byName < 0);
}

bool holds(int code, int order) {
    switch (code) {
    case 2: return order < 0;
    case 3: return order > 0;
    case 4: return order <= 0;
    default: return order >= 0;
    }
}

// One SQL order comparison. It answers to the id of the rule language's
// comparison of the same sense, so that every analysis treats it as that
// comparison, and leaves every pair of values that is not two texts to it.
class SQL_ORDER_BUILTIN : public FUNCTIONAL_BUILTIN {
public:
    SQL_ORDER_BUILTIN(int code, const char* name)
        : code(code), name(name), general(makeBuiltin(code)) {
        if (!general || !general->isFunctional()) internalError("SQL comparison code");
    }
    int getId() const override { return code; }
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

ATOM sqlOrderAtom(int code, TERM left, TERM right) {
    const char* name = nullptr;
    switch (code) {
    case 2: name = "#sql<"; break;
    case 3: name = "#sql>"; break;
    case 4: name = "#sql<="; break;
    case 5: name = "#sql>="; break;
    default: internalError("SQL comparison code");
    }
    return newBuiltinAtom(std::make_unique<SQL_ORDER_BUILTIN>(code, name), {left, right});
}

}  // namespace quarn
