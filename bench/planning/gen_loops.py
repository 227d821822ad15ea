#!/usr/bin/env python3
"""Domains whose executability laws loop among the complements of actions,
for the loop test of secure planning.

    gen_loops.py <loops> <free> <length> odd|even <file>

Each loop L has two actions, aL and bL, whose laws read the fluents f0 and
g0 ... g7 of the state: "executable aL if not -bL, f0." and, odd,
"executable bL if -aL, -f0, g0, ..., g7." (a cycle through one default
negation, which no state leaves odd, since it needs f0 and -f0 at once) or,
even, "executable bL if not -aL, f0, g0, ..., g7." (a choice). The free
actions e0, e1, ... are executable always; e0 causes h, the goal. Every
fluent but h is open initially and inertial; neighbouring gI agree.
"""
import sys

loops, free, length, kind, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
assert kind in ("odd", "even")
gs = [f"g{i}" for i in range(8)]
fluents = ["f0"] + gs + ["h"]
actions = [f"{x}{l}" for l in range(loops) for x in "ab"] + [f"e{i}" for i in range(free)]
lines = ["fluents: " + " ".join(f"{f}." for f in fluents),
         "actions: " + " ".join(f"{a}." for a in actions),
         "initially: " + " ".join(f"total {f}." for f in fluents if f != "h") + " caused -h.",
         "always:"]
for f in fluents:
    lines.append(f"  inertial {f}.")
for i in range(len(gs) - 1):
    lines.append(f"  caused false if {gs[i]}, -{gs[i + 1]}.")
    lines.append(f"  caused false if -{gs[i]}, {gs[i + 1]}.")
for l in range(loops):
    lines.append(f"  executable a{l} if not -b{l}, f0.")
    if kind == "odd":
        lines.append(f"  executable b{l} if -a{l}, -f0, {', '.join(gs)}.")
    else:
        lines.append(f"  executable b{l} if not -a{l}, f0, {', '.join(gs)}.")
for i in range(free):
    lines.append(f"  executable e{i}.")
lines.append("  caused h after e0.")
lines.append(f"goal: h ? ({length})")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
