// The dependency graph: component order, subprograms, constraint placement,
// the per-component flags and properties, the "--depgraph" listing, and a
// randomized check of the components against brute-force reachability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/aggregate.h"

using namespace quarn;

namespace {

std::string trim(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return "";
    const size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Splits at `sep` outside parentheses and braces.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(' || s[i] == '{') ++depth;
        if (s[i] == ')' || s[i] == '}') --depth;
        if (depth == 0 && s.substr(i, sep.size()) == sep) {
            parts.push_back(trim(s.substr(start, i - start)));
            start = i + sep.size();
            i = start - 1;
        }
    }
    parts.push_back(trim(s.substr(start)));
    return parts;
}

// Programs from compact text: rules "h1 v h2 :- b1, not b2." and constraints
// ":- b1, b2.". An atom is name or name(args); an argument starting with an
// upper-case letter is a variable, with a digit an integer, else a constant;
// "#count{p(X)}" is a count aggregate over p(X). Every predicate name gets
// the builder's prefix: the predicate table is process-wide, so each test
// uses predicates of its own (interned in order of first appearance).
struct ProgramText {
    std::string prefix;
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::map<std::string, uint32_t> variables;

    ProgramText(std::string prefix, std::string_view text) : prefix(std::move(prefix)) {
        for (const std::string& statement : split(text, ".")) {
            if (statement.empty()) continue;
            variables.clear();
            const std::vector<std::string> sides = split(statement, ":-");
            DISJUNCTION head;
            if (!sides[0].empty())
                for (const std::string& h : split(sides[0], " v ")) head.push_back(atom(h));
            CONJUNCTION body;
            if (sides.size() > 1)
                for (const std::string& l : split(sides[1], ",")) body.add(literal(l));
            if (head.empty()) {
                constraints.emplace_back(body);
                continue;
            }
            if (sides.size() > 1)
                rules.emplace_back(std::move(head), std::move(body));
            else
                rules.emplace_back(std::move(head));
        }
    }

    LITERAL literal(const std::string& text) {
        if (text.rfind("not ", 0) == 0) return LITERAL(atom(trim(text.substr(4))), true);
        return LITERAL(atom(text), false);
    }

    ATOM atom(const std::string& text) {
        if (text.rfind("#count{", 0) == 0) {
            CONJUNCTION inner;
            inner.add(LITERAL(atom(text.substr(7, text.size() - 8)), false));
            auto function = makeAggregateFunction(AGGREGATEFUNCTION::COUNT, {}, std::move(inner));
            return ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(function), TERM::integer(1), true,
                                                                  TERM::integer(1), true, false));
        }
        const size_t open = text.find('(');
        std::vector<TERM> args;
        if (open != std::string::npos) {
            for (const std::string& a : split(text.substr(open + 1, text.size() - open - 2), ",")) {
                if (std::isupper(static_cast<unsigned char>(a[0])))
                    args.push_back(TERM::variable(variables.emplace(a, uint32_t(variables.size())).first->second));
                else if (std::isdigit(static_cast<unsigned char>(a[0])))
                    args.push_back(TERM::integer(std::stoi(a)));
                else
                    args.push_back(TERM::constant(a.c_str()));
            }
        }
        return ATOM(prefix + text.substr(0, open), std::move(args), PREDICATE_NAMES::UNKNOWN);
    }

    // Node number of a predicate of this program.
    unsigned pred(const std::string& name) const {
        const auto [index, found] = PredicatesTable.find(prefix + name);
        EXPECT_TRUE(found) << name;
        return unsigned(index);
    }
};

// The same program over ground atoms (every atom must be ground).
std::vector<GRULE> groundRules(const std::vector<RULE>& rules) {
    std::vector<GRULE> out;
    for (const RULE& r : rules) {
        GDISJUNCTION head;
        for (const ATOM& h : *r.getHead()) head.push_back(GATOM(h));
        if (!r.getBody()) {
            out.emplace_back(std::move(head));
            continue;
        }
        GCONJUNCTION body;
        for (const LITERAL& l : *r.getBody()) body.add(GLITERAL(GATOM(l.getAtom()), l.isNegative()));
        out.emplace_back(std::move(head), std::move(body));
    }
    return out;
}

std::vector<GCONSTRAINT> groundConstraints(const std::vector<CONSTRAINT>& constraints) {
    std::vector<GCONSTRAINT> out;
    for (const CONSTRAINT& c : constraints) {
        GCONJUNCTION body;
        for (const LITERAL& l : c.getBody()) body.add(GLITERAL(GATOM(l.getAtom()), l.isNegative()));
        out.emplace_back(std::move(body));
    }
    return out;
}

// The components in order, members by predicate name without the prefix:
// "r q p", or "a,b c" for a component of two.
std::string order(const DEPGRAPH<ATOM>& g, const ProgramText& p) {
    std::string s;
    for (unsigned c = 0; c < g.componentCount(); ++c) {
        if (c) s += ' ';
        bool first = true;
        for (unsigned n : g.components[c]) {
            if (!first) s += ',';
            first = false;
            s += g.nodes[n]->getName().substr(p.prefix.size());
        }
    }
    return s;
}

// A subprogram as input positions of its rules: "exit... | recursive...".
template <typename PROG, typename R>
std::string subprogram(const PROG& prog, const std::vector<R>& rules) {
    std::string s;
    for (size_t i = 0; i < prog.rules.size(); ++i) {
        if (i == prog.firstRecursive) s += "| ";
        s += std::to_string(prog.rules[i] - rules.data()) + ' ';
    }
    if (prog.firstRecursive == prog.rules.size()) s += "| ";
    return trim(s);
}

template <typename L>
std::string bodyText(const TCONSTRAINT<L>& c) {
    std::ostringstream out;
    for (size_t i = 0; i < c.getBody().size(); ++i) out << (i ? ", " : "") << c.getBody()[i];
    return out.str();
}

}  // namespace

TEST(DepgraphOrder, ComponentsComeAfterWhatTheyDependOn) {
    const unsigned long P = DG_BY_PREDICATE, S = DG_SPECIAL_ORDERING, N = DG_NEG_AND_DISJ_EDGES;
    struct Case {
        const char* program;
        unsigned long flags;
        const char* order;
    } cases[] = {
        {"p(X) :- q(X). q(X) :- r(X).", P | S, "r q p"},
        // Two unconnected parts: the part holding the first predicate comes last.
        {"p(X) :- a(X). q(X) :- b(X).", P | S, "b q a p"},
        {"q(X) :- t(X). p(X) :- r(X), not q(X).", P, "r p t q"},
        // The special ordering puts q, used under negation, before p.
        {"q(X) :- t(X). p(X) :- r(X), not q(X).", P | S, "t q r p"},
        {"b :- c. a :- not b.", P, "a c b"},
        {"b :- c. a :- not b.", P | S, "c b a"},
        {"a :- b. b :- a. c :- a.", 0, "a,b c"},
        {"p :- p.", 0, "p"},
        // Mutual negation: separate components unless negative edges count;
        // the special ordering cannot order a negative cycle and keeps it.
        {"p :- not q. q :- not p.", 0, "q p"},
        {"p :- not q. q :- not p.", P | S, "q p"},
        {"p :- not q. q :- not p.", N, "p,q"},
        {"a v b.", 0, "b a"},
        {"a v b.", N, "a,b"},
        // A negative cycle through a chain: its components stay consecutive.
        {"a v b :- c. c :- not d. d :- a.", P | S, "c a d b"},
        // Of two opposite negative edges between components, the first one
        // created decides the order.
        {"b :- c. a :- not b. b :- not a.", P, "a c b"},
        {"b :- c. a :- not b. b :- not a.", P | S, "c b a"},
        {"", 0, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const ProgramText p("ord" + std::to_string(i++) + "_", c.program);
        const DEPGRAPH<ATOM> g(p.rules, p.constraints, c.flags);
        EXPECT_EQ(order(g, p), c.order) << c.program << " flags " << std::hex << c.flags;
    }
}

TEST(DepgraphNodes, NodeTableComponentOfAndEdges) {
    const ProgramText p("nd_", "p :- not q. q :- not p. a v b. x :- y.");
    // A predicate interned after the program's, occurring in no rule.
    const ATOM unused("nd_unused", PREDICATE_NAMES::UNKNOWN);
    const DEPGRAPH<ATOM> g(p.rules, p.constraints, 0);
    EXPECT_EQ(g.nodeCount(), p.pred("y") + 1u);
    EXPECT_FALSE(g.hasNode(unsigned(unused.getPredIndex())));
    EXPECT_EQ(g.componentOfAtom(unused), DG_NO_COMPONENT);
    if (p.pred("p") > 0) {
        EXPECT_EQ(g.componentOf[p.pred("p") - 1], DG_NO_COMPONENT);
    }

    // Kind 0 from the negated atom to the head; kind 1 in both directions.
    std::vector<std::tuple<unsigned, unsigned, int>> edges;
    for (const auto& e : g.edges) edges.emplace_back(e.from, e.to, e.kind);
    const std::vector<std::tuple<unsigned, unsigned, int>> expected = {
        {p.pred("q"), p.pred("p"), 0}, {p.pred("p"), p.pred("q"), 0},
        {p.pred("a"), p.pred("b"), 1}, {p.pred("b"), p.pred("a"), 1}};
    EXPECT_EQ(edges, expected);
    // Without DG_NEG_AND_DISJ_EDGES only x's dependency on y is in the lists.
    EXPECT_EQ(g.adjacency.itemCount(), 1u);
    ASSERT_EQ(g.adjacency[p.pred("y")].size(), 1u);
    EXPECT_EQ(g.adjacency[p.pred("y")][0], p.pred("x"));
}

TEST(DepgraphSubprograms, ExitRulesFirstAndRulesInEveryHeadComponent) {
    const ProgramText p("sp_",
                        "p(X) :- q(X), p(Y)."             // 0 recursive
                        "p(X) :- q(X)."                   // 1 exit
                        "p(X) :- not p(X), q(X)."         // 2 exit: same component only under negation
                        "p(X) :- #count{p(Y)}, q(X)."     // 3 exit: same component only in an aggregate
                        "r(X) v s(X) :- q(X)."            // 4 in r's and s's components
                        "a v b :- c. a :- b. b :- a.");   // 5 once in {a,b}; 6, 7 recursive
    const DEPGRAPH<ATOM> g(p.rules, p.constraints, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    const auto of = [&](const char* name) { return subprogram(g.subprograms[g.componentOf[p.pred(name)]], p.rules); };
    EXPECT_EQ(of("p"), "1 2 3 | 0");
    EXPECT_EQ(of("r"), "4 |");
    EXPECT_EQ(of("s"), "4 |");
    EXPECT_EQ(of("a"), "5 | 6 7");
    EXPECT_EQ(of("q"), "|");
    EXPECT_EQ(g.componentOf[p.pred("a")], g.componentOf[p.pred("b")]);
    EXPECT_EQ(g.subprograms.size(), g.componentCount());
}

TEST(DepgraphSubprograms, HeadInBodyComparesPredicatesOrAtoms) {
    struct Case {
        const char* program;
        unsigned long flags;
        bool headInBody;
    } cases[] = {
        {"p(X) :- p(Y).", DG_BY_PREDICATE, true},
        {"p(X) :- p(Y).", 0, false},
        {"p(X) :- q(X), p(X).", 0, true},
        {"p(X) :- q(X), not p(X).", 0, true},  // negated literals take part
        {"p(X) :- #count{p(X)}.", 0, true},    // through the aggregate's inner atom
        {"p(X) :- q(X).", DG_BY_PREDICATE, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const ProgramText p("hb" + std::to_string(i++) + "_", c.program);
        const DEPGRAPH<ATOM> g(p.rules, p.constraints, c.flags);
        EXPECT_EQ(g.headInBody.at(0) != 0, c.headInBody) << c.program;
        EXPECT_EQ(g.isComponentSelfRecursive(g.componentOf[p.pred("p")]), c.headInBody) << c.program;
    }
}

TEST(DepgraphConstraints, EachConstraintInTheLatestComponentOfItsLiterals) {
    const ProgramText p("cp_",
                        "p :- q. r :- p."
                        ":- p, q. :- r, not q. :- q, z. :- q, not z. :- not z.");
    const DEPGRAPH<ATOM> g(p.rules, p.constraints, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    ASSERT_EQ(order(g, p), "q p r");
    std::vector<std::vector<std::string>> placed;
    for (const auto& list : g.componentConstraints) {
        placed.emplace_back();
        for (const CONSTRAINT& c : list) placed.back().push_back(bodyText(c));
    }
    // A positive literal without a node drops the constraint; a negated one
    // is ignored; a constraint without any literal over a node goes nowhere.
    const std::vector<std::vector<std::string>> expected = {
        {"cp_q, not cp_z"}, {"cp_p, cp_q"}, {"cp_r, not cp_q"}};
    EXPECT_EQ(placed, expected);

    const DEPGRAPH<ATOM> none(p.rules, p.constraints, DG_NO_COMPONENT_CONSTRAINTS);
    EXPECT_TRUE(none.componentConstraints.empty());
}

TEST(DepgraphConstraints, InsertedConstraintsJoinTheirNodes) {
    const ProgramText p("ic_", "a :- b. c :- d. :- a, c. :- x, y.");
    const DEPGRAPH<ATOM> plain(p.rules, p.constraints, 0);
    EXPECT_EQ(order(plain, p), "d c b a");
    const DEPGRAPH<ATOM> g(p.rules, p.constraints, DG_INSERT_CONSTRAINTS);
    EXPECT_EQ(order(g, p), "d b a,c");
    // x and y have no node: the second constraint adds nothing.
    EXPECT_EQ(g.adjacency.itemCount(), 4u);
}

TEST(DepgraphProperties, CyclicAndHeadCycleFree) {
    struct Case {
        const char* program;
        bool cyclic, hcf, stronglyHcf;
    } cases[] = {
        {"", false, true, true},
        {"a v b. a :- b. b :- a.", true, false, false},
        {"a v b. c :- a.", false, true, true},
        {"p :- p, q.", true, true, false},
        {"a v b :- c. a :- b. b :- a.", true, false, false},
        // The cycle {a, c} is not disjunctive: b lies outside it.
        {"a v b :- c. c :- a.", true, true, true},
        {"a :- b. b :- a.", true, true, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        const ProgramText p("hcf" + std::to_string(i++) + "_", c.program);
        const DEPGRAPH<ATOM> g(p.rules, p.constraints, DG_BY_PREDICATE);
        EXPECT_EQ(g.isCyclic(), c.cyclic) << c.program;
        EXPECT_EQ(g.isHCF(), c.hcf) << c.program;
        EXPECT_EQ(g.isStronglyHCF(), c.stronglyHcf) << c.program;
        // Cached: asking again gives the same answers.
        EXPECT_EQ(g.isHCF(), c.hcf) << c.program;
        bool allHcf = true;
        for (unsigned k = 0; k < g.componentCount(); ++k) allHcf = allHcf && g.isComponentHCF(k);
        EXPECT_EQ(allHcf, c.hcf) << c.program;
    }
}

TEST(DepgraphProperties, NotStratifiedAndDisjunctiveComponents) {
    struct Case {
        const char* program;
        unsigned long flags;
        bool notStratified, disjunctive;
    } cases[] = {
        {"p :- not q. q :- not p.", DG_NEG_AND_DISJ_EDGES, true, false},
        {"a v b.", DG_NEG_AND_DISJ_EDGES, false, true},
        {"p :- not p.", 0, true, false},  // a negative self-loop, without the flag too
        {"p :- q. q :- p.", 0, false, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const ProgramText p("st" + std::to_string(i++) + "_", c.program);
        const DEPGRAPH<ATOM> g(p.rules, p.constraints, c.flags);
        ASSERT_EQ(g.componentCount(), 1u) << c.program;
        EXPECT_FALSE(g.hasSpecialEdges());
        g.computeSpecialEdges();
        EXPECT_TRUE(g.hasSpecialEdges());
        EXPECT_EQ(g.isComponentNotStratified(0), c.notStratified) << c.program;
        EXPECT_EQ(g.isComponentDisjunctive(0), c.disjunctive) << c.program;
    }
}

TEST(DepgraphAggregates, PredicateGraphUsesTheInnerAtom) {
    const ProgramText p("ag_", "p(X) :- #count{q(Y)}, r(X). s :- not #count{t(Y)}.");
    const DEPGRAPH<ATOM> g(p.rules, p.constraints, DG_BY_PREDICATE);
    ASSERT_TRUE(g.hasNode(p.pred("q")));
    EXPECT_EQ(g.nodes[p.pred("q")]->getPredIndex(), p.pred("q"));
    EXPECT_LT(g.componentOf[p.pred("q")], g.componentOf[p.pred("p")]);
    // A negated aggregate still enters the lists, and also gives a kind-0 edge.
    const auto t = g.adjacency[p.pred("t")];
    EXPECT_EQ(std::vector<unsigned>(t.begin(), t.end()), std::vector<unsigned>{p.pred("s")});
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges[0].from, p.pred("t"));
    EXPECT_EQ(g.edges[0].kind, 0);
}

TEST(DepgraphAggregates, GroundGraphLinksSetElementsToTheAggregate) {
    const ProgramText p("ga_", "q. p1. p2. s.");
    const GATOM q(p.rules[0].getHead()->at(0)), p1(p.rules[1].getHead()->at(0)), p2(p.rules[2].getHead()->at(0)),
        s(p.rules[3].getHead()->at(0));
    CONJUNCTION inner;
    inner.add(LITERAL(ATOM("ga_e", {TERM::variable(0)}, PREDICATE_NAMES::UNKNOWN), false));
    auto function = makeAggregateFunction(AGGREGATEFUNCTION::COUNT, {TERM::variable(0)}, std::move(inner));
    function->ownGroundSet().insert({TERM::integer(1), p1});
    function->ownGroundSet().insert({TERM::integer(2), p2});
    const GATOM agg(ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(function), TERM::integer(1), true,
                                                                   TERM::integer(2), true, false)));
    const auto body = [](GATOM a, bool negated) {
        GCONJUNCTION b;
        b.add(GLITERAL(a, negated));
        return b;
    };
    std::vector<GRULE> rules;
    rules.emplace_back(GDISJUNCTION{q}, body(agg, false));  // q :- #count{1:p1, 2:p2}.
    rules.emplace_back(GDISJUNCTION{p1}, body(q, false));   // p1 :- q.
    rules.emplace_back(GDISJUNCTION{p2});                   // p2.
    rules.emplace_back(GDISJUNCTION{s}, body(agg, true));   // s :- not #count{...}.
    const DEPGRAPH<GATOM> g(rules, {}, 0);
    // q -> p1 -> aggregate -> q is a cycle; p2 only feeds the aggregate.
    EXPECT_EQ(g.componentOfAtom(q), g.componentOfAtom(p1));
    EXPECT_EQ(g.componentOfAtom(q), g.componentOfAtom(agg));
    EXPECT_LT(g.componentOfAtom(p2), g.componentOfAtom(agg));
    // In the ground graph a negated aggregate gives only the kind-0 edge.
    const auto fromAgg = g.adjacency[agg.getIndex()];
    EXPECT_EQ(std::count(fromAgg.begin(), fromAgg.end(), s.getIndex()), 0);
    EXPECT_TRUE(g.isCyclic());
    // The aggregate is no positive body literal: q's rule is an exit rule.
    EXPECT_EQ(subprogram(g.subprograms[g.componentOfAtom(q)], rules), "0 | 1");
}

TEST(DepgraphListing, EmptyProgram) {
    const DEPGRAPH<ATOM> g({}, {}, 0);
    std::ostringstream out;
    g.debug(out);
    EXPECT_EQ(out.str(),
              "DEPGRAPH: (0 atoms, 0 components)\n"
              "DEPGRAPH::isCyclic() : false\n"
              "DEPGRAPH::isHCF() : true\n"
              "DEPGRAPH::isStronglyHCF() : true\n"
              "\n\n\n");
}

// The node table spans all predicate indices and ground-atom numbers below
// the program's, so the exact listing needs a process in which this program
// is the first: the check runs in a freshly started copy of the test binary.
TEST(DepgraphListing, FourGraphsOfDepgraphOption) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        const ProgramText p("", "a v b :- c. c :- not d. d :- a. :- a, not c.");
        const std::vector<GRULE> grules = groundRules(p.rules);
        const std::vector<GCONSTRAINT> gconstraints = groundConstraints(p.constraints);
        std::ostringstream out;
        testDEPGRAPH(p.rules, p.constraints, grules, gconstraints, out);
        const std::string oneComponent =
            "DEPGRAPH: (4 atoms, 1 components)\n"
            "\n"
            "a b c d \n"
            "0 1 0 1 \n"
            "1 0 0 0 \n"
            "1 1 0 0 \n"
            "0 0 1 0 \n"
            "\n"
            "COMPONENT 1:  not stratified  disjunctive\n"
            "   { a , b , c , d }\n"
            "   c :- not d.\n"
            "   a v b :- c.\n"
            "   d :- a.\n"
            "   :- a, not c.\n";
        const std::string header =
            "DEPGRAPH: (4 atoms, 4 components)\n"
            "DEPGRAPH::isCyclic() : false\n"
            "DEPGRAPH::isHCF() : true\n"
            "DEPGRAPH::isStronglyHCF() : true\n"
            "\n"
            "a b c d \n"
            "0 0 0 1 \n"
            "0 0 0 0 \n"
            "1 1 0 0 \n"
            "0 0 0 0 \n"
            "\n";
        const std::string words = "  hcf  strongly hcf  acyclic\n";
        const std::string expected =
            "The nonground DG without negation and disjunction uses Tarvel's ordering.\n"
            "DG with negations and disjunctions:\n\n" +
            oneComponent + "\n\n" +
            "DG without negations and disjunctions:\n\n" + header +
            "COMPONENT 1:" + words + "   { c }\n   c :- not d.\n" +
            "COMPONENT 2:" + words + "   { a }\n   a v b :- c.\n   :- a, not c.\n" +
            "COMPONENT 3:" + words + "   { d }\n   d :- a.\n" +
            "COMPONENT 4:" + words + "   { b }\n   a v b :- c.\n" + "\n\n" +
            "GDG with negations and disjunctions:\n\n" + oneComponent + "\n\n" +
            "GDG without negations and disjunctions:\n\n" + header +
            "COMPONENT 1:" + words + "   { c }\n   c :- not d.\n" +
            "COMPONENT 2:" + words + "   { b }\n   a v b :- c.\n" +
            "COMPONENT 3:" + words + "   { a }\n   a v b :- c.\n   :- a, not c.\n" +
            "COMPONENT 4:" + words + "   { d }\n   d :- a.\n" + "\n\n";
        if (out.str() == expected) std::exit(0);
        std::cerr << "listing differs; got:\n" << out.str() << "\nexpected:\n" << expected;
        std::exit(1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// Random propositional programs, checked against reachability computed by
// brute force, and the predicate graph against the ground graph of the same
// program (over 0-ary atoms both must give the same components).
TEST(DepgraphRandom, ComponentsMatchBruteForceReachability) {
    std::mt19937 rng(20240611);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const unsigned long flagSets[] = {0,
                                      DG_NEG_AND_DISJ_EDGES,
                                      DG_SPECIAL_ORDERING,
                                      DG_SPECIAL_ORDERING | DG_NEG_AND_DISJ_EDGES,
                                      DG_BY_PREDICATE | DG_SPECIAL_ORDERING,
                                      DG_BY_PREDICATE | DG_NEG_AND_DISJ_EDGES};
    for (int iteration = 0; iteration < 300; ++iteration) {
        const std::string prefix = "rnd" + std::to_string(iteration) + "_";
        const int predicates = pick(2, 9);
        // Intern the predicates in a random order (one of them, x, never
        // gets a rule), so node numbers do not follow the text.
        std::vector<std::string> names;
        for (int i = 0; i < predicates; ++i) names.push_back(std::string("p") + std::to_string(i));
        names.push_back("x");
        std::shuffle(names.begin(), names.end(), rng);
        for (const std::string& name : names) ATOM(prefix + name, PREDICATE_NAMES::UNKNOWN);
        const auto randomPred = [&] {
            std::string name = "p";
            name += std::to_string(pick(0, predicates - 1));
            return name;
        };

        std::string text;
        const int ruleCount = pick(1, 12);
        for (int r = 0; r < ruleCount; ++r) {
            // Heads of up to four distinct atoms: the disjunctive flag of a
            // component must see every pair of them, not only neighbours.
            std::vector<std::string> head{randomPred()};
            text += head[0];
            if (pick(0, 3) == 0)
                for (int extra = pick(1, 3); extra > 0; --extra) {
                    const std::string h = randomPred();
                    if (std::find(head.begin(), head.end(), h) != head.end()) continue;
                    head.push_back(h);
                    text += " v " + h;
                }
            const int bodySize = pick(0, 3);
            for (int b = 0; b < bodySize; ++b) {
                text += b ? ", " : " :- ";
                if (pick(0, 2) == 0) text += "not ";
                text += randomPred();
            }
            text += ". ";
        }
        for (int k = pick(0, 3); k > 0; --k) {
            text += ":- ";
            for (int b = pick(1, 3); b > 0; --b) {
                if (pick(0, 2) == 0) text += "not ";
                text += pick(0, 5) ? randomPred() : std::string("x");
                if (b > 1) text += ", ";
            }
            text += ". ";
        }
        const ProgramText p(prefix, text);
        SCOPED_TRACE(text);

        // Ground atoms created in the order of the predicate indices, so
        // that both graphs see their nodes in the same relative order.
        std::vector<unsigned> sortedPreds;
        for (const std::string& name : names) sortedPreds.push_back(p.pred(name));
        std::sort(sortedPreds.begin(), sortedPreds.end());
        std::map<unsigned, unsigned> groundOf;
        for (unsigned pred : sortedPreds) groundOf[pred] = GATOM(ATOM(uint64_t(pred), std::vector<TERM>{})).getIndex();
        const std::vector<GRULE> grules = groundRules(p.rules);
        const std::vector<GCONSTRAINT> gconstraints = groundConstraints(p.constraints);

        // Local numbering of the program's predicates: position in sortedPreds.
        const size_t V = sortedPreds.size();
        const auto local = [&](const ATOM& a) {
            return size_t(std::lower_bound(sortedPreds.begin(), sortedPreds.end(), unsigned(a.getPredIndex())) -
                          sortedPreds.begin());
        };
        std::vector<bool> isNode(V, false);
        for (const RULE& r : p.rules) {
            for (const ATOM& h : *r.getHead()) isNode[local(h)] = true;
            if (r.getBody())
                for (const LITERAL& l : *r.getBody()) isNode[local(l.getAtom())] = true;
        }

        for (unsigned long flags : flagSets) {
            SCOPED_TRACE("flags " + std::to_string(flags));
            const bool negEdges = flags & DG_NEG_AND_DISJ_EDGES;
            const DEPGRAPH<ATOM> g(p.rules, p.constraints, flags);
            const auto comp = [&](size_t v) { return g.componentOfNode(sortedPreds[v]); };

            // Brute force: the dependency edges and their transitive closure.
            std::vector<std::vector<bool>> reach(V, std::vector<bool>(V, false));
            std::vector<std::pair<size_t, size_t>> depEdges, negativeEdges;
            for (const RULE& r : p.rules) {
                const auto& head = *r.getHead();
                for (const ATOM& h : head) {
                    if (r.getBody()) {
                        for (const LITERAL& l : *r.getBody()) {
                            if (!l.isNegative() || negEdges) depEdges.emplace_back(local(l.getAtom()), local(h));
                            if (l.isNegative()) negativeEdges.emplace_back(local(l.getAtom()), local(h));
                        }
                    }
                    if (negEdges)
                        for (const ATOM& h2 : head)
                            if (&h2 != &h) depEdges.emplace_back(local(h), local(h2));
                }
            }
            for (const auto& [u, v] : depEdges) reach[u][v] = true;
            for (size_t v = 0; v < V; ++v) reach[v][v] = true;
            for (size_t k = 0; k < V; ++k)
                for (size_t i = 0; i < V; ++i)
                    for (size_t j = 0; j < V; ++j)
                        if (reach[i][k] && reach[k][j]) reach[i][j] = true;

            // Numbering: every node in one component, numbers without gaps,
            // member lists ascending.
            const size_t K = g.componentCount();
            std::vector<int> sizes(K, 0);
            for (size_t v = 0; v < V; ++v) {
                if (!isNode[v]) {
                    EXPECT_EQ(comp(v), DG_NO_COMPONENT);
                    continue;
                }
                ASSERT_LT(comp(v), K);
                ++sizes[comp(v)];
            }
            for (size_t c = 0; c < K; ++c) {
                EXPECT_EQ(size_t(sizes[c]), g.components[c].size());
                EXPECT_TRUE(std::is_sorted(g.components[c].begin(), g.components[c].end()));
                for (unsigned n : g.components[c]) EXPECT_EQ(g.componentOf[n], c);
            }
            // Components are exactly the sets of mutually reachable nodes.
            for (size_t u = 0; u < V; ++u)
                for (size_t v = 0; v < V; ++v)
                    if (isNode[u] && isNode[v]) {
                        EXPECT_EQ(comp(u) == comp(v), reach[u][v] && reach[v][u]);
                    }
            // A component never precedes one it depends on.
            for (const auto& [u, v] : depEdges)
                if (comp(u) != comp(v)) {
                    EXPECT_LT(comp(u), comp(v));
                }

            if (flags & DG_SPECIAL_ORDERING) {
                // Negation is respected unless it lies on a cycle of negative
                // and ordinary dependencies between components.
                std::vector<std::vector<bool>> both(reach);
                for (const auto& [u, v] : negativeEdges) both[u][v] = true;
                for (size_t k = 0; k < V; ++k)
                    for (size_t i = 0; i < V; ++i)
                        for (size_t j = 0; j < V; ++j)
                            if (both[i][k] && both[k][j]) both[i][j] = true;
                for (const auto& [u, v] : negativeEdges)
                    if (!both[v][u]) {
                        EXPECT_LT(comp(u), comp(v));
                    }
            } else {
                // Weakly connected parts are consecutive, the part holding the
                // smallest node number last.
                std::vector<size_t> part(V);
                for (size_t v = 0; v < V; ++v) {
                    part[v] = v;
                    for (size_t u = 0; u < v; ++u) {
                        bool linked = false;
                        std::vector<bool> seen(V, false);
                        std::vector<size_t> todo{u};
                        seen[u] = true;
                        while (!todo.empty() && !linked) {
                            const size_t x = todo.back();
                            todo.pop_back();
                            for (size_t y = 0; y < V; ++y) {
                                const bool edge = std::find(depEdges.begin(), depEdges.end(), std::make_pair(x, y)) !=
                                                      depEdges.end() ||
                                                  std::find(depEdges.begin(), depEdges.end(), std::make_pair(y, x)) !=
                                                      depEdges.end();
                                if (edge && !seen[y]) {
                                    seen[y] = true;
                                    todo.push_back(y);
                                }
                            }
                            linked = seen[v];
                        }
                        if (linked) {
                            part[v] = part[u];
                            break;
                        }
                    }
                }
                std::vector<size_t> partOfComponent(K);
                for (size_t v = 0; v < V; ++v)
                    if (isNode[v]) partOfComponent[comp(v)] = part[v];
                for (size_t c = 1; c < K; ++c)
                    if (partOfComponent[c] != partOfComponent[c - 1]) {
                        EXPECT_GT(partOfComponent[c - 1], partOfComponent[c]) << "parts interleave or misordered";
                    }
            }

            // Subprograms, flags and constraints from their definitions.
            std::vector<std::string> exits(K), recursives(K);
            std::vector<bool> selfRec(K, false), disj(K, false), notStrat(K, false);
            for (size_t i = 0; i < p.rules.size(); ++i) {
                const RULE& r = p.rules[i];
                std::vector<unsigned> heads;
                for (const ATOM& h : *r.getHead())
                    if (std::find(heads.begin(), heads.end(), comp(local(h))) == heads.end())
                        heads.push_back(comp(local(h)));
                bool headInBody = false;
                for (unsigned c : heads) {
                    bool recursive = false;
                    if (r.getBody())
                        for (const LITERAL& l : *r.getBody()) {
                            if (!l.isNegative() && comp(local(l.getAtom())) == c) recursive = true;
                            for (const ATOM& h : *r.getHead()) {
                                if (l.getAtom().getPredIndex() == h.getPredIndex()) headInBody = true;
                                if (l.isNegative() && comp(local(l.getAtom())) == c && comp(local(h)) == c)
                                    notStrat[c] = true;
                            }
                        }
                    (recursive ? recursives : exits)[c] += std::to_string(i) + ' ';
                }
                for (unsigned c : heads)
                    if (headInBody) selfRec[c] = true;
                const auto& head = *r.getHead();
                for (size_t j = 0; j < head.size(); ++j)
                    for (size_t k = j + 1; k < head.size(); ++k)
                        if (comp(local(head[j])) == comp(local(head[k]))) disj[comp(local(head[j]))] = true;
            }
            bool cyclic = false, hcf = true;
            for (size_t c = 0; c < K; ++c) {
                EXPECT_EQ(subprogram(g.subprograms[c], p.rules), trim(exits[c] + "| " + recursives[c]));
                const bool cyc = selfRec[c] || sizes[c] >= 2;
                EXPECT_EQ(g.isComponentCyclic(unsigned(c)), cyc);
                EXPECT_EQ(g.isComponentDisjunctive(unsigned(c)), disj[c]);
                EXPECT_EQ(g.isComponentNotStratified(unsigned(c)), notStrat[c]);
                cyclic = cyclic || cyc;
                hcf = hcf && !(cyc && disj[c]);
            }
            EXPECT_EQ(g.isCyclic(), cyclic);
            EXPECT_EQ(g.isHCF(), hcf);
            std::vector<size_t> placedCount(K, 0);
            for (const CONSTRAINT& con : p.constraints) {
                long latest = -1;
                bool dropped = false;
                for (const LITERAL& l : con.getBody()) {
                    if (isNode[local(l.getAtom())])
                        latest = std::max(latest, long(comp(local(l.getAtom()))));
                    else if (!l.isNegative())
                        dropped = true;
                }
                if (latest >= 0 && !dropped) ++placedCount[size_t(latest)];
            }
            for (size_t c = 0; c < K; ++c) EXPECT_EQ(g.componentConstraints[c].size(), placedCount[c]);

            // The ground graph of the same program: same components in the
            // same order, same subprograms and properties. (Under
            // DG_BY_PREDICATE the ground head-in-body test differs by design.)
            if (flags & DG_BY_PREDICATE) continue;
            const DEPGRAPH<GATOM> gg(grules, gconstraints, flags);
            ASSERT_EQ(gg.componentCount(), K);
            for (size_t v = 0; v < V; ++v) EXPECT_EQ(gg.componentOfNode(groundOf[sortedPreds[v]]), comp(v));
            for (size_t c = 0; c < K; ++c) {
                EXPECT_EQ(subprogram(gg.subprograms[c], grules), subprogram(g.subprograms[c], p.rules));
                EXPECT_EQ(gg.componentConstraints[c].size(), g.componentConstraints[c].size());
            }
            EXPECT_EQ(gg.isCyclic(), g.isCyclic());
            EXPECT_EQ(gg.isHCF(), g.isHCF());
            EXPECT_EQ(gg.isStronglyHCF(), g.isStronglyHCF());
        }
    }
}

// The search on its own, over random graphs given as pairs: the components
// are the sets of mutually reachable numbers, each numbered after those its
// members' successors lie in.
TEST(DepgraphRandom, SearchOfPairsMatchesBruteForceReachability) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const unsigned n = 1 + rng() % 12;
        std::vector<std::pair<unsigned, unsigned>> pairs;
        for (unsigned k = rng() % (2 * n + 1); k > 0; --k) pairs.emplace_back(rng() % n, rng() % n);
        std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
        for (unsigned v = 0; v < n; ++v) reach[v][v] = true;
        for (const auto& [u, v] : pairs) reach[u][v] = true;
        for (unsigned k = 0; k < n; ++k)
            for (unsigned i = 0; i < n; ++i)
                for (unsigned j = 0; j < n; ++j)
                    if (reach[i][k] && reach[k][j]) reach[i][j] = true;
        const std::vector<unsigned> component = searchComponents(n, pairs);
        ASSERT_EQ(component.size(), n);
        for (unsigned u = 0; u < n; ++u)
            for (unsigned v = 0; v < n; ++v)
                EXPECT_EQ(component[u] == component[v], reach[u][v] && reach[v][u]) << "round " << round;
        for (const auto& [u, v] : pairs) EXPECT_GE(component[u], component[v]) << "round " << round;
    }
}

// Deep graphs: the search must not recurse once per node.
TEST(DepgraphScale, LongGroundChainAndCycle) {
    const int n = 200000;
    std::vector<GATOM> chain, cycle;
    for (int i = 0; i <= n; ++i) chain.emplace_back(ATOM("deep_p", {TERM::integer(i)}, PREDICATE_NAMES::UNKNOWN));
    for (int i = 0; i <= n; ++i) cycle.emplace_back(ATOM("deep_q", {TERM::integer(i)}, PREDICATE_NAMES::UNKNOWN));
    std::vector<GRULE> rules;
    const auto add = [&rules](GATOM head, GATOM from) {
        GCONJUNCTION body;
        body.add(GLITERAL(from, false));
        rules.emplace_back(GDISJUNCTION{head}, std::move(body));
    };
    for (int i = 0; i < n; ++i) add(chain[i + 1], chain[i]);
    for (int i = 0; i < n; ++i) add(cycle[i + 1], cycle[i]);
    add(cycle[0], cycle[n]);
    const DEPGRAPH<GATOM> g(rules, {}, 0);
    ASSERT_EQ(g.componentCount(), size_t(n) + 2);
    bool ascending = true;
    for (int i = 0; i < n; ++i) ascending = ascending && g.componentOfAtom(chain[i]) < g.componentOfAtom(chain[i + 1]);
    EXPECT_TRUE(ascending);
    const unsigned c = g.componentOfAtom(cycle[0]);
    EXPECT_EQ(g.components[c].size(), size_t(n) + 1);
    EXPECT_EQ(g.subprograms[c].rules.size(), size_t(n) + 1);
    EXPECT_EQ(g.subprograms[c].firstRecursive, 0u);
}
