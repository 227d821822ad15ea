#!/usr/bin/env python3
"""Differential check of two QUARN binaries on the reading of equalities and
on the Magic Sets rewriting: every printed line must agree.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Random programs of three sorts, ROUNDS of each (default 150):
  equalities  rules, constraints, weak constraints and queries whose bodies
              bind variables by equalities with values (repeated, chained,
              negated, against compound terms), with compound and list terms
              in heads and bodies and aggregates whose guards get bound;
              run for all answer sets, the instantiation and, with a query,
              brave and cautious reasoning
  magic       rules with long bodies mixing extensional, intensional,
              propositional and undefined predicates, negation, comparisons,
              arithmetic and aggregates, some with disjunctive heads, and a
              query with bound arguments; run with "--print-magic" (Magic
              Sets by default, "-ODMS", "-OMS"), brave and cautious reasoning
              (with -stats) and Magic Sets off
  long bodies rules and constraints with 32 to 150 body literals over a few
              variables: atoms of predicates with different numbers of facts,
              recursive atoms, comparisons and assignments, negation; run for
              all answer sets (with -stats++), the instantiation and its
              trace ("-OGo1" too, which leaves the order of the counts)
plus the golden cases of tests/regress/magic. Standard output, standard
error and the exit status are compared with times masked (as
bench/grounding/differential.py does). Prints each difference and a
closing line "N passed, N failed"; exits 1 on a difference.
"""
import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location("grounding_differential",
                                              os.path.join(ROOT, "bench", "grounding", "differential.py"))
gd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gd)


def equality_program(rnd):
    consts = ["0", "1", "2", "a", "b"]
    lines = ["dom(%s)." % c for c in consts]
    lines += ["r(%s,%s)." % (rnd.choice(consts), rnd.choice(consts)) for _ in range(4)]
    lines += ["s(f(%s,%s))." % (rnd.choice(consts), rnd.choice(consts)) for _ in range(3)]
    variables = ["X", "Y", "Z", "W"]

    def term(depth=0):
        k = rnd.random()
        if k < 0.5 or depth > 1:
            return rnd.choice(variables)
        if k < 0.7:
            return rnd.choice(consts)
        if k < 0.85:
            return "f(%s,%s)" % (term(depth + 1), term(depth + 1))
        return "[%s,%s]" % (term(depth + 1), term(depth + 1))

    fresh = iter(range(1000))

    def body():
        lits = ["dom(%s)" % v for v in variables]
        for _ in range(rnd.randint(1, 5)):
            k = rnd.random()
            if k < 0.35:
                lits.append("%s = %s" % (rnd.choice(variables), rnd.choice(consts)))
            elif k < 0.5:
                lits.append("%s = %s" % (rnd.choice(consts), rnd.choice(variables)))
            elif k < 0.6:
                lits.append("%s = %s" % (rnd.choice(variables), rnd.choice(variables)))
            elif k < 0.67:
                lits.append("not %s = %s" % (rnd.choice(variables), rnd.choice(consts)))
            elif k < 0.75:
                lits.append("r(%s,%s)" % (rnd.choice(variables), rnd.choice(variables)))
            elif k < 0.82:
                lits.append("not t(%s)" % term())
            elif k < 0.9:
                u = "U%d" % next(fresh)
                lits.append("%s = #count{%s : r(%s,%s)}" % (rnd.choice(variables), u, u, rnd.choice(variables)))
            else:
                u = "U%d" % next(fresh)
                lits.append("%s <= #count{%s : r(%s,%s)} <= %s" % (rnd.choice(["0", "1"]), u, u,
                                                                  rnd.choice(variables), rnd.choice(variables)))
        rnd.shuffle(lits)
        return ", ".join(lits)

    for _ in range(rnd.randint(2, 5)):
        head = " v ".join("t(%s)" % term() for _ in range(rnd.randint(1, 2)))
        lines.append("%s :- %s." % (head, body()))
        if rnd.random() < 0.3:
            lines.append("u(%s) :- %s." % (term(), body()))
    if rnd.random() < 0.4:
        lines.append(":- %s, t(%s)." % (body(), term()))
    if rnd.random() < 0.4:
        lines.append(":~ %s, t(%s). [1:1]" % (body(), rnd.choice(variables)))
    query = None
    if rnd.random() < 0.4:
        query = "t(X), X = %s?" % rnd.choice(consts)
        lines.append(query)
    return "\n".join(lines) + "\n", query is not None


def magic_program(rnd):
    nodes = range(rnd.randint(3, 6))
    lines = ["#maxint = 8."] + ["dom(%d)." % n for n in nodes]
    lines += ["e(%d,%d)." % (rnd.choice(nodes), rnd.choice(nodes)) for _ in range(rnd.randint(3, 9))]
    lines += ["fe.", "w(%d)." % rnd.choice(nodes)]
    variables = ["X", "Y", "Z", "V", "W"]
    idb = {"p": 2, "q": 2, "r": 1, "pi": 0, "qi": 0}
    # Aggregates keep Magic Sets off, negation unless asked for explicitly.
    aggregates = rnd.random() < 0.15
    negation = rnd.random() < 0.6

    def atom(name, arity):
        if arity == 0:
            return name
        return "%s(%s)" % (name, ",".join(rnd.choice(variables + ["1"]) for _ in range(arity)))

    def body(head_vars):
        lits = []
        for _ in range(rnd.randint(3, 12)):
            k = rnd.random()
            if k < 0.25:
                lits.append(atom("e", 2))
            elif k < 0.5:
                name = rnd.choice(list(idb))
                lits.append(atom(name, idb[name]))
            elif k < 0.57:
                lits.append(rnd.choice(["fe", "pi", "qi", "undefined"]))
            elif k < 0.62:
                lits.append(atom("und", 2))
            elif k < 0.72 and negation:
                name = rnd.choice(["e", "p", "q", "r", "w"])
                lits.append("not " + atom(name, 2 if name in ("e", "p", "q") else 1))
            elif k < 0.8:
                lits.append("%s %s %s" % (rnd.choice(variables), rnd.choice(["<", "<=", "!=", ">"]),
                                          rnd.choice(variables)))
            elif k < 0.85:
                lits.append("%s = %s + 1" % (rnd.choice(variables), rnd.choice(variables)))
            elif k < 0.9 and aggregates:
                u = "U%d" % len(lits)
                lits.append("#count{%s : e(%s,%s)} > 0" % (u, u, rnd.choice(variables)))
            else:
                lits.append(atom("w", 1))
        # Every variable bound by a domain atom somewhere in the body.
        used = {v for v in variables if any(v in l for l in lits) or v in head_vars}
        lits += ["dom(%s)" % v for v in sorted(used)]
        rnd.shuffle(lits)
        return ", ".join(lits)

    for _ in range(rnd.randint(3, 7)):
        heads = rnd.sample(["p", "q", "r"], rnd.randint(1, 2 if rnd.random() < 0.3 else 1))
        head_atoms = [atom(h, idb[h]) for h in heads]
        head_vars = {v for v in variables if any(v in a for a in head_atoms)}
        lines.append("%s :- %s." % (" v ".join(head_atoms), body(head_vars)))
    lines.append("pi :- fe.")
    lines.append("qi :- not pi, p(1,1)." if negation else "qi :- pi, p(1,1).")
    lines.append("p(X,Y) :- e(X,Y).")
    lines.append("q(X,Y) :- p(X,Z), e(Z,Y).")
    lines.append("r(X) :- q(1,X).")
    lines.append(rnd.choice(["p(1,X)?", "q(1,X)?", "r(X)?", "p(X,2)?", "q(1,2)?", "p(1,X), r(X)?"]))
    return "\n".join(lines) + "\n"


def long_body_program(rnd):
    """Long bodies whose positive literals the grounder places by their
    numbers of candidates: ties, built-ins between atoms, recursive atoms
    (whose counts change from one Delta variant to the next) and atoms
    without candidates."""
    out = []
    # e<k>: k facts (e0 has none); binary b<k> likewise.
    for k in range(5):
        out.append(" ".join("e%d(%d)." % (k, i) for i in range(k)))
        out.append(" ".join("b%d(%d,%d)." % (k, i, (i + 1) % 3) for i in range(k)))
    out.append("r(0). r(1) v s(1). p(0) :- r(0).")
    builtins = rnd.random() < 0.7

    def atom(recursive_ok):
        r = rnd.random()
        x, y = "X%d" % rnd.randrange(4), "X%d" % rnd.randrange(4)
        if recursive_ok and r < 0.15:
            return "p(%s)" % x
        if r < 0.25:
            return "r(%s)" % x
        if r < 0.6:
            return "e%d(%s)" % (rnd.choice([1, 1, 2, 3, 4, 4, 0 if rnd.random() < 0.1 else 4]), x)
        return "b%d(%s,%s)" % (rnd.randrange(1, 5), x, y)

    def body(length, recursive_ok):
        lits = ["e4(X0)", "e4(X1)", "e4(X2)", "e4(X3)"]
        while len(lits) < length:
            r = rnd.random()
            if builtins and r < 0.2:
                a, b = "X%d" % rnd.randrange(4), "X%d" % rnd.randrange(4)
                lits.append(rnd.choice(["%s <= %s" % (a, b), "%s != %s" % (a, b), "Y%d = %s + 1" % (len(lits), a)]))
            elif r < 0.3:
                lits.append("not " + atom(False))
            else:
                lits.append(atom(recursive_ok))
        rnd.shuffle(lits)
        return ", ".join(lits)

    for _ in range(rnd.randint(1, 3)):
        out.append("p(X0) :- %s." % body(rnd.randint(32, 150), True))
    if rnd.random() < 0.5:
        out.append("q(X0) v t(X1) :- %s." % body(rnd.randint(32, 80), False))
    if rnd.random() < 0.4:
        out.append(":- %s." % body(rnd.randint(32, 60), False))
    return "\n".join(out) + "\n", builtins


def main():
    command = gd.binaries_rounds_rng(__doc__, 150, 18)
    if command is None:
        return 2
    reference, candidate, rounds, rnd = command
    with tempfile.TemporaryDirectory() as work:
        runs = []
        for i in range(rounds):
            text, with_query = equality_program(rnd)
            f = os.path.join(work, "eq-%d.lp" % i)
            open(f, "w").write(text)
            option_sets = [["-n=0"], ["-instantiate"], ["-n=0", "-stats"]]
            if with_query:
                option_sets = [["-brave"], ["-cautious"], ["-brave", "-instantiate"]]
            runs += [("%s %s" % (os.path.basename(f), " ".join(o)), o + [f], work, "") for o in option_sets]
        for i in range(rounds):
            f = os.path.join(work, "magic-%d.lp" % i)
            open(f, "w").write(magic_program(rnd))
            for o in (["-brave", "--print-magic"], ["-brave", "-ODMS", "--print-magic"],
                      ["-brave", "-OMS", "--print-magic"], ["-brave", "-ODMS"], ["-cautious", "-ODMS", "-stats"],
                      ["-brave", "-ODMS-"]):
                runs.append(("%s %s" % (os.path.basename(f), " ".join(o)), o + [f], work, ""))
        for i in range(rounds):
            f = os.path.join(work, "long-%d.lp" % i)
            text, builtins = long_body_program(rnd)
            open(f, "w").write(text)
            option_sets = [["-n=0", "-stats++"], ["-instantiate"], ["-instantiate", "-stats-grounding++"]]
            if not builtins:
                option_sets.append(["-OGo1", "-instantiate"])
            runs += [("%s %s" % (os.path.basename(f), " ".join(o)), o + [f], work, "") for o in option_sets]
        runs += [r for r in gd.golden_cases() if "/magic/" in r[2] or "magic" in r[0]]
        return gd.compare_binaries(reference, candidate, runs, 3)


if __name__ == "__main__":
    sys.exit(main())
