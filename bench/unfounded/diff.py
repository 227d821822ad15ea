#!/usr/bin/env python3
"""Differential runs of two quarn binaries that must behave identically.

    bench/unfounded/diff.py OLD NEW [ROUNDS] [SEED]

Runs OLD and NEW on generated instances (the peer and search benchmark
families at small sizes, random propositional programs with positive
recursion, disjunction, negation, constraints and weak constraints, random
reachability programs) and on the golden cases under tests/regress, each
under several option sets, and compares standard output, standard error
(statistics included; timer readings and every number on lines about time
masked) and the exit status. Prints
every difference and a summary; exits 1 when there was one.

With KEEP=<dir>, both outputs and the input of every difference are kept
there. Built with -DQU_UNFOUNDED_CHECK (e.g. in build-check/), NEW also compares
every incremental unfounded-set check with the whole-component one and
stops with an internal error on a difference.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
TIMER = re.compile(r"\d+\.\d{6}")
NUMBER = re.compile(r"\d+(\.\d+)?(e-?\d+)?")

OPTION_SETS = [
    ["-n=1"], ["-n=0"], ["-n=0", "-OH-"], ["-n=0", "--pospts"], ["-n=0", "--negpts"],
    ["-n=0", "--complpt"], ["-n=3", "--complpt", "--pospts"], ["-wf"], ["-det"],
]


def run(binary, args, cwd, stdin=b""):
    try:
        p = subprocess.run([binary] + args, cwd=cwd, input=stdin, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "timeout"
    def mask(text):
        # Timer readings vary, the usage line names the binary and the
        # banner the day it was built.
        text = text.replace(binary, "quarn")
        text = re.sub(r"(\[build [^/]*/)[^ ]+ +\d+ \d+", r"\1DATE", text)
        return "\n".join(NUMBER.sub("<t>", line) if "time" in line.lower() else TIMER.sub("<t>", line)
                         for line in text.split("\n"))
    return mask(p.stdout.decode(errors="replace")), mask(p.stderr.decode(errors="replace")), p.returncode


def gen(script, *args):
    return subprocess.run([sys.executable, os.path.join(ROOT, "bench", script)] + [str(a) for a in args],
                          capture_output=True, check=True).stdout.decode()


def random_propositional(rnd):
    n = rnd.randint(3, 12)
    atoms = [f"a{i}" for i in range(n)]
    lines = []
    for _ in range(rnd.randint(n, 3 * n)):
        heads = rnd.sample(atoms, 2 if rnd.random() < 0.2 else 1)
        body = []
        for _ in range(rnd.randint(0, 3)):
            body.append(("not " if rnd.random() < 0.25 else "") + rnd.choice(atoms))
        lines.append(" v ".join(heads) + (" :- " + ", ".join(body) if body else "") + ".")
    for _ in range(rnd.randint(0, 3)):
        body = [("not " if rnd.random() < 0.4 else "") + rnd.choice(atoms) for _ in range(rnd.randint(1, 3))]
        lines.append(":- " + ", ".join(body) + ".")
    for _ in range(rnd.randint(0, 2)):
        body = [("not " if rnd.random() < 0.4 else "") + rnd.choice(atoms) for _ in range(rnd.randint(1, 2))]
        lines.append(":~ " + ", ".join(body) + f". [{rnd.randint(1, 3)}:{rnd.randint(1, 2)}]")
    return "\n".join(lines) + "\n"


def random_reachability(rnd):
    n = rnd.randint(3, 9)
    lines = [f"node({i})." for i in range(n)]
    edges = {(rnd.randrange(n), rnd.randrange(n)) for _ in range(rnd.randint(n, 3 * n))}
    lines += [f"e({a},{b})." for a, b in sorted(edges) if a != b]
    lines += ["in(X,Y) v out(X,Y) :- e(X,Y).",
              "r(0).", "r(Y) :- r(X), in(X,Y).", "r(Y) :- s(Y), in(X,Y).", "s(Y) :- r(Y), not t(Y).",
              "t(X) v u(X) :- node(X), not r(X)."]
    if rnd.random() < 0.5:
        lines.append(":- node(X), not r(X).")
    if rnd.random() < 0.5:
        lines.append(":- in(X,Y), in(X,Z), Y != Z.")
    if rnd.random() < 0.3:
        lines.append(":~ in(X,Y). [1:1]")
    return "\n".join(lines) + "\n"


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    rnd = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    keep = os.environ.get("KEEP")  # a directory for the outputs of every difference
    runs = differences = 0
    with tempfile.TemporaryDirectory() as work:
        def compare(label, args, cwd, stdin=b""):
            nonlocal runs, differences
            runs += 1
            a, b = run(old, args, cwd, stdin), run(new, args, cwd, stdin)
            if a != b:
                differences += 1
                print(f"DIFFERENT: {label} {' '.join(args)}", flush=True)
                if keep:
                    base = os.path.join(keep, f"d{differences}")
                    for name, r in (("old", a), ("new", b)):
                        with open(f"{base}.{name}", "w") as f:
                            f.write(" ".join(args) + "\n" + (r if r == "timeout" else f"{r[0]}\n--stderr--\n{r[1]}\n--status {r[2]}\n"))
                    for arg in args:
                        if os.path.isfile(os.path.join(cwd, arg)):
                            with open(os.path.join(cwd, arg)) as src, open(f"{base}.input", "a") as f:
                                f.write(src.read())

        instances = []
        for i in range(rounds):
            seed = rnd.randrange(10 ** 6)
            instances.append((f"peer-hamilton-{i}", gen("peer/gen.py", "hamilton", rnd.randint(4, 25), "quarn", seed)))
            instances.append((f"search-hamilton-{i}", gen("search/gen.py", "hamilton", rnd.randint(4, 20), seed)))
            instances.append((f"prop-{i}", random_propositional(rnd)))
            instances.append((f"reach-{i}", random_reachability(rnd)))
            if i % 4 == 0:
                instances.append((f"colour-{i}", gen("peer/gen.py", "colour", rnd.randint(5, 15), "quarn", seed)))
                instances.append((f"qbf-{i}", gen("peer/gen.py", "qbf", rnd.randint(2, 4), "quarn", seed)))
                instances.append((f"sat-{i}", gen("search/gen.py", "sat", rnd.randint(5, 15), seed)))
        for k, (label, text) in enumerate(instances):
            path = os.path.join(work, f"p{k}.dl")
            with open(path, "w") as f:
                f.write(text)
            for options in OPTION_SETS:
                if label.startswith(("peer-hamilton", "search-hamilton", "colour", "qbf")) and "-n=0" in options \
                        and rnd.random() < 0.5:
                    continue
                compare(label, ["-silent", "-stats++"] + options + [path], work)
            if label.startswith(("prop", "reach")):
                compare(label, ["-silent", "-stats++", "-costbound=2,_", path], work)
            if label.startswith("reach"):
                for mode in ("-brave", "-cautious"):
                    with open(path, "a") as f:
                        pass
                    qpath = path + ".q.dl"
                    with open(qpath, "w") as f:
                        f.write(text + "r(1)?\n")
                    compare(label, ["-silent", "-stats++", mode, qpath], work)

        # The golden cases, with their own arguments and with statistics.
        regress = os.path.join(ROOT, "tests", "regress")
        for area in sorted(os.listdir(regress)):
            area_dir = os.path.join(regress, area)
            if not os.path.isdir(area_dir):
                continue
            for case in sorted(os.listdir(area_dir)):
                case_dir = os.path.join(area_dir, case)
                args_file = os.path.join(case_dir, "args")
                if not os.path.isfile(args_file) or os.path.exists(os.path.join(case_dir, "slow")):
                    continue
                args = [a for a in open(args_file).read().split("\n") if a]
                stdin_file = os.path.join(case_dir, "stdin")
                stdin = open(stdin_file, "rb").read() if os.path.exists(stdin_file) else b""
                compare(f"{area}/{case}", args, case_dir, stdin)
                compare(f"{area}/{case}", args + ["-stats++"], case_dir, stdin)
    print(f"{runs} runs, {differences} differences")
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
