// Test-only helpers of the reader's tests: parse rule text the ways the
// driver and the front-ends do, capture what it prints, and show the
// process-wide program as text.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/program.h"
#include "input/parse_state.h"
#include "input/reader.h"
#include "program_reset.h"

namespace quarn::test_support {

struct Parsed {
    int result = 0;   // yyparse's result, or parseProgramText's (1 true, 0 false)
    int errors = 0;   // ParseErrors after the parse
    std::string out;  // standard output
    std::string err;  // standard error
};

// Rule text handed over by a front-end (internal form of the messages).
inline Parsed parseText(const std::string& text) {
    std::stringstream stream(text);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Parsed p;
    p.result = parseProgramText(stream) ? 1 : 0;
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    p.errors = ParseErrors;
    return p;
}

// A rule file of that name (messages "<name>: line <n>: ...").
inline Parsed parseFile(const std::string& text, const std::string& name = "t.lp") {
    InternalParse = false;
    CurrentFileName = name;
    LineNumber = 1;
    std::istringstream stream(text);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Parsed p;
    p.result = parseRuleStream(stream);
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    p.errors = ParseErrors;
    return p;
}

// A rule file of that name that must read without parse errors (what the
// reader prints is shown only when it does not).
inline void readRuleFile(const std::string& text, const std::string& name = "t.lp") {
    const Parsed p = parseFile(text, name);
    InternalParse = true;
    ASSERT_EQ(p.errors, 0) << text << "\n" << p.err << p.out;
}

template <typename C>
std::string literalsText(const C& literals) {
    std::ostringstream out;
    bool first = true;
    for (const auto& l : literals) {
        out << (first ? "" : ", ") << l;
        first = false;
    }
    return out.str();
}

inline std::string ruleText(const RULE& r) {
    std::ostringstream out;
    bool first = true;
    for (const ATOM& a : *r.getHead()) {
        out << (first ? "" : " v ") << a;
        first = false;
    }
    if (r.getBody()) out << " :- " << literalsText(*r.getBody());
    out << ".";
    return out.str();
}

// The rules in order, one blank between.
inline std::string idbText() {
    std::ostringstream out;
    for (size_t i = 0; i < IDB.size(); ++i) out << (i ? " " : "") << ruleText(IDB[i]);
    return out.str();
}

// The facts, by predicate and then in set order.
inline std::string edbText() {
    std::ostringstream out;
    bool first = true;
    for (size_t p = 0; p < EDB.size(); ++p)
        for (const ATOM& a : EDB[p]) {
            out << (first ? "" : " ") << a << ".";
            first = false;
        }
    return out.str();
}

inline std::string constraintsText() {
    std::ostringstream out;
    for (size_t i = 0; i < Constraints.size(); ++i)
        out << (i ? " " : "") << ":- " << literalsText(Constraints[i].getBody()) << ".";
    return out.str();
}

// Weights as held (times 1000).
inline std::string weakConstraintsText() {
    std::ostringstream out;
    bool first = true;
    for (const WEAKCONSTRAINT& w : WConstraints) {
        out << (first ? "" : " ") << ":~ " << literalsText(w.getBody()) << ". [" << w.getWeight() << ":"
            << w.getLevel() << "]";
        first = false;
    }
    return out.str();
}

inline std::string queryText() { return Query ? literalsText(*Query.answered()) : "(none)"; }

// Every test starts from an empty program and fresh parse state.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgram(); }
    void TearDown() override { resetProgram(); }
};

}  // namespace quarn::test_support
