#include "analysis/basic_rewriting.h"

#include <utility>

namespace quarn {

namespace {

bool undefined(const LITERAL& l) { return l.getAtom().getKind() == PREDICATE_NAMES::UNKNOWN; }

// Raises the built-in and aggregate flags by the literal's predicate kind.
void noteKind(const LITERAL& l, bool& builtins, bool& aggregates) {
    const PREDICATE_NAMES::TYPE kind = l.getAtom().getKind();
    if (kind == PREDICATE_NAMES::BUILTIN)
        builtins = true;
    else if (kind == PREDICATE_NAMES::AGGREGATE)
        aggregates = true;
}

// Deletes element i by moving the last element into its place; the caller
// examines position i again.
template <typename T>
void deleteByMovingLast(std::vector<T>& v, size_t i) {
    if (i + 1 != v.size()) v[i] = std::move(v.back());
    v.pop_back();
}

// The positive literals of a body: true when the body is always false (a
// literal over an undefined predicate, under "-ORb" and "-ORdr"); otherwise
// raises the built-in and aggregate flags.
bool scanPositive(const CONJUNCTION& body, const BasicRewritingOptions& options, bool& builtins,
                  bool& aggregates) {
    const bool dropFalse = options.basic && options.deleteFalseBodies;
    for (size_t j = 0; j < body.getFirstNegative(); ++j) {
        if (dropFalse && undefined(body[j])) return true;
        noteKind(body[j], builtins, aggregates);
    }
    return false;
}

// The negative literals of a body: under "-ORb" those over undefined
// predicates are always true and are removed; the others raise the flags
// (negation only when `countNegation` says so at that moment).
template <typename CountNegation>
void scanNegative(CONJUNCTION& body, const BasicRewritingOptions& options, bool& builtins, bool& aggregates,
                  bool& negation, CountNegation countNegation) {
    size_t j = body.getFirstNegative();
    while (j < body.size()) {
        if (options.basic && undefined(body[j])) {
            body.remove(j);
            continue;
        }
        if (countNegation()) negation = true;
        noteKind(body[j], builtins, aggregates);
        ++j;
    }
}

// Removes the head atoms that equal the atom of a negative body literal.
void dropHeadAtomsNegatedInBody(DISJUNCTION& head, const CONJUNCTION& body) {
    size_t k = 0;
    while (k < head.size()) {
        if (negatedInBody(head[k], body))
            head.erase(head.begin() + k);
        else
            ++k;
    }
}

}  // namespace

bool everyHeadAtomNegatedInBody(const RULE& rule) {
    const DISJUNCTION* head = rule.getHead();
    const CONJUNCTION* body = rule.getBody();
    if (!head || head->empty() || !body) return false;
    for (const ATOM& h : *head)
        if (!negatedInBody(h, *body)) return false;
    return true;
}

bool basicRewriting(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                    const std::vector<WEAKCONSTRAINT>& wconstraints, bool& builtins, bool& aggregates,
                    bool& negation, const BasicRewritingOptions& options) {
    builtins = aggregates = negation = false;

    size_t i = 0;
    while (i < rules.size()) {
        RULE& rule = rules[i];
        CONJUNCTION* body = rule.getBody();
        if (!body) {
            ++i;
            continue;
        }
        if (scanPositive(*body, options, builtins, aggregates)) {
            deleteByMovingLast(rules, i);
            continue;
        }
        scanNegative(*body, options, builtins, aggregates, negation, [] { return true; });
        if (!options.basic) {
            ++i;
            continue;
        }
        if (body->empty()) {
            rule.setBody(nullptr);
            ++i;
            continue;
        }
        if (options.wellFounded) {
            ++i;
            continue;
        }
        DISJUNCTION& head = *rule.getHead();
        dropHeadAtomsNegatedInBody(head, *body);
        if (head.empty()) {
            // The body must not hold: keep it as an integrity constraint,
            // which stands for the planning statement the rule translated.
            CONSTRAINT& made = constraints.emplace_back(*body);
            made.takePlanOrigin(rule);
            deleteByMovingLast(rules, i);
            continue;
        }
        ++i;
    }

    // Constraints, including those just appended.
    i = 0;
    while (i < constraints.size()) {
        CONSTRAINT& constraint = constraints[i];
        CONJUNCTION& body = constraint.getBody();
        if (scanPositive(body, options, builtins, aggregates)) {
            deleteByMovingLast(constraints, i);
            continue;
        }
        // The one-literal constraint ":- not q." made for a ground query is
        // not a use of negation by the program.
        scanNegative(body, options, builtins, aggregates, negation,
                     [&] { return !(constraint.queryMark && body.size() == 1); });
        if (options.basic && body.empty()) return false;
        ++i;
    }

    for (const WEAKCONSTRAINT& wc : wconstraints) {
        const CONJUNCTION& body = wc.getBody();
        // Negative literals count too: a negated built-in or aggregate in a
        // weak constraint still has to be evaluated.
        for (const LITERAL& l : body) noteKind(l, builtins, aggregates);
    }
    return true;
}

}  // namespace quarn
