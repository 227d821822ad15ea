#!/usr/bin/env python3
"""Aggregate-heavy instances, written as rule files.

    gen.py FAMILY SIZE [SEED] > file.lp

Families:
  queens    SIZE queens on a SIZE x SIZE board with one "#count" per row
            (exactly one queen), per column and per diagonal (at most one);
            the diagonals are given as facts
  binpack   SIZE items of random weight into SIZE / 3 bins: per bin a
            "#sum" of the weights under the capacity, a "#count" of at
            most four items and a "#max" weight; per item a "#min" bin
  subset    SIZE numbers; pick some whose "#sum" is half of their total, whose
            "#count" is at least a third of them and whose "#times" over
            the small ones stays below a bound; a derived (recursive)
            chain of picked numbers is counted as well
"""
import random
import sys


def queens(n, rnd):
    out = [f"row({i})." for i in range(n)]
    out += [f"d1({x},{y},{x + y}). d2({x},{y},{x - y + n})." for x in range(n) for y in range(n)]
    out += [f"dg({d})." for d in range(2 * n)]
    out += ["q(X,Y) v nq(X,Y) :- row(X), row(Y).",
            ":- row(X), not #count{Y: q(X,Y)} = 1.",
            ":- row(Y), #count{X: q(X,Y)} > 1.",
            ":- dg(D), #count{X: q(X,Y), d1(X,Y,D)} > 1.",
            ":- dg(D), #count{X: q(X,Y), d2(X,Y,D)} > 1."]
    return out


def binpack(n, rnd):
    bins = max(2, n // 3)
    out = [f"item({i}). w({i},{rnd.randint(1, 9)})." for i in range(n)]
    out += [f"bin({b})." for b in range(bins)]
    total = 5 * n
    cap = total // bins + 8
    out += [" v ".join(f"in({i},{b})" for b in range(bins)) + f" :- item({i})." for i in range(n)]
    out += [f":- bin(B), #sum{{W,X: in(X,B), w(X,W)}} > {cap}.",
            ":- bin(B), #count{X: in(X,B)} > 4.",
            f":- bin(B), B < {bins // 2}, #max{{W: in(X,B), w(X,W)}} > 7.",
            f"low(X) :- item(X), #min{{B: in(X,B)}} < {bins // 2}.",
            f":- #count{{X: low(X)}} < {n // 3}."]
    return out


def subset(n, rnd):
    values = [rnd.randint(0, 12) for _ in range(n)]
    out = [f"num({i},{v})." for i, v in enumerate(values)]
    out += [f"succ({i},{i + 1})." for i in range(n - 1)]
    out += ["pick(I) v skip(I) :- num(I,V).",
            f":- not #sum{{V,I: pick(I), num(I,V)}} = {sum(values) // 2}.",
            f":- #count{{I: pick(I)}} < {n // 3}.",
            ":- #times{V,I: pick(I), num(I,V), V < 4} > 500.",
            "chain(0) :- pick(0).",
            "chain(J) :- chain(I), pick(J), succ(I,J).",
            f":- #count{{I: chain(I)}} > {max(2, n // 4)}."]
    return out


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    families = {"queens": queens, "binpack": binpack, "subset": subset}
    print("\n".join(families[family](size, rnd)))


if __name__ == "__main__":
    main()
