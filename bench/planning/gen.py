#!/usr/bin/env python3
"""Blocks-world planning instances: a tower of n blocks on the table, to be
rebuilt upside down, one move per step.

    gen.py <blocks> <dir>   writes <dir>/blocks.dl (background) and
                            <dir>/blocks.plan (the domain and the goal)
"""
import os
import sys

n = int(sys.argv[1])
out = sys.argv[2]
blocks = [f"b{i}" for i in range(1, n + 1)]
with open(os.path.join(out, "blocks.dl"), "w") as f:
    for b in blocks:
        f.write(f"block({b}).\n")
    f.write("location(table).\nlocation(B) :- block(B).\n")
with open(os.path.join(out, "blocks.plan"), "w") as f:
    f.write("""fluents: on(B,L) requires block(B), location(L).
         blocked(B) requires block(B).
actions: move(B,L) requires block(B), location(L).
always:
  executable move(B,L) if B != L.
  nonexecutable move(B,L) if blocked(B).
  nonexecutable move(B,L) if blocked(L).
  caused on(B,L) after move(B,L).
  caused -on(B,L) after move(B,L1), on(B,L), L != L1.
  caused blocked(B) if on(B1,B).
  inertial on(B,L).
  noConcurrency.
initially:
""")
    below = "table"
    for b in blocks:
        f.write(f"  on({b},{below}).\n")
        below = b
    goal = ", ".join(f"on({blocks[i]},{blocks[i + 1]})" for i in range(n - 1))
    f.write(f"goal: {goal}, on({blocks[-1]},table) ?\n")
