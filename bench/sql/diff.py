#!/usr/bin/env python3
"""Exactness check of two QUARN binaries on the rounds of the SQL oracle
(tests/unit/frontends/sql/sqlite_oracle_test.cpp): every printed line and
the exit status must agree.

    diff.py REFERENCE CANDIDATE ROUNDS_DIR [OPTIONS...]

ROUNDS_DIR holds the rounds the oracle writes when run with QU_SQL_ROUNDS
set to it:

    QU_SQL_ROUNDS=/tmp/rounds build/tests/unit/frontends/sql/quarn_unit_sql \\
        --gtest_filter='SqliteOracleTest.*'

Each round (<name>.dl facts, <name>.sql query) is run with "-FS -silent"
and each of the OPTIONS sets (default: none, and "-O0"), three ways: the
query file before the facts file, after it, and before the facts read
from standard input ("--"). Prints each difference and a summary line;
exits 1 when any run differed.
"""
import glob
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pair_run import mask  # noqa: E402


def run(binary, args, stdin_path, cwd):
    with open(stdin_path) if stdin_path else open(os.devnull) as stdin:
        p = subprocess.run([binary, *args], stdin=stdin, capture_output=True, text=True, timeout=120, cwd=cwd)
    return p.returncode, mask(p.stdout), mask(p.stderr)


def jobs(directory, option_sets):
    for sql in sorted(glob.glob(os.path.join(directory, "*.sql"))):
        stem = sql[:-4]
        facts = stem + ".dl"
        for options in option_sets:
            base = ["-FS", "-silent", *options]
            yield stem, base + [sql, facts], None
            yield stem, base + [facts, sql], None
            yield stem, base + [sql, "--"], facts


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    reference, candidate, directory = (os.path.abspath(a) for a in sys.argv[1:4])
    option_sets = [o.split() for o in sys.argv[4:]] or [[], ["-O0"]]

    def compare(job):
        stem, args, stdin_path = job
        return job, run(reference, args, stdin_path, directory), run(candidate, args, stdin_path, directory)

    same = different = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        for (stem, args, stdin_path), old, new in pool.map(compare, list(jobs(directory, option_sets))):
            if old == new:
                same += 1
                continue
            different += 1
            shown = " ".join(os.path.basename(a) for a in args) + (" < " + os.path.basename(stdin_path)
                                                                    if stdin_path else "")
            print(f"DIFFERENT: {shown}\n  reference: {old}\n  candidate: {new}", flush=True)
    print(f"{same} same, {different} different")
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
