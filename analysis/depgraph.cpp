// Construction of DEPGRAPH: nodes, edges, the component search and the
// component order; then the subprograms, component constraints, special
// edges and properties of each component. The listing is in
// depgraph_listing.cpp.
#include "depgraph.h"

#include <algorithm>
#include <unordered_set>

#include "depgraph_traits.h"

namespace quarn {

using ENTRIES = std::vector<std::pair<unsigned, unsigned>>;

void NODE_LISTS::build(size_t listCount, const ENTRIES& entries) {
    offsets.assign(listCount + 1, 0);
    for (const auto& [list, item] : entries) ++offsets[list + 1];
    for (size_t i = 0; i < listCount; ++i) offsets[i + 1] += offsets[i];
    items.resize(entries.size());
    std::vector<size_t> next(offsets.begin(), offsets.end() - 1);
    for (const auto& [list, item] : entries) items[next[list]++] = item;
}

namespace {

// What one component search produces.
struct COMPONENT_FACTORY {
    // Component of every searched number; DG_NO_COMPONENT for a number that
    // does not exist (such numbers form singleton components that are
    // skipped in the numbering).
    std::vector<unsigned> componentOf;
    unsigned componentCount = 0;
    // Null: every number exists.
    const std::vector<unsigned char>* exists = nullptr;
    unsigned skipped = 0;
    // When not null, receives the weak edges (v, w): edges into components
    // closed earlier, kept so that whenever adjacency edges lead from
    // component X to component Y, weak edges do too.
    ENTRIES* weakEdges = nullptr;
};

// Tarjan's search, numbering components in the order they close (so of two
// components joined by an edge, the one depended on closes last). The
// depth-first walk keeps an explicit stack of frames instead of recursing:
// ground graphs can be millions of nodes deep.
class DEPGRAPH_SCC {
public:
    DEPGRAPH_SCC(const ADJACENCY_LIST& graph, COMPONENT_FACTORY& factory)
        : graph(graph), factory(factory), index(graph.size(), 0), lowlink(graph.size(), 0),
          onStack(graph.size(), 0) {
        factory.componentOf.assign(graph.size(), DG_NO_COMPONENT);
    }

    // Searches from every unvisited number, in ascending order.
    void run() {
        for (unsigned n = 0; n < graph.size(); ++n)
            if (index[n] == 0) dfs(n);
    }

private:
    struct FRAME {
        unsigned node;
        unsigned next;  // position of the next successor to look at
    };

    void visit(unsigned v) {
        ++visitCounter;
        index[v] = lowlink[v] = visitCounter;
        stack.push_back(v);
        onStack[v] = 1;
        frames.push_back({v, 0});
    }

    void weakEdge(unsigned v, unsigned w) {
        if (factory.weakEdges) factory.weakEdges->emplace_back(v, w);
    }

    // Pops v's component when v is its root; true when it did.
    bool close(unsigned v) {
        if (lowlink[v] != index[v]) return false;
        ++componentCounter;
        unsigned u;
        do {
            u = stack.back();
            stack.pop_back();
            onStack[u] = 0;
            if (!factory.exists || (*factory.exists)[u]) {
                factory.componentOf[u] = componentCounter - factory.skipped - 1;
                factory.componentCount = std::max(factory.componentCount, componentCounter - factory.skipped);
            } else {
                factory.componentOf[u] = DG_NO_COMPONENT;
                ++factory.skipped;
            }
        } while (u != v);
        return true;
    }

    // The recursive search unrolled: a frame is resumed after its child
    // returns, and the child's result (closed or not, its lowlink) is applied
    // to the parent as the recursive version does right after the call.
    bool dfs(unsigned root) {
        visit(root);
        bool closed = false;
        while (!frames.empty()) {
            const unsigned v = frames.back().node;
            const std::span<const unsigned> successors = graph[v];
            if (frames.back().next < successors.size()) {
                const unsigned w = successors[frames.back().next++];
                if (index[w] == 0) {
                    visit(w);
                } else if (index[w] < index[v]) {
                    if (onStack[w])
                        lowlink[v] = std::min(lowlink[v], index[w]);
                    else if (index[w] < lowlink[v])
                        weakEdge(v, w);
                }
                // Otherwise a self-loop or a node visited after v: nothing.
                continue;
            }
            closed = close(v);
            frames.pop_back();
            if (!frames.empty()) {
                const unsigned parent = frames.back().node;
                if (closed) weakEdge(parent, v);
                lowlink[parent] = std::min(lowlink[parent], lowlink[v]);
            }
        }
        return closed;
    }

    const ADJACENCY_LIST& graph;
    COMPONENT_FACTORY& factory;
    unsigned componentCounter = 0;
    unsigned visitCounter = 0;
    std::vector<unsigned> index;    // visit number, 0 = not yet visited
    std::vector<unsigned> lowlink;
    std::vector<unsigned char> onStack;
    std::vector<unsigned> stack;
    std::vector<FRAME> frames;
};

}  // namespace

// One search over a graph in which every number exists.
std::vector<unsigned> searchComponents(size_t count, const ENTRIES& entries) {
    ADJACENCY_LIST graph;
    graph.build(count, entries);
    COMPONENT_FACTORY factory;
    DEPGRAPH_SCC(graph, factory).run();
    return std::move(factory.componentOf);
}

template <typename A>
unsigned DEPGRAPH<A>::nodeOf(const A& atom) {
    return DEPGRAPH_TRAITS<A>::node(atom);
}

template <typename A>
DEPGRAPH<A>::DEPGRAPH(const RULES& rules, const CONSTRAINTS& constraints, unsigned long f) {
    byPredicate = (f & DG_BY_PREDICATE) != 0;
    negAndDisjEdges = (f & DG_NEG_AND_DISJ_EDGES) != 0;
    readAtomsFromRules(rules);
    {
        ENTRIES entries;  // (list, successor) in order of creation
        buildGraph(rules, entries);
        if (f & DG_INSERT_CONSTRAINTS) insertConstraintsIntoGraph(constraints, entries);
        adjacency.build(nodes.size(), entries);
    }
    ENTRIES weakEdges;
    searchAndGroup(weakEdges);
    if (f & DG_SPECIAL_ORDERING) special_ordering(weakEdges);
    buildComponentLists();
    computeAllComponentSubprograms(rules);
    if (!(f & DG_NO_COMPONENT_CONSTRAINTS)) computeAllComponentConstraints(constraints);
}

template <typename A>
void DEPGRAPH<A>::registerAtom(const A& atom) {
    const A& shown = DEPGRAPH_TRAITS<A>::registered(atom);
    const unsigned n = DEPGRAPH_TRAITS<A>::node(atom);
    if (n >= nodes.size()) nodes.resize(size_t(n) + 1, nullptr);
    if (!nodes[n]) nodes[n] = &shown;
}

template <typename A>
void DEPGRAPH<A>::readAtomsFromRules(const RULES& rules) {
    for (const RULE_TYPE& rule : rules) {
        if (const auto* head = rule.getHead())
            for (const A& h : *head) registerAtom(h);
        if (const auto* body = rule.getBody())
            for (const LITERAL_TYPE& b : *body) registerAtom(b.getAtom());
    }
}

template <typename A>
void DEPGRAPH<A>::buildGraph(const RULES& rules, ENTRIES& entries) {
    using T = DEPGRAPH_TRAITS<A>;
    static const std::vector<A> noHead;
    headInBody.assign(rules.size(), 0);
    for (size_t i = 0; i < rules.size(); ++i) {
        const auto* headPtr = rules[i].getHead();
        const std::vector<A>& head = headPtr ? *headPtr : noHead;
        // Head atoms are linked in a chain of kind-1 edges (a pair for two
        // atoms): a pair per two head atoms would make a head of n atoms cost
        // n^2 memory. Whether two head atoms share a component is read from
        // headGroups instead (computeSpecialEdges).
        if (head.size() >= 2) {
            for (const A& h : head) headGroups.push_back(T::node(h));
            headGroupEnds.push_back(headGroups.size());
            for (size_t j = 0; j + 1 < head.size(); ++j) {
                const unsigned nj = T::node(head[j]);
                const unsigned nk = T::node(head[j + 1]);
                edges.push_back({nj, nk, DISJUNCTIVE_EDGE});
                edges.push_back({nk, nj, DISJUNCTIVE_EDGE});
            }
        }
        // The pairs in the lists shape the search order and the "--depgraph"
        // matrix, which lists every pair anyway; only that listing asks for
        // them.
        if (negAndDisjEdges) {
            for (size_t j = 0; j < head.size(); ++j) {
                for (size_t k = j + 1; k < head.size(); ++k) {
                    entries.emplace_back(T::node(head[k]), T::node(head[j]));
                    entries.emplace_back(T::node(head[j]), T::node(head[k]));
                }
            }
        }
        const auto* body = rules[i].getBody();
        if (!body) continue;
        for (const LITERAL_TYPE& b : *body) {
            const A& batom = b.getAtom();
            const unsigned nb = T::node(batom);
            const bool entersLists = !b.isNegative() || negAndDisjEdges ||
                                     (T::negatedAggregateEntersLists && T::isAggregate(batom));
            for (const A& h : head) {
                if (T::headInBody(h, batom, byPredicate)) headInBody[i] = 1;
                if (entersLists) entries.emplace_back(nb, T::node(h));
                if (b.isNegative()) edges.push_back({nb, T::node(h), NEGATIVE_EDGE});
            }
            // The aggregate depends on the atoms of its ground set: one entry
            // per element and head atom (the lists of the elements receive
            // nothing else from this literal, so their order is as if the
            // entries were made head by head).
            if (head.empty()) continue;
            T::forEachSetElement(batom, [&](const auto& element) {
                registerAtom(element);
                for (size_t k = 0; k < head.size(); ++k) entries.emplace_back(T::node(element), nb);
            });
        }
    }
}

template <typename A>
void DEPGRAPH<A>::insertConstraintsIntoGraph(const CONSTRAINTS& constraints, ENTRIES& entries) const {
    for (const CONSTRAINT_TYPE& constraint : constraints) {
        bool haveHub = false;
        unsigned hub = 0;
        for (const LITERAL_TYPE& l : constraint.getBody()) {
            const unsigned n = nodeOf(l.getAtom());
            if (!hasNode(n)) continue;
            if (!haveHub) {
                hub = n;
                haveHub = true;
            } else {
                entries.emplace_back(hub, n);
                entries.emplace_back(n, hub);
            }
        }
    }
}

// First search, then grouping: the components of each weakly connected part
// are made consecutive, each part numbered so that a component comes after
// every component it depends on; the part holding the smallest node number
// comes last.
template <typename A>
void DEPGRAPH<A>::searchAndGroup(ENTRIES& weakEdges) {
    std::vector<unsigned char> exists(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) exists[n] = nodes[n] != nullptr;
    COMPONENT_FACTORY first;
    first.exists = &exists;
    first.weakEdges = &weakEdges;
    DEPGRAPH_SCC(adjacency, first).run();
    componentOf = std::move(first.componentOf);
    const unsigned K = first.componentCount;
    if (K == 0) return;

    ENTRIES undirected;
    undirected.reserve(2 * weakEdges.size());
    for (const auto& [a, b] : weakEdges) {
        undirected.emplace_back(componentOf[a], componentOf[b]);
        undirected.emplace_back(componentOf[b], componentOf[a]);
    }
    const std::vector<unsigned> group = searchComponents(K, undirected);

    // Position: by group, inside a group by ascending component number.
    std::vector<unsigned> next(K + 1, 0);
    for (unsigned c = 0; c < K; ++c) ++next[group[c] + 1];
    for (unsigned g = 0; g < K; ++g) next[g + 1] += next[g];
    std::vector<unsigned> renumber(K);
    for (unsigned c = 0; c < K; ++c) renumber[c] = K - 1 - next[group[c]]++;
    for (unsigned& c : componentOf)
        if (c != DG_NO_COMPONENT) c = renumber[c];
}

// Moves a component whose nodes another component uses under negation before
// that component, unless both lie on a cycle of negative and ordinary
// dependencies between components; such a cycle keeps its relative order.
template <typename A>
void DEPGRAPH<A>::special_ordering(const ENTRIES& weakEdges) {
    unsigned M = 0;
    for (unsigned c : componentOf)
        if (c != DG_NO_COMPONENT) M = std::max(M, c + 1);
    ENTRIES entries;
    std::unordered_set<uint64_t> joined;  // component pairs already linked, c * M + d
    for (const EDGE& e : edges) {
        if (e.kind != NEGATIVE_EDGE) continue;
        const unsigned c = componentOf[e.from];
        const unsigned d = componentOf[e.to];
        if (c == d) continue;
        if (joined.count(uint64_t(c) * M + d) || joined.count(uint64_t(d) * M + c)) continue;
        joined.insert(uint64_t(c) * M + d);
        entries.emplace_back(c, d);
    }
    if (entries.empty()) return;
    for (const auto& [a, b] : weakEdges) entries.emplace_back(componentOf[a], componentOf[b]);
    const std::vector<unsigned> group = searchComponents(M, entries);

    // Position: by group, inside a group from the highest current number down.
    std::vector<unsigned> next(M + 1, 0);
    for (unsigned c = 0; c < M; ++c) ++next[group[c] + 1];
    for (unsigned g = 0; g < M; ++g) next[g + 1] += next[g];
    std::vector<unsigned> renumber(M);
    for (unsigned c = M; c-- > 0;) renumber[c] = M - 1 - next[group[c]]++;
    for (unsigned& c : componentOf)
        if (c != DG_NO_COMPONENT) c = renumber[c];
}

template <typename A>
void DEPGRAPH<A>::buildComponentLists() {
    unsigned K = 0;
    ENTRIES entries;
    for (unsigned n = 0; n < componentOf.size(); ++n) {
        if (componentOf[n] == DG_NO_COMPONENT) continue;
        K = std::max(K, componentOf[n] + 1);
        entries.emplace_back(componentOf[n], n);
    }
    components.build(K, entries);
}

// One pass over the rules: each rule goes to the component of every head
// atom, as a recursive rule there when a positive, non-aggregate body
// literal lies in that component, else as an exit rule. The rules are then
// laid out exit rules first, each part in input order.
template <typename A>
void DEPGRAPH<A>::computeAllComponentSubprograms(const RULES& rules) {
    using T = DEPGRAPH_TRAITS<A>;
    const size_t K = components.size();
    selfRecursive.assign(K, 0);
    subprograms.assign(K, PROGRAM_TYPE{});

    struct PLACEMENT {
        unsigned component;
        unsigned rule;
        bool recursive;
    };
    std::vector<PLACEMENT> placements;
    std::vector<unsigned char> recursive(K, 0);  // the rule is recursive in c
    std::vector<unsigned char> listed(K, 0);     // c is in headComponents
    std::vector<unsigned> headComponents;
    std::vector<unsigned> exitCount(K, 0), ruleCount(K, 0);

    for (size_t i = 0; i < rules.size(); ++i) {
        if (const auto* head = rules[i].getHead()) {
            for (const A& h : *head) {
                const unsigned c = componentOf[T::node(h)];
                if (headInBody[i]) selfRecursive[c] = 1;
                if (!listed[c]) {
                    headComponents.push_back(c);
                    recursive[c] = 0;
                    listed[c] = 1;
                }
            }
        }
        if (const auto* body = rules[i].getBody()) {
            for (auto it = body->pos_begin(); it != body->pos_end(); ++it)
                if (!T::isAggregate(it->getAtom())) recursive[componentOf[T::node(it->getAtom())]] = 1;
        }
        for (unsigned c : headComponents) {
            placements.push_back({c, unsigned(i), recursive[c] != 0});
            ++ruleCount[c];
            if (!recursive[c]) ++exitCount[c];
            listed[c] = 0;
        }
        headComponents.clear();
    }

    for (size_t c = 0; c < K; ++c) {
        subprograms[c].rules.resize(ruleCount[c]);
        subprograms[c].firstRecursive = exitCount[c];
    }
    // Cursors: exit rules fill from 0, recursive rules from firstRecursive.
    std::vector<unsigned>& nextExit = ruleCount;
    std::vector<unsigned>& nextRecursive = exitCount;
    std::fill(nextExit.begin(), nextExit.end(), 0u);
    for (const PLACEMENT& p : placements) {
        // TPROGRAM holds mutable rule pointers; the graph itself never writes
        // through them.
        RULE_TYPE* rule = const_cast<RULE_TYPE*>(&rules[p.rule]);
        const unsigned slot = p.recursive ? nextRecursive[p.component]++ : nextExit[p.component]++;
        subprograms[p.component].rules[slot] = rule;
    }
}

// Each constraint goes to the latest component among its literals' nodes. A
// positive literal without a node can never be true, so such a constraint
// goes nowhere; a negated one is simply ignored.
template <typename A>
void DEPGRAPH<A>::computeAllComponentConstraints(const CONSTRAINTS& constraints) {
    const size_t K = components.size();
    componentConstraints.assign(K, CONSTRAINTS{});
    if (K == 0) return;
    for (const CONSTRAINT_TYPE& constraint : constraints) {
        bool placed = false, dropped = false;
        unsigned latest = 0;
        for (const LITERAL_TYPE& l : constraint.getBody()) {
            const unsigned n = nodeOf(l.getAtom());
            if (hasNode(n)) {
                if (!placed || componentOf[n] > latest) latest = componentOf[n];
                placed = true;
            } else if (!l.isNegative()) {
                dropped = true;
                break;
            }
        }
        if (placed && !dropped) componentConstraints[latest].push_back(constraint);
    }
}

template <typename A>
void DEPGRAPH<A>::computeSpecialEdges() const {
    if (specialEdgesComputed) return;
    const size_t K = components.size();
    notStratified.assign(K, 0);
    disjunctive.assign(K, 0);
    for (const EDGE& e : edges) {
        if (e.kind != NEGATIVE_EDGE) continue;
        const unsigned c = componentOf[e.from];
        if (c == componentOf[e.to]) notStratified[c] = 1;
    }
    // Disjunctive: two head atoms of one rule in the component. A component
    // seen twice within one head is marked (stamp = head number + 1).
    std::vector<size_t> seenInHead(K, 0);
    size_t from = 0;
    for (size_t g = 0; g < headGroupEnds.size(); ++g) {
        for (size_t i = from; i < headGroupEnds[g]; ++i) {
            const unsigned c = componentOf[headGroups[i]];
            if (seenInHead[c] == g + 1) disjunctive[c] = 1;
            seenInHead[c] = g + 1;
        }
        from = headGroupEnds[g];
    }
    specialEdgesComputed = true;
}

template <typename A>
bool DEPGRAPH<A>::isComponentNotStratified(unsigned c) const {
    computeSpecialEdges();
    return notStratified[c] != 0;
}

template <typename A>
bool DEPGRAPH<A>::isComponentDisjunctive(unsigned c) const {
    computeSpecialEdges();
    return disjunctive[c] != 0;
}

template <typename A>
bool DEPGRAPH<A>::isComponentCyclic(unsigned c) const {
    return selfRecursive[c] || components[c].size() >= 2;
}

template <typename A>
bool DEPGRAPH<A>::isComponentHCF(unsigned c) const {
    return !(isComponentCyclic(c) && isComponentDisjunctive(c));
}

template <typename A>
bool DEPGRAPH<A>::isComponentStronglyHCF(unsigned c) const {
    return !selfRecursive[c] && !(components[c].size() >= 2 && isComponentDisjunctive(c));
}

// True when some component's test gives `found`; scans in component order
// and stops at the first such component.
template <typename A>
bool DEPGRAPH<A>::scanComponents(bool (DEPGRAPH::*test)(unsigned) const, bool found) const {
    for (unsigned c = 0; c < components.size(); ++c)
        if ((this->*test)(c) == found) return true;
    return false;
}

template <typename A>
bool DEPGRAPH<A>::isCyclic() const {
    if (cyclicCache < 0) cyclicCache = scanComponents(&DEPGRAPH::isComponentCyclic, true);
    return cyclicCache != 0;
}

template <typename A>
bool DEPGRAPH<A>::isHCF() const {
    if (hcfCache < 0) hcfCache = !scanComponents(&DEPGRAPH::isComponentHCF, false);
    return hcfCache != 0;
}

template <typename A>
bool DEPGRAPH<A>::isStronglyHCF() const {
    if (stronglyHcfCache < 0) stronglyHcfCache = !scanComponents(&DEPGRAPH::isComponentStronglyHCF, false);
    return stronglyHcfCache != 0;
}

template class DEPGRAPH<ATOM>;
template class DEPGRAPH<GATOM>;

}  // namespace quarn
