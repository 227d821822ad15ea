/*
 * Decides, before grounding, whether the recursive rules of the predicate graph can produce
 * infinitely many atoms. checkNestingGrowth collects variable occurrences with their nesting
 * levels for each cyclic component, then sweeps the recursive rules, raising per-argument depths
 * in a DEPTH_TABLE until nothing changes or a depth passes maxLevel times the component's arity
 * sum. checkFiniteDomain runs that phase first. It then scans the positive built-in literals of
 * recursive rules for growing built-ins whose variables no literal from another component binds.
 * The first failure writes one rule and a hint to the report and returns false.
 */
#include "analysis/finite_domain.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

#include "core/builtins.h"
#include "core/complex_term.h"
#include "core/settings.h"

namespace quarn {

// Variables directly inside term get level + 1, and a nested compound is walked from level + 1.
// E.g. f(X, g(Y)) from level 0 records X at 1 and Y at 2 and returns 2. A term without compound
// arguments returns level + 1.
unsigned NESTED_VARS::addNestedVars(const COMPLEX_TERM& term, unsigned level, unsigned long p_index,
                                    unsigned long arg_index) {
    unsigned deepest = level + 1;
    for (const TERM& t : term.getArgs()) {
        if (t.isVar())
            emplace(unsigned(t.getIndex()), ARG_AND_NEST_LEVEL{p_index, arg_index, level + 1});
        else if (t.isComplex())
            deepest = std::max(deepest,
                               addNestedVars(ComplexTermsTable.get(t.getIndex()), level + 1, p_index, arg_index));
    }
    return deepest;
}

void printNestedVars(std::ostream& out, const std::multimap<unsigned, ARG_AND_NEST_LEVEL>& vars) {
    for (const auto& [var, occurrence] : vars) {
        out << "var:" << var << '\n'
            << "ARG_AND_NEST_LEVEL: " << '\n'
            << "nest_level=" << occurrence.nest_level << " p_index=" << occurrence.p_index
            << " arg_index=" << occurrence.arg_index << '\n'
            << '\n';
    }
}

namespace {

bool isPlainPredicate(const ATOM& a) {
    const PREDICATE_NAMES::TYPE kind = a.getKind();
    return kind != PREDICATE_NAMES::BUILTIN && kind != PREDICATE_NAMES::AGGREGATE;
}

bool hasVariables(const COMPLEX_TERM& t) {
    std::set<TERM, TERM_less> vars;
    t.getComplexVars(vars);
    return !vars.empty();
}

void printRule(std::ostream& out, const RULE& rule) {
    const char* sep = "";
    for (const ATOM& h : *rule.getHead()) {
        out << sep << h;
        sep = " v ";
    }
    if (const CONJUNCTION* body = rule.getBody()) {
        out << " :- ";
        sep = "";
        for (const LITERAL& l : *body) {
            out << sep << l;
            sep = ", ";
        }
    }
    out << '.' << '\n';
}

void report(std::ostream& out, const RULE& rule, const char* hint) {
    out << "Termination is not guaranteed because of rule:" << '\n';
    printRule(out, rule);
    out << hint << '\n';
}

// SKIP_HINT goes with every failure except one caused by an arithmetic built-in, which gets
// MAXINT_HINT.
const char* const SKIP_HINT = "Use option -nofinitecheck in order to evaluate this program anyway.";
const char* const MAXINT_HINT = "Set #maxint in order to evaluate this program.";

// The nesting depth each argument of each predicate may have reached within
// one component; a predicate without an entry has depth 0 everywhere.
class DEPTH_TABLE {
public:
    unsigned get(unsigned long p, unsigned long a) const {
        const auto it = depths.find(p);
        return it == depths.end() || a >= it->second.size() ? 0 : it->second[a];
    }
    // Raises depth(p, a) to w; true when it changed.
    bool raise(unsigned long p, unsigned long a, unsigned w) {
        auto it = depths.find(p);
        // A new row starts sized to the predicate's arity, all 0; a position beyond that arity
        // widens the row.
        if (it == depths.end()) it = depths.emplace(p, std::vector<unsigned>(PredicatesTable.getArity(p), 0)).first;
        std::vector<unsigned>& row = it->second;
        if (a >= row.size()) row.resize(a + 1, 0);
        // Entries never fall: an equal or lower w reports no change, which is what lets the sweeps
        // in checkNestingGrowth stop.
        if (row[a] >= w) return false;
        row[a] = w;
        return true;
    }

private:
    std::map<unsigned long, std::vector<unsigned>> depths;
};

// The head and body occurrences of the variables of one recursive rule.
struct RULE_VARS {
    const RULE* rule;
    NESTED_VARS head;
    NESTED_VARS body;
};

// What the nesting phase counts as one level around a variable.
enum class NestingMeasure {
    // every function or list term (no nesting limit given)
    AllTerms,
    // only the tail position of a head-tail list: with a nesting limit the
    // grounder bounds the depth of terms but not the length of lists, and a
    // list grows by one element each time a rule puts a head before a tail
    ListTails,
};

// The ListTails counterpart of NESTED_VARS::addNestedVars: every variable
// inside `term` is recorded with `level` plus the number of head-tail tails
// on its path; returns the largest such level reached.
unsigned addListTailVars(const COMPLEX_TERM& term, NESTED_VARS& vars, unsigned level, unsigned long p_index,
                         unsigned long arg_index) {
    unsigned deepest = level;
    const std::vector<TERM>& args = term.getArgs();
    for (size_t k = 0; k < args.size(); ++k) {
        // Only the last argument of a head-tail term sits one level deeper. E.g. [X|[Y|T]] from
        // level 0 records X at 0, Y at 1 and T at 2, and returns 2. A variable directly inside a
        // function term keeps its parent's level.
        const unsigned inner = level + (term.isHeadTail() && k + 1 == args.size() ? 1 : 0);
        deepest = std::max(deepest, inner);
        if (args[k].isVar())
            vars.emplace(unsigned(args[k].getIndex()), ARG_AND_NEST_LEVEL{p_index, arg_index, inner});
        else if (args[k].isComplex())
            deepest = std::max(deepest,
                               addListTailVars(ComplexTermsTable.get(args[k].getIndex()), vars, inner, p_index,
                                               arg_index));
    }
    return deepest;
}

// Records the compound arguments of `a` in `vars`; returns the deepest
// nesting of them (0 without any).
unsigned recordAtom(const ATOM& a, NESTED_VARS& vars, NestingMeasure measure) {
    unsigned deepest = 0;
    // Built-ins and aggregates record nothing; each occurrence is keyed by the atom's predicate
    // and the argument position j.
    if (!isPlainPredicate(a)) return 0;
    const std::vector<TERM>& args = a.getParams();
    for (size_t j = 0; j < args.size(); ++j) {
        if (!args[j].isComplex()) continue;
        const COMPLEX_TERM& term = ComplexTermsTable.get(args[j].getIndex());
        deepest = std::max(deepest, measure == NestingMeasure::AllTerms
                                        ? vars.addNestedVars(term, 0, a.getPredIndex(), j)
                                        : addListTailVars(term, vars, 0, a.getPredIndex(), j));
    }
    return deepest;
}

// E(X): how deep the value bound to variable X of the rule may be nested,
// relative to the depths the body predicates have reached so far.
int64_t boundDepth(const RULE_VARS& r, unsigned x, const DEPTH_TABLE& depth) {
    bool nested = false;
    int64_t least = std::numeric_limits<int64_t>::max();
    // Each compound occurrence of X allows depth(p, a) minus its nest level. E.g. body p(f(X))
    // with depth(p, 0) = 3 gives 2; with depth 0 it gives -1. These entries come from every body
    // literal, including negative ones.
    const auto [from, to] = r.body.equal_range(x);
    for (auto it = from; it != to; ++it) {
        nested = true;
        least = std::min(least, int64_t(depth.get(it->second.p_index, it->second.arg_index)) -
                                    int64_t(it->second.nest_level));
    }
    // Direct occurrences only add values of 0 or more, so once least is 0 or below they cannot
    // lower it, and the scan is skipped.
    if (nested && least <= 0) return least;
    bool direct = false;
    // A variable that is itself an argument of a positive plain body atom may be as deep as that
    // argument.
    for (auto it = r.rule->getBody()->pos_begin(); it != r.rule->getBody()->pos_end(); ++it) {
        const ATOM& a = it->getAtom();
        if (!isPlainPredicate(a)) continue;
        const std::vector<TERM>& args = a.getParams();
        for (size_t j = 0; j < args.size(); ++j) {
            if (args[j].isVar() && args[j].getIndex() == x) {
                direct = true;
                least = std::min(least, int64_t(depth.get(a.getPredIndex(), j)));
            }
        }
    }
    return nested || direct ? least : 0;
}

// The depth a head argument may reach through one application of the rule.
int64_t headArgumentDepth(const RULE_VARS& r, const ATOM& h, size_t a, const DEPTH_TABLE& depth) {
    // For every variable of this argument, its deepest occurrence in it.
    std::map<unsigned, unsigned> deepestOf;
    for (const auto& [x, occurrence] : r.head)
        if (occurrence.p_index == h.getPredIndex() && occurrence.arg_index == a) {
            unsigned& d = deepestOf[x];
            d = std::max(d, occurrence.nest_level);
        }
    int64_t w = 0;
    // Each variable adds its deepest level to its bound depth. E.g. X at level 2 in p(f(f(X)))
    // with boundDepth 1 gives 3. Because w starts at 0, negative sums yield 0.
    for (const auto& [x, level] : deepestOf) w = std::max(w, int64_t(level) + boundDepth(r, x, depth));
    return w;
}

}  // namespace

bool checkNestingGrowth(const DEPGRAPH<ATOM>& graph, unsigned& component, int& rule, unsigned maxNesting,
                        unsigned maxList) {
    // With both limits the grounder stops every growing term itself.
    if (maxNesting != 0 && maxList != 0) return true;
    const NestingMeasure measure = maxNesting != 0 ? NestingMeasure::ListTails : NestingMeasure::AllTerms;
    for (unsigned c = 0; c < graph.componentCount(); ++c) {
        if (!graph.isComponentCyclic(c)) continue;
        // component is set before any work, so a false return names the component that failed.
        component = c;

        const PROGRAM& sub = graph.subprograms[c];
        std::vector<RULE_VARS> rules;
        unsigned maxLevel = 0;
        // Only rules from firstRecursive onward are collected, so rules[i] and the rule
        // out-parameter are offsets from firstRecursive.
        for (size_t i = sub.firstRecursive; i < sub.rules.size(); ++i) {
            RULE_VARS& r = rules.emplace_back(RULE_VARS{sub.rules[i], {}, {}});
            for (const ATOM& h : *r.rule->getHead()) maxLevel = std::max(maxLevel, recordAtom(h, r.head, measure));
            for (const LITERAL& l : *r.rule->getBody())
                maxLevel = std::max(maxLevel, recordAtom(l.getAtom(), r.body, measure));
        }
        uint64_t aritySum = 0;
        for (unsigned node : graph.components[c]) aritySum += PredicatesTable.getArity(node);
        // E.g. maxLevel 2 over predicates of arity 1 and 2 gives a limit of 6.
        const int64_t limit = int64_t(uint64_t(maxLevel) * aritySum);
        // The limit is 0 when no argument nests by the chosen measure or every predicate here has
        // arity 0; the component is then passed.
        if (limit == 0) continue;

        // The table only grows and each entry stays at or below limit, so
        // the sweeps end.
        DEPTH_TABLE depth;
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < rules.size(); ++i) {
                // Set before each rule is processed, so a false return names the rule being swept.
                rule = int(i);
                const RULE_VARS& r = rules[i];
                for (const ATOM& h : *r.rule->getHead()) {
                    const std::vector<TERM>& args = h.getParams();
                    for (size_t a = 0; a < args.size(); ++a) {
                        int64_t w;
                        if (args[a].isVar()) {
                            w = std::max<int64_t>(0, boundDepth(r, unsigned(args[a].getIndex()), depth));
                        } else if (args[a].isComplex()) {
                            const COMPLEX_TERM& term = ComplexTermsTable.get(args[a].getIndex());
                            // A ground compound is the same term on every application, so it adds
                            // no depth.
                            w = hasVariables(term) ? headArgumentDepth(r, h, a, depth) : 0;
                        } else {
                            continue;
                        }
                        // Past the limit the depth counts as unbounded. The current component and
                        // rule are left in the out-parameters.
                        if (w > limit) return false;
                        if (depth.raise(h.getPredIndex(), a, unsigned(w))) changed = true;
                    }
                }
            }
        }
    }
    return true;
}

bool occursInNonRecursiveLiteral(TERM term, const RULE& rule, const DEPGRAPH<ATOM>& graph) {
    const CONJUNCTION* body = rule.getBody();
    if (!body) return false;
    for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
        const ATOM& a = it->getAtom();
        // Aggregates never count. A built-in counts only when it is registered and needs no bound
        // arguments.
        if (a.getKind() == PREDICATE_NAMES::AGGREGATE) continue;
        if (a.getKind() == PREDICATE_NAMES::BUILTIN) {
            const BUILTIN_TYPE* b = BuiltinRegistry.find(a.getPredIndex());
            if (!b || b->getNeedToBeBound() != 0) continue;
        }
        const unsigned c = graph.componentOfAtom(a);
        bool inHeadComponent = false;
        // The literal is skipped when it shares a component with any head atom; only literals from
        // other components count.
        for (const ATOM& h : *rule.getHead()) inHeadComponent |= graph.componentOfAtom(h) == c;
        if (inHeadComponent) continue;
        const std::vector<TERM>& args = a.getParams();
        // Whole arguments are compared, so a term nested inside a compound argument is not found.
        if (std::find(args.begin(), args.end(), term) != args.end()) return true;
    }
    return false;
}

bool checkFiniteDomain(const DEPGRAPH<ATOM>& graph, std::ostream& out, const FiniteDomainLimits& limits) {
    unsigned component = 0;
    int place = 0;
    if (!checkNestingGrowth(graph, component, place, limits.maxNesting, limits.maxList)) {
        const PROGRAM& sub = graph.subprograms[component];
        report(out, *sub.rules[sub.firstRecursive + size_t(place)], SKIP_HINT);
        return false;
    }

    for (unsigned c = 0; c < graph.componentCount(); ++c) {
        const PROGRAM& sub = graph.subprograms[c];
        for (size_t i = sub.firstRecursive; i < sub.rules.size(); ++i) {
            const RULE& rule = *sub.rules[i];
            const CONJUNCTION& body = *rule.getBody();
            for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
                const ATOM& a = it->getAtom();
                if (a.getKind() != PREDICATE_NAMES::BUILTIN) continue;
                const BUILTIN_TYPE* b = BuiltinRegistry.find(a.getPredIndex());
                // Only registered built-ins that produce output and could grow without limit are
                // examined.
                if (!b || !b->canProduceOutput() || !b->couldGrowUnlimited()) continue;
                // Arithmetic built-ins are exempt when MaxInt is 0 or more; the others are exempt
                // when maxList is set.
                if (b->isArithmetic() ? MaxInt >= 0 : limits.maxList != 0) continue;

                const std::vector<TERM>& args = a.getParams();
                int inputs = b->getNeedToBeBound();
                // A negative count is taken from the end: -1 with three arguments gives two
                // inputs.
                if (inputs < 0) inputs += int(args.size());
                bool grows = false;
                for (const TERM& u : args) {
                    if (u.isVar()) {
                        size_t p = 0;
                        // p is the first argument position holding u, either directly or inside a
                        // compound, so a variable that repeats later is judged by its first place.
                        while (p < args.size() && !(args[p] == u || (args[p].isComplex() &&
                                                                    ComplexTermsTable.get(args[p].getIndex())
                                                                        .includesTerm(u))))
                            ++p;
                        // The variable grows when its first place is an input position and no
                        // literal from another component binds it. grows is recomputed for each
                        // argument, and the check below returns at the first hit.
                        grows = inputs != 0 && p < size_t(std::max(inputs, 0)) &&
                                !occursInNonRecursiveLiteral(u, rule, graph);
                    } else if (u.isComplex()) {
                        // For a compound argument, every variable inside it counts, wherever the
                        // argument sits, unless a literal from another component binds it.
                        std::set<TERM, TERM_less> vars;
                        ComplexTermsTable.get(u.getIndex()).getComplexVars(vars);
                        for (const TERM& x : vars)
                            if (!occursInNonRecursiveLiteral(x, rule, graph)) {
                                grows = true;
                                break;
                            }
                    }
                    if (grows) {
                        report(out, rule, b->isArithmetic() ? MAXINT_HINT : SKIP_HINT);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace quarn
