#!/usr/bin/env python3
"""Two binaries on the programs of the DisjunctiveAggregateOracle test.

    oracle_programs.py REFERENCE CANDIDATE DIRECTORY

DIRECTORY holds the programs that the test writes when run with
QU_ORACLE_PROGRAMS=DIRECTORY (<seed>-<index>.dl, and the same with its
ground query in <seed>-<index>-query.dl):

    QU_ORACLE_PROGRAMS=/tmp/p ctest -R DisjunctiveAggregateOracle

Each program runs under the test's option sets (the query under its brave
and cautious ones) with "-stats++" added. Per seed and option set it
counts the runs whose whole output (timers masked) is the same, those that
differ only in the search counters with the same answer sets in the same
order, those with the same answer sets in another order, and those whose
answer sets or verdicts differ, and sums the choice points of each binary.
Under "-n=1" a different answer set counts as another order when the two
binaries list the same answer sets without the limit.
Prints the runs of the last kind; exits 1 when there is one.
"""
import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pair_run import run  # noqa: E402

OPTIONS = [[], ["-OH-"], ["--noGUS", "-OMm=1"], ["-O0", "--pospts"], ["-OS", "-OGp-"], ["-n=1"]]
QUERY_OPTIONS = [["-brave"], ["-cautious"], ["-brave", "-OH-"], ["-cautious", "-OH-"]]


def answers(stdout):
    return [line for line in stdout.splitlines() if line.startswith(("{", "Best model", "Cost")) or " is " in line]


def choice_points(stderr):
    m = re.search(r"^Choice Points +: (\d+)", stderr, re.M)
    return int(m.group(1)) if m else 0


def main():
    reference, candidate, directory = sys.argv[1:4]
    jobs = []
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".dl"):
            continue
        seed = name.split("-")[0]
        path = os.path.join(directory, name)
        for opts in QUERY_OPTIONS if name.endswith("-query.dl") else OPTIONS:
            jobs.append((seed, path, opts))

    def compare(job):
        _, path, opts = job
        r = run(reference, opts, path, 120)
        c = run(candidate, opts, path, 120)
        # Under "-n=1" another first answer set is another order when both
        # binaries list the same ones.
        first = None
        if opts == ["-n=1"] and answers(r[1]) != answers(c[1]):
            everything = [["-n=0" if o == "-n=1" else o for o in opts]]
            ra = answers(run(reference, everything[0], path, 120)[1])
            ca = answers(run(candidate, everything[0], path, 120)[1])
            first = sorted(ra) == sorted(ca) and all(a in ra for a in answers(c[1]))
        return job, r, c, first

    table = {}
    wrong = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        for (seed, path, opts), r, c, first in pool.map(compare, jobs):
            row = table.setdefault((seed, " ".join(opts)), [0, 0, 0, 0, 0, 0])
            ra, ca = answers(r[1]), answers(c[1])
            if r == c:
                row[0] += 1
            elif ra == ca and r[0] == c[0]:
                row[1] += 1
            elif (sorted(ra) == sorted(ca) or first) and r[0] == c[0]:
                row[2] += 1
            else:
                row[3] += 1
                wrong += 1
                print(f"DIFFERENT ANSWERS: {' '.join(opts)} {os.path.basename(path)}", flush=True)
            row[4] += choice_points(r[2])
            row[5] += choice_points(c[2])
    print(f"{'seed':>9} {'options':<18} {'same':>5} {'counters':>8} {'order':>5} {'answers':>7} "
          f"{'choices ref':>11} {'choices cand':>12}")
    for (seed, opts), row in sorted(table.items()):
        print(f"{seed:>9} {opts:<18} {row[0]:>5} {row[1]:>8} {row[2]:>5} {row[3]:>7} {row[4]:>11} {row[5]:>12}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
