/*
 * Runs 300 random head-cycle programs, each with three p_i v q_i choices placed randomly before or
 * after its rules, and compares searches with flags 2 and 6 against the brute-force oracle. It
 * prints each mismatch, sums forward and quick check counts, counts disagreements under flags 4,
 * and prints totals with elapsed milliseconds; nothing is asserted.
 */
#include <gtest/gtest.h>
#include <random>
#include <iostream>
#include <chrono>
#include "analysis/depgraph.h"
#include "core/settings.h"
#include "modelcheck_support.h"
using namespace quarn;
TEST(Probe, Stats) {
    std::mt19937 rng(5);
    makeRandomAtoms();
    for (int i = 1; i <= 4; ++i) { atomNamed(numbered("p", i)); atomNamed(numbered("q", i)); }
    unsigned fwd = 0, quick = 0, progs = 0, rej = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int round = 0; round < 300; ++round) {
        // Core size cycles through 3 to 7 atoms, e.g. round 12 gives 3 + 2 = 5.
        GROUND_PROGRAM core = randomProgramWithHeadCycles(rng, 3 + unsigned(round % 5), true);
        std::string text = programText(core);
        std::string pre, post;
        for (int i = 1; i <= 3; ++i) ((rng() % 2) ? pre : post) += numbered("p", i) + " v " + numbered("q", i) + ". ";
        GROUND_PROGRAM p(pre + text + post);
        auto expected = bruteForceAnswerSets(p.rules, p.constraints);
        for (int flags : {2, 6}) {
            SEARCH_RESULT r = runSearch(p, flags);
            if (r.answerSets != expected) std::cout << "MISMATCH " << programText(p) << "\n";
            fwd += r.forwardChecks; quick += r.quickChecks;
        }
        // A new program from the same text gets the flags-4 search; rej only counts its
        // disagreements.
        GROUND_PROGRAM p2(pre + text + post);
        SEARCH_RESULT u = runSearch(p2, 4);
        if (u.answerSets != expected) ++rej;
        ++progs;
    }
    std::cout << "progs " << progs << " fwd " << fwd << " quick " << quick << " rej " << rej << " ms " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()-t0).count() << "\n";
}
