// libFuzzer target: the input bytes are rule text for the scanner and the
// parser, read once as front-end text (parseProgramText) and once as a rule
// file. Every input starts from an empty program.
//
// Two kinds of input are passed over because the system answers them by
// design in a way a fuzzer cannot tell from a failure:
//  - a predicate used with two arities ends the process with status 1;
//  - integer ranges are expanded into one fact per integer, so a wide range
//    is a legitimate request for more memory than the fuzzer allows.
// Both are recognised from the tokens, erring on the side of passing over.
//
// Build and run (clang; messages go to the closed descriptors):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQU_FUZZ=ON -DQU_SANITIZE=ON
//   cmake --build build-fuzz --target quarn_parser_fuzz
//   mkdir -p /tmp/parser-corpus
//   build-fuzz/tests/fuzz/quarn_parser_fuzz -max_total_time=120 -max_len=2048 -close_fd_mask=3 \
//       -dict=tests/fuzz/rules.dict /tmp/parser-corpus tests/fuzz/seeds/rules
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/parse_state.h"
#include "input/reader.h"
#include "input/scanner.h"
#include "program_reset.h"

namespace {

constexpr int IDENT = 258, NUMBER = 259, DOT = 263, OR = 273, LPAREN = 277, RPAREN = 278, LBRACKET = 279,
              RBRACKET = 280, LBRACE = 281, RBRACE = 282, COMMA = 262;

struct Token {
    int code;
    std::string text;
};

std::vector<Token> tokens(const std::string& text) {
    std::vector<Token> result;
    quarn::startScanningText(text);
    for (int t; (t = quarn::yylex()) != 0;)
        result.push_back({t, t == IDENT || t == NUMBER ? quarn::takeTokenText() : std::string()});
    quarn::stopScanning();
    return result;
}

// Could a name be used with two arities, or a range be wide?
bool passOver(const std::vector<Token>& ts) {
    std::map<std::string, size_t> arity;
    bool wideNumber = false, range = false;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].code == NUMBER && ts[i].text.size() >= 4) wideNumber = true;
        if (ts[i].code == DOT && i + 1 < ts.size() && ts[i + 1].code == DOT) range = true;
        if (ts[i].code != IDENT && ts[i].code != OR) continue;
        const std::string name = ts[i].code == OR ? "v" : ts[i].text;
        size_t n = 0;
        if (i + 1 < ts.size() && ts[i + 1].code == LPAREN) {
            n = 1;
            int depth = 0;
            for (size_t j = i + 1; j < ts.size(); ++j) {
                const int c = ts[j].code;
                if (c == LPAREN || c == LBRACKET || c == LBRACE) ++depth;
                if (c == RPAREN || c == RBRACKET || c == RBRACE) --depth;
                if (depth == 0) break;
                if (depth == 1 && c == COMMA) ++n;
            }
        }
        auto [it, inserted] = arity.try_emplace(name, n);
        if (!inserted && it->second != n) return true;
    }
    return wideNumber && range;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    quarn::test_support::resetProgram();
    if (passOver(tokens(text))) return 0;

    quarn::test_support::resetProgram();
    std::stringstream internal(text);
    quarn::parseProgramText(internal);

    quarn::test_support::resetProgram();
    quarn::InternalParse = false;
    quarn::CurrentFileName = "fuzz.lp";
    std::istringstream file(text);
    quarn::parseRuleStream(file);

    quarn::test_support::resetProgram();
    return 0;
}
