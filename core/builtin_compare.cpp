// Evaluation of the six comparison built-ins "==", "!=", "<", ">", "<=",
// ">=". Both arguments are resolved (compound terms to their instances) and
// ordered by one order of their own, so that X < Y holds exactly when Y > X
// does and X <= Y exactly when X > Y does not. It differs from the order of
// terms in one point: constants order by their names, not by index.
#include <cstring>

#include "builtin_eval.h"
#include "builtins.h"

namespace quarn {

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

// Kinds first (variables, constants, integers, null constants, compound
// terms); constants by name, byte by byte, so that a quoted string (which
// keeps its double quote) precedes every identifier; integers by value;
// compound terms by table index, equal only when the same interned term;
// variables by number; null constants all equal.
int builtinOrder(TERM a, TERM b) {
    if (a.getType() != b.getType()) return a.getType() < b.getType() ? -1 : 1;
    switch (a.getType()) {
    case TERM::NULLCONST:
        return 0;
    case TERM::CONSTANT:
        if (a.getIndex() == b.getIndex()) return 0;
        return sign(std::strcmp(a.getName(), b.getName()));
    case TERM::INTEGER: {
        const int32_t x = a.getInt(), y = b.getInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:  // variables by number, compound terms by index
        return a.getIndex() < b.getIndex() ? -1 : (a.getIndex() > b.getIndex() ? 1 : 0);
    }
}

// Resolves both arguments and orders them; false when an argument cannot
// be instantiated (a list tail not bound to a list) or the atom is malformed.
bool orderArgs(const ATOM& atom, const TERM* substitution, int& order) {
    const auto& params = atom.getParams();
    if (params.size() != 2) return false;
    TERM x, y;
    if (!builtin_eval::instantiateArg(params[0], substitution, x)) return false;
    if (!builtin_eval::instantiateArg(params[1], substitution, y)) return false;
    order = builtinOrder(x, y);
    return true;
}

}  // namespace

bool EQUALITY_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order == 0;
}

bool INEQUALITY_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order != 0;
}

bool LESS_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order < 0;
}

bool GREATER_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order > 0;
}

bool LESS_OR_EQ_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order <= 0;
}

bool GREATER_OR_EQ_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    int order;
    return orderArgs(atom, substitution, order) && order >= 0;
}

}  // namespace quarn
