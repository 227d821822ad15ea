/*
 * Holds the banner, usage and license text as constant string_view tables, printed line by line.
 * printBanner reads Verbose to decide whether paragraphs of the terms follow, and printUsage puts
 * ProgramName into the usage line. usageDetailLines hands out the same table that the full usage
 * prints, so the two cannot differ. A static_assert ties the stated default size of the plan cache
 * to the real constant.
 */
#include "banner.h"

#include <iostream>

#include "options.h"

namespace quarn {

namespace {

#if defined(__clang__)
// Chosen when the program is built. The literal prefix and the compiler's version macro are joined
// as adjacent string literals.
constexpr std::string_view CompilerIdentification = "clang++ " __clang_version__;
#elif defined(__GNUC__)
constexpr std::string_view CompilerIdentification = "g++ " __VERSION__;
#else
constexpr std::string_view CompilerIdentification = "unknown compiler";
#endif

// The terms of use, one entry per paragraph; "-v" shows the first three.
constexpr std::string_view TermsOfUse[] = {
    "QUARN, a system for disjunctive logic programming.\n"
    "Copyright (c) the QUARN authors. All rights reserved.",

    "You may use this program free of charge for research, teaching and your\n"
    "own evaluation. Any other use, commercial use in particular, needs the\n"
    "written permission of the authors.",

    "The program is provided \"as is\", without warranty of any kind, express\n"
    "or implied, including fitness for a particular purpose. You bear the\n"
    "whole risk as to its quality and performance.",

    "You may copy and pass on this program unchanged and together with these\n"
    "terms. You may not sell it, nor pass on modified versions of it, without\n"
    "the written permission of the authors.",

    "In no event shall the authors be liable for any damage that arises from\n"
    "the use of this program or from the inability to use it, even if they\n"
    "were told that such damage could arise.",
};

// One entry per output line, printed in order with a newline added after each. Empty entries give
// blank lines between the sections.
constexpr std::string_view UsageDetails[] = {
    "Frontends:",
    "",
    "-FD           Abductive diagnosis",
    "-FDmin        Abductive diagnosis, subset minimal",
    "-FDsingle     Abductive diagnosis, single error",
    "-FDmincost    Abductive diagnosis with Penalization",
    "-FR           Reiter's diagnosis",
    "-FRmin        Reiter's diagnosis, subset minimal",
    "-FRsingle     Reiter's diagnosis, single error",
    "-FP           Planning with \"K\" Action Language",
    "-FPopt        ...find optimistic plans in batch mode",
    "-FPsec        ...find secure plans in batch mode",
    "-FPc          Planning with \"C\" Action Language",
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2",
    "-FPsoundcheck=<n>    A sound secure check method.    ",
    "-FPcompletecheck=<n> A complete secure check method. ",
    "-planlength=<N> Maximum plan length for planning frontend",
    "-planminactions=<N> Minimum number of actions per time",
    "-planmaxactions=<N> Maximum number of actions per time",
    "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)",
    "-FS           SQL3",
    "",
    "General Options:",
    "",
    "--            Also read input from stdin.",
    "-brave        Perform brave reasoning.",
    "-cautious     Perform cautious reasoning.",
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required).",
    "-det          Compute the deterministic consequences.",
    "-wf, --well-founded Compute the well-founded model.",
    "-instantiate  Only ground and print the instantiation.",
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).",
    "-N=<N>        Limit integers to [0,<N>].",
    "-wait         Before terminating, wait until Return is pressed.",
    "-finitecheck  Perform finite domain check.",
    "-nofinitecheck Skip finite domain check.",
    "-maxnesting=<N> Maximum nesting level for function terms. Default is 0 (no limits).",
    "-maxlist=<N> Maximum number of elements for list terms. Default is 0 (no limits).",
    "--print-magic Only apply Magic Sets and print the rewritten program.",
    "",
    "Output Options:",
    "",
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).",
    " -pfilter=X[,Y[,...]",
    "              Output only positive instances of the specified predicate(s).",
    "-facts        Include facts as part of the output.",
    " -nofacts     Don't include facts as part of the output.",
    "-license      Print the license of this program.",
    "-silent       Suppress the startup banner and blank lines.",
    "-stats        Print statistics and timings regarding the computation.",
    "-v            Be a bit more verbose than usual.",
    "-wctrace      Print all (possibly not optimal) models ",
    "              during computation of weak constraints.",
    "--witness     Print a (possibly incomplete) witness when answering a query.",
    "",
    "Optimizations:",
    "",
    "-OMS[-]       Magic Sets Rewriting.",
    "-ODMS[-]      Disjunctive Magic Sets Rewriting.",
    "-OODMS[-]     Optimized Disjunctive Magic Sets Rewriting.",
    "-OS[-]        Input subsumption checking.",
    "-O0           Disable all optimizations.",
    "-OR[-]        Input rewriting.",
    "-ORb[-]       Basic input rewriting.",
    "-ORp[-]       Projection rewriting.",
    "-ORdr[-]      Rewriting deletes rules whose body is",
    "              always false.",
    "-OGp[-]       Use special grounder for propositional input.",
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)",
    "              dynamic body reordering.",
    "-OGs          Grounding employs semi-naive evaluation.",
    "-OH[-]        Heuristics.",
    "-OM-          Special Model Checker mode. Not for general use!",
    "-OPf[-]       Partial model checking ``forwards''.",
    "",
    "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -OPf",
    "",
};

// The usage text says "defaults to 10000". If DefaultPlanCacheSize changes, the build fails until
// that line and this check are updated together.
static_assert(DefaultPlanCacheSize == 10000, "the usage text states the default size of the plan cache");

}  // namespace

// __DATE__ is the build date. The version string is made of adjacent literal pieces written to the
// stream one after another.
void printBanner(std::string_view prefix) {
    std::cout << prefix << "QUARN [build " << "QIM" << "+ODBC" << "/" << __DATE__ << "   " << CompilerIdentification
              << "]\n\n";
    if (Verbose) {
        // Only the first three of the five paragraphs are shown, each ending in a single newline,
        // so no blank line separates them.
        for (size_t i = 0; i < 3; ++i) std::cout << TermsOfUse[i] << '\n';
        std::cout << '\n';
    }
}

// ProgramName is empty unless the option scan has already stored the invocation name.
void printUsage(std::ostream& out, bool full) {
    out << "usage: " << ProgramName << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    if (!full) {
        // `out` is flushed first so the usage line comes out before the hint, which always goes to
        // std::cout, when both reach the same terminal.
        out.flush();
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return;
    }
    for (std::string_view line : UsageDetails) out << line << '\n';
}

// `first` puts a blank line between paragraphs but not before the first one. Five paragraphs give
// four separating blank lines, then the final one.
void printTermsOfUse(std::ostream& out) {
    bool first = true;
    for (std::string_view paragraph : TermsOfUse) {
        if (!first) out << '\n';
        out << paragraph << '\n';
        first = false;
    }
    out << '\n';
}

// The span views static storage, so it stays valid for the whole process.
std::span<const std::string_view> usageDetailLines() { return UsageDetails; }

}  // namespace quarn
