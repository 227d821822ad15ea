#!/usr/bin/env python3
"""Differential check of rules with long heads: two binaries must print the same.

    head_diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Instances: random programs with a few long disjunctions (facts, rules
with bodies, rules with variables over a small domain), most of whose head
atoms occur nowhere else while the others also occur in bodies,
constraints, weak constraints, aggregates or a second head, with negation
and positive loops; the head and head_var rows of gen.py at a few hundred
atoms. Each runs under the lookahead differential's option sets with
"-stats++" (listings capped at "-n=40", a query added for brave and
cautious reasoning, and a cost bound where there are weak constraints);
standard output, standard error and the exit status must agree, timers
masked.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from pair_run import compare_binaries  # noqa: E402

OPTION_SETS = [
    ["-n=1"],
    ["-n=40"],
    ["-n=40", "-OH-"],
    ["-n=40", "--pospts"],
    ["-n=40", "--negpts"],
    ["-n=40", "--nocomplpt"],
    ["-n=40", "--ptcache=1"],
    ["-n=3", "--heuristic=21,0", "--combineheuristic=5,1"],
    ["-wf"],
    ["-n=40", "--noGUS"],
]
QUERY_SETS = [["-brave"], ["-cautious"]]


def wide_program(rnd):
    n = rnd.randint(6, 40)
    atom = lambda i: f"h{i}"  # noqa: E731
    lines = []
    for _ in range(rnd.randint(1, 4)):
        width = rnd.randint(2, n)
        head = rnd.sample(range(n), width)
        body = []
        for _ in range(rnd.choice([0, 0, 1, 2])):
            a = atom(rnd.randrange(n))
            body.append(a if rnd.random() < 0.6 else f"not {a}")
        lines.append(" v ".join(map(atom, head)) + (" :- " + ", ".join(body) if body else "") + ".")
    if rnd.random() < 0.4:
        k = rnd.randint(2, 12)
        lines.append(f"d(1..{rnd.randint(1, 3)}).")
        lines.append(" v ".join(f"g{i}(X)" for i in range(k)) + " :- d(X).")
        for _ in range(rnd.randint(0, 3)):
            lines.append(f":- g{rnd.randrange(k)}(X), g{rnd.randrange(k)}(Y), X < Y.")
    for _ in range(rnd.randint(0, n // 3)):
        body = []
        for _ in range(rnd.randint(1, 2)):
            a = atom(rnd.randrange(n))
            body.append(a if rnd.random() < 0.6 else f"not {a}")
        lines.append(f"{rnd.choice([atom(rnd.randrange(n)), 'p', 'q'])} :- {', '.join(body)}.")
    for _ in range(rnd.randint(0, 3)):
        body = []
        for _ in range(rnd.randint(1, 2)):
            a = rnd.choice([atom(rnd.randrange(n)), "p", "q"])
            body.append(a if rnd.random() < 0.7 else f"not {a}")
        lines.append(":- " + ", ".join(body) + ".")
    weak = rnd.random() < 0.25
    if weak:
        for _ in range(rnd.randint(1, 3)):
            lines.append(f":~ {atom(rnd.randrange(n))}. [{rnd.randint(1, 3)}:{rnd.randint(1, 2)}]")
    if rnd.random() < 0.2:
        for i in rnd.sample(range(n), min(n, 5)):
            lines.append(f"v({i}) :- {atom(i)}.")
        lines.append(f":- #count{{X : v(X)}} > {rnd.randint(1, 3)}.")
    return "\n".join(lines) + "\n", weak


def main():
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 80
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    rnd = random.Random(seed)
    jobs = []
    with tempfile.TemporaryDirectory() as work:
        for i in range(rounds):
            text, weak = wide_program(rnd)
            path = os.path.join(work, f"wide-{i}.lp")
            with open(path, "w") as f:
                f.write(text)
            jobs += [(path, opts) for opts in OPTION_SETS]
            if weak:
                jobs.append((path, ["-n=40", "-costbound=2,2"]))
            query = os.path.join(work, f"wide-{i}-query.lp")
            with open(query, "w") as f:
                f.write(text + f"h{rnd.randrange(6)}?\n")
            jobs += [(query, opts) for opts in QUERY_SETS]
        for family, size in [("head", 300), ("head", 700), ("head_var", 300)]:
            path = os.path.join(work, f"{family}-{size}.lp")
            with open(path, "w") as f:
                f.write(subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), family, str(size)],
                                       capture_output=True, text=True, check=True).stdout)
            jobs += [(path, ["-n=1"]), (path, ["-n=5"]), (path, ["-n=5", "--nocomplpt"]), (path, ["-wf"])]
        return compare_binaries(reference, candidate, jobs, timeout=120, show_first=True)


if __name__ == "__main__":
    sys.exit(main())
