/*
 * Runs three small programs through the in-process runner (one with mixed arities of p, one with
 * "-n=1") and writes each run's output, errors and status to stderr, asserting nothing.
 */
#include <gtest/gtest.h>
#include "support/run_quarn.h"
TEST(Peek, One) {
    auto r = quarn::test::runQuarnOn(quarn::test::Runner::InProcess, "a v b. c :- a. :- not c, b.", "");
    std::cerr << "OUT[" << r.out << "] ERR[" << r.err << "] ST " << r.status << "\n";
    auto r2 = quarn::test::runQuarnOn(quarn::test::Runner::InProcess, "a v b. c :- a. p(1,2). p(1).", "");
    std::cerr << "OUT[" << r2.out << "] ERR[" << r2.err << "] ST " << r2.status << "\n";
    auto r3 = quarn::test::runQuarnOn(quarn::test::Runner::InProcess, "x v y.", "-n=1");
    std::cerr << "OUT[" << r3.out << "] ERR[" << r3.err << "] ST " << r3.status << "\n";
}
