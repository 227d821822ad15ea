#!/usr/bin/env python3
"""Instances for the model check benchmark and its differential run.

    gen.py FAMILY SIZE [SEED] > file.lp

Families:
  random    a random disjunctive program over SIZE atoms with head cycles
            (a v b :- ..., a :- b, b :- a), negation, constraints and weak
            constraints, so that candidates reach the solver of the check
  qbf       2QBF "exists X forall Y phi" in the saturation encoding, SIZE
            universal and SIZE / 2 existential variables, 3 * SIZE terms,
            every term with one existential and two universal literals
            (no term decided by the existential guess alone)
  companies strategic companies: SIZE companies, each produced good by two
            of them, some companies controlled by three others
"""
import random
import sys


def random_program(n, rnd):
    atoms = [f"a{i}" for i in range(n)]
    out = []

    def lit():
        a = rnd.choice(atoms)
        return ("not " + a) if rnd.random() < 0.3 else a

    def rule(head, body):
        return head + (" :- " + ", ".join(body) if body else "") + "."

    # Head cycles: a disjunction whose atoms also derive one another.
    for _ in range(max(1, n // 4)):
        group = rnd.sample(atoms, rnd.randint(2, 3))
        out.append(rule(" v ".join(group), [lit() for _ in range(rnd.randint(0, 1))]))
        for i, a in enumerate(group):
            extra = [lit()] if rnd.random() < 0.3 else []
            out.append(rule(a, [group[(i + 1) % len(group)]] + extra))
    # Further disjunctions and normal rules.
    for _ in range(max(1, n // 4)):
        out.append(rule(" v ".join(rnd.sample(atoms, 2)), [lit() for _ in range(rnd.randint(0, 2))]))
    for _ in range(n // 2):
        out.append(rule(rnd.choice(atoms), [lit() for _ in range(rnd.randint(1, 2))]))
    for _ in range(rnd.randint(0, 2)):
        out.append(rule("", [lit() for _ in range(2)]))
    if rnd.random() < 0.3:
        out.append(":~ " + rnd.choice(atoms) + ". [1:1]")
    return out


def qbf(n, rnd):
    ne = max(1, n // 2)
    out = [f"x{i} v nx{i}." for i in range(ne)]
    out += [f"y{i} v ny{i}." for i in range(n)]
    out += [f"y{i} :- w. ny{i} :- w." for i in range(n)]
    for _ in range(3 * n):
        vs = [f"x{rnd.randrange(ne)}"] + [f"y{i}" for i in rnd.sample(range(n), 2)]
        out.append("w :- " + ", ".join(("n" if rnd.random() < 0.5 else "") + v for v in vs) + ".")
    out.append(":- not w.")
    return out


def companies(n, rnd):
    out = []
    for g in range(2 * n):
        a, b = rnd.sample(range(n), 2)
        out.append(f"prod(g{g},c{a},c{b}).")
    for c in range(n):
        if rnd.random() < 0.4:
            a, b, d = rnd.sample([x for x in range(n) if x != c], 3)
            out.append(f"contr(c{c},c{a},c{b},c{d}).")
    out += ["strat(X) v strat(Y) :- prod(G,X,Y).",
            "strat(W) :- contr(W,X,Y,Z), strat(X), strat(Y), strat(Z)."]
    return out


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    families = {"random": random_program, "qbf": qbf, "companies": companies}
    if family not in families:
        sys.exit(f"usage: gen.py {{{','.join(families)}}} SIZE [SEED]")
    print("\n".join(families[family](size, rnd)))


if __name__ == "__main__":
    main()
