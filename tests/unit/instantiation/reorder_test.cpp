// The reordering of a body through the key heap against the scan of every
// remaining literal at each position: both must choose the same literal at
// every position, with the same messages, flags, Delta variants and argument
// statistics. Compared on random bodies (atoms of several arities sharing
// variables, constants, function terms, built-ins, negation, aggregates,
// 1 to 200 literals) under random counts, flags and atoms, and on the
// programs of the golden cases, grounded whole. Likewise the placement of
// the positive literals by candidate count through a heap against the
// insertion.
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>

#include "core/names_table.h"
#include "core/program.h"
#include "core/settings.h"
#include "grounding_support.h"
#include "instantiation/atom_store.h"
#include "instantiation/ordered_body.h"
#include "instantiation/predicate_stats.h"

using namespace quarn;
using namespace quarn::test_support;

namespace {

// ---- Random bodies -----------------------------------------------------------------

struct PredicateShape {
    const char* name;
    unsigned arity;
};
// e*: facts only; q*: defined by a rule.
constexpr PredicateShape Predicates[] = {{"e0", 0}, {"e1", 1}, {"e2", 1}, {"e3", 2}, {"e4", 2},
                                         {"e5", 3}, {"q0", 1}, {"q1", 2}, {"q2", 2}, {"q3", 3}};

// The declarations every random program starts with.
std::string preamble() {
    return "#maxint = 5.\n"
           "e0. e1(0). e2(0). e3(0,0). e4(0,0). e5(0,0,0).\n"
           "q0(X) :- e1(X). q1(X,Y) :- e3(X,Y). q2(X,Y) :- e4(X,Y), q1(X,Y). q3(X,Y,Z) :- e5(X,Y,Z), q2(X,Y).\n";
}

// One rule "h :- ..." whose body has `length` literals.
class BodyWriter {
public:
    BodyWriter(std::mt19937& random, unsigned length) : random(random), length(length) {}

    std::string rule() {
        variables = 1 + pick(length < 8 ? 6 : 40);
        // Positive atoms first, so that every other literal can draw on their
        // variables; the reader puts the body in its own order anyway.
        const unsigned atoms = std::max(1u, unsigned(length * (40 + pick(50)) / 100));
        for (unsigned k = 0; k < atoms; ++k) literals.push_back(atom(true));
        while (literals.size() < length) {
            const unsigned r = pick(100);
            if (r < 30)
                literals.push_back("not " + atom(false));
            else if (r < 70)
                literals.push_back(builtin());
            else if (r < 90)
                literals.push_back(aggregate());
            else
                literals.push_back(atom(true));
        }
        std::shuffle(literals.begin(), literals.end(), random);
        std::string text = "h :- ";
        for (size_t k = 0; k < literals.size(); ++k) text += (k ? ", " : "") + literals[k];
        return text + ".\n";
    }

private:
    unsigned pick(unsigned n) { return unsigned(random() % n); }
    std::string var(unsigned v) { return "X" + std::to_string(v); }
    // A variable of a positive atom (always one after the first atom).
    std::string boundVar() { return bound.empty() ? "0" : bound[pick(unsigned(bound.size()))]; }
    // A constant, a variable of a positive atom, or one that a built-in or an
    // aggregate assigns (which may wait for an aggregate that cannot be
    // evaluated yet).
    std::string operand() {
        const unsigned r = pick(10);
        if (r < 2) return std::to_string(pick(4));
        if (r < 4 && !assigned.empty()) return assigned[pick(unsigned(assigned.size()))];
        return boundVar();
    }

    std::string argument(bool positive) {
        const unsigned r = pick(100);
        if (r < 8) return std::to_string(pick(3));
        if (r < 11) return "a";
        if (r < 15) return positive ? "f(" + var(pick(variables)) + ")" : "f(" + boundVar() + ")";
        if (r < 17) return positive ? "g(" + var(pick(variables)) + ",1)" : "g(1,1)";
        if (!positive) return boundVar();
        const std::string v = var(pick(variables));
        bound.push_back(v);
        return v;
    }

    std::string atom(bool positive) {
        const PredicateShape& p = Predicates[pick(std::size(Predicates))];
        std::string text = p.name;
        if (p.arity == 0) return text;
        text += "(";
        for (unsigned j = 0; j < p.arity; ++j) text += (j ? "," : "") + argument(positive);
        return text + ")";
    }

    std::string fresh(const char* prefix) { return prefix + std::to_string(freshCount++); }
    std::string assign(const char* prefix) {
        assigned.push_back(fresh(prefix));
        return assigned.back();
    }

    std::string builtin() {
        // Operands first: a variable assigned here must not be read here.
        const std::string x = operand(), y = operand();
        switch (pick(9)) {
        case 0: return x + " < " + y;
        case 1: return x + " != " + y;
        case 2: return assign("R") + " = " + x + " + " + y;
        case 3: return boundVar() + " = " + x + " * " + y;
        case 4: return "#succ(" + x + ", " + assign("S") + ")";
        case 5: return "#int(" + boundVar() + ")";
        case 6: return "#int(" + fresh("I") + ")";
        case 7: return "#rand(" + fresh("D") + ")";
        default: return "#mod(" + x + ", 3, " + assign("M") + ")";
        }
    }

    std::string aggregate() {
        static const char* functions[] = {"#count", "#sum", "#max", "#min"};
        const std::string local = fresh("L");
        const char* inner = pick(2) ? "e3" : (pick(2) ? "q1" : "q2");
        // The shared argument may be a variable that is assigned from an
        // aggregate, which can make two assignments wait for each other.
        std::string shared = pick(4) == 0 ? std::to_string(pick(2)) : boundVar();
        if (pick(4) == 0 && !assigned.empty()) shared = assigned[pick(unsigned(assigned.size()))];
        const bool sharedFirst = pick(2) != 0;
        const char* function = functions[pick(4)];
        const std::string set = std::string(function) + "{" + local + " : " + inner + "(" +
                                (sharedFirst ? shared + "," + local : local + "," + shared) + ")}";
        const std::string upper = std::to_string(2 + pick(3)), lower = std::to_string(pick(3));
        const std::string guard = boundVar();
        switch (pick(5)) {
        case 0: return assign("A") + " = " + set;
        case 1: return "not " + set + " > 1";
        case 2: return "1 < " + set + " < " + upper;
        case 3: return set + " = " + guard;
        default: return set + " >= " + lower;
        }
    }

    std::mt19937& random;
    unsigned length;
    unsigned variables = 1;
    unsigned freshCount = 0;
    std::vector<std::string> bound;
    std::vector<std::string> assigned;
    std::vector<std::string> literals;
};

// What the grounder hands to the ordering, made up: counts (now and then 0),
// flags, and atoms whose argument values give the statistics.
struct RandomContext {
    std::vector<unsigned> known, delta;
    std::vector<uint8_t> solved, noUndefined;
    std::vector<PREDICATE_ATOMS> atoms;

    RandomContext(std::mt19937& random, unsigned predicateCount) {
        auto pick = [&](unsigned n) { return unsigned(random() % n); };
        for (unsigned p = 0; p < predicateCount; ++p) {
            known.push_back(pick(12) == 0 ? 0 : 1 + pick(pick(2) ? 4 : 30));
            delta.push_back(pick(4) == 0 ? 0 : pick(10));
            solved.push_back(uint8_t(pick(3) != 0));
            noUndefined.push_back(uint8_t(pick(3) != 0));
            const PREDICATE_NAMES::TYPE kind = PredicatesTable.getKind(p);
            const bool plain = kind != PREDICATE_NAMES::BUILTIN && kind != PREDICATE_NAMES::AGGREGATE;
            atoms.emplace_back(plain ? PredicatesTable.getArity(p) : 0u);
            PREDICATE_ATOMS& store = atoms.back();
            if (!plain || store.getArity() == 0) continue;
            // Few distinct values per position, so that estimates tie often.
            const unsigned count = pick(8), spread = 1 + pick(4);
            std::vector<PACKED_TERM> tuple(store.getArity());
            for (unsigned k = 0; k < count; ++k) {
                for (PACKED_TERM& t : tuple) t = PACKED_TERM(pick(spread)) << 3;
                const uint32_t id = store.insert(tuple.data());
                if (id + 1 != store.size()) continue;
                if (pick(4) != 0) store.setI(id, IS_TRUE);
                if (pick(3) == 0) store.parts[PART_DELTA_TRUE].ids.push_back(id);
            }
        }
    }
};

// Everything the ordering of one body shows, as text: per Delta variant the
// order, positions, binders and flags; the messages; the statistics rows
// computed on the way.
std::string orderBody(CONJUNCTION& body, RandomContext& rc, unsigned variableCount, bool nonRecursive,
                      unsigned iteration, unsigned heapFrom) {
    ReorderHeapFrom = heapFrom;
    PREDICATE_STATISTICS statistics(unsigned(rc.known.size()), rc.atoms);
    BODY_CONTEXT context;
    context.knownCounts = rc.known.data();
    context.deltaCounts = nonRecursive ? nullptr : rc.delta.data();
    context.solvedFlags = rc.solved.data();
    context.noUndefinedFlags = rc.noUndefined.data();
    context.statistics = &statistics;
    context.variableCount = variableCount;
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    {
        OrderedBody ordered(body, context, nonRecursive, iteration);
        for (;;) {
            for (unsigned k = 0; k < ordered.size; ++k) out << ordered.order[k] << ' ';
            out << "| ";
            for (unsigned k = 0; k < ordered.size; ++k) out << ordered.position[k] << ' ';
            out << "| ";
            for (int32_t b : ordered.binder) out << b << ' ';
            out << "| " << ordered.unsatisfiable << ordered.final << ordered.aggregateFlag << ordered.builtinFlag
                << ' ' << ordered.deltaIndex << '\n';
            if (ordered.final || ordered.aggregateFlag == 2 || ordered.builtinFlag == 2 || ordered.deltaIndex < 0 ||
                ordered.deltaIndex == ordered.lastRecursive)
                break;
            ordered.NextDeltaVariant();
        }
    }
    out << ::testing::internal::GetCapturedStderr();
    for (unsigned p = 0; p < rc.known.size(); ++p) {
        if (!statistics.isComputed(p)) continue;
        out << "row " << p << ':';
        // Every row entry is there once the row is computed.
        const ATOM* sample = nullptr;
        for (const LITERAL& l : body)
            if (!l.getAtom().isAggregate() && l.getAtom().getPredIndex() == p) sample = &l.getAtom();
        if (sample)
            for (unsigned j = 0; j < rc.atoms[p].getArity(); ++j) out << ' ' << statistics.get(*sample, j, false);
        out << '\n';
    }
    return out.str();
}

class ReorderTest : public GroundingTest {
protected:
    void TearDown() override {
        ReorderHeapFrom = savedHeapFrom;
        CountOrderHeapFrom = savedCountHeapFrom;
        BodyOrderingLevel = 2;
        InstantiationTrace = false;
        GroundingTest::TearDown();
    }
    const unsigned savedHeapFrom = ReorderHeapFrom;
    const unsigned savedCountHeapFrom = CountOrderHeapFrom;
};

TEST_F(ReorderTest, HeapChoosesAsTheScanOnRandomBodies) {
    std::mt19937 random(20);
    unsigned bodies = 0, reordered = 0, cyclicAssignments = 0, cyclicBuiltins = 0;
    for (int round = 0; round < 400; ++round) {
        // Mostly short bodies, some long ones.
        const unsigned length = round % 4 == 0 ? 1 + unsigned(random() % 200) : 1 + unsigned(random() % 24);
        BodyWriter writer(random, length);
        const std::string text = preamble() + writer.rule();
        ASSERT_EQ(parseText(text), 0) << text;
        // More than the variables of any body.
        const unsigned variableCount = 1024;
        const uint64_t h = PredicatesTable.find("h").first;
        for (RULE& rule : IDB) {
            if (!rule.getHead() || !rule.getBody() || (*rule.getHead())[0].getPredIndex() != h) continue;
            for (int variant = 0; variant < 4; ++variant) {
                RandomContext rc(random, unsigned(PredicatesTable.size()));
                const bool nonRecursive = variant == 0;
                const unsigned iteration = unsigned(variant % 2);
                const std::string scan =
                    orderBody(*rule.getBody(), rc, variableCount, nonRecursive, iteration, UINT_MAX);
                const std::string heap = orderBody(*rule.getBody(), rc, variableCount, nonRecursive, iteration, 0);
                ASSERT_EQ(scan, heap) << text << "variant " << variant;
                ++bodies;
                if (scan.find("| 00") != std::string::npos) ++reordered;
                if (scan.find("Cyclic assignment dependency") != std::string::npos) ++cyclicAssignments;
                if (scan.find("Cyclic dependency among") != std::string::npos) ++cyclicBuiltins;
            }
        }
    }
    // The generator must reach the reordering, not only bodies without
    // instances, and both ways in which it stops with a message.
    EXPECT_GT(reordered, bodies / 3);
    EXPECT_GT(cyclicAssignments, 0u);
    EXPECT_GT(cyclicBuiltins, 0u);
}

// The placement of the positive literals by candidate count, through the
// heap against the insertion, before any reordering ("-OGo1") and under it.
// Long bodies too, with many built-ins, ties and literals without
// candidates (put first, or ending the body when they read I).
TEST_F(ReorderTest, CountHeapPlacesAsTheInsertionOnRandomBodies) {
    std::mt19937 random(21);
    unsigned unsatisfiable = 0, final = 0;
    for (int round = 0; round < 300; ++round) {
        const unsigned length = round % 3 == 0 ? 1 + unsigned(random() % 300) : 1 + unsigned(random() % 40);
        BodyWriter writer(random, length);
        const std::string text = preamble() + writer.rule();
        ASSERT_EQ(parseText(text), 0) << text;
        const uint64_t h = PredicatesTable.find("h").first;
        for (RULE& rule : IDB) {
            if (!rule.getHead() || !rule.getBody() || (*rule.getHead())[0].getPredIndex() != h) continue;
            for (int variant = 0; variant < 4; ++variant) {
                RandomContext rc(random, unsigned(PredicatesTable.size()));
                const bool nonRecursive = variant == 0;
                const unsigned iteration = unsigned(variant % 2);
                for (unsigned level : {1u, 2u}) {
                    BodyOrderingLevel = level;
                    CountOrderHeapFrom = UINT_MAX;
                    const std::string insertion = orderBody(*rule.getBody(), rc, 1024, nonRecursive, iteration, 0);
                    CountOrderHeapFrom = 0;
                    const std::string heap = orderBody(*rule.getBody(), rc, 1024, nonRecursive, iteration, 0);
                    ASSERT_EQ(insertion, heap) << text << "variant " << variant << " level " << level;
                    if (insertion.find("| 10") != std::string::npos) ++unsatisfiable;
                    if (insertion.find("| 11") != std::string::npos) ++final;
                }
            }
        }
    }
    // Literals without candidates both ways: moved first, and ending the body.
    EXPECT_GT(unsatisfiable, 0u);
    EXPECT_GT(final, 0u);
}

// ---- The golden cases ---------------------------------------------------------------

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The instantiation trace with the clause times masked, and the ground
// program; both heaps are used from `heapFrom` literals on.
std::string groundWhole(const std::string& text, unsigned heapFrom) {
    ReorderHeapFrom = heapFrom;
    CountOrderHeapFrom = heapFrom;
    InstantiationTrace = true;
    // The trace goes to a string: written to the captured stream, where the
    // standard error stream writes each character by itself, it takes long.
    std::ostringstream trace;
    std::streambuf* const standardError = std::cerr.rdbuf(trace.rdbuf());
    const Grounded g = ground(text);
    std::cerr.rdbuf(standardError);
    InstantiationTrace = false;
    static const std::regex time("[0-9]+\\.[0-9]+");
    std::string all = std::regex_replace(trace.str() + g.err, time, "T") + g.out;
    for (const auto& lines : {groundRules(), groundConstraints(), groundWeakConstraints(), trueAtoms()})
        for (const std::string& line : lines) all += line + '\n';
    return all + (g.result ? "ok" : "failed");
}

TEST_F(ReorderTest, HeapChoosesAsTheScanOnTheGoldenPrograms) {
    namespace fs = std::filesystem;
    std::error_code error;
    unsigned programs = 0;
    // Found from this file, so that the test runs from any directory; a
    // build that records source paths relative to itself (a compiler cache's
    // base folder) leaves the folder ctest runs the test in, its source folder.
    fs::path regress = fs::path(__FILE__).parent_path() / ".." / ".." / "regress";
    if (!fs::is_directory(regress, error)) regress = fs::path("..") / ".." / "regress";
    for (const auto& area : fs::directory_iterator(regress, error)) {
        if (!area.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(area.path(), error)) {
            // Slow cases, and cases the run refuses (some before instantiation,
            // which would not end here), are left out.
            if (!entry.is_directory() || fs::exists(entry.path() / "slow") ||
                readFile(entry.path() / "expected.status") != "0\n")
                continue;
            for (const auto& file : fs::directory_iterator(entry.path(), error)) {
                const std::string extension = file.path().extension().string();
                if (extension != ".dl" && extension != ".lp") continue;
                const std::string text = readFile(file.path());
                // Programs of the front-ends and inputs with errors are left out.
                if (parseText(text, false)) continue;
                const std::string scan = groundWhole(text, UINT_MAX);
                const std::string heap = groundWhole(text, 0);
                EXPECT_EQ(scan, heap) << file.path();
                ++programs;
            }
        }
    }
    EXPECT_GT(programs, 50u);
}

}  // namespace
