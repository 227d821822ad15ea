#!/usr/bin/env python3
"""Instances for the search benchmark, written as rule files.

    gen.py FAMILY SIZE [SEED] > file.lp

Families:
  sat       random 3-SAT with 4.26 * SIZE clauses (near the satisfiability
            threshold), as a normal program: a guess "x :- not nx. nx :- not
            x." per variable and one constraint per clause
  sat3      the same with 3.0 * SIZE clauses (almost always satisfiable)
  colour    3-colouring of a random graph with SIZE nodes and 2 * SIZE
            edges (average degree 4, below the colourability threshold)
  hamilton  a Hamiltonian cycle through a random graph with SIZE nodes, a
            ring through all of them (so one exists) and 2 * SIZE further
            edges: a choice of edges, one in and one out per node, and
            reachability from the first node
  pairs     SIZE independent disjunctions "aI v bI.": the search nests
            SIZE choices before its first answer set (its depth)
"""
import random
import sys


def random_edges(n, m, rnd, directed):
    edges = set()
    while len(edges) < m:
        a, b = rnd.randrange(n), rnd.randrange(n)
        if a == b:
            continue
        if not directed:
            a, b = min(a, b), max(a, b)
        edges.add((a, b))
    return sorted(edges)


def sat(n, ratio, rnd):
    out = [f"x{v} :- not nx{v}. nx{v} :- not x{v}." for v in range(n)]
    for _ in range(int(ratio * n)):
        # The clause is violated when each of its literals is false.
        lits = [(f"nx{v}" if rnd.random() < 0.5 else f"x{v}") for v in rnd.sample(range(n), 3)]
        out.append(":- " + ", ".join(lits) + ".")
    return out


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    out = []
    if family == "sat":
        out += sat(size, 4.26, rnd)
    elif family == "sat3":
        out += sat(size, 3.0, rnd)
    elif family == "colour":
        out += [f"node({i})." for i in range(size)]
        out += [f"e({a},{b})." for a, b in random_edges(size, 2 * size, rnd, False)]
        out += ["col(X,red) v col(X,green) v col(X,blue) :- node(X).",
                ":- e(X,Y), col(X,C), col(Y,C)."]
    elif family == "hamilton":
        ring = list(range(size))
        rnd.shuffle(ring)
        edges = {(ring[i], ring[(i + 1) % size]) for i in range(size)}
        edges |= set(random_edges(size, 2 * size, rnd, True))
        out += [f"node({i})." for i in range(size)]
        out += [f"e({a},{b})." for a, b in sorted(edges)]
        out += ["start(0).",
                "in(X,Y) v out(X,Y) :- e(X,Y).",
                ":- in(X,Y), in(X,Z), Y != Z.",
                ":- in(X,Y), in(Z,Y), X != Z.",
                "hasin(Y) :- in(X,Y).",
                ":- node(X), not hasin(X).",
                "reached(X) :- start(X).",
                "reached(Y) :- reached(X), in(X,Y).",
                ":- node(X), not reached(X)."]
    elif family == "pairs":
        out += [f"a{i} v b{i}." for i in range(size)]
    else:
        sys.exit(f"unknown family {family}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
