#!/usr/bin/env python3
"""Differential check of aggregates: two binaries must print the same.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Runs both binaries on random small programs with "#count", "#sum", "#min",
"#max" and "#times" aggregates (in rules, constraints and weak
constraints, negated or not, with constant and variable guards and
assignments, over guessed, derived and recursively derived elements), on
the aggregate benchmark families at small sizes and on the golden cases
whose programs hold an aggregate. Each runs under several option sets,
the ground listing among them, with "-stats++" added so that every search
counter is compared too. Compares standard output, standard error and the
exit status, timer values masked. Prints each difference and a closing
count; exits 1 on any.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from pair_run import compare_binaries  # noqa: E402

OPTION_SETS = [
    ["-n=1"],
    ["-n=0"],
    ["-n=0", "-OH-"],
    ["-n=0", "--pospts"],
    ["-n=0", "--negpts"],
    ["-n=0", "--nocomplpt"],
    ["-n=0", "--ptcache=12", "--canchoosecomplpt"],
    ["-n=0", "--noGUS"],
    ["-wf"],
    ["-brave"],
    ["-cautious"],
    ["-instantiate"],
]

KINDS = ["#count", "#sum", "#min", "#max", "#times"]


def aggregate(rnd, n, outer):
    """One aggregate literal; `outer` is a variable bound outside, or None."""
    kind = rnd.choice(KINDS)
    pred = rnd.choice(["p", "p", "q", "r"])
    if kind == "#count":
        inner = rnd.choice([f"X: {pred}(X)", f"X,V: {pred}(X), val(X,V)", f"V: {pred}(X), val(X,V)"])
    else:
        inner = rnd.choice([f"V,X: {pred}(X), val(X,V)", f"V: {pred}(X), val(X,V)", f"X: {pred}(X)"])
    if outer:
        inner += f", grp(X,{outer})"
    top = {"#count": n, "#sum": 3 * n, "#times": 40, "#min": 6, "#max": 6}[kind]
    k = rnd.randint(0, top)
    form = rnd.random()
    if form < 0.25:
        text = f"{kind}{{{inner}}} {rnd.choice(['<', '<=', '>', '>=', '='])} {k}"
    elif form < 0.5:
        text = f"{k} {rnd.choice(['<', '<='])} {kind}{{{inner}}}"
    elif form < 0.8:
        text = f"{k} {rnd.choice(['<', '<='])} {kind}{{{inner}}} {rnd.choice(['<', '<='])} {k + rnd.randint(0, top // 2 + 1)}"
    else:
        return kind, inner, None
    return kind, inner, ("not " if rnd.random() < 0.3 else "") + text


def random_program(rnd):
    n = rnd.randint(2, 6)
    lines = [f"d({i})." for i in range(n)]
    lines += [f"val({i},{rnd.randint(0, 5)})." for i in range(n)]
    groups = rnd.randint(1, 3)
    lines += [f"g({j})." for j in range(groups)]
    lines += [f"grp({i},{rnd.randrange(groups)})." for i in range(n)]
    lines += [f"e({rnd.randrange(n)},{rnd.randrange(n)})." for _ in range(rnd.randint(0, n))]
    lines.append("p(X) v np(X) :- d(X).")
    if rnd.random() < 0.6:
        lines.append("q(X) :- d(X), not nq(X). nq(X) :- d(X), not q(X).")
    else:
        lines.append("q(X) :- p(X), e(X,Y).")
    lines.append("r(X) :- q(X).")
    lines.append("r(Y) :- r(X), e(X,Y).")  # recursively derived elements
    for _ in range(rnd.randint(1, 4)):
        outer = "G" if rnd.random() < 0.4 else None
        kind, inner, text = aggregate(rnd, n, outer)
        prefix = "g(G), " if outer else ""
        where = rnd.random()
        if text is None:
            # An assignment over facts, whose value guards a second aggregate.
            fixed = inner.replace("p(X)", "d(X)").replace("q(X)", "d(X)").replace("r(X)", "d(X)")
            h = f"h{len(lines)}"
            lines.append(f"{h}(Z) :- {prefix}Z = {kind}{{{fixed}}}.")
            k2, inner2, _ = aggregate(rnd, n, None)
            lines.append(f":- {h}(Z), {k2}{{{inner2}}} {rnd.choice(['<', '>', '='])} Z.")
        elif where < 0.45:
            lines.append(f":- {prefix}{text}.")
        elif where < 0.8:
            head = f"a{len(lines)}" + ("(G)" if outer else "")
            lines.append(f"{head} :- {prefix}{text}.")
            if rnd.random() < 0.5:
                lines.append(f":- not {head}" + (", g(G)" if outer else "") + ".")
            if rnd.random() < 0.15:
                # Recursion through the aggregate's outcome.
                lines.append(f"q(X) :- d(X), {head}" + (", grp(X,G)" if outer else "") + ".")
        else:
            lines.append(f":~ {prefix}{text}. [{rnd.randint(1, 4)}:{rnd.randint(1, 2)}]")
    if rnd.random() < 0.3:
        lines.append(f":~ p(X). [1:{rnd.randint(1, 2)}]")
    return "\n".join(lines) + "\n"


def generate(rounds, seed, work):
    rnd = random.Random(seed)
    instances = []

    def add(name, text):
        path = os.path.join(work, name + ".lp")
        with open(path, "w") as f:
            f.write(text)
        instances.append(path)

    gen = os.path.join(HERE, "gen.py")
    for family, size in [("queens", 5), ("queens", 6), ("binpack", 6), ("binpack", 9), ("subset", 8),
                         ("subset", 12)]:
        for s in range(1, 3):
            add(f"{family}-{size}-{s}", subprocess.run([sys.executable, gen, family, str(size), str(s)],
                                                       capture_output=True, text=True, check=True).stdout)
    for i in range(rounds):
        add(f"random-{i}", random_program(rnd))
    regress = os.path.join(ROOT, "tests", "regress")
    for area in sorted(os.listdir(regress)):
        folder = os.path.join(regress, area)
        if not os.path.isdir(folder):
            continue
        for case in sorted(os.listdir(folder)):
            cdir = os.path.join(folder, case)
            if not os.path.isdir(cdir):
                continue
            for f in sorted(os.listdir(cdir)):
                if f.endswith((".dl", ".lp")):
                    with open(os.path.join(cdir, f)) as src:
                        text = src.read()
                    if "#" in text and any(k in text for k in KINDS):
                        add(f"golden-{area}-{case}-{f[:-3]}", text)
    return instances


def main():
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    with tempfile.TemporaryDirectory() as work:
        instances = generate(rounds, seed, work)
        # A golden case may have answer sets by the million (the recorded
        # "many" cases): its full listings are capped, so that no output grows
        # beyond a few megabytes.
        def capped(path, opts):
            if not os.path.basename(path).startswith("golden-"):
                return opts
            return ["-n=40" if o == "-n=0" else o for o in opts]

        jobs = [(path, capped(path, opts)) for path in instances for opts in OPTION_SETS]

        return compare_binaries(reference, candidate, jobs, timeout=120, show_first=True)


if __name__ == "__main__":
    sys.exit(main())
