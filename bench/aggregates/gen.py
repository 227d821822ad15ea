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
  closing-FUNCTION-SHAPE
            p(1..SIZE) in a head cycle that supports only itself (p(X) v
            r(X) :- p(X), and :- r(X)), entered from s, which a constraint
            rules out: the p(X) stay open until the search closes them.
            a(Y) reads an aggregate over the p(X) with X <= Y under an
            anti-monotone guard. FUNCTION: count (< 2), sum (<= 3), count0
            (= 0), times (< 4), max (< 2, p(0) a fact), min (> 90 over the
            values 100 - X, p(0) a fact). SHAPE: single (a(Y) :- ...),
            disj (a(Y) v b(Y) :- ..., with a(Y) :- b(Y) and b(Y) :- a(Y)),
            neg (a(Y) :- not AGGREGATE, its guard the complement), hcf (p
            in a head-cycle-free loop through q, to be run with "--noGUS")
  wide-SHAPE
            p(1..SIZE) in the same head cycle, with one aggregate over all of
            them, so that every pair p(X), r(X) is a component that the
            search closes on its own. SHAPE: single (a :- #count{X : p(X)}
            < 2), neg (a :- not #count{X : p(X)} >= 2), sum (a :- #sum{X :
            p(X)} <= 3), two (the same again over a second cycle p2, r2, read
            by b), disj (a v b :- #count{X : p(X)} < 2), hcf (p in a
            head-cycle-free loop through q, to be run with "--noGUS"), weak
            (single with a weak constraint on a), none (single without the
            aggregate rule, the measure of closing everything at once)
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


# The aggregate of the closing family and the negated guard that is its
# complement, per function.
CLOSING_AGGREGATES = {
    "count": ("#count{X : p(X), X <= Y}", "< 2", ">= 2"),
    "sum": ("#sum{X : p(X), X <= Y}", "<= 3", "> 3"),
    "count0": ("#count{X : p(X), X <= Y}", "= 0", ">= 1"),
    "times": ("#times{X : p(X), X <= Y}", "< 4", ">= 4"),
    "max": ("#max{X : p(X), X <= Y}", "< 2", ">= 2"),
    "min": ("#min{Z : p(X), w(X,Z), X <= Y}", "> 90", "<= 90"),
}


def closing(n, function, shape):
    aggregate, guard, complement = CLOSING_AGGREGATES[function]
    out = [f"d(1..{n}).", "s v t."]
    if function in ("max", "min"):
        out.append("p(0).")
    if function == "min":
        out += [f"w({x},{100 - x})." for x in range(n + 1)]
    if shape == "hcf":
        out += ["p(X) :- s, d(X).", "p(X) :- q(X).", "q(X) :- p(X)."]
    else:
        out += ["p(X) v r(X) :- s, d(X).", "p(X) v r(X) :- p(X).", "p(X) v r(X) :- r(X)."]
    if shape == "disj":
        out += [f"a(Y) v b(Y) :- d(Y), {aggregate} {guard}.", "a(Y) :- b(Y).", "b(Y) :- a(Y)."]
    elif shape == "neg":
        out.append(f"a(Y) :- d(Y), not {aggregate} {complement}.")
    else:
        out.append(f"a(Y) :- d(Y), {aggregate} {guard}.")
    out.append(":- s.")
    return out


def wide(n, shape):
    out = [f"d(1..{n}).", "s v t."]
    cycles = ["p", "p2"] if shape == "two" else ["p"]
    for p in cycles:
        r = "r" + p[1:]
        if shape == "hcf":
            out += [f"{p}(X) :- s, d(X).", f"{p}(X) :- q(X).", f"q(X) :- {p}(X)."]
        else:
            out += [f"{p}(X) v {r}(X) :- s, d(X).", f"{p}(X) v {r}(X) :- {p}(X).", f"{p}(X) v {r}(X) :- {r}(X)."]
    out.append(":- s.")
    rules = {
        "single": ["a :- #count{X : p(X)} < 2."],
        "neg": ["a :- not #count{X : p(X)} >= 2."],
        "sum": ["a :- #sum{X : p(X)} <= 3."],
        "two": ["a :- #count{X : p(X)} < 2.", "b :- #count{X : p2(X)} < 2."],
        "disj": ["a v b :- #count{X : p(X)} < 2."],
        "hcf": ["a :- #count{X : p(X)} < 2."],
        "weak": ["a :- #count{X : p(X)} < 2.", ":~ a. [1:1]"],
        "none": [],
    }
    return out + rules[shape]


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    if family.startswith("wide-"):
        print("\n".join(wide(size, family.split("-", 1)[1])))
        return
    if family.startswith("closing-"):
        _, function, shape = family.split("-")
        print("\n".join(closing(size, function, shape)))
        return
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    families = {"queens": queens, "binpack": binpack, "subset": subset}
    print("\n".join(families[family](size, rnd)))


if __name__ == "__main__":
    main()
