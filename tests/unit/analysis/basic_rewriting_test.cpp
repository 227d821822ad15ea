// Basic rewriting: simplification around undefined predicates, head atoms
// negated in the body, the order effects of deletion, and the three reports.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/basic_rewriting.h"
#include "core/aggregate.h"
#include "core/builtins.h"

using namespace quarn;

namespace {

// A small propositional program read from text, one statement per ".":
//   "h1 v h2 :- b1, not b2."   rule (no ":-" for a fact)
//   ":- b1, not b2."           integrity constraint
//   "?:- not q."               constraint with the query mark
//   ":~ b1, not b2."           weak constraint
// A name heading a rule or fact is defined (IDB); any other name stays
// undefined. "lt" stands for a built-in literal, "cnt" for an aggregate.
// Predicate names carry a prefix unique to the program, because the
// predicate table is process-wide; the printer strips it again.
class Program {
public:
    explicit Program(const std::string& text) : prefix("br" + std::to_string(counter++) + "_") {
        std::vector<std::string> statements;
        std::string current;
        for (char ch : text) {
            if (ch == '.') {
                statements.push_back(current);
                current.clear();
            } else {
                current += ch;
            }
        }
        for (const std::string& s : statements) {
            const std::string t = trim(s);
            if (t.rfind(":", 0) == 0 || t.rfind("?", 0) == 0) continue;
            for (const std::string& h : split(t.substr(0, t.find(":-")), " v ")) defined.push_back(h);
        }
        for (const std::string& s : statements) {
            const std::string t = trim(s);
            if (t.rfind("?:-", 0) == 0) {
                constraints.emplace_back(body(t.substr(3)));
                constraints.back().queryMark = true;
            } else if (t.rfind(":-", 0) == 0) {
                constraints.emplace_back(body(t.substr(2)));
            } else if (t.rfind(":~", 0) == 0) {
                wconstraints.emplace_back(body(t.substr(2)), TERM::integer(1000), TERM::integer(1));
            } else {
                const size_t arrow = t.find(":-");
                DISJUNCTION head;
                for (const std::string& h : split(t.substr(0, arrow), " v ")) head.push_back(atom(h));
                if (arrow == std::string::npos)
                    rules.emplace_back(std::move(head));
                else
                    rules.emplace_back(std::move(head), body(t.substr(arrow + 2)));
            }
        }
    }

    // Runs the rewriting; the flags print as "B", "A", "N" in that order.
    bool run(BasicRewritingOptions options = {}) {
        bool b = true, a = true, n = true;  // must be cleared on entry
        const bool ok = basicRewriting(rules, constraints, wconstraints, b, a, n, options);
        flags = std::string(b ? "B" : "") + (a ? "A" : "") + (n ? "N" : "");
        return ok;
    }

    std::string rulesText() const {
        std::string out;
        for (const RULE& r : rules) {
            if (!out.empty()) out += ' ';
            std::string head;
            for (const ATOM& h : *r.getHead()) head += (head.empty() ? "" : " v ") + name(h);
            out += head;
            if (r.getBody()) out += " :- " + bodyText(*r.getBody());
            out += '.';
        }
        return out;
    }
    std::string constraintsText() const {
        std::string out;
        for (const CONSTRAINT& c : constraints) {
            if (!out.empty()) out += ' ';
            out += (c.queryMark ? "?:- " : ":- ") + bodyText(c.getBody()) + ".";
        }
        return out;
    }
    PREDICATE_NAMES::TYPE kindOf(const std::string& n) const {
        return PredicatesTable.getKind(PredicatesTable.find(prefix + n).first);
    }

    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::vector<WEAKCONSTRAINT> wconstraints;
    std::string flags;

private:
    static std::string trim(const std::string& s) {
        const size_t b = s.find_first_not_of(" \n");
        const size_t e = s.find_last_not_of(" \n");
        return b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    static std::vector<std::string> split(const std::string& s, const std::string& sep) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
            parts.push_back(trim(s.substr(from, at - from)));
        parts.push_back(trim(s.substr(from)));
        return parts;
    }

    ATOM atom(const std::string& n) const {
        if (n == "lt") {
            ATOM a("<", {TERM::integer(1), TERM::integer(2)}, PREDICATE_NAMES::BUILTIN);
            BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(2));
            return a;
        }
        if (n == "cnt") {
            CONJUNCTION inner;
            inner.add(LITERAL(ATOM("br_cnt_inner", {TERM::variable(0)}, PREDICATE_NAMES::IDB), false));
            auto f = makeAggregateFunction(AGGREGATEFUNCTION::COUNT, {TERM::variable(0)}, std::move(inner));
            return ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(f), TERM::integer(1), true,
                                                                TERM::integer(2), true, false));
        }
        bool isDefined = false;
        for (const std::string& d : defined) isDefined |= d == n;
        return ATOM(prefix + n, isDefined ? PREDICATE_NAMES::IDB : PREDICATE_NAMES::UNKNOWN);
    }
    CONJUNCTION body(const std::string& text) const {
        CONJUNCTION c;
        for (const std::string& l : split(text, ",")) {
            const bool negated = l.rfind("not ", 0) == 0;
            c.add(LITERAL(atom(negated ? trim(l.substr(4)) : l), negated));
        }
        return c;
    }
    std::string name(const ATOM& a) const {
        if (a.getKind() == PREDICATE_NAMES::BUILTIN) return "lt";
        if (a.getKind() == PREDICATE_NAMES::AGGREGATE) return "cnt";
        return std::string(a.getName()).substr(prefix.size());
    }
    std::string bodyText(const CONJUNCTION& c) const {
        std::string out;
        for (const LITERAL& l : c) out += (out.empty() ? "" : ", ") + std::string(l.isNegative() ? "not " : "") + name(l.getAtom());
        return out;
    }

    static inline int counter = 0;
    std::string prefix;
    std::vector<std::string> defined;
};

struct Case {
    const char* what;
    const char* input;
    BasicRewritingOptions options;
    const char* rules;        // expected rules afterwards
    const char* constraints;  // expected constraints afterwards
    const char* flags;        // expected reports
};

constexpr BasicRewritingOptions defaults{};
constexpr BasicRewritingOptions noDelete{true, false, false};
constexpr BasicRewritingOptions noBasic{false, true, false};
constexpr BasicRewritingOptions wellFounded{true, true, true};

}  // namespace

TEST(BasicRewriting, RewritesRulesAndConstraints) {
    const Case cases[] = {
        {"undefined positive literal deletes the rule", "a :- b.", defaults, "", "", ""},
        {"-ORdr- keeps it and raises nothing", "a :- b.", noDelete, "a :- b.", "", ""},
        {"undefined negative literal is dropped", "c. a :- c, not b.", defaults, "c. a :- c.", "", ""},
        {"-ORdr- still drops undefined negatives", "c. a :- x, not b.", noDelete, "c. a :- x.", "", ""},
        {"empty body makes a (disjunctive) fact", "a v d :- not b.", defaults, "a v d.", "", ""},
        {"head atom negated in the body is removed", "c. a v b :- c, not a.", defaults, "c. b :- c, not a.", "",
         "N"},
        {"equal atom only, not just the predicate", "c. a v b :- c, not a, not b.", defaults, "c.",
         ":- c, not a, not b.", "N"},
        {"rule without head becomes a constraint behind the others", "c. a :- c, not a. :- a, c.", defaults, "c.",
         ":- a, c. :- c, not a.", "N"},
        {"-wf leaves heads alone", "c. a v b :- c, not a. d :- c, not d.", wellFounded,
         "c. a v b :- c, not a. d :- c, not d.", "", "N"},
        {"-wf still drops undefined negatives", "c. d :- c, not d, not x.", wellFounded, "c. d :- c, not d.", "",
         "N"},
        {"-ORb- changes nothing but reports", "a :- b. a v c :- lt, not a. :- not e. :~ cnt.", noBasic,
         "a :- b. a v c :- lt, not a.", ":- not e.", "BAN"},
        {"constraint with undefined positive literal is deleted", ":- b, not c. c.", defaults, "c.", "", ""},
        {"negated built-in and aggregate raise their flag and negation", "c. a :- c, not lt. b :- c, not cnt.",
         defaults, "c. a :- c, not lt. b :- c, not cnt.", "", "BAN"},
        {"flags of literals before the undefined one stay raised", "a :- lt, cnt, x.", defaults, "", "", "BA"},
        {"literals after the undefined one are not looked at", "a :- x, lt. :- y, cnt. :- z, not c. c.", defaults,
         "c.", "", ""},
        {"negated weak-constraint literals raise built-ins and aggregates too", ":~ c, not lt, not cnt. c.", defaults,
         "c.", "", "BA"},
        {"positive weak-constraint literals do", ":~ lt. :~ cnt.", defaults, "", "", "BA"},
        {"query mark on a one-literal constraint hides its negation", "q. ?:- not q.", defaults, "q.",
         "?:- not q.", ""},
        {"the same user constraint is negation", "q. :- not q.", defaults, "q.", ":- not q.", "N"},
        {"query mark with two literals is negation", "q. r. ?:- r, not q.", defaults, "q. r.", "?:- r, not q.",
         "N"},
        {"query mark counts the literals left at that moment", "q. ?:- not x, not q.", defaults, "q.", "?:- not q.",
         ""},
        {"... not those still to be dropped", "q. ?:- not q, not x.", defaults, "q.", "?:- not q.", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p(c.input);
        EXPECT_TRUE(p.run(c.options));
        EXPECT_EQ(p.rulesText(), c.rules);
        EXPECT_EQ(p.constraintsText(), c.constraints);
        EXPECT_EQ(p.flags, c.flags);
    }
}

// Deletion moves the last element into the gap and looks at it again.
TEST(BasicRewriting, DeletionMovesTheLastElementIntoTheGap) {
    Program three("a :- x. b :- c. d :- c. c.");
    three.run();
    EXPECT_EQ(three.rulesText(), "c. b :- c. d :- c.");

    // The element moved in is examined from its beginning: deleted too.
    Program cascade("a :- x. b :- c. d :- y. c.");
    cascade.run();
    EXPECT_EQ(cascade.rulesText(), "c. b :- c.");

    // A rule turned into a constraint is replaced by the last rule, which
    // is rewritten in turn.
    Program moved("c. a :- c, not a. e :- c, not f, not e. f :- x.");
    moved.run();
    EXPECT_EQ(moved.rulesText(), "c.");
    EXPECT_EQ(moved.constraintsText(), ":- c, not a. :- c, not f, not e.");

    // Constraints: the same order effect, marks travel with their constraint.
    Program constraints("q. :- x. :- q, not q. ?:- not q. :- y.");
    constraints.run();
    EXPECT_EQ(constraints.constraintsText(), "?:- not q. :- q, not q.");
}

// A constraint made of a rule stands for the planning statement the rule
// translated, with the same time variable; the other constraints keep
// their own origin.
TEST(BasicRewriting, ConstraintMadeOfARuleKeepsItsPlanningOrigin) {
    Program p("c. :- c, not b. a :- c, not a. d :- c, not d. b :- c.");
    p.constraints[0].planStatement = 1;
    p.rules[1].planStatement = 2;
    p.rules[1].stateTimeVariable = 3;
    p.run();
    ASSERT_EQ(p.constraintsText(), ":- c, not b. :- c, not a. :- c, not d.");
    EXPECT_EQ(p.constraints[0].planStatement, 1u);
    EXPECT_EQ(p.constraints[1].planStatement, 2u);
    EXPECT_EQ(p.constraints[1].stateTimeVariable, 3);
    EXPECT_EQ(p.constraints[2].planStatement, 0u);
    EXPECT_EQ(p.constraints[2].stateTimeVariable, -1);
}

// The test that the planning front-end applies where basic rewriting is
// off picks exactly the rules that basic rewriting turns into constraints.
TEST(BasicRewriting, EveryHeadAtomNegatedInBodyPicksTheRulesMadeConstraints) {
    const char* const rules[] = {"a :- c, not a.", "a v b :- c, not a.", "a v b :- not b, c, not a.",
                                 "a :- c, not b.", "a :- a, not c.",     "a v b :- c, not a, not d."};
    for (const char* rule : rules) {
        Program p(std::string("c. b. d. ") + rule);
        ASSERT_EQ(p.rules.size(), 4u) << rule;
        const bool picked = everyHeadAtomNegatedInBody(p.rules[3]);
        p.run();
        EXPECT_EQ(picked, p.constraints.size() == 1) << rule;
    }
}

TEST(BasicRewriting, ConstraintLeftEmptyMeansNoAnswerSet) {
    Program p(":- not b.");
    EXPECT_FALSE(p.run());

    // An undefined predicate under a query mark is no different.
    Program q("?:- not b.");
    EXPECT_FALSE(q.run());

    Program kept(":- not b.");
    EXPECT_TRUE(kept.run(noBasic));
    EXPECT_EQ(kept.constraintsText(), ":- not b.");
    EXPECT_EQ(kept.flags, "N");
}

TEST(BasicRewriting, PredicateKindsAreNeverChanged) {
    Program p("a :- x. b :- a.");
    p.run();
    EXPECT_EQ(p.rulesText(), "b :- a.");
    EXPECT_EQ(p.kindOf("a"), PREDICATE_NAMES::IDB);
    EXPECT_EQ(p.kindOf("x"), PREDICATE_NAMES::UNKNOWN);
}
