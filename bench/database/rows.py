#!/usr/bin/env python3
"""Counts the rows of one system's output in the database benchmark and,
optionally, a digest of their sorted set, so that the systems' answers can
be checked as the same.

    rows.py FORMAT FILE [--digest]

FORMAT: "answer-set" (QUARN's {p(1,2), p(3,4)}: one row per atom),
"lines" (one row per line, fields separated by blanks or tabs, as QUARN
prints query answers and SQL results) or "csv" (sqlite3 and psql).
Prints the count, and with --digest the MD5 of the sorted distinct rows
written as comma-separated fields (and the number of distinct rows)."""
import hashlib
import re
import sys

ATOM = re.compile(r"[a-z_][A-Za-z0-9_]*\(([^()]*)\)")


def rows(fmt, f):
    if fmt == "answer-set":
        for line in f:
            for m in ATOM.finditer(line):
                yield m.group(1)
    elif fmt == "lines":
        for line in f:
            fields = line.split()
            if fields:
                yield ",".join(fields)
    else:
        for line in f:
            line = line.rstrip("\n")
            if line:
                yield line


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    fmt, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        if "--digest" not in sys.argv:
            print(sum(1 for _ in rows(fmt, f)))
            return 0
        all_rows = list(rows(fmt, f))
    distinct = sorted(set(all_rows))
    h = hashlib.md5()
    for r in distinct:
        h.update(r.encode() + b"\n")
    print(len(all_rows), len(distinct), h.hexdigest()[:12])
    return 0


if __name__ == "__main__":
    sys.exit(main())
