// The planning records: printing in planning syntax and deep copies.
#include <gtest/gtest.h>

#include <sstream>

#include "frontends/planning/records.h"
#include "planning_support.h"

namespace quarn {
namespace {

using test_support::PlanningTest;

// Streams the value through its operator<< and returns the result, so each expectation below
// compares the exact printed form.
template <typename T>
std::string text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Always assigns params, even an empty list, so the atom has a present parameter list; KATOM(name,
// neg) alone leaves it unset, yet both print as the bare name.
KATOM atom(const std::string& name, std::vector<std::string> params, bool neg = false) {
    KATOM a(name, neg);
    a.params = std::move(params);
    return a;
}

using RecordsTest = PlanningTest;

TEST_F(RecordsTest, AtomsPrintWithoutBlanks) {
    EXPECT_EQ(text(KATOM("f", false)), "f");
    EXPECT_EQ(text(atom("f", {})), "f");  // a present but empty list prints as the bare name
    EXPECT_EQ(text(atom("f", {"X", "a"}, true)), "-f(X,a)");
}

TEST_F(RecordsTest, RulesPrintInPlanningSyntax) {
    // Registers f before printing: fluentDeclaration's head f then prints under "fluents:" and
    // total's head f as "total f.", while a, not registered, prints under "actions:" and as
    // "executable a.".
    fluentNames.add("f", 2, PREDICATE_NAMES::IDB);
    struct Case {
        KRULE rule;
        const char* expected;
    };
    KRULE caused;
    caused.head = atom("f", {"X"});
    caused.ifPart = KLITERALS{{false, atom("g", {"X"})}, {true, KATOM("h", false)}};
    KRULE negated;
    negated.head = atom("f", {"X"}, true);
    KRULE emptyIf;
    emptyIf.head = KATOM("f", false);
    // A present but empty body still prints its keyword, "caused f if .", unlike an empty
    // parameter list.
    emptyIf.ifPart = KLITERALS{};
    KRULE constraint;
    // With no head and only an after part, the rule prints as "caused false after a.".
    constraint.afterPart = KLITERALS{{false, KATOM("a", false)}};
    KRULE declaration;
    declaration.declaration = declaration.total = true;
    declaration.head = atom("a", {"X"});
    declaration.ifPart = KLITERALS{{false, atom("p", {"X"})}};
    declaration.costs = "3:1";
    KRULE fluentDeclaration;
    fluentDeclaration.declaration = fluentDeclaration.total = true;
    fluentDeclaration.head = atom("f", {"X"}, true);
    KRULE total;
    total.total = true;
    total.head = KATOM("f", false);
    KRULE executable;
    executable.total = true;
    executable.head = KATOM("a", false);

    const std::vector<Case> cases = {
        {caused, "caused f(X) if g(X),not h."},
        {negated, "caused -f(X)."},
        {emptyIf, "caused f if ."},
        {constraint, "caused false after a."},
        {declaration, "actions: a(X) requires p(X) costs 3."},
        {fluentDeclaration, "fluents: -f(X)."},
        {total, "total f."},
        {executable, "executable a."},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.rule), c.expected);

    // Costs "3:1" print as "3" until costLevelsUsed is set; after that the full "3:1" appears.
    costLevelsUsed = true;
    EXPECT_EQ(text(declaration), "actions: a(X) requires p(X) costs 3:1.");
}

// Editing and then destroying the original after the copy must leave the copy printing X and g, so
// the copy holds no parts shared with the original.
TEST_F(RecordsTest, CopiesShareNothing) {
    auto original = std::make_unique<KRULE>();
    original->head = atom("f", {"X"});
    original->ifPart = KLITERALS{{false, atom("g", {"X"})}};
    original->costs = "1:1";
    const KRULE copy = *original;
    original->head->params->at(0) = "Y";
    original->ifPart->front().atom.name = "h";
    original.reset();
    EXPECT_EQ(text(copy), "caused f(X) if g(X).");
    EXPECT_EQ(*copy.costs, "1:1");
}

}  // namespace
}  // namespace quarn
