#!/usr/bin/env python3
"""Instances for the rewriting benchmark, written as rule files.

    gen.py RULES [SEED] > file.lp

A program of RULES rules over 20 binary base predicates with 40 facts
each: every rule joins two or three base literals, one or two of its
variables occurring nowhere else (material for projection), some rules
carry a comparison (pushed down by projection), and one rule in ten
repeats an earlier one with an extra literal (subsumed). The heads spread
over RULES / 10 predicates, so grounding has work in proportion to RULES.
"""
import random
import sys


def main():
    rules = int(sys.argv[1])
    rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = []
    for p in range(20):
        for _ in range(40):
            out.append(f"b{p}({rnd.randrange(30)},{rnd.randrange(30)}).")
    heads = max(1, rules // 10)
    made = []
    for i in range(rules):
        if made and i % 10 == 9:
            head, body = made[rnd.randrange(len(made))]
            body = body + [f"b{rnd.randrange(20)}(X,V)"]
        else:
            a, b, c = (rnd.randrange(20) for _ in range(3))
            body = [f"b{a}(X,Y)", f"b{b}(X,Z)"]
            if rnd.random() < 0.5:
                body.append(f"b{c}(Z,W)")
            if rnd.random() < 0.3:
                body.append(f"X < {rnd.randrange(5, 30)}")
            head = f"h{i % heads}(X)"
        made.append((head, body))
        out.append(f"{head} :- {', '.join(body)}.")
    print("\n".join(out))


main()
