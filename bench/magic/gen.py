#!/usr/bin/env python3
"""Reachability instances for the Magic Sets benchmark.

    gen.py FAMILY EDGES [SEED]

Families (each with the query p(1,X)? asking what node 1 reaches):
  chains-right  disjoint chains of 100 edges, p(X,Y) :- e(X,Z), p(Z,Y).
  chains-left   the same graph, p(X,Y) :- p(X,Z), e(Z,Y).
  random-left   a random directed graph with EDGES edges over 2*EDGES
                nodes, three of them leaving node 1 (most nodes are not
                reached from node 1),
                p(X,Y) :- p(X,Z), e(Z,Y).
"""
import random
import sys


def main():
    family, edges = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rng = random.Random(seed)
    out = []
    if family.startswith("chains"):
        length = 100
        node = 1
        for start in range(0, edges, length):
            for i in range(min(length, edges - start)):
                out.append(f"e({node + i},{node + i + 1}).")
            node += length + 1
    elif family == "random-left":
        nodes = 2 * edges
        for i in range(edges):
            source = 1 if i < 3 else rng.randint(1, nodes)
            out.append(f"e({source},{rng.randint(1, nodes)}).")
    else:
        sys.exit(f"unknown family {family}")
    print("\n".join(out))
    print("p(X,Y) :- e(X,Y).")
    if family == "chains-right":
        print("p(X,Y) :- e(X,Z), p(Z,Y).")
    else:
        print("p(X,Y) :- p(X,Z), e(Z,Y).")
    print("p(1,X)?")


if __name__ == "__main__":
    main()
