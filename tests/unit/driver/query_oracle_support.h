// Shared by the oracles that compare a query with the same body in a rule:
// the random programs they ask, and what a brave or cautious run must print
// given the answer sets of the program with the rule.
#pragma once

#include <random>
#include <set>
#include <string>
#include <vector>

namespace quarn::test {

// Facts over d(1..3): each x gets "p(x) v q(x)", the fact p(x) or neither,
// and at random r(x) and some s(x,y); one line.
inline std::string randomChoiceFacts(std::mt19937& rng) {
    auto pick = [&rng](unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(rng); };
    std::string facts;
    for (unsigned x = 1; x <= 3; ++x) {
        const std::string a = "(" + std::to_string(x) + ")";
        facts += "d" + a + ". ";
        const unsigned choice = pick(6);
        if (choice < 4)
            facts += "p" + a + " v q" + a + ". ";
        else if (choice == 4)
            facts += "p" + a + ". ";
        if (pick(2) == 0) facts += "r" + a + ". ";
        for (unsigned y = 1; y <= 3; ++y)
            if (pick(3) == 0) facts += "s(" + std::to_string(x) + "," + std::to_string(y) + "). ";
    }
    return facts + "\n";
}

// The verdict line's end for a ground query that holds where `atom` does.
inline std::string expectedVerdict(bool brave, const std::vector<std::set<std::string>>& models,
                                   const std::string& atom) {
    size_t holding = 0;
    for (const std::set<std::string>& m : models) holding += m.count(atom);
    if (brave) return holding > 0 ? " is bravely true." : " is bravely false.";
    return holding == models.size() ? " is cautiously true." : " is cautiously false.";
}

// The answers Y in 1..3, in order, of a non-ground query that holds where
// `predicate`(Y) does.
inline std::vector<std::string> expectedAnswers(bool brave, const std::vector<std::set<std::string>>& models,
                                                const std::string& predicate) {
    std::vector<std::string> answers;
    for (unsigned y = 1; y <= 3; ++y) {
        const std::string atom = predicate + "(" + std::to_string(y) + ")";
        size_t holding = 0;
        for (const std::set<std::string>& m : models) holding += m.count(atom);
        if (brave ? holding > 0 : holding == models.size()) answers.push_back(std::to_string(y));
    }
    return answers;
}

}  // namespace quarn::test
