#!/usr/bin/env python3
"""Differential check of the search: two binaries must print the same.

    diff.py REFERENCE CANDIDATE [ROUNDS]

Runs both binaries on generated instances (the search and peer benchmark
families at small sizes, random small disjunctive programs with
constraints, negation, recursion, aggregates and weak constraints, and the
inputs of the recorded golden cases) under several option sets, and
compares standard output, standard error and the exit status, with
"-stats++" added so that every search counter is compared too. Timer values
are masked. Prints each difference and a closing count; exits 1 on any.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from pair_run import compare_binaries  # noqa: E402

OPTION_SETS = [
    ["-n=1"],
    ["-n=0"],
    ["-n=0", "-OH-"],
    ["-n=0", "--pospts"],
    ["-n=0", "--negpts"],
    ["-n=0", "--nocomplpt"],
    ["-n=0", "--ptcache=1"],
    ["-n=0", "--ptcache=12", "--canchoosecomplpt"],
    ["-n=3", "--heuristic=21,0", "--combineheuristic=5,1"],
    ["-wf"],
    ["-brave"],
    ["-cautious"],
    ["-n=0", "--noGUS"],
]


def random_program(rnd):
    n = rnd.randint(3, 14)
    atoms = [f"a{i}" for i in range(n)]
    lines = []
    for _ in range(rnd.randint(n // 2, 2 * n)):
        head = rnd.sample(atoms, rnd.choice([1, 1, 1, 2, 2, 3]))
        body = []
        for _ in range(rnd.choice([0, 0, 1, 1, 2, 3])):
            a = rnd.choice(atoms)
            body.append(a if rnd.random() < 0.5 else "not " + a)
        lines.append(" v ".join(head) + (" :- " + ", ".join(body) if body else "") + ".")
    for _ in range(rnd.randint(0, n // 2)):
        body = []
        for _ in range(rnd.randint(1, 3)):
            a = rnd.choice(atoms)
            body.append(a if rnd.random() < 0.6 else "not " + a)
        lines.append(":- " + ", ".join(body) + ".")
    kind = rnd.random()
    if kind < 0.15:
        for _ in range(rnd.randint(1, 3)):
            a = rnd.choice(atoms)
            lines.append(f":~ {a}. [{rnd.randint(1, 5)}:{rnd.randint(1, 2)}]")
    elif kind < 0.3:
        for i in range(n):
            lines.append(f"w({i}) :- a{i}.")
        lines.append(f"big :- #count{{X : w(X)}} >= {rnd.randint(1, n)}.")
        lines.append(f":- not big, a{rnd.randrange(n)}.")
    return "\n".join(lines) + "\n"


def generate(rounds, work):
    rnd = random.Random(20)
    instances = []

    def add(name, text):
        path = os.path.join(work, name + ".lp")
        with open(path, "w") as f:
            f.write(text)
        instances.append(path)

    def gen(script, *args):
        return subprocess.run([sys.executable, script, *map(str, args)], capture_output=True, text=True,
                              check=True).stdout

    search = os.path.join(ROOT, "bench", "search", "gen.py")
    peer = os.path.join(ROOT, "bench", "peer", "gen.py")
    for seed in range(1, 4):
        for family, size in [("sat", 20), ("sat3", 25), ("colour", 30), ("colour", 60), ("pairs", 8)]:
            add(f"{family}-{size}-{seed}", gen(search, family, size, seed))
        for family, size in [("colour", 40), ("queens", 6), ("qbf", 6), ("hamilton", 8)]:
            add(f"peer-{family}-{size}-{seed}", gen(peer, family, size, "quarn", seed))
    for i in range(rounds):
        add(f"random-{i}", random_program(rnd))
    recorded = os.path.join(ROOT, "tests", "regress", "recorded")
    for case in sorted(os.listdir(recorded)):
        for f in os.listdir(os.path.join(recorded, case)):
            if f.endswith(".lp"):
                with open(os.path.join(recorded, case, f)) as src:
                    add(f"recorded-{case}", src.read())
    return instances


def main():
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    with tempfile.TemporaryDirectory() as work:
        instances = generate(rounds, work)
        jobs = [(path, opts) for path in instances for opts in OPTION_SETS]

        return compare_binaries(reference, candidate, jobs, timeout=120, show_first=True)


if __name__ == "__main__":
    sys.exit(main())
