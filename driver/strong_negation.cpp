/*
 * Derives each strongly negated predicate's positive name, checks that the two arities agree, and
 * appends one two-literal constraint per pair where both sides have a known kind. Arity conflicts
 * are only reported, so every predicate is still looked at before the result is returned.
 */
#include "driver/strong_negation.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/program.h"
#include "input/rule_store.h"

namespace quarn {

bool addStrongNegationConstraints() {
    bool ok = true;
    for (const uint64_t negated : StronglyNegatedPredicates) {
        const std::string& negatedName = PredicatesTable.getName(negated);
        // Drops one leading '-', so "-p" looks up "p"; a name without it is looked up unchanged.
        const std::string_view name = std::string_view(negatedName).substr(negatedName.starts_with('-') ? 1 : 0);
        const unsigned arity = PredicatesTable.getArity(negated);
        const auto [positive, exists] = PredicatesTable.find(name);

        if (exists && PredicatesTable.getArity(positive) != arity) {
            // Flushing first keeps earlier standard-output text ahead of this message.
            std::cout.flush();
            std::cerr << name << " and " << negatedName << " seen with different arities ("
                      << PredicatesTable.getArity(positive) << " and " << arity << ", respectively)." << std::endl;
            ok = false;
            continue;
        }
        // Cleared before the kind check, so even a skipped pair still clears it.
        if (arity != 0) ConstraintsGround = false;

        // Without facts or rules on either side, no atom of it can be true.
        if (!exists || PredicatesTable.getKind(negated) == PREDICATE_NAMES::UNKNOWN ||
            PredicatesTable.getKind(positive) == PREDICATE_NAMES::UNKNOWN)
            continue;

        std::vector<TERM> arguments;
        arguments.reserve(arity);
        // Arguments are variables _0 to _(arity-1), shared by both atoms; for arity 2 this gives
        // ":- p(_0,_1), -p(_0,_1).".
        for (unsigned v = 0; v < arity; ++v) arguments.push_back(TERM::variable(v));
        CONJUNCTION body;
        body.add(LITERAL(ATOM(positive, arguments), false));
        body.add(LITERAL(ATOM(negated, std::move(arguments)), false));
        CONSTRAINT constraint(std::move(body));
        constraint.queryMark = true;
        Constraints.push_back(std::move(constraint));
    }
    return ok;
}

}  // namespace quarn
