// The "--depgraph" listing: DEPGRAPH::debug and testDEPGRAPH.
//
// Format of one graph:
//   DEPGRAPH: (<N> atoms, <K> components)
//   DEPGRAPH::isCyclic() : true|false          \  only without
//   DEPGRAPH::isHCF() : true|false              >  DG_NEG_AND_DISJ_EDGES
//   DEPGRAPH::isStronglyHCF() : true|false     /
//   <empty line>
//   <every node's atom followed by " ">
//   <N lines of N counts, each followed by " ": entries j in i's list>
//   <empty line>
//   then per component:
//   COMPONENT <c+1>:<words>
//      { <member> , <member> }
//      <exit rules, then recursive rules>
//      :- <constraint>.
#include <ostream>

#include "depgraph.h"
#include "depgraph_traits.h"

namespace quarn {

namespace {

// Writes the dependency-graph listing. DEPGRAPH::debug prints one graph in this order: a header,
// optional property lines, the node atoms, a matrix of edge counts, and then each component with
// its flags, members, rules and constraints. testDEPGRAPH builds four graphs from the same
// programs and prints each one under its own header. Head atoms go through DEPGRAPH_TRAITS, so a
// ground graph can print atom numbers instead of atoms.
template <typename A>
void printRule(std::ostream& out, const TRULE<A, TLITERAL<A>>& rule) {
    out << "   ";
    if (const auto* head = rule.getHead()) {
        for (size_t i = 0; i < head->size(); ++i) {
            if (i) out << " v ";
            DEPGRAPH_TRAITS<A>::print(out, (*head)[i]);
        }
    }
    const auto* body = rule.getBody();
    // A rule whose body pointer is null or whose body is empty prints just its head and the
    // closing dot.
    if (body && !body->empty()) {
        out << " :- ";
        for (size_t i = 0; i < body->size(); ++i) out << (i ? ", " : "") << (*body)[i];
    }
    out << ".\n";
}

template <typename L>
void printConstraint(std::ostream& out, const TCONSTRAINT<L>& constraint) {
    out << "   :- ";
    const auto& body = constraint.getBody();
    for (size_t i = 0; i < body.size(); ++i) out << (i ? ", " : "") << body[i];
    out << ".\n";
}

const char* truth(bool b) { return b ? "true" : "false"; }

}  // namespace

template <typename A>
void DEPGRAPH<A>::debug(std::ostream& out) const {
    using T = DEPGRAPH_TRAITS<A>;
    const size_t N = nodes.size();
    const size_t K = components.size();
    out << "DEPGRAPH: (" << N << " atoms, " << K << " components)\n";
    // The three graph-wide property lines and the hcf/cyclic component words appear only when
    // negAndDisjEdges is false. Otherwise components get stratification and disjunction words
    // instead.
    if (!negAndDisjEdges) {
        out << "DEPGRAPH::isCyclic() : " << truth(isCyclic()) << '\n';
        out << "DEPGRAPH::isHCF() : " << truth(isHCF()) << '\n';
        out << "DEPGRAPH::isStronglyHCF() : " << truth(isStronglyHCF()) << '\n';
    }
    out << '\n';

    for (size_t n = 0; n < N; ++n) {
        // A slot without an atom prints nothing here, but it still has its row and its column in
        // the matrix below.
        if (!nodes[n]) continue;
        T::print(out, *nodes[n]);
        out << ' ';
    }
    out << '\n';

    // The adjacency matrix: how often j occurs in the successor list of i.
    std::vector<unsigned> count(N, 0);
    for (size_t i = 0; i < N; ++i) {
        // count is all zero at the start of each row. E.g. adjacency[i] = {2, 0, 2} with N = 3
        // prints "1 0 2 ", because duplicate successors are counted.
        for (unsigned j : adjacency[i]) ++count[j];
        for (size_t j = 0; j < N; ++j) out << count[j] << ' ';
        out << '\n';
        // Clearing only the entries this row touched returns count to all zero without refilling
        // all N entries.
        for (unsigned j : adjacency[i]) count[j] = 0;
    }
    out << '\n';

    for (unsigned c = 0; c < K; ++c) {
        out << "COMPONENT " << c + 1 << ':';
        if (negAndDisjEdges) {
            out << (isComponentNotStratified(c) ? "  not stratified" : "  stratified");
            out << (isComponentDisjunctive(c) ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isComponentHCF(c) ? "  hcf" : "  not hcf");
            out << (isComponentStronglyHCF(c) ? "  strongly hcf" : "  not strongly hcf");
            out << (isComponentCyclic(c) ? "  cyclic" : "  acyclic");
        }
        out << "\n   { ";
        bool first = true;
        for (unsigned n : components[c]) {
            if (!first) out << " , ";
            first = false;
            T::printMember(out, *nodes[n], byPredicate);
        }
        out << " }\n";
        for (const RULE_TYPE* rule : subprograms[c].rules) printRule(out, *rule);
        // componentConstraints may hold fewer entries than there are components; any later
        // component then prints no constraint lines.
        if (c < componentConstraints.size())
            for (const CONSTRAINT_TYPE& constraint : componentConstraints[c]) printConstraint(out, constraint);
    }
}

// debug is defined in this file, so only these two atom types get it.
template void DEPGRAPH<ATOM>::debug(std::ostream&) const;
template void DEPGRAPH<GATOM>::debug(std::ostream&) const;

void testDEPGRAPH(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                  const std::vector<GRULE>& groundRules, const std::vector<GCONSTRAINT>& groundConstraints,
                  std::ostream& out) {
    // Two predicate-level graphs and two ground graphs. One of each has negation and disjunction
    // edges. The nonground graph without them uses the special ordering, and the ground graph
    // without them is built with no flags.
    const DEPGRAPH<ATOM> withEdges(rules, constraints, DG_BY_PREDICATE | DG_NEG_AND_DISJ_EDGES);
    const DEPGRAPH<ATOM> ordered(rules, constraints, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    const DEPGRAPH<GATOM> groundWithEdges(groundRules, groundConstraints, DG_NEG_AND_DISJ_EDGES);
    const DEPGRAPH<GATOM> ground(groundRules, groundConstraints, 0);

    out << "The nonground DG without negation and disjunction uses Tarvel's ordering.\n";
    const auto section = [&out](const char* header, const auto& graph) {
        out << header << " negations and disjunctions:\n\n";
        graph.debug(out);
        out << "\n\n";
    };
    section("DG with", withEdges);
    section("DG without", ordered);
    section("GDG with", groundWithEdges);
    section("GDG without", ground);
}

}  // namespace quarn
