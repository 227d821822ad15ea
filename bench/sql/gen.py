#!/usr/bin/env python3
"""Instances of the SQL benchmark: two relations of n facts each that join
on one column, the query as SQL and the same query as a rule.

    gen.py <n> <directory>

writes <directory>/facts.dl (r(a, b) and s(c, d), every b matching one c),
<directory>/query.sql and <directory>/query.dl.

    gen.py <n> <directory> <UNION|INTERSECT|EXCEPT>

writes a chain of n SELECTs joined by the operator instead:
<directory>/chain.sql over the two facts of <directory>/chain.dl."""
import os
import sys

n = int(sys.argv[1])
out = sys.argv[2]
if len(sys.argv) > 3:
    op = sys.argv[3]
    with open(os.path.join(out, "chain.dl"), "w") as f:
        f.write("r(1). r(2).\n")
    with open(os.path.join(out, "chain.sql"), "w") as f:
        f.write("DATALOG SCHEMA r(a);\nSELECT a FROM r")
        f.write(f"\n{op} SELECT a FROM r" * (n - 1))
        f.write(";\n")
    sys.exit(0)
with open(os.path.join(out, "facts.dl"), "w") as f:
    for i in range(n):
        f.write(f"r(a{i}, k{(i * 7919) % n}).\n")
    for i in range(n):
        f.write(f"s(k{i}, d{i % 1000}).\n")
with open(os.path.join(out, "query.sql"), "w") as f:
    f.write("DATALOG SCHEMA r(a, b), s(c, d);\nSELECT a, d FROM r, s WHERE b = c;\n")
with open(os.path.join(out, "query.dl"), "w") as f:
    f.write("q(A, D) :- r(A, B), s(B, D).\n")
