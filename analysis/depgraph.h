// DEPGRAPH: the dependency graph of a program and its strongly connected
// components, over predicates (DEPGRAPH<ATOM>, built on the rules as parsed
// and rewritten) or over ground atoms (DEPGRAPH<GATOM>, built on ground rules).
//
// Built by: the driver (the grounder's component order, the head-cycle-free
// test, the "--depgraph" listing), the model generator, the model checker and
// the planning front-end, each with its own flags (DG_* below). Read by: the
// grounder (components in evaluation order, subprograms), the finite-domain
// check, the model generator and checker (components, cyclic/HCF tests).
// Lifecycle: complete when the constructor returns; afterwards only the
// lazily computed special-edge flags and the property caches change. The
// graph points into the rule vector it was built from (node atoms, subprogram
// rules): that vector must not change while the graph lives.
//
// Basic idea. A node is a predicate index (ATOM) or a ground-atom number
// (GATOM); an adjacency entry u -> v means that v depends on u (u in a body,
// v in the head of one rule). An iterative Tarjan search numbers the
// components as they close, dependents first; the numbering is then reversed
// per weakly connected part, so a component never comes before one it
// depends on. DG_SPECIAL_ORDERING additionally moves a component used under
// negation before its users whenever no cycle forbids it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <utility>
#include <vector>

#include "core/rule.h"

namespace quarn {

// Constructor flags.
// The head-in-body test compares predicates; the listing names members by predicate.
inline constexpr unsigned long DG_BY_PREDICATE = 0x1;
// Negative body literals and head-head pairs also enter the adjacency lists.
inline constexpr unsigned long DG_NEG_AND_DISJ_EDGES = 0x10;
// Constraints join their literals' nodes into one component.
inline constexpr unsigned long DG_INSERT_CONSTRAINTS = 0x100;
// Constraints are not distributed over the components.
inline constexpr unsigned long DG_NO_COMPONENT_CONSTRAINTS = 0x1000;
// Components are reordered so that negative dependencies between components
// are respected where no cycle forbids it.
inline constexpr unsigned long DG_SPECIAL_ORDERING = 0x10000;

// componentOf of a node number that has no node.
inline constexpr unsigned DG_NO_COMPONENT = ~0u;

// Lists of unsigned numbers stored back to back (compressed rows): list i is
// items[offsets[i], offsets[i+1]). Used for the successor lists of the nodes
// and for the node lists of the components.
class NODE_LISTS {
public:
    // Builds `listCount` lists from (list, item) pairs; each list keeps the
    // items in the order of the pairs (a stable counting sort).
    void build(size_t listCount, const std::vector<std::pair<unsigned, unsigned>>& entries);

    size_t size() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<const unsigned> operator[](size_t i) const {
        return {items.data() + offsets[i], items.data() + offsets[i + 1]};
    }
    // Total number of items over all lists.
    size_t itemCount() const { return items.size(); }

    class const_iterator {
    public:
        const_iterator(const NODE_LISTS* l, size_t i) : lists(l), i(i) {}
        std::span<const unsigned> operator*() const { return (*lists)[i]; }
        const_iterator& operator++() {
            ++i;
            return *this;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i == b.i; }

    private:
        const NODE_LISTS* lists;
        size_t i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::vector<size_t> offsets;   // [0, size()]
    std::vector<unsigned> items;   // [0, itemCount())
};

// The successor lists of a graph: entry v in list u means that v depends on u.
// Duplicates and self-loops are kept.
using ADJACENCY_LIST = NODE_LISTS;

// The strongly connected components of the graph over the numbers
// [0, count) whose successor lists the (u, v) pairs give (v a successor of
// u): the component of every number, components numbered in the order the
// search closes them, each after those its members' successors lie in.
// The search DEPGRAPH runs, for graphs of any other kind.
std::vector<unsigned> searchComponents(size_t count, const std::vector<std::pair<unsigned, unsigned>>& edges);

template <typename A>
class DEPGRAPH {
public:
    using LITERAL_TYPE = TLITERAL<A>;
    using RULE_TYPE = TRULE<A, LITERAL_TYPE>;
    using CONSTRAINT_TYPE = TCONSTRAINT<LITERAL_TYPE>;
    using PROGRAM_TYPE = TPROGRAM<A, LITERAL_TYPE>;
    using RULES = std::vector<RULE_TYPE>;
    using CONSTRAINTS = std::vector<CONSTRAINT_TYPE>;

    // A negative dependency (kind 0: from a negated body atom to a head atom
    // of the same rule) or a link between neighbouring head atoms of one rule
    // (kind 1, recorded in both directions; the head atoms form a chain, so a
    // head costs memory linear in its length). Kept whether or not it
    // entered the adjacency lists.
    struct EDGE {
        unsigned from;
        unsigned to;
        int kind;
    };
    static constexpr int NEGATIVE_EDGE = 0;
    static constexpr int DISJUNCTIVE_EDGE = 1;

    // Builds the whole graph: nodes, edges, components in evaluation order,
    // subprograms and (unless DG_NO_COMPONENT_CONSTRAINTS) component
    // constraints. Never fails; the empty program gives an empty graph.
    DEPGRAPH(const RULES& rules, const CONSTRAINTS& constraints, unsigned long flags);
    DEPGRAPH(const DEPGRAPH&) = delete;
    DEPGRAPH& operator=(const DEPGRAPH&) = delete;
    ~DEPGRAPH() = default;

    // The node number of an atom: its predicate index (an aggregate literal
    // stands for the predicate of the first literal of its conjunction), or
    // the ground-atom number.
    static unsigned nodeOf(const A& atom);
    // Size of the node table: one more than the largest node number.
    size_t nodeCount() const { return nodes.size(); }
    bool hasNode(unsigned n) const { return n < nodes.size() && nodes[n] != nullptr; }
    size_t componentCount() const { return components.size(); }
    // Component of a node number; DG_NO_COMPONENT when it has no node.
    unsigned componentOfNode(unsigned n) const { return n < componentOf.size() ? componentOf[n] : DG_NO_COMPONENT; }
    // Component of an atom (through nodeOf); DG_NO_COMPONENT when none.
    unsigned componentOfAtom(const A& atom) const { return componentOfNode(nodeOf(atom)); }

    // Per-component flags "not stratified" (a negative edge inside the
    // component) and "disjunctive" (two head atoms of one rule inside it).
    // Computed on first use; computeSpecialEdges may be called at any time
    // and does nothing the second time.
    void computeSpecialEdges() const;
    bool hasSpecialEdges() const { return specialEdgesComputed; }
    bool isComponentNotStratified(unsigned c) const;
    bool isComponentDisjunctive(unsigned c) const;
    // Some rule of the component has a head atom (under DG_BY_PREDICATE: a
    // head predicate; in the ground graph then any body) in its body.
    bool isComponentSelfRecursive(unsigned c) const { return selfRecursive[c] != 0; }

    // Self-recursive, or at least two nodes.
    bool isComponentCyclic(unsigned c) const;
    // Not (cyclic and disjunctive).
    bool isComponentHCF(unsigned c) const;
    // Not self-recursive, and not (at least two nodes and disjunctive).
    bool isComponentStronglyHCF(unsigned c) const;
    // Whole-graph properties, computed at the first request and cached.
    bool isCyclic() const;          // some component is cyclic
    bool isHCF() const;             // every component is head-cycle-free
    bool isStronglyHCF() const;     // every component is strongly head-cycle-free

    // The listing of "--depgraph" (see depgraph_listing.cpp for the format).
    void debug(std::ostream& out) const;

    // ---- The graph, read directly by its users. ----
    ADJACENCY_LIST adjacency;      // one successor list per node number, [0, nodeCount())
    bool byPredicate = false;      // DG_BY_PREDICATE
    bool negAndDisjEdges = false;  // DG_NEG_AND_DISJ_EDGES
    // The first atom registered for each node number, null for a number
    // without a node; points into the rules (or a ground aggregate set).
    std::vector<const A*> nodes;                // [0, nodeCount())
    std::vector<unsigned char> selfRecursive;   // one flag per component
    std::vector<unsigned char> headInBody;      // one flag per rule, input order
    std::vector<EDGE> edges;                    // in creation order
    // One ascending node list per component, components in evaluation order.
    NODE_LISTS components;
    // Component of every node number, DG_NO_COMPONENT without a node.
    std::vector<unsigned> componentOf;          // [0, nodeCount())
    // One subprogram per component: rules[0, firstRecursive) are its exit
    // rules, the others its recursive rules, each part in input order. A rule
    // with head atoms in several components stands in each of them.
    std::vector<PROGRAM_TYPE> subprograms;
    // Copies of the constraints, each in the component of its latest literal.
    std::vector<CONSTRAINTS> componentConstraints;

private:
    void registerAtom(const A& atom);
    void readAtomsFromRules(const RULES& rules);
    void buildGraph(const RULES& rules, std::vector<std::pair<unsigned, unsigned>>& entries);
    void insertConstraintsIntoGraph(const CONSTRAINTS& constraints,
                                    std::vector<std::pair<unsigned, unsigned>>& entries) const;
    void searchAndGroup(std::vector<std::pair<unsigned, unsigned>>& weakEdges);
    void special_ordering(const std::vector<std::pair<unsigned, unsigned>>& weakEdges);
    void buildComponentLists();
    void computeAllComponentSubprograms(const RULES& rules);
    void computeAllComponentConstraints(const CONSTRAINTS& constraints);
    bool scanComponents(bool (DEPGRAPH::*test)(unsigned) const, bool found) const;

    // The head nodes of every rule with at least two head atoms, back to
    // back in rule order; head g ends at headGroupEnds[g]. Read by
    // computeSpecialEdges for the disjunctive flags.
    std::vector<unsigned> headGroups;
    std::vector<size_t> headGroupEnds;
    // Filled together by computeSpecialEdges; one byte per component.
    mutable std::vector<unsigned char> notStratified;
    mutable std::vector<unsigned char> disjunctive;
    mutable bool specialEdgesComputed = false;
    // -1 = not yet computed, else 0 or 1.
    mutable int cyclicCache = -1;
    mutable int hcfCache = -1;
    mutable int stronglyHcfCache = -1;
};

extern template class DEPGRAPH<ATOM>;
extern template class DEPGRAPH<GATOM>;

// Builds four graphs (rules with DG_BY_PREDICATE|DG_NEG_AND_DISJ_EDGES and
// with DG_BY_PREDICATE|DG_SPECIAL_ORDERING, ground rules with
// DG_NEG_AND_DISJ_EDGES and with no flags) and lists them on `out`: the
// "--depgraph" output. The driver ends the process afterwards.
void testDEPGRAPH(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                  const std::vector<GRULE>& groundRules, const std::vector<GCONSTRAINT>& groundConstraints,
                  std::ostream& out = std::cout);

}  // namespace quarn
