#!/usr/bin/env python3
"""Differential check of the candidate refill: two binaries must print the same.

    refill_diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Aimed at the ranking of lookahead results and at the refill's reuse of
stored outcomes: the search and peer benchmark families (colouring, queens,
satisfiability, pairs, 2QBF, Hamiltonian cycles) at several sizes and
seeds, random small programs (from diff.py) and the recorded golden cases,
each under option sets that vary the criteria and their reversal, the
combination codes, the cache size, complementary lookahead and the kind of
candidates. Answers are bounded ("-n=1" .. "-n=5", "-n=0" only on small
programs) so that a run stays short. Compares standard output, standard
error and the exit status with "-stats++" (timers masked). Prints each
difference and a closing count; exits 1 on any.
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
sys.path.insert(0, HERE)
from diff import random_program  # noqa: E402

OPTION_SETS = [
    ["-n=1"],
    ["-n=5"],
    ["-n=3", "--nocomplpt"],
    ["-n=3", "--pospts"],
    ["-n=3", "--ptcache=1"],
    ["-n=3", "--ptcache=40"],
    ["-n=3", "--ptcache=12", "--canchoosecomplpt"],
    ["-n=3", "--heuristic=14,29,1000,16,37,6", "--combineheuristic=2,2,2,2,2,2"],
    ["-n=3", "--heuristic=1037,21,33,34,30,31,13", "--nocomplpt"],
    ["-n=3", "--heuristic=9,1010,11,15,1,12", "--combineheuristic=8,8,8,8,8,8"],
    ["-n=3", "--heuristic=3,0,2", "--combineheuristic=6,6,6"],
    ["-n=3", "--heuristic=1004,7,8,1021", "--combineheuristic=1,1,1,1"],
    ["-n=3", "--heuristic=16,1002", "--combineheuristic=3,3", "--pospts"],
    ["-n=3", "--heuristic=1015,14,1029", "--combineheuristic=4,5,7"],
    ["-n=3", "--heuristic=21", "--ptcache=2"],
]
SMALL_OPTION_SETS = [["-n=0"], ["-n=0", "--nocomplpt"], ["-n=0", "--heuristic=21,1014", "--combineheuristic=7,0"]]


def generate(rounds, seed, work):
    rnd = random.Random(seed)
    instances = []

    def add(name, text, small):
        path = os.path.join(work, name + ".lp")
        with open(path, "w") as f:
            f.write(text)
        instances.append((path, small))

    def gen(script, *args):
        return subprocess.run([sys.executable, script, *map(str, args)], capture_output=True, text=True,
                              check=True).stdout

    search = os.path.join(ROOT, "bench", "search", "gen.py")
    peer = os.path.join(ROOT, "bench", "peer", "gen.py")
    for s in range(1, 4):
        for family, size in [("sat", 30), ("sat3", 40), ("colour", 60), ("colour", 200), ("pairs", 10)]:
            add(f"{family}-{size}-{s}", gen(search, family, size, seed + s), False)
        for family, size in [("colour", 300), ("colour", 1000), ("queens", 8), ("qbf", 6), ("hamilton", 10)]:
            add(f"peer-{family}-{size}-{s}", gen(peer, family, size, "quarn", seed + s), False)
    for i in range(rounds):
        add(f"random-{i}", random_program(rnd), True)
    recorded = os.path.join(ROOT, "tests", "regress", "recorded")
    for case in sorted(os.listdir(recorded)):
        for f in os.listdir(os.path.join(recorded, case)):
            if f.endswith(".lp"):
                with open(os.path.join(recorded, case, f)) as src:
                    add(f"recorded-{case}", src.read(), False)
    return instances


def main():
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 31
    with tempfile.TemporaryDirectory() as work:
        instances = generate(rounds, seed, work)
        jobs = [(path, opts) for path, small in instances
                for opts in OPTION_SETS + (SMALL_OPTION_SETS if small else [])]

        return compare_binaries(reference, candidate, jobs, timeout=300, show_first=False)


if __name__ == "__main__":
    sys.exit(main())
