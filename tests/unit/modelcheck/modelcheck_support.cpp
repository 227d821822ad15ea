/*
 * Helpers for the model-check tests. They build total interpretations and random ground programs
 * with head cycles. They also give two oracles, one for unfounded sets and one for whether an
 * answer set extends a partial interpretation. runSearch runs a MODEL_GENERATOR whose callback
 * records each model through the file-scope pointer Found, which is set only while Run executes,
 * so calls must not nest.
 */
#include "modelcheck_support.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/ground_atom.h"

namespace quarn {

// Every atom is first set FALSE and only then are the listed ones set TRUE, so no atom stays
// UNDEFINED: with three atoms and trueAtoms {0}, atom 0 is TRUE and atoms 1 and 2 are FALSE.
GINTERPRET totalInterpretation(const GMODEL& trueAtoms) {
    GINTERPRET I(size_t(GroundAtomCount), 0);
    for (uint32_t a = 0; a < I.size(); ++a) I.setValue(a, TruthValue::FALSE);
    for (uint32_t a : trueAtoms) I.setValue(a, TruthValue::TRUE);
    return I;
}

// U is unfounded when every rule with a head atom in U either has a true (or must-be-true) head
// atom outside U or a blocked body; the first rule that can still support U makes the result
// false.
bool isUnfoundedSet(const std::vector<GRULE>& rules, const GINTERPRET& I, const std::vector<char>& U) {
    for (const GRULE& r : rules) {
        const GDISJUNCTION& head = *r.getHead();
        bool headsU = false, outsideTrue = false;
        for (GATOM h : head) {
            if (U[h.getIndex()])
                headsU = true;
            else if (I.isTrueOrMustBeTrue(h))
                outsideTrue = true;
        }
        if (!headsU || outsideTrue) continue;
        bool blocked = false;
        if (const GCONJUNCTION* body = r.getBody())
            for (const GLITERAL& l : *body) {
                const GATOM b = l.getAtom();
                // A positive body atom inside U blocks the rule as much as a false one, because
                // the atoms of U cannot support one another.
                if (l.isNegative() ? I.isTrueOrMustBeTrue(b) : (I.isFalse(b) || U[b.getIndex()])) blocked = true;
            }
        if (!blocked) return false;
    }
    return true;
}

bool someAnswerSetExtends(const std::vector<GMODEL>& answerSets, const GINTERPRET& I) {
    for (const GMODEL& m : answerSets) {
        std::vector<char> in(I.size(), 0);
        for (uint32_t a : m) in[a] = 1;
        bool extends = true;
        for (uint32_t a = 0; a < I.size() && extends; ++a) {
            const TruthValue v = I[a];
            if (isTrueOrMustBeTrueValue(v) && !in[a]) extends = false;
            if (v == TruthValue::FALSE && in[a]) extends = false;
        }
        if (extends) return true;
    }
    return false;
}

std::string numbered(const char* prefix, size_t number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

void makeRandomAtoms() {
    // Registers r0 to r15 so that every atom a random program over at most 16 atoms can name
    // already exists.
    for (unsigned i = 0; i < 16; ++i) atomNamed(numbered("r", i));
}

std::vector<uint32_t> headAtoms(const GROUND_PROGRAM& p) {
    std::set<uint32_t> atoms;
    for (const GRULE& r : p.rules)
        for (GATOM h : *r.getHead()) atoms.insert(h.getIndex());
    return {atoms.begin(), atoms.end()};
}

// When headCycle is set, whole programs are drawn again until the dependency graph is not
// head-cycle-free; otherwise the first program drawn is returned.
GROUND_PROGRAM randomProgramWithHeadCycles(std::mt19937& rng, unsigned n, bool headCycle) {
    auto pick = [&rng](unsigned k) { return unsigned(std::uniform_int_distribution<unsigned>(0, k - 1)(rng)); };
    auto atom = [](unsigned i) { return numbered("r", i); };
    auto literal = [&]() {
        std::string text = pick(10) < 3 ? "not " : "";
        return text += atom(pick(n));
    };
    for (;;) {
        std::ostringstream text;
        std::vector<std::vector<unsigned>> disjunctiveHeads;
        const unsigned ruleCount = 1 + pick(n + 2);
        for (unsigned r = 0; r < ruleCount; ++r) {
            // Four rules in ten get a two- or three-atom head; capping the target at n keeps the
            // loop below from spinning forever when n is smaller than the size drawn.
            const unsigned headSize = pick(10) < 4 ? 2 + pick(2) : 1;
            std::set<unsigned> head;
            while (head.size() < std::min(headSize, n)) head.insert(pick(n));
            if (head.size() > 1) disjunctiveHeads.emplace_back(head.begin(), head.end());
            bool first = true;
            for (unsigned h : head) text << (first ? "" : " v ") << atom(h), first = false;
            const unsigned bodySize = pick(3);
            for (unsigned b = 0; b < bodySize; ++b) text << (b == 0 ? " :- " : ", ") << literal();
            text << ". ";
        }
        // Half the time one more disjunctive rule over three atoms.
        if (n >= 3 && pick(2) == 0) {
            std::set<unsigned> head;
            while (head.size() < 3) head.insert(pick(n));
            disjunctiveHeads.emplace_back(head.begin(), head.end());
            bool first = true;
            for (unsigned h : head) text << (first ? "" : " v ") << atom(h), first = false;
            if (pick(10) < 3) text << " :- " << literal();
            text << ". ";
        }
        // Loops through two head atoms of disjunctive rules: a :- b. b :- a.,
        // possibly over a third atom or with a further body literal.
        const unsigned loops = disjunctiveHeads.empty() ? 0 : 1 + pick(3);
        for (unsigned k = 0; k < loops; ++k) {
            // Loops are only drawn when some disjunctive head exists, since they read head[0] and
            // head[1] of one.
            const std::vector<unsigned>& head = disjunctiveHeads[pick(unsigned(disjunctiveHeads.size()))];
            const std::string a = atom(head[0]), b = atom(head[1]);
            std::string extra;
            if (pick(10) < 3) extra = ", ", extra += literal();
            if (pick(10) < 3) {
                const std::string c = atom(pick(n));
                text << a << " :- " << c << extra << ". " << c << " :- " << b << ". " << b << " :- " << a << ". ";
            } else {
                text << a << " :- " << b << extra << ". " << b << " :- " << a << ". ";
            }
            // Another way to make a third head atom true: with it, the loop
            // loses the support of the disjunctive rule.
            if (head.size() > 2 && pick(10) < 7) {
                const std::string z = atom(head[2]), w = atom(pick(n));
                // The pair z :- not w. w :- not z. lets z be true in some models, and the check w
                // != z keeps this from becoming the single rule z :- not z.
                if (w != z) text << z << " :- not " << w << ". " << w << " :- not " << z << ". ";
            }
        }
        const unsigned constraintCount = pick(2);
        for (unsigned c = 0; c < constraintCount; ++c) {
            const unsigned size = 1 + pick(3);
            for (unsigned b = 0; b < size; ++b) text << (b == 0 ? ":- " : ", ") << literal();
            text << ". ";
        }
        GROUND_PROGRAM p(text.str());
        if (!headCycle) return p;
        const DEPGRAPH<GATOM> graph(p.rules, {}, 0);
        if (!graph.isHCF()) return p;
    }
}

std::string programText(const GROUND_PROGRAM& p) {
    std::ostringstream out;
    for (const GRULE& r : p.rules) out << r << " ";
    for (const GCONSTRAINT& c : p.constraints) out << c << " ";
    return out.str();
}

namespace {

std::vector<GMODEL>* Found = nullptr;

// The true atoms are collected in index order, so each model is a sorted GMODEL.
bool collect(MODEL_GENERATOR* generator, VATOMSET*, GINTERPRET* model) {
    GMODEL m;
    for (uint32_t a = 0; a < model->size(); ++a)
        if (model->isTrue(GATOM::fromIndex(a))) m.push_back(a);
    Found->push_back(m);
    ++generator->modelsPrinted;
    return true;
}

}  // namespace

// inOrder keeps the order in which the search found the models, while answerSets is sorted so
// tests can compare it regardless of search order.
SEARCH_RESULT runSearch(GROUND_PROGRAM& p, int flags) {
    SEARCH_RESULT result;
    Found = &result.answerSets;
    VATOMSET edb, trueAtoms;
    const int all = 0;
    const std::vector<unsigned> none;
    MODEL_GENERATOR generator(&p.rules, &p.constraints, &p.weakConstraints, nullptr, &edb, &trueAtoms, &all, nullptr,
                              flags, collect, nullptr, false, nullptr, false, false, false, false, 0, 0, none, none);
    // Found must point at the result before Run, since collect writes through it for each model.
    generator.Run();
    Found = nullptr;
    result.inOrder = result.answerSets;
    std::sort(result.answerSets.begin(), result.answerSets.end());
    result.choicePoints = generator.choicePoints;
    result.lookaheads = generator.lookaheads;
    result.candidates = generator.candidates;
    result.modelChecks = generator.modelChecks;
    result.modelsComputed = generator.modelsComputed;
    result.forwardChecks = generator.forwardChecks;
    result.backtrackingChecks = generator.backtrackingChecks;
    result.quickChecks = generator.quickChecks;
    return result;
}

}  // namespace quarn
