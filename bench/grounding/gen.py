#!/usr/bin/env python3
"""Instances for the grounding benchmark, written as rule files.

    gen.py FAMILY SIZE [SEED] > file.lp

Families:
  tc        transitive closure of a random graph, SIZE nodes, 3*SIZE edges
  chain     transitive closure of a chain of SIZE nodes (many iterations)
  triangle  triangles of a random graph (a three-way join with built-ins)
  colour    3-colouring of a random graph (disjunction and constraints)
  degree    node degrees with #count aggregates, and a stratified negation
"""
import random
import sys


def random_edges(n, m, rnd):
    edges = set()
    while len(edges) < m:
        a, b = rnd.randrange(n), rnd.randrange(n)
        if a != b:
            edges.add((a, b))
    return sorted(edges)


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    out = []
    if family == "tc":
        out += [f"e({a},{b})." for a, b in random_edges(size, 3 * size, rnd)]
        out += ["tc(X,Y) :- e(X,Y).", "tc(X,Z) :- tc(X,Y), e(Y,Z)."]
    elif family == "chain":
        out += [f"e({i},{i + 1})." for i in range(size)]
        out += ["tc(X,Y) :- e(X,Y).", "tc(X,Z) :- tc(X,Y), e(Y,Z)."]
    elif family == "triangle":
        out += [f"e({a},{b})." for a, b in random_edges(size, 8 * size, rnd)]
        out += ["tri(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X), X < Y, X < Z."]
    elif family == "colour":
        out += [f"node({i})." for i in range(size)]
        out += [f"e({a},{b})." for a, b in random_edges(size, 2 * size, rnd)]
        out += ["col(X,red) v col(X,green) v col(X,blue) :- node(X).",
                ":- e(X,Y), col(X,C), col(Y,C)."]
    elif family == "degree":
        out += [f"#maxint={size}."]
        out += [f"node({i})." for i in range(size)]
        out += [f"e({a},{b})." for a, b in random_edges(size, 4 * size, rnd)]
        out += ["deg(X,N) :- node(X), N = #count{Y : e(X,Y)}.",
                "hub(X) :- node(X), #count{Y : e(Y,X)} > 6.",
                "two(X,Z) :- e(X,Y), e(Y,Z).",
                "far(X,Y) :- node(X), node(Y), X < Y, not two(X,Y), not e(X,Y)."]
    else:
        sys.exit(f"unknown family {family}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
