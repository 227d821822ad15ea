#!/usr/bin/env python3
"""Instances for the side-by-side benchmark, in two dialects.

    gen.py FAMILY SIZE DIALECT [SEED] > file

DIALECT is "quarn" (disjunction written "v") or "peer" (disjunction written
"|", the form the peer solver reads). Both files hold the same program; no
family uses weak constraints, aggregates or arithmetic, so the translation
is the disjunction symbol alone.

Families:
  colour    3-colouring of a random graph with SIZE nodes and 2 * SIZE edges
  hamilton  a Hamiltonian cycle through a random graph with SIZE nodes: a
            ring through all of them (so one exists) and 2 * SIZE further
            edges; one edge in and one out per node, reachability from node 0
  queens    SIZE queens on a SIZE x SIZE board; the diagonals are given as
            facts, so no arithmetic is needed
  qbf       2QBF "exists X forall Y phi", phi in DNF: SIZE existential and
            SIZE universal variables, 5 * SIZE terms of three literals,
            in the disjunctive encoding with saturation (head cycles, so
            every candidate goes through the stability check)
  tc        transitive closure of a chain of SIZE nodes (grounding only)
"""
import os
import random
import sys

# The random graphs are the search benchmark's, so both benchmarks draw the
# same instances for the same size and seed.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "search"))
from gen import random_edges  # noqa: E402


def colour(n, rnd):
    out = [f"node({i})." for i in range(n)]
    out += [f"e({a},{b})." for a, b in random_edges(n, 2 * n, rnd, False)]
    out += ["col(X,red) v col(X,green) v col(X,blue) :- node(X).",
            ":- e(X,Y), col(X,C), col(Y,C)."]
    return out


def hamilton(n, rnd):
    ring = list(range(n))
    rnd.shuffle(ring)
    edges = {(ring[i], ring[(i + 1) % n]) for i in range(n)}
    edges |= set(random_edges(n, 2 * n, rnd, True))
    out = [f"node({i})." for i in range(n)]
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
    return out


def queens(n, rnd):
    out = [f"row({i})." for i in range(n)]
    out += [f"d1({x},{y},{x + y}). d2({x},{y},{x - y + n})." for x in range(n) for y in range(n)]
    out += ["q(X,Y) v nq(X,Y) :- row(X), row(Y).",
            "hasq(X) :- q(X,Y).",
            ":- row(X), not hasq(X).",
            ":- q(X,Y), q(X,Z), Y != Z.",
            ":- q(X,Y), q(Z,Y), X != Z.",
            ":- q(X1,Y1), q(X2,Y2), X1 != X2, d1(X1,Y1,D), d1(X2,Y2,D).",
            ":- q(X1,Y1), q(X2,Y2), X1 != X2, d2(X1,Y1,D), d2(X2,Y2,D)."]
    return out


def qbf(n, rnd):
    out = [f"x{i} v nx{i}." for i in range(n)]
    out += [f"y{i} v ny{i}." for i in range(n)]
    out += [f"y{i} :- w. ny{i} :- w." for i in range(n)]
    names = [f"x{i}" for i in range(n)] + [f"y{i}" for i in range(n)]
    for _ in range(5 * n):
        lits = [("n" if rnd.random() < 0.5 else "") + v for v in rnd.sample(names, 3)]
        out.append("w :- " + ", ".join(lits) + ".")
    out.append(":- not w.")
    return out


def tc(n, rnd):
    out = [f"e({i},{i + 1})." for i in range(n - 1)]
    out += ["tc(X,Y) :- e(X,Y).", "tc(X,Y) :- e(X,Z), tc(Z,Y)."]
    return out


def main():
    family, size, dialect = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rnd = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    families = {"colour": colour, "hamilton": hamilton, "queens": queens, "qbf": qbf, "tc": tc}
    if family not in families or dialect not in ("quarn", "peer"):
        sys.exit(f"usage: gen.py {{{','.join(families)}}} SIZE {{quarn,peer}} [SEED]")
    text = "\n".join(families[family](size, rnd))
    if dialect == "peer":
        text = text.replace(" v ", " | ")
    print(text)


if __name__ == "__main__":
    main()
