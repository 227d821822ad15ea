// The propositional path: a ground program without built-ins and aggregates
// is converted clause by clause; only the literals of EDB predicates are
// decided (by the facts), every other literal keeps its atom.
//
// Ground atoms are numbered rule by rule in program order, the head atoms
// of a rule before its body atoms.
#include <iostream>

#include "core/program.h"
#include "instantiation/grounding.h"
#include "instantiation/literal_marks.h"

namespace quarn {

namespace {

// False when the body can never be true; otherwise its undecided literals
// (positive ones first, each group in body order, each literal once).
bool InstantiatePropositionalBody(const CONJUNCTION& body, const VATOMSET& edb, GCONJUNCTION& target,
                                  LITERAL_MARKS& marks) {
    bool possible = true;
    for (const LITERAL& l : body) {
        const ATOM& atom = l.getAtom();
        if (atom.getKind() == PREDICATE_NAMES::EDB) {
            if (edb.contains(atom) == l.isNegative()) {
                possible = false;
                break;
            }
            continue;
        }
        const GATOM g(atom);
        if (marks.mark(g, l.isNegative())) target.add(GLITERAL(g, l.isNegative()));
    }
    marks.reset();
    return possible;
}

}  // namespace

bool InstantiatePropositionalProgram(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                                     const std::vector<WEAKCONSTRAINT>& weakConstraints, const VATOMSET& edb,
                                     std::vector<GRULE>& groundRules, std::vector<GCONSTRAINT>& groundConstraints,
                                     std::vector<GWEAKCONSTRAINT>& groundWeakConstraints,
                                     std::vector<GWEAKCONSTRAINT>& violatedWeakConstraints, bool printFlag) {
    LITERAL_MARKS marks;  // the atoms of the head, then the literals of the body, being built
    for (const RULE& rule : rules) {
        GDISJUNCTION head;
        if (rule.getHead())
            for (const ATOM& h : *rule.getHead()) {
                const GATOM g(h);
                if (marks.mark(g, false)) head.push_back(g);
            }
        marks.reset();
        if (!rule.getBody()) {
            groundRules.emplace_back(std::move(head));
            continue;
        }
        GCONJUNCTION body;
        if (!InstantiatePropositionalBody(*rule.getBody(), edb, body, marks)) continue;
        if (body.empty())
            groundRules.emplace_back(std::move(head));
        else
            groundRules.emplace_back(std::move(head), std::move(body));
    }
    for (const CONSTRAINT& constraint : constraints) {
        GCONJUNCTION body;
        if (!InstantiatePropositionalBody(constraint.getBody(), edb, body, marks)) continue;
        if (body.empty()) {
            if (printFlag) {
                std::cout << "% A constraint will always be violated, \n"
                          << "% so this program does not have any answer set.\n"
                          << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
                groundRules.clear();
                groundConstraints.clear();
            }
            return false;
        }
        groundConstraints.emplace_back(std::move(body));
    }
    for (const WEAKCONSTRAINT& wc : weakConstraints) {
        GCONJUNCTION body;
        if (InstantiatePropositionalBody(wc.getBody(), edb, body, marks)) {
            std::vector<GWEAKCONSTRAINT>& target = body.empty() ? violatedWeakConstraints : groundWeakConstraints;
            target.emplace_back(std::move(body), wc.getWeight(), wc.getLevel());
        }
        const TERM level = wc.getLevel();
        if (level.isInt() && level.getInt() > 0 && unsigned(level.getInt()) > MaxWeakLevel)
            MaxWeakLevel = unsigned(level.getInt());
    }
    return true;
}

}  // namespace quarn
