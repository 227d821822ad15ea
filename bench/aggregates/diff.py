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

Then random programs in which aggregates of every function, under
monotone and anti-monotone guards ("<", "<=", "= 0" among them), read atoms
of closed head cycles (p(X) v r(X) :- p(X), and :- r(X): entered from a
guess or never, so that they stay open until the search closes them), in
rules with one head atom, disjunctive heads over a head cycle of their
own, default-negated, in constraints and weak constraints, at three sizes.
Here the search may take another path: the answer sets must be the same
(as sets; a different order is counted), and the choice points of the two
binaries are summed per size and option set, with the programs where the
candidate makes fewer or more choices. Exits 1 when answer sets differ.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from pair_run import compare_binaries, run  # noqa: E402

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


# The closing programs: guards per function, anti-monotone ones first.
CLOSING_GUARDS = {
    "#count": ["< 2", "<= 1", "= 0", ">= 1", "> 1"],
    "#sum": ["<= 3", "< 2", "= 0", ">= 2", "> 3"],
    "#times": ["< 4", "<= 2", "= 1", ">= 2", "> 5"],
    "#min": ["> 1", ">= 2", "= 0", "<= 1", "< 2"],
    "#max": ["< 2", "<= 1", "= 0", ">= 2", "> 1"],
}


def closing_program(rnd, n):
    """Closed head cycles over p(1..n) feeding aggregates (see above)."""
    lines = [f"d(1..{n}).", "s v t."]
    if rnd.random() < 0.5:
        lines.append("p(0).")  # a value for "#min" and "#max" over nothing else
    if rnd.random() < 0.3:
        # Head-cycle-free: p and q support each other only.
        lines += ["p(X) :- s, d(X).", "p(X) :- q(X).", "q(X) :- p(X)."]
    else:
        lines += ["p(X) v r(X) :- s, d(X).", "p(X) v r(X) :- p(X).", "p(X) v r(X) :- r(X)."]
    if rnd.random() < 0.3:
        # Some p(X) guessed as well.
        lines.append(f"p(X) v np(X) :- d(X), X > {rnd.randint(1, n)}.")
    if rnd.random() < 0.7:
        lines.append(":- s.")
    for i in range(rnd.randint(1, 3)):
        kind = rnd.choice(KINDS)
        guard = rnd.choice(CLOSING_GUARDS[kind])
        inner = rnd.choice(["X : p(X), X <= Y", "X : p(X), X >= Y", "X : p(X)"])
        text = f"{kind}{{{inner}}} {guard}"
        negated = rnd.random() < 0.3
        literal = ("not " if negated else "") + text
        where = rnd.random()
        if where < 0.45:
            lines.append(f"a{i}(Y) :- d(Y), {literal}.")
        elif where < 0.7:
            lines += [f"a{i}(Y) v b{i}(Y) :- d(Y), {literal}.", f"a{i}(Y) :- b{i}(Y).", f"b{i}(Y) :- a{i}(Y)."]
        elif where < 0.85:
            lines.append(f":- d(Y), {literal}, Y > {rnd.randint(1, n)}.")
        else:
            lines.append(f":~ d(Y), {literal}. [1:1]")
        if rnd.random() < 0.2:
            lines.append(f":- not a{i}({rnd.randint(1, n)}).")
    return "\n".join(lines) + "\n"


CLOSING_SIZES = [3, 6, 10]
CLOSING_OPTIONS = [["-n=0"], ["-n=0", "-OH-"], ["-n=0", "--noGUS"], ["-n=0", "--pospts"], ["-n=1"]]


def answer_sets(stdout):
    return [line for line in stdout.splitlines() if line.startswith("{")]


def choice_points(stderr):
    m = re.search(r"^Choice Points +: (\d+)", stderr, re.M)
    return int(m.group(1)) if m else 0


def compare_closing(reference, candidate, rounds, seed, work):
    """The closing programs: same answer sets, choice points side by side."""
    rnd = random.Random(seed)
    jobs = []
    for n in CLOSING_SIZES:
        for i in range(rounds):
            path = os.path.join(work, f"closing-{n}-{i}.lp")
            with open(path, "w") as f:
                f.write(closing_program(rnd, n))
            jobs += [(n, path, opts) for opts in CLOSING_OPTIONS]

    def compare(job):
        n, path, opts = job
        try:
            ro, re_ = run(reference, opts, path, 120)[1:]
            co, ce = run(candidate, opts, path, 120)[1:]
        except subprocess.TimeoutExpired:
            return job, None
        return job, (answer_sets(ro), answer_sets(co), choice_points(re_), choice_points(ce))

    differences = 0
    table = {}
    with ThreadPoolExecutor(max_workers=4) as pool:
        for (n, path, opts), result in pool.map(compare, jobs):
            row = table.setdefault((n, " ".join(opts)), [0, 0, 0, 0, 0, 0, 0])
            if result is None:
                row[6] += 1
                continue
            ref, cand, ref_choices, cand_choices = result
            row[0] += 1
            same = sorted(ref) == sorted(cand) if "-n=1" not in opts else len(ref) == len(cand)
            if not same:
                differences += 1
                print(f"DIFFERENT ANSWER SETS: {' '.join(opts)} {os.path.basename(path)}", flush=True)
                if differences == 1:
                    with open(path) as f:
                        print(f.read())
            elif ref != cand and "-n=1" not in opts:
                row[5] += 1
            row[1] += ref_choices
            row[2] += cand_choices
            row[3] += cand_choices < ref_choices
            row[4] += cand_choices > ref_choices
    print(f"{'size':>4} {'options':<16} {'programs':>8} {'choices ref':>11} {'choices cand':>12} "
          f"{'fewer':>5} {'more':>5} {'order':>5} {'t/o':>4}")
    for (n, opts), row in sorted(table.items()):
        print(f"{n:>4} {opts:<16} {row[0]:>8} {row[1]:>11} {row[2]:>12} {row[3]:>5} {row[4]:>5} {row[5]:>5} {row[6]:>4}")
    print(f"closing programs: {differences} with different answer sets")
    return 1 if differences else 0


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

        status = compare_binaries(reference, candidate, jobs, timeout=120, show_first=True)
        return compare_closing(reference, candidate, rounds, seed, work) or status


if __name__ == "__main__":
    sys.exit(main())
