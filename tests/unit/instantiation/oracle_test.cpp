// Random stratified Datalog programs: the atoms the grounder derives are
// compared with a naive fixpoint computed here by brute force over the
// domain, and the result must not depend on body ordering or semi-naive
// evaluation.
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/program.h"
#include "core/settings.h"
#include "grounding_support.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// The loop in naiveModel multiplies DomainSize four times, one factor per variable, so it relies
// on VariableCount being 4: 4^4 = 256 assignments per rule.
constexpr int DomainSize = 4;      // the integers 0 .. 3
constexpr int VariableCount = 4;   // X0 .. X3

// An argument: a variable (0..3) or, when negative, the constant -1 - value.
struct Arg {
    // Worked example: Arg{-3} is the constant -1 - (-3) = 2, and Arg{-1} is the constant 0; text()
    // and naiveModel decode it the same way.
    int value;
    bool isVar() const { return value >= 0; }
};

// For a comparison, predicate and negative are not read: text() prints only the two operands, and
// naiveModel evaluates it instead of looking up the model.
struct Lit {
    std::string predicate;
    std::vector<Arg> args;
    bool negative = false;
    int comparison = 0;  // built-ins: 1 "<", 2 "!=" over args[0], args[1]
};

// naiveModel reads only head, never alternatives, so the oracle comparison holds only for programs
// built with general false.
struct Rule {
    Lit head;
    std::vector<Lit> alternatives;  // further head atoms (disjunction)
    std::vector<Lit> body;
};

using Tuple = std::vector<int>;
using Model = std::map<std::string, std::set<Tuple>>;

// The order of groups is the order in which naiveModel evaluates the strata; facts hold only e and
// f.
struct Program {
    std::map<std::string, int> arity;
    Model facts;
    std::vector<std::vector<std::string>> groups;  // the IDB predicates, stratum by stratum
    std::vector<Rule> rules;
    bool builtins = false;

    // Facts come first, all on one line as "p(a,b). ", then one rule per line; variables print as
    // X0 .. X3, and constants as their decoded integers.
    std::string text() const {
        std::ostringstream out;
        auto arg = [&](Arg a) {
            std::ostringstream s;
            if (a.isVar())
                s << 'X' << a.value;
            else
                s << -1 - a.value;
            return s.str();
        };
        auto lit = [&](const Lit& l) {
            std::ostringstream s;
            // A comparison prints infix, e.g. "X0 < X2", with no "not".
            if (l.comparison) {
                s << arg(l.args[0]) << (l.comparison == 1 ? " < " : " != ") << arg(l.args[1]);
                return s.str();
            }
            s << (l.negative ? "not " : "") << l.predicate;
            // A zero-arity literal prints without parentheses.
            if (!l.args.empty()) {
                s << '(';
                for (size_t i = 0; i < l.args.size(); ++i) s << (i ? "," : "") << arg(l.args[i]);
                s << ')';
            }
            return s.str();
        };
        // facts is a std::map of std::set, so the text is the same for the same program.
        for (const auto& [p, tuples] : facts)
            for (const Tuple& t : tuples) {
                out << p << "(";
                for (size_t i = 0; i < t.size(); ++i) out << (i ? "," : "") << t[i];
                out << "). ";
            }
        for (const Rule& r : rules) {
            out << lit(r.head);
            for (const Lit& l : r.alternatives) out << " v " << lit(l);
            out << " :- ";
            for (size_t i = 0; i < r.body.size(); ++i) out << (i ? ", " : "") << lit(r.body[i]);
            out << ".\n";
        }
        return out.str();
    }
};

// withBuiltins: comparisons in bodies. general: disjunctive heads and
// negation of any rule predicate (the program need not be stratified).
Program randomProgram(std::mt19937& random, bool withBuiltins, bool general = false) {
    // Both helpers draw from the shared generator, so the order of calls fixes the program for a
    // seed; moving a call changes every program that follows.
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    Program program;
    program.builtins = withBuiltins;
    // Each pair (a,b) becomes an e fact with chance 0.3 and each value an f fact with chance 0.5;
    // for f the inner loop runs once.
    program.arity = {{"e", 2}, {"f", 1}};
    for (const auto& [p, n] : program.arity) {
        std::set<Tuple>& tuples = program.facts[p];
        for (int a = 0; a < DomainSize; ++a)
            for (int b = 0; b < (n == 2 ? DomainSize : 1); ++b)
                if (chance(n == 2 ? 0.3 : 0.5)) tuples.insert(n == 2 ? Tuple{a, b} : Tuple{a});
    }
    // Two or three groups of one or two predicates, named p<group><index> (p10 is the first of
    // group 1), each of arity 1 or 2.
    const int groupCount = 2 + pick(2);
    for (int g = 0; g < groupCount; ++g) {
        std::vector<std::string> group;
        const int size = 1 + pick(2);
        for (int k = 0; k < size; ++k) {
            std::ostringstream name;
            name << 'p' << g << k;
            program.arity[name.str()] = 1 + pick(2);
            group.push_back(name.str());
        }
        program.groups.push_back(group);
    }
    // Positive literals may read the same or earlier groups, negative ones only strictly earlier
    // groups unless general, which keeps the default programs stratified.
    for (size_t g = 0; g < program.groups.size(); ++g) {
        std::vector<std::string> positive = {"e", "f"};
        std::vector<std::string> negative = {"e", "f"};
        for (size_t h = 0; h < program.groups.size(); ++h)
            for (const std::string& p : program.groups[h]) {
                if (h <= g) positive.push_back(p);
                if (h < g || general) negative.push_back(p);
            }
        for (const std::string& head : program.groups[g]) {
            const int ruleCount = 1 + pick(3);
            for (int r = 0; r < ruleCount; ++r) {
                Rule rule;
                std::set<int> bound;
                const int positives = 1 + pick(3);
                for (int i = 0; i < positives; ++i) {
                    Lit l;
                    l.predicate = positive[pick(int(positive.size()))];
                    for (int a = 0; a < program.arity[l.predicate]; ++a) {
                        // Constants have chance 0.15; each variable seen in a positive literal
                        // goes into bound, and head, negation and comparison draw only from those.
                        const Arg arg = chance(0.15) ? Arg{-1 - pick(DomainSize)} : Arg{pick(VariableCount)};
                        if (arg.isVar()) bound.insert(arg.value);
                        l.args.push_back(arg);
                    }
                    rule.body.push_back(l);
                }
                // A body of constants only is dropped, so a predicate may end up with fewer rules
                // than ruleCount, or none.
                if (bound.empty()) continue;  // nothing to build a head from
                const std::vector<int> vars(bound.begin(), bound.end());
                if (chance(0.4)) {
                    Lit l;
                    l.negative = true;
                    l.predicate = negative[pick(int(negative.size()))];
                    for (int a = 0; a < program.arity[l.predicate]; ++a) l.args.push_back(Arg{vars[pick(int(vars.size()))]});
                    rule.body.push_back(l);
                }
                if (withBuiltins && vars.size() >= 2 && chance(0.4)) {
                    Lit l;
                    l.comparison = 1 + pick(2);
                    // vars comes from an ordered set, so the comparison is between the two
                    // smallest bound variables.
                    l.args = {Arg{vars[0]}, Arg{vars[1]}};
                    rule.body.push_back(l);
                }
                rule.head.predicate = head;
                for (int a = 0; a < program.arity[head]; ++a) rule.head.args.push_back(Arg{vars[pick(int(vars.size()))]});
                // The alternative head is drawn from the head's own group.
                if (general && chance(0.3)) {
                    Lit other;
                    other.predicate = program.groups[g][pick(int(program.groups[g].size()))];
                    for (int a = 0; a < program.arity[other.predicate]; ++a)
                        other.args.push_back(Arg{vars[pick(int(vars.size()))]});
                    rule.alternatives.push_back(other);
                }
                program.rules.push_back(rule);
            }
        }
    }
    return program;
}

// The model by brute force: each stratum to its fixpoint, every rule tried
// under every assignment of its variables.
Model naiveModel(const Program& program) {
    // The fixpoint starts from the facts; model[...] below adds empty sets for missing predicates,
    // which derivedAtoms then reads as no atoms.
    Model model = program.facts;
    auto value = [](Arg a, const int* assignment) { return a.isVar() ? assignment[a.value] : -1 - a.value; };
    for (const std::vector<std::string>& group : program.groups) {
        for (bool changed = true; changed;) {
            changed = false;
            for (const Rule& rule : program.rules) {
                // Only rules of the current group run, so every earlier group is already complete
                // and negation over it is final.
                if (std::find(group.begin(), group.end(), rule.head.predicate) == group.end()) continue;
                int assignment[VariableCount];
                // code is read as base-4 digits, X0 lowest: code 27 gives X0 = 3, X1 = 2, X2 = 1,
                // X3 = 0.
                for (int code = 0; code < DomainSize * DomainSize * DomainSize * DomainSize; ++code) {
                    for (int v = 0, c = code; v < VariableCount; ++v, c /= DomainSize) assignment[v] = c % DomainSize;
                    bool holds = true;
                    for (const Lit& l : rule.body) {
                        if (l.comparison) {
                            const int x = value(l.args[0], assignment), y = value(l.args[1], assignment);
                            holds = l.comparison == 1 ? x < y : x != y;
                        } else {
                            Tuple t;
                            for (Arg a : l.args) t.push_back(value(a, assignment));
                            // Comparing the membership test with l.negative flips it: a negative
                            // literal holds when the tuple is absent.
                            holds = (model[l.predicate].count(t) != 0) != l.negative;
                        }
                        if (!holds) break;
                    }
                    if (!holds) continue;
                    Tuple t;
                    for (Arg a : rule.head.args) t.push_back(value(a, assignment));
                    // insert's second is false for a duplicate; it is written first so the
                    // insertion always runs, and the group repeats until a whole pass adds
                    // nothing.
                    changed = model[rule.head.predicate].insert(t).second || changed;
                }
            }
        }
    }
    return model;
}

// Only the predicates of the groups are listed, e and f are not; each tuple set has no duplicates,
// so every atom appears once.
std::multiset<std::string> derivedAtoms(const Program& program, const Model& model) {
    std::multiset<std::string> atoms;
    for (const auto& group : program.groups)
        for (const std::string& p : group) {
            auto it = model.find(p);
            if (it == model.end()) continue;
            for (const Tuple& t : it->second) {
                std::ostringstream s;
                s << p << '(';
                for (size_t i = 0; i < t.size(); ++i) s << (i ? "," : "") << t[i];
                s << ')';
                atoms.insert(s.str());
            }
        }
    return atoms;
}

// One grounding run: the body ordering level and whether semi-naive evaluation is on.
struct Setting {
    unsigned ordering;
    bool semiNaive;
};

// The expected atoms are computed once per program, and every setting must reproduce them.
void checkRandomPrograms(unsigned seed, int count, bool withBuiltins, std::initializer_list<Setting> settings) {
    std::mt19937 random(seed);
    for (int n = 0; n < count; ++n) {
        const Program program = randomProgram(random, withBuiltins);
        const std::string text = program.text();
        const std::multiset<std::string> expected = derivedAtoms(program, naiveModel(program));
        for (const Setting& s : settings) {
            // The globals are restored to 2 and true right after ground(), before any assertion
            // can leave the test early.
            BodyOrderingLevel = s.ordering;
            SemiNaiveEvaluation = s.semiNaive;
            const Grounded g = ground(text);
            BodyOrderingLevel = 2;
            SemiNaiveEvaluation = true;
            ASSERT_TRUE(g.result) << text << g.err;
            // Facts of rule predicates are derived like any other atom.
            EXPECT_EQ(asSet(trueAtoms()), expected)
                << "program " << n << ", -OGo" << s.ordering << (s.semiNaive ? "" : " -OGs-") << ":\n" << text;
            // Stratified programs without disjunction: every atom is decided, so no ground rule
            // and no undefined atom may remain.
            EXPECT_TRUE(groundRules().empty()) << text;
            EXPECT_TRUE(undefinedAtoms().empty()) << text;
            resetAll();
            // HasFailure also sees EXPECT failures, so the run stops at the first program that
            // differs.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Everything the grounder leaves, as a set: distinct ground rules and
// constraints (a rule may be stored more than once), true and undefined atoms.
std::set<std::string> groundProgramAsSet() {
    // The prefixes keep equal texts of different kinds apart, and the set merges repeated rules.
    std::set<std::string> all;
    for (const std::string& s : trueAtoms()) all.insert("T " + s);
    for (const std::string& s : undefinedAtoms()) all.insert("U " + s);
    for (const std::string& s : groundRules()) all.insert("R " + s);
    for (const std::string& s : groundConstraints()) all.insert("C " + s);
    return all;
}

// A separate fixture name over GroundingTest's set-up and tear-down.
class OracleTest : public GroundingTest {};

TEST_F(OracleTest, RandomProgramsMatchTheNaiveFixpoint) {
    // Fixed seeds make a failing program reproducible; the message prints its number and text.
    checkRandomPrograms(20240601, 250, false, {{2, true}, {1, true}, {0, true}, {2, false}});
}

TEST_F(OracleTest, RandomProgramsWithComparisons) {
    checkRandomPrograms(7, 250, true, {{2, true}, {2, false}});
}

}  // namespace

namespace {

TEST_F(OracleTest, OptionsDoNotChangeGeneralPrograms) {
    // Disjunction and unstratified negation: the ground program, as a set,
    // does not depend on the body ordering or on semi-naive evaluation.
    std::mt19937 random(99);
    const Setting settings[] = {{2, true}, {1, true}, {0, true}, {2, false}, {0, false}};
    for (int n = 0; n < 200; ++n) {
        const Program program = randomProgram(random, false, true);
        std::string text = program.text();
        // A constraint over the first two rule predicates.
        const std::string& a = program.groups[0][0];
        const std::string& b = program.groups[1][0];
        text += ":- " + a + (program.arity.at(a) == 1 ? "(X0)" : "(X0,X1)") + ", not " + b +
                (program.arity.at(b) == 1 ? "(X0)." : "(X0,X0).");
        std::set<std::string> reference;
        for (const Setting& s : settings) {
            BodyOrderingLevel = s.ordering;
            SemiNaiveEvaluation = s.semiNaive;
            const Grounded g = ground(text);
            BodyOrderingLevel = 2;
            SemiNaiveEvaluation = true;
            // A run without a result passes as long as error is not set, and its output is still
            // compared.
            ASSERT_TRUE(g.result || !g.error) << text << g.err;
            const std::set<std::string> all = groundProgramAsSet();
            // The first setting, {2, true}, is recognised by its address and gives the reference
            // set.
            if (&s == settings)
                reference = all;
            else
                ASSERT_EQ(all, reference) << "program " << n << ", -OGo" << s.ordering
                                          << (s.semiNaive ? "" : " -OGs-") << ":\n" << text;
            // Each setting grounds from an empty state, so nothing carries over into the next
            // comparison.
            resetAll();
        }
    }
}

}  // namespace
