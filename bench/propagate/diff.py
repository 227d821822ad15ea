#!/usr/bin/env python3
"""Differential check of the propagation: two binaries must print the same.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Instances: the lookahead differential's families, random small programs
from its generator, random programs heavy in constraints (positive and
negative literals, an atom repeated in one constraint, binary constraints
over choices, weak constraints, aggregates), and the recorded golden
cases. Each runs under several option sets with "-stats++"; standard
output, standard error and the exit status must agree, timers masked.
Listings of all answer sets are capped ("-n=40") on the generated families
so that no output grows beyond a few megabytes.
"""
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lookahead"))
from pair_run import compare_binaries  # noqa: E402
import diff as lookahead_diff  # noqa: E402

# The lookahead differential's option sets, with full listings capped.
OPTION_SETS = [["-n=40" if o == "-n=0" else o for o in options] for options in lookahead_diff.OPTION_SETS]


def constraint_program(rnd):
    """Choices over n atoms and many constraints between them."""
    n = rnd.randint(4, 12)
    lines = []
    for i in range(n):
        if rnd.random() < 0.8:
            lines.append(f"a{i} v na{i}.")
        else:
            lines.append(f"a{i} :- not na{i}. na{i} :- not a{i}.")
    for _ in range(rnd.randint(n // 2, 3 * n)):
        k = rnd.choice([1, 2, 2, 2, 3, 4])
        lits = []
        for _ in range(k):
            a = f"a{rnd.randrange(n)}"
            lits.append(a if rnd.random() < 0.65 else f"not {a}")
        if rnd.random() < 0.1:
            lits.append(lits[0])  # an atom twice in one constraint
        lines.append(":- " + ", ".join(lits) + ".")
    for _ in range(rnd.randint(0, n // 3)):
        h = rnd.randrange(n)
        b = ", ".join(f"a{rnd.randrange(n)}" for _ in range(rnd.randint(1, 2)))
        lines.append(f"b{h} :- {b}.")
        lines.append(f":- b{h}, not a{rnd.randrange(n)}.")
    if rnd.random() < 0.3:
        for _ in range(rnd.randint(1, 4)):
            lines.append(f":~ a{rnd.randrange(n)}, not a{rnd.randrange(n)}. [{rnd.randint(1, 3)}:{rnd.randint(1, 2)}]")
    if rnd.random() < 0.25:
        for i in range(n):
            lines.append(f"v({i}) :- a{i}.")
        lines.append(f":- #count{{X : v(X)}} > {rnd.randint(1, n)}.")
    return "\n".join(lines) + "\n"


def main():
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    rnd = random.Random(seed)
    with tempfile.TemporaryDirectory() as work:
        instances = lookahead_diff.generate(rounds, work)
        for i in range(rounds):
            path = os.path.join(work, f"constraints-{i}.lp")
            with open(path, "w") as f:
                f.write(constraint_program(rnd))
            instances.append(path)
        jobs = [(path, opts) for path in instances for opts in OPTION_SETS]
        return compare_binaries(reference, candidate, jobs, timeout=120, show_first=True)


if __name__ == "__main__":
    sys.exit(main())
