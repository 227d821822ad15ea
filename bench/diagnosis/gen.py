#!/usr/bin/env python3
"""A diagnosis problem over a chain of components, written as three files.

    gen.py N DIR

writes DIR/chain.dl, DIR/chain.hyp and DIR/chain.obs. A signal enters the
first of N components; each passes it on unless it is abnormal:

    in.
    ok(c1) :- in, not ab(c1).
    ok(ci) :- ok(c(i-1)), not ab(ci).

The hypotheses are ab(c1) ... ab(cN), the observation "not ok(cN)": the
signal did not come through. Each single abnormal component explains it, so
"-FRmin" and "-FDsingle" both find N diagnoses.
"""
import os
import sys


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    with open(os.path.join(out, "chain.dl"), "w") as f:
        f.write("in.\nok(c1) :- in, not ab(c1).\n")
        for i in range(2, n + 1):
            f.write(f"ok(c{i}) :- ok(c{i - 1}), not ab(c{i}).\n")
    with open(os.path.join(out, "chain.hyp"), "w") as f:
        for i in range(1, n + 1):
            f.write(f"ab(c{i}).\n")
    with open(os.path.join(out, "chain.obs"), "w") as f:
        f.write(f"not ok(c{n}).\n")


if __name__ == "__main__":
    main()
