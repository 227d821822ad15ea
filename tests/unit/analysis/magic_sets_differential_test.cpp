// Magic Sets must not change query answers: random programs are run through
// the quarn binary with the rewriting off ("-ODMS-") and on in each of its
// variants, under brave and cautious reasoning, with ground and non-ground
// queries, and the printed answers must be the same.
//
// Three families of programs: stratified normal programs (Magic Sets then
// asked for explicitly, since they hold default negation), positive
// disjunctive programs, and disjunctive programs with stratified negation.
// Positive disjunctive programs are also drawn with arithmetic under
// "#maxint" over variables bound inside a list argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_quarn.h"

namespace {

using quarn::test::sortedLines;

// Each program is run many times; under the sanitizers that is slow.
#ifdef __SANITIZE_ADDRESS__
constexpr int Rounds = 4;
#else
constexpr int Rounds = 12;
#endif

enum FAMILY { STRATIFIED, DISJUNCTIVE, DISJUNCTIVE_STRATIFIED };

struct PRED {
    std::string name;
    int arity;
    int level;  // IDB: its stratum; EDB: -1
};

struct GENERATOR {
    std::mt19937& rng;
    FAMILY family;
    std::vector<PRED> edb{{"e", 2, -1}, {"f", 1, -1}, {"g", 2, -1}};
    std::vector<PRED> idb{{"p", 2, 0}, {"q", 1, 0}, {"r", 2, 1}, {"s", 1, 1}, {"t", 0, 1}};
    // Facts l(a,[b,c]), body literals l(X,[Y,Z]) and now and then one
    // arithmetic built-in per rule, under "#maxint".
    bool arithmetic = false;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string term(std::vector<std::string>& vars, bool fresh) {
        if (chance(10)) return std::to_string(pick(3));
        if (fresh || vars.empty() || (vars.size() < 3 && chance(50))) {
            vars.push_back(std::string("V").append(std::to_string(vars.size())));
            return vars.back();
        }
        return vars[size_t(pick(int(vars.size())))];
    }

    std::string atom(const PRED& p, std::vector<std::string>& vars, bool fresh) {
        std::string s = p.name;
        if (p.arity == 0) return s;
        s += '(';
        for (int i = 0; i < p.arity; ++i) {
            if (i) s += ',';
            s += term(vars, fresh);
        }
        return s + ')';
    }

    // An atom over variables already bound, for heads and negative literals;
    // the first argument is often `preferred` when one is given.
    std::string boundAtom(const PRED& p, const std::vector<std::string>& vars, const std::string& preferred = "") {
        std::string s = p.name;
        if (p.arity == 0) return s;
        s += '(';
        for (int i = 0; i < p.arity; ++i) {
            if (i) s += ',';
            if (i == 0 && !preferred.empty() && chance(60))
                s += preferred;
            else
                s += vars.empty() || chance(15) ? std::to_string(pick(3)) : vars[size_t(pick(int(vars.size())))];
        }
        return s + ')';
    }

    // l(X,[Y,Z]): a variable that only such a literal binds is bound inside
    // a list alone. `last` is Z when it is a variable.
    std::string listAtom(std::vector<std::string>& vars, std::string& last) {
        const std::string first = term(vars, false);
        const std::string second = term(vars, false);
        last = term(vars, false);
        const std::string atom = "l(" + first + ",[" + second + "," + last + "])";
        if (last[0] != 'V') last.clear();
        return atom;
    }

    // X = Y + 1 or X = Y * 2, Y a variable of the body (often `operand`),
    // X another one or a new one, returned in `result`.
    std::string arithmeticAtom(std::vector<std::string>& vars, std::string operand, std::string& result) {
        if (operand.empty() || chance(40)) operand = vars[size_t(pick(int(vars.size())))];
        result = vars[size_t(pick(int(vars.size())))];
        if (chance(40)) {
            vars.push_back(std::string("V").append(std::to_string(vars.size())));
            result = vars.back();
        }
        return result + " = " + operand + (chance(50) ? " + 1" : " * 2");
    }

    std::string program() {
        std::ostringstream out;
        if (arithmetic) {
            out << "#maxint = 6.\n";
            for (int n = 1 + pick(4); n-- > 0;) out << "l(" << pick(3) << ",[" << pick(3) << ',' << pick(3) << "]). ";
        }
        for (const PRED& p : edb)
            for (int n = pick(9); n-- > 0;) {
                out << p.name << '(';
                for (int i = 0; i < p.arity; ++i) out << (i ? "," : "") << pick(3);
                out << "). ";
            }
        // Base rules, so that the intensional predicates are not all empty.
        if (chance(80)) out << "p(X,Y) :- e(X,Y).\n";
        if (chance(60)) out << "q(X) :- f(X).\n";
        if (chance(50)) out << "r(X,Y) :- g(X,Y).\n";
        const bool negation = family != DISJUNCTIVE;
        const int ruleCount = 3 + pick(5);
        for (int k = 0; k < ruleCount; ++k) {
            const PRED& head = idb[size_t(pick(int(idb.size())))];
            std::vector<std::string> vars;
            std::vector<std::string> body;
            for (int n = 1 + pick(3); n-- > 0;) {
                // Positive literals: EDB, or IDB of this stratum or below.
                std::vector<const PRED*> choices;
                for (const PRED& p : edb) choices.push_back(&p);
                for (const PRED& p : idb)
                    if (p.level <= head.level) choices.push_back(&p);
                body.push_back(atom(*choices[size_t(pick(int(choices.size())))], vars, false));
            }
            // The variable an arithmetic built-in computes: mostly in the
            // head, so that a call binds it and a magic rule takes the
            // built-in for it.
            std::string computed;
            if (arithmetic) {
                std::string listEnd;
                if (chance(60)) body.push_back(listAtom(vars, listEnd));
                // The built-in first now and then: it is written where the
                // user writes it, before the literals binding its operand.
                if (!vars.empty() && chance(60)) {
                    const std::string builtin = arithmeticAtom(vars, listEnd, computed);
                    if (chance(50))
                        body.insert(body.begin(), builtin);
                    else
                        body.push_back(builtin);
                }
            }
            if (negation && chance(50)) {
                std::vector<const PRED*> lower;
                for (const PRED& p : edb) lower.push_back(&p);
                for (const PRED& p : idb)
                    if (p.level < head.level) lower.push_back(&p);
                body.push_back("not " + boundAtom(*lower[size_t(pick(int(lower.size())))], vars));
            }
            if (chance(15) && vars.size() >= 2) body.push_back(vars[0] + " < " + vars[1]);
            std::string heads = boundAtom(head, vars, computed);
            if (family != STRATIFIED && chance(computed.empty() ? 35 : 60)) {
                // A second head atom of the same stratum.
                std::vector<const PRED*> same;
                for (const PRED& p : idb)
                    if (p.level == head.level) same.push_back(&p);
                heads += " v " + boundAtom(*same[size_t(pick(int(same.size())))], vars, computed);
            }
            out << heads << " :- ";
            for (size_t i = 0; i < body.size(); ++i) out << (i ? ", " : "") << body[i];
            out << ".\n";
        }
        // Some facts of intensional predicates, and now and then a bodiless
        // disjunction.
        if (chance(30)) out << "p(" << pick(3) << ',' << pick(3) << ").\n";
        if (family != STRATIFIED && chance(20)) out << "q(" << pick(3) << ") v s(" << pick(3) << ").\n";
        return out.str();
    }

    std::string query() {
        const PRED& p = idb[size_t(pick(4))];  // not the propositional one
        std::vector<std::string> vars;
        std::string q;
        switch (pick(4)) {
        case 0:  // ground
            q = p.name + "(" + std::to_string(pick(3));
            if (p.arity == 2) q.append(",").append(std::to_string(pick(3)));
            q += ")";
            if (chance(30)) q += ", t";
            break;
        case 1:  // one argument bound
            q = p.arity == 2 ? p.name + "(" + std::to_string(pick(3)) + ",X)" : p.name + "(X)";
            break;
        case 2:  // nothing bound
            q = atom(p, vars, true);
            break;
        default:  // a join
            q = p.arity == 2 ? p.name + "(X,Y), q(Y)" : p.name + "(X), r(X," + std::to_string(pick(3)) + ")";
            break;
        }
        return q + "?";
    }
};

struct RUN {
    int status = -1;
    std::vector<std::string> lines;  // standard output, sorted
};

RUN runQuarn(const std::string& program, const std::string& options) {
    const quarn::test::RunResult result = quarn::test::runQuarnOn(quarn::test::Runner::InProcess, program, options);
    RUN run;
    run.status = result.status;
    run.lines = result.lines();
    std::sort(run.lines.begin(), run.lines.end());
    return run;
}

void compareOnRandomPrograms(FAMILY family, unsigned seed, bool arithmetic = false, int rounds = Rounds) {
    std::mt19937 rng(seed);
    GENERATOR generator{rng, family};
    generator.arithmetic = arithmetic;
    unsigned answered = 0, rewritten = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = generator.program() + generator.query() + "\n";
        const RUN printed = runQuarn(text, "-brave -ODMS --print-magic");
        for (const std::string& line : printed.lines)
            if (line.find("magic_") != std::string::npos) {
                ++rewritten;
                break;
            }
        for (const char* mode : {"-brave", "-cautious"}) {
            const RUN off = runQuarn(text, std::string(mode) + " -ODMS-");
            ASSERT_EQ(off.status, 0) << text << mode;
            answered += off.lines.empty() ? 0 : 1;
            // "-OMS" is "-OODMS" under another name; Magic Sets on by default
            // are tried only without default negation.
            for (const char* variant : {"", "-ODMS", "-OODMS", "-ODMS+"}) {
                if (!*variant && family != DISJUNCTIVE) continue;
                const RUN on = runQuarn(text, std::string(mode) + " " + variant);
                EXPECT_EQ(on.status, 0) << text << mode << ' ' << variant;
                EXPECT_EQ(on.lines, off.lines) << text << mode << ' ' << variant;
                if (testing::Test::HasFailure()) return;
            }
        }
    }
    // The programs are not all trivial, and most of them are rewritten.
    EXPECT_GT(answered, unsigned(rounds) / 2);
    EXPECT_GT(rewritten, unsigned(rounds) / 2);
}

TEST(MagicSetsDifferential, StratifiedNormalPrograms) { compareOnRandomPrograms(STRATIFIED, 20261214); }

TEST(MagicSetsDifferential, PositiveDisjunctivePrograms) { compareOnRandomPrograms(DISJUNCTIVE, 4711); }

TEST(MagicSetsDifferential, DisjunctiveProgramsWithStratifiedNegation) {
    compareOnRandomPrograms(DISJUNCTIVE_STRATIFIED, 90210);
}

// A magic rule takes an arithmetic built-in for the variable it computes,
// and must not keep it when its operand is bound inside a list alone
// (l(X,[Y,Z])): the instantiator refuses a built-in whose operand nothing
// binds.
TEST(MagicSetsDifferential, PositiveDisjunctiveProgramsWithArithmeticOverLists) {
    // Few programs hold such a rule: more rounds than for the other families
    // where time allows (one of this seed's first four programs has one).
    compareOnRandomPrograms(DISJUNCTIVE, 20, true, quarn::test::UnderSanitizer ? Rounds : 3 * Rounds);
}

// ---- Disjunctive heads whose atoms share their arguments ----
//
// The optimised variant ("-OODMS", also "-OMS") skips the head position that
// generated an adornment and drops a modified rule it finds made already for
// another head atom with the same arguments. Both bite where several head
// atoms of one rule have the same arguments and the query calls them with
// different bindings (p(1,Z), q(2,Y) over p(X,Y) v q(X,Y)), which the
// generator above never writes. Positive programs only: they always have
// answer sets, so Magic Sets may run on them by default too.
class SharedHeadGenerator {
public:
    explicit SharedHeadGenerator(unsigned seed) : rng(seed) {}

    std::string program() {
        std::ostringstream out;
        for (int n = 1 + pick(6); n-- > 0;) {
            edges.emplace_back(constant(), constant());
            out << "e(" << edges.back().first << ',' << edges.back().second << "). ";
        }
        for (int n = pick(3); n-- > 0;) out << "f(" << constant() << "). ";
        out << '\n';
        // Often a disjunction over the edges, the shape that the query's
        // bindings split most easily.
        if (pick(3)) {
            std::string predicates = "pqr";
            std::shuffle(predicates.begin(), predicates.end(), rng);
            for (int k = 0, n = 2 + pick(2); k < n; ++k)
                out << (k ? " v " : "") << predicates[size_t(k)] << "(X,Y)";
            out << " :- e(X,Y).\n";
        }
        for (int n = 1 + pick(3); n-- > 0;) out << rule() << '\n';
        if (pick(4) == 0) {
            const std::string args = '(' + constant() + ',' + constant() + ')';
            out << "p" << args << " v q" << args << ".\n";
        }
        return out.str();
    }

    // Ground or not, one or two literals of the intensional predicates:
    // mostly two of arity 2, each argument a constant of some edge (the
    // rules mostly copy edges) or a variable, so that the literals call the
    // head atoms of one rule with different bindings.
    std::string query(bool& ground) {
        ground = pick(3) == 0;
        const bool two = ground ? pick(3) == 0 : pick(4) != 0;
        std::string predicates = "pqrs";
        std::shuffle(predicates.begin(), predicates.end() - (pick(5) ? 1 : 0), rng);
        if (two && pick(4) == 0) predicates[1] = predicates[0];  // one predicate, two bindings
        // The second literal mostly bound like the first.
        bool bindFirst = pick(3) != 0, bindSecond = pick(3) == 0;
        std::string q;
        for (int k = 0; k < (two ? 2 : 1); ++k) {
            if (!q.empty()) q += ", ";
            const char predicate = predicates[size_t(k)];
            q += predicate;
            const auto& [from, to] = edges[size_t(pick(int(edges.size())))];
            if (predicate == 's') {
                q += '(' + (ground || pick(2) ? from : std::string("X")) + ')';
                continue;
            }
            // Variables of their own, now and then one shared: a join.
            const bool join = k == 1 && pick(4) == 0;
            const std::string first = ground || bindFirst ? from : std::string(1, "XZ"[k]);
            const std::string second = ground || bindSecond ? to : std::string(1, join ? 'X' : "YW"[k]);
            q += '(' + first + ',' + second + ')';
            if (pick(4) == 0) {
                bindFirst = pick(3) != 0;
                bindSecond = pick(3) == 0;
            }
        }
        return q + "?";
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    std::string constant() { return std::to_string(1 + pick(3)); }

    // A variable of the body, now and then a constant: heads stay safe.
    std::string argument(const std::string& bound) {
        return bound.empty() || pick(6) == 0 ? constant() : std::string(1, bound[size_t(pick(int(bound.size())))]);
    }

    std::string rule() {
        std::string body, bound, copied;
        for (int n = 1 + pick(3); n-- > 0;) {
            // Mostly an edge e(X,Y) first, so that the rules derive something.
            const bool first = body.empty();
            const int which = first && pick(4) ? 0 : pick(6);
            int position = 0;
            auto term = [&] {
                if (pick(5) == 0) return constant();
                const char v = first ? "XY"[position++ % 2] : "XYZ"[pick(3)];
                if (bound.find(v) == std::string::npos) bound += v;
                return std::string(1, v);
            };
            std::string literal;
            if (which == 5) {
                literal = "f(" + term() + ")";
            } else if (which == 4) {
                literal = "s(" + term() + ")";
            } else {
                const std::string a = term();
                const std::string b = term();
                if (first) copied = '(' + a + ',' + b + ')';
                literal = std::string(1, "epqr"[which]) + "(" + a + "," + b + ")";
            }
            body += (first ? "" : ", ") + literal;
        }
        // One to three distinct head predicates among p, q, r (arity 2) and
        // s (arity 1); those of arity 2 mostly on one argument pair, often
        // that of the first body literal.
        const std::string shared =
            !copied.empty() && pick(4) ? copied : '(' + argument(bound) + ',' + argument(bound) + ')';
        std::string predicates = "pqrs";
        std::shuffle(predicates.begin(), predicates.end(), rng);
        std::string head;
        for (int k = 0, n = 1 + pick(3); k < n; ++k) {
            if (!head.empty()) head += " v ";
            head += predicates[size_t(k)];
            if (predicates[size_t(k)] == 's')
                head += '(' + argument(bound) + ')';
            else
                head += pick(6) ? shared : '(' + argument(bound) + ',' + argument(bound) + ')';
        }
        return head + " :- " + body + ".";
    }

    std::mt19937 rng;
    std::vector<std::pair<std::string, std::string>> edges;  // the facts of e
};

TEST(MagicSetsDifferential, OptimisedRewritingOnSharedDisjunctiveHeads) {
    // Each case runs without Magic Sets first, then with either name of the
    // optimised rewriting, under brave and cautious reasoning.
    const char* modes[] = {"-brave", "-cautious"};
    const char* rewritings[] = {"-ODMS-", "-OODMS", "-OMS"};
    std::vector<std::string> options;
    for (const char* mode : modes)
        for (const char* o : rewritings) options.push_back(std::string(mode) + ' ' + o);
    constexpr unsigned Programs = quarn::test::UnderSanitizer ? 20 : 150;
    std::vector<std::string> texts;
    std::vector<bool> ground;
    for (unsigned seed = 1; seed <= Programs; ++seed) {
        SharedHeadGenerator generator(seed);
        bool isGround = false;
        texts.push_back(generator.program());
        texts.back() += generator.query(isGround) + "\n";
        ground.push_back(isGround);
    }
    unsigned answered = 0, groundTrue = 0, groundFalse = 0;
    quarn::test::runUnderOptions(quarn::test::Runner::InProcess, texts, options, 5, false, [&](size_t p, std::vector<quarn::test::RunResult>& runs) {
        for (size_t m = 0; m < std::size(modes); ++m) {
            const quarn::test::RunResult& off = runs[m * std::size(rewritings)];
            ASSERT_EQ(off.status, 0) << modes[m] << '\n' << texts[p] << off.err;
            // A ground verdict is one line; the answers of a non-ground
            // query come in the order of instantiation, which the
            // rewriting changes.
            const std::vector<std::string> expected = ground[p] ? off.lines() : sortedLines(off);
            if (ground[p]) {
                const bool isTrue = !expected.empty() && expected[0].find(" true") != std::string::npos;
                ++(isTrue ? groundTrue : groundFalse);
            } else {
                answered += expected.empty() ? 0 : 1;
            }
            for (size_t k = 1; k < std::size(rewritings); ++k) {
                const quarn::test::RunResult& on = runs[m * std::size(rewritings) + k];
                const std::vector<std::string> got = ground[p] ? on.lines() : sortedLines(on);
                const std::string context = options[m * std::size(rewritings) + k] + '\n' + texts[p];
                EXPECT_EQ(on.status, 0) << context << on.err;
                EXPECT_EQ(got, expected) << context;
            }
        }
    });
    // Both verdicts and real answers occur.
    EXPECT_GT(groundTrue, 0u);
    EXPECT_GT(groundFalse, 0u);
    EXPECT_GT(answered, Programs / 5);
}

}  // namespace
