// A brute-force answer-set enumerator for small ground programs with
// aggregates: the oracle of the tests where disjunction, unfounded sets and
// aggregates meet.
//
// Atoms are numbers [0, atoms). A rule has a disjunctive head and a body of
// atom and aggregate literals, either default-negated; a rule without head
// atoms is a constraint. An aggregate literal is evaluated over an
// interpretation: its function over the values of the elements whose atom
// is in it, compared with its range. "#min" and "#max" over no such element
// have no value, and their literal is false, default-negated or not.
//
// A set M of atoms is an answer set when it satisfies every rule and
// constraint and no proper subset of M satisfies the rules whose body is
// true in M (the reduct), each body evaluated over that subset. Both tests
// are done by enumeration over the head atoms: about 3^n for n of them, so
// meant for n up to about 16.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quarn::test {

enum class AGGREGATE_KIND { COUNT, SUM, TIMES, MIN, MAX };

struct ORACLE_AGGREGATE {
    AGGREGATE_KIND kind = AGGREGATE_KIND::COUNT;
    std::vector<std::pair<int64_t, unsigned>> elements;  // (value, atom)
    // The values the literal admits, both ends included.
    int64_t low = std::numeric_limits<int64_t>::min();
    int64_t high = std::numeric_limits<int64_t>::max();
};

// An atom literal (index: the atom) or an aggregate literal (index: its
// position in ORACLE_PROGRAM::aggregates).
struct ORACLE_LITERAL {
    bool aggregate = false;
    unsigned index = 0;
    bool negative = false;
};

struct ORACLE_RULE {
    std::vector<unsigned> head;  // empty: a constraint
    std::vector<ORACLE_LITERAL> body;
};

struct ORACLE_WEAK {
    std::vector<ORACLE_LITERAL> body;
    unsigned weight = 1;
    unsigned level = 1;  // 1 or higher
};

struct ORACLE_PROGRAM {
    unsigned atoms = 0;  // at most 64
    std::vector<ORACLE_AGGREGATE> aggregates;
    std::vector<ORACLE_RULE> rules;
    std::vector<ORACLE_WEAK> weak;
};

// An interpretation: bit a for atom a.
using ATOM_SET = uint64_t;

// Whether a body holds over the interpretation.
bool bodyHolds(const ORACLE_PROGRAM& program, const std::vector<ORACLE_LITERAL>& body, ATOM_SET interpretation);

// Every answer set, ascending.
std::vector<ATOM_SET> aggregateAnswerSets(const ORACLE_PROGRAM& program);

// The cost of an interpretation: per level (entry level - 1, as many
// entries as the highest level of a weak constraint), the weights of the
// weak constraints whose body holds.
std::vector<unsigned> costOf(const ORACLE_PROGRAM& program, ATOM_SET interpretation);

// The answer sets of least cost (levels compared from the highest down),
// ascending, and that cost.
struct OPTIMAL_ANSWER_SETS {
    std::vector<ATOM_SET> answerSets;
    std::vector<unsigned> cost;
};
OPTIMAL_ANSWER_SETS optimalAnswerSets(const ORACLE_PROGRAM& program);

}  // namespace quarn::test
