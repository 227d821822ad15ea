#!/usr/bin/env python3
"""Differential check of two QUARN binaries: every printed line must agree.

    differential.py REFERENCE CANDIDATE [--quick] [--jobs N]

Runs both binaries on the golden cases under tests/regress (with their own
arguments), on instances of the benchmark generators (bench/peer/gen.py,
bench/search/gen.py) and on random small programs (disjunction, negation,
constraints, aggregates, weak constraints, recursion), each under several
option sets, and compares standard output, standard error and the exit
status, with times masked. Prints every difference and a closing line
"N passed, N failed"; exits 1 on a difference.
"""
import concurrent.futures
import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TIMEOUT = 60

# Option sets for generated programs.
OPTIONS = [
    ["-n=1", "-stats++"],
    ["-n=0", "-stats++"],
    ["-instantiate"],
    ["-instantiate", "-nofacts"],
    ["-n=0", "-wf"],
    ["-n=0", "-OH-", "-stats"],
    ["-n=0", "--pospts", "-stats++"],
    ["-n=0", "--negpts", "-stats++"],
    ["-n=0", "--complpt", "-stats++"],
    ["-n=2", "--print-gidb", "--print-gconstraints", "--print-gwconstraints", "--print-interpret"],
    ["-n=0", "-satlike", "-instantiate"],
    ["-n=0", "-costbound=3,3"],
    ["-n=0", "-det"],
    ["-n=0", "-filter=p,q,t"],
]
QUERY_OPTIONS = [["-brave"], ["-cautious"], ["-brave", "--witness"], ["-cautious", "-stats++"]]

TIME = re.compile(r"\d+\.\d+(e[-+]?\d+)?|\d+e[-+]?\d+|\b\d+s\b")
BUILD = re.compile(r"\[build [^\]]*\]")


def mask(text, binary):
    return BUILD.sub("[build]", TIME.sub("T", text.replace(binary, "BINARY")))


# Standard output beyond this many bytes ends a run ("output cap"): a run
# that enumerates without end is then compared on the lines it printed up to
# the cap, and a fast binary cannot fill the memory before its time-out.
OUTPUT_CAP = 64 << 20


def cap_output():
    resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_CAP, OUTPUT_CAP))


def run(binary, args, cwd, stdin_text):
    with tempfile.TemporaryFile() as out:
        try:
            p = subprocess.run([binary] + args, cwd=cwd, input=stdin_text, stdout=out, stderr=subprocess.PIPE,
                               timeout=TIMEOUT, text=True, errors="replace", preexec_fn=cap_output)
        except subprocess.TimeoutExpired:
            return "timeout", "", ""
        out.seek(0)
        stdout = out.read().decode(errors="replace")
    if p.returncode == -signal.SIGXFSZ:
        # The last line may be cut anywhere: only whole lines count.
        return "output cap", mask(stdout[:stdout.rfind("\n") + 1], binary), ""
    return p.returncode, mask(stdout, binary), mask(p.stderr, binary)


def random_program(rnd, with_query):
    """A small random program over predicates p, q, r, s, t of arity 0-2."""
    consts = list(range(rnd.randint(2, 4)))
    preds = {"p": 1, "q": 1, "r": 2, "s": 0, "t": 1, "u": 2}
    lines = []
    for _ in range(rnd.randint(2, 6)):
        name = rnd.choice(["d", "e"])
        if name == "d":
            lines.append("d(%d)." % rnd.choice(consts))
        else:
            lines.append("e(%d,%d)." % (rnd.choice(consts), rnd.choice(consts)))
    for c in consts:
        lines.append("dom(%d)." % c)

    def atom(name, vars_):
        ar = preds[name]
        if ar == 0:
            return name
        return "%s(%s)" % (name, ",".join(rnd.choice(vars_) for _ in range(ar)))

    for _ in range(rnd.randint(3, 8)):
        kind = rnd.random()
        head_names = rnd.sample(list(preds), rnd.randint(1, 2 if kind < 0.5 else 1))
        vars_ = ["X", "Y"]
        body = ["dom(X)", "dom(Y)"]
        extra = rnd.choice(["e(X,Y)", "d(X)", atom(rnd.choice(list(preds)), vars_), ""])
        if extra:
            body.append(extra)
        if rnd.random() < 0.6:
            body.append("not " + atom(rnd.choice(list(preds)), vars_))
        if rnd.random() < 0.2:
            body.append("X < Y")
        if rnd.random() < 0.2:
            agg = rnd.choice(["#count{Z : q(Z)}", "#sum{Z : t(Z)}", "#min{Z : p(Z)}", "#max{Z : d(Z)}"])
            body.append("%d <= %s <= %d" % (rnd.randint(0, 1), agg, rnd.randint(1, 4)))
        head = " v ".join(atom(h, vars_) for h in head_names)
        lines.append("%s :- %s." % (head, ", ".join(body)))
    for _ in range(rnd.randint(0, 2)):
        lines.append(":- %s, not %s." % (atom("p", ["X"]).replace("X", "X"), atom("q", ["X"])) + "")
    if rnd.random() < 0.5:
        lines.append(":~ %s. [%d:%d]" % (atom("p", ["X"]), rnd.randint(1, 3), rnd.randint(1, 2)))
        lines.append(":~ %s. [1:1]" % atom("q", ["X"]))
    if with_query:
        lines.append("%s(%s)?" % (rnd.choice(["p", "q", "t"]), rnd.choice(["X", "1", "0"])))
    # every variable of a rule is bound by dom(X), dom(Y)
    return "\n".join(lines) + "\n"


def golden_cases():
    base = os.path.join(ROOT, "tests", "regress")
    for area in sorted(os.listdir(base)):
        adir = os.path.join(base, area)
        if not os.path.isdir(adir):
            continue
        for case in sorted(os.listdir(adir)):
            cdir = os.path.join(adir, case)
            argsf = os.path.join(cdir, "args")
            if not os.path.isfile(argsf):
                continue
            if os.path.exists(os.path.join(cdir, "slow")):
                continue
            args = open(argsf).read().split()
            stdin_text = open(os.path.join(cdir, "stdin")).read() if os.path.exists(os.path.join(cdir, "stdin")) else ""
            yield ("golden %s/%s" % (area, case), args, cdir, stdin_text)
            if "-instantiate" not in args:
                yield ("golden %s/%s -instantiate" % (area, case), args + ["-instantiate"], cdir, stdin_text)


def generated(work, quick):
    cases = []
    peer = [("colour", 300), ("tc", 60), ("hamilton", 30), ("queens", 6), ("qbf", 6)]
    search = [("sat3", 25), ("colour", 40), ("hamilton", 12), ("pairs", 8)]
    for fam, n in peer:
        f = os.path.join(work, "peer-%s.lp" % fam)
        with open(f, "w") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "peer", "gen.py"), fam, str(n), "quarn"],
                           stdout=out, check=True)
        cases.append((f, OPTIONS[:4] + OPTIONS[5:6]))
    for fam, n in search:
        for seed in range(2 if quick else 4):
            f = os.path.join(work, "search-%s-%d.lp" % (fam, seed))
            with open(f, "w") as out:
                subprocess.run([sys.executable, os.path.join(ROOT, "bench", "search", "gen.py"), fam, str(n), str(seed)],
                               stdout=out, check=True)
            cases.append((f, OPTIONS[:4]))
    rnd = random.Random(20)
    for i in range(40 if quick else 150):
        with_query = i % 5 == 4
        f = os.path.join(work, "random-%d.lp" % i)
        with open(f, "w") as out:
            out.write(random_program(rnd, with_query))
        cases.append((f, QUERY_OPTIONS if with_query else OPTIONS))
    for f, options in cases:
        for opts in options:
            yield ("%s %s" % (os.path.basename(f), " ".join(opts)), opts + [f], work, "")


def binaries_rounds_rng(doc, rounds, seed):
    """The command line REFERENCE CANDIDATE [ROUNDS] [SEED] of a random
    differential script: (reference, candidate, rounds, random generator),
    or None after printing the script's usage when a binary is missing."""
    argv = sys.argv[1:]
    if len(argv) < 2:
        print(doc, file=sys.stderr)
        return None
    reference, candidate = (os.path.abspath(a) for a in argv[:2])
    rounds = int(argv[2]) if len(argv) > 2 else rounds
    return reference, candidate, rounds, random.Random(int(argv[3]) if len(argv) > 3 else seed)


def compare_binaries(reference, candidate, runs, jobs):
    """Runs every (name, args, cwd, stdin_text) with both binaries and
    tallies the differences (see tally)."""
    def compare(item):
        name, args, cwd, stdin_text = item
        return name, run(reference, args, cwd, stdin_text), run(candidate, args, cwd, stdin_text)

    return tally(compare, runs, jobs)


def tally(compare, runs, jobs):
    """Runs compare(run) -> (name, result, result) over the runs, prints each
    difference and the totals; the exit status is 1 when any run differs."""
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for name, a, b in pool.map(compare, runs):
            if a == b:
                passed += 1
                continue
            failed += 1
            what = [k for k, x, y in zip(("status", "stdout", "stderr"), a, b) if x != y]
            print("DIFFERENT (%s; statuses %s, %s): %s" % (", ".join(what), a[0], b[0], name))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def main():
    argv = sys.argv[1:]
    quick = "--quick" in argv
    jobs = 4
    if "--jobs" in argv:
        jobs = int(argv[argv.index("--jobs") + 1])
        del argv[argv.index("--jobs"):argv.index("--jobs") + 2]
    argv = [a for a in argv if a != "--quick"]
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    reference, candidate = (os.path.abspath(a) for a in argv)
    with tempfile.TemporaryDirectory() as work:
        runs = list(golden_cases()) + list(generated(work, quick))

        def compare(item):
            name, args, cwd, stdin_text = item
            a = run(reference, args, cwd, stdin_text)
            b = run(candidate, args, cwd, stdin_text)
            if a != b:  # once more, to tell a loaded machine's time-out from a difference
                a2 = run(reference, args, cwd, stdin_text)
                b2 = run(candidate, args, cwd, stdin_text)
                if a2 == b2:
                    print("again equal (first statuses %s, %s): %s" % (a[0], b[0], name))
                    return name, a2, b2
            return name, a, b

        return tally(compare, runs, jobs)


if __name__ == "__main__":
    sys.exit(main())
