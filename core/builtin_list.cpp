// Evaluation of the thirteen list built-ins, "#member" to "#flatten".
//
// Input arguments are resolved with compound terms instantiated, so a list
// written with variables, or as [H|T] with T bound to a list, becomes an
// interned plain list. A list argument must resolve to a plain list; a
// position must resolve to an integer and counts from 1. Produced lists are
// plain lists interned in ComplexTermsTable, so they are the same term as an
// equal list written in the program. The last argument is the output (the
// two tests "#member" and "#subList" have none).
//
// Element vectors are copied out of the table before anything is interned:
// interning may move the table's entries.
#include <cstdint>
#include <utility>
#include <vector>

#include "builtin_eval.h"
#include "builtins.h"

namespace quarn {

namespace {

using builtin_eval::deliverOutput;
using builtin_eval::instantiateArg;
using builtin_eval::resolveArg;

// The elements of a list argument. False when the argument does not resolve
// to a plain list (a tail bound to something else included).
bool readList(TERM arg, const TERM* substitution, std::vector<TERM>& elements) {
    TERM value;
    if (!instantiateArg(arg, substitution, value) || !value.isComplex()) return false;
    const COMPLEX_TERM& term = ComplexTermsTable.get(value.getIndex());
    if (!term.isList() || term.isHeadTail()) return false;
    elements = term.getArgs();
    return true;
}

// A position argument; false when it does not resolve to an integer.
bool readPosition(TERM arg, const TERM* substitution, int64_t& position) {
    const TERM value = resolveArg(arg, substitution);
    if (!value.isInt()) return false;
    position = value.getInt();
    return true;
}

bool deliverList(const ATOM& atom, TERM* substitution, std::vector<TERM> elements) {
    return deliverOutput(atom, substitution, ComplexTermsTable.intern(COMPLEX_TERM::list(std::move(elements))));
}

// Reads the one list argument of the two-argument built-ins with an output.
bool readSingleList(const ATOM& atom, const TERM* substitution, std::vector<TERM>& elements) {
    const auto& params = atom.getParams();
    return params.size() == 2 && readList(params[0], substitution, elements);
}

// Reads (L, N) of "#getnth" and "#delnth": N must lie in 1..n.
bool readListAndPosition(const ATOM& atom, const TERM* substitution, std::vector<TERM>& elements, size_t& index) {
    const auto& params = atom.getParams();
    int64_t position;
    if (params.size() != 3 || !readList(params[0], substitution, elements) ||
        !readPosition(params[1], substitution, position))
        return false;
    if (position <= 0 || uint64_t(position) > elements.size()) return false;
    index = size_t(position - 1);
    return true;
}

}  // namespace

bool MEMBER_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    const auto& params = atom.getParams();
    TERM element;
    std::vector<TERM> elements;
    if (params.size() != 2 || !instantiateArg(params[0], substitution, element) ||
        !readList(params[1], substitution, elements))
        return false;
    for (const TERM& e : elements)
        if (e == element) return true;
    return false;
}

bool SUBLIST_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    const auto& params = atom.getParams();
    std::vector<TERM> run, elements;
    if (params.size() != 2 || !readList(params[0], substitution, run) || !readList(params[1], substitution, elements))
        return false;
    if (run.size() > elements.size()) return false;
    for (size_t start = 0; start + run.size() <= elements.size(); ++start) {
        size_t i = 0;
        while (i < run.size() && elements[start + i] == run[i]) ++i;
        if (i == run.size()) return true;
    }
    return false;
}

bool LENGTH_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements) || elements.size() > size_t(INT32_MAX)) return false;
    return deliverOutput(atom, substitution, TERM::integer(int32_t(elements.size())));
}

bool HEAD_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements) || elements.empty()) return false;
    return deliverOutput(atom, substitution, elements.front());
}

bool LAST_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements) || elements.empty()) return false;
    return deliverOutput(atom, substitution, elements.back());
}

bool TAIL_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements) || elements.empty()) return false;
    elements.erase(elements.begin());
    return deliverList(atom, substitution, std::move(elements));
}

bool REVERSE_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements)) return false;
    return deliverList(atom, substitution, std::vector<TERM>(elements.rbegin(), elements.rend()));
}

// Nested plain lists are replaced by their elements at any depth; any other
// element, a function term holding lists included, stays whole. The walk
// keeps its own stack, so deep nesting cannot exhaust the call stack; nothing
// is interned during the walk, so the table entries it reads stay in place.
bool FLATTEN_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    if (!readSingleList(atom, substitution, elements)) return false;
    std::vector<TERM> flat;
    std::vector<std::pair<const std::vector<TERM>*, size_t>> walk{{&elements, 0}};
    while (!walk.empty()) {
        auto& [list, next] = walk.back();
        if (next == list->size()) {
            walk.pop_back();
            continue;
        }
        const TERM e = (*list)[next++];
        if (e.isComplex()) {
            const COMPLEX_TERM& nested = ComplexTermsTable.get(e.getIndex());
            if (nested.isList() && !nested.isHeadTail()) {
                walk.emplace_back(&nested.getArgs(), 0);
                continue;
            }
        }
        flat.push_back(e);
    }
    return deliverList(atom, substitution, std::move(flat));
}

bool GETNTH_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    size_t index;
    if (!readListAndPosition(atom, substitution, elements, index)) return false;
    return deliverOutput(atom, substitution, elements[index]);
}

bool DELNTH_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    std::vector<TERM> elements;
    size_t index;
    if (!readListAndPosition(atom, substitution, elements, index)) return false;
    elements.erase(elements.begin() + std::ptrdiff_t(index));
    return deliverList(atom, substitution, std::move(elements));
}

bool INSLAST_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    const auto& params = atom.getParams();
    std::vector<TERM> elements;
    TERM element;
    if (params.size() != 3 || !readList(params[0], substitution, elements) ||
        !instantiateArg(params[1], substitution, element))
        return false;
    elements.push_back(element);
    return deliverList(atom, substitution, std::move(elements));
}

bool APPEND_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    const auto& params = atom.getParams();
    std::vector<TERM> first, second;
    if (params.size() != 3 || !readList(params[0], substitution, first) || !readList(params[1], substitution, second))
        return false;
    first.insert(first.end(), second.begin(), second.end());
    return deliverList(atom, substitution, std::move(first));
}

// "#insnth"(L, E, N, R): E ends up at position N, 1..n+1 (n+1 appends).
bool INSNTH_BUILTIN::evaluate(const ATOM& atom, TERM* substitution) const {
    const auto& params = atom.getParams();
    std::vector<TERM> elements;
    TERM element;
    int64_t position;
    if (params.size() != 4 || !readList(params[0], substitution, elements) ||
        !instantiateArg(params[1], substitution, element) || !readPosition(params[2], substitution, position))
        return false;
    if (position <= 0 || uint64_t(position) > elements.size() + 1) return false;
    elements.insert(elements.begin() + std::ptrdiff_t(position - 1), element);
    return deliverList(atom, substitution, std::move(elements));
}

}  // namespace quarn
