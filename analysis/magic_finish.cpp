// Magic Sets: the stripping of adornments and the renaming of the magic
// predicates for printing.
#include "analysis/magic_sets.h"

#include <ostream>
#include <unordered_set>

#include "core/internal_error.h"

namespace quarn {

// Starts at factCount because the constructor moved the facts to the front. The caller erases from
// factCount on and appends the returned copies, so the facts are neither copied nor lost.
std::vector<RULE> MagicSets::stripOffAdornments(const std::vector<NAMES_ITEM>& names,
                                                const std::vector<RULE>& rules) const {
    const std::unordered_set<NAMES_ITEM> registered(names.begin(), names.end());
    // An atom keeps its name when it is magic, extensional, built-in, of unknown kind,
    // propositional, or not made by adornedName. A body literal is stripped whenever none of these
    // holds.
    auto keepsName = [&](const ATOM& a) {
        const PREDICATE_NAMES::TYPE kind = a.getKind();
        return magicNames.count(a.getName()) || kind == PREDICATE_NAMES::EDB || kind == PREDICATE_NAMES::BUILTIN ||
               kind == PREDICATE_NAMES::UNKNOWN || a.getParams().empty() || !isAdorned(a.getName());
    };
    auto unadornedAtom = [&](const ATOM& a) { return ATOM(getUnadornedName(a.getName()), a.getParams(), a.getKind()); };

    std::vector<RULE> out;
    out.reserve(rules.size() > factCount ? rules.size() - factCount : 0);
    for (size_t k = factCount; k < rules.size(); ++k) {
        const RULE& r = rules[k];
        DISJUNCTION head;
        for (const ATOM& a : *r.getHead()) {
            // A head atom is stripped only when it could be stripped as a body literal and its
            // name is also registered or adorns the query predicate; any other adorned head atom
            // keeps its adorned name.
            const bool strip =
                !keepsName(a) && (registered.count(a.getName()) || getUnadornedName(a.getName()) == QueryPredicateName);
            head.push_back(strip ? unadornedAtom(a) : a);
        }
        // A bodiless rule gets only its head rebuilt and stays bodiless.
        if (!r.getBody()) {
            out.emplace_back(std::move(head));
            continue;
        }
        CONJUNCTION body;
        for (const LITERAL& l : *r.getBody())
            body.add(keepsName(l.getAtom()) ? l : LITERAL(unadornedAtom(l.getAtom()), l.isNegative()));
        out.emplace_back(std::move(head), std::move(body));
    }
    return out;
}

void renameGeneratedPredicates(MagicSets& m) {
    for (const std::string& name : m.getMagicNames()) {
        std::string printed = name;
        for (char& c : printed)
            if (c == '#') c = '_';
        // A printed name that collides with an existing predicate gets the first free numeric
        // suffix. For example, if magic_p_bf is taken, it tries magic_p_bf_0, then magic_p_bf_1,
        // and so on.
        if (PredicatesTable.find(printed).second) {
            // Any length: the name is built as a string, never in a buffer.
            for (unsigned suffix = 0;; ++suffix) {
                std::string candidate = printed + '_' + std::to_string(suffix);
                if (!PredicatesTable.find(candidate).second) {
                    printed = std::move(candidate);
                    break;
                }
            }
        }
        // The generated name is looked up again after the candidate lookups, and its table entry
        // is renamed in place. A generated name absent from the table is an internal error.
        const auto [index, found] = PredicatesTable.find(name);
        if (!found) internalError("renameGeneratedPredicates");
        PredicatesTable.rename(index, printed);
    }
}

std::ostream& printAGType(std::ostream& out, const MagicSets::AG_TYPE& type) {
    switch (type) {
    case MagicSets::all:
        return out << "all";
    case MagicSets::allButSource:
        return out << "allButSource";
    case MagicSets::onlySource:
        return out << "onlySource";
    }
    // Only a value outside the three enumerators reaches here: nothing is written and the stream
    // is marked bad.
    out.setstate(std::ios::badbit);
    return out;
}

std::ostream& operator<<(std::ostream& out, const MagicSets::AG_TYPE& type) { return printAGType(out, type); }

std::ostream& operator<<(std::ostream& out, const MagicSets::ADORNED_RULE& r) {
    // Head atoms are joined by " v " and body literals by ", ", giving for example a v b :- c, not
    // d.
    for (size_t i = 0; i < r.head.size(); ++i) out << (i ? " v " : "") << r.head[i];
    if (r.hasBody) {
        out << " :- ";
        for (size_t i = 0; i < r.body.size(); ++i)
            out << (i ? ", " : "") << (r.body[i].isNegative() ? "not " : "") << r.body[i].getAtom();
    }
    return out << '.';
}

}  // namespace quarn
