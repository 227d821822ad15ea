// Argument handling shared by the evaluations of the built-in predicates
// (builtin_compare.cpp, builtin_arith.cpp, builtin_list.cpp). Internal to
// core/: nothing outside the built-ins includes it.
//
// An argument stands for its substitution entry when it is a variable and
// for itself otherwise; the comparison and list built-ins also replace a
// compound argument by its interned instance. The output is always the last
// argument: an unbound output variable is bound, anything else is compared.
#pragma once

#include "atom.h"
#include "complex_term.h"
#include "term.h"

namespace quarn {
namespace builtin_eval {

// The value of an argument: a variable's entry (NULLCONST when unbound),
// any other term itself. Compound terms are taken as written.
inline TERM resolveArg(TERM arg, const TERM* substitution) {
    return arg.isVar() ? substitution[arg.getIndex()] : arg;
}

// Like resolveArg, but a compound term is replaced by its instance under the
// substitution. False when the term holds a head-tail list whose tail is not
// bound to a list: such a term has no list instance, and the evaluation that
// asked must fail.
inline bool instantiateArg(TERM arg, const TERM* substitution, TERM& value) {
    if (!arg.isComplex()) {
        value = resolveArg(arg, substitution);
        return true;
    }
    const COMPLEX_TERM& term = ComplexTermsTable.get(arg.getIndex());
    if (!term.areListsProperlyBound(substitution)) return false;
    value = term.bindVars(substitution);
    return true;
}

// True when the output argument (the last one) is a variable without binding.
inline bool outputUnbound(const ATOM& atom, const TERM* substitution) {
    const TERM out = atom.getParams().back();
    return out.isVar() && substitution[out.getIndex()].isNull();
}

// Matches a computed, interned value with the output argument: an unbound
// output variable is bound to it (true); a bound output variable, or an
// output written as a term, must be the same term.
inline bool deliverOutput(const ATOM& atom, TERM* substitution, TERM value) {
    const TERM out = atom.getParams().back();
    if (out.isVar()) {
        TERM& entry = substitution[out.getIndex()];
        if (entry.isNull()) {
            entry = value;
            return true;
        }
        return entry == value;
    }
    return out == value;
}

}  // namespace builtin_eval
}  // namespace quarn
