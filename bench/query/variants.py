#!/usr/bin/env python3
"""Brave and cautious queries under every option that must not change an
answer, checked against clingo (Debian's "gringo" package).

    variants.py QUARN [ROUNDS] [SEED] [--compare OTHER]

Generates ROUNDS (default 200) random small programs (disjunction, default
negation, constraints, comparisons, arithmetic, "#count", "#sum", "#min" and
"#max" aggregates in bodies and constraints, sometimes weak constraints)
with a random query: ground or non-ground, one to three literals, negated
literals, a built-in, and an aggregate whose conjunction holds up to three
literals. Each program is asked bravely and cautiously under the option
variants below, with the facts in their own file named before the rules,
after them, or read from standard input ("--").

The expected answer comes from clingo: the query body becomes the rule
"query_answer(V...) :- body." and its atoms are collected over the optimal
answer sets (union for brave, intersection for cautious). A #min or #max
literal is given an extra "#count{...} >= 1" beside it in the clingo
program, since QUARN's literal over an empty set fails both positive and
negated, while clingo gives such a set the value #sup or #inf.

Runs that an option refuses for the program (built-ins under -O0) and
explicit Magic Sets over a program with negation and no answer set, which
the program warns it does not answer right, are skipped.

With --compare, OTHER (an earlier binary) runs the same jobs and every
difference of the two is printed too, beside whether either agrees with
clingo. Prints each disagreement and a closing count; exits 1 on any.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

VARIANTS = [[], ["-n=1"], ["-O0"], ["-ODMS-"], ["-OS"], ["-ORb-"], ["-ORp-"],
            ["-ORdr-"], ["-OGp-"], ["-OODMS"], ["-OH-"]]
# Refusals an option may give for a program it does not apply to; such a
# run is skipped, not judged.
REFUSALS = ["are not applicable if builtins are used"]
# Magic Sets asked for explicitly over a program with negation warns that
# its answer holds only for programs with an answer set; without one the
# run is skipped, not judged.
NOT_SUPER_COHERENT = "only guaranteed for super-coherent programs"
ORDERS = ["facts-first", "facts-last", "stdin"]
DOMAIN = [1, 2, 3]
PREDS = ["p", "q", "r", "s"]


def term(rnd, variables):
    if variables and rnd.random() < 0.7:
        return rnd.choice(variables)
    return str(rnd.choice(DOMAIN))


def atom(rnd, variables, preds=PREDS):
    return f"{rnd.choice(preds)}({term(rnd, variables)})"


def aggregate(rnd, outer, bound_guard):
    """An aggregate literal over a conjunction of one to three literals."""
    function = rnd.choice(["#count", "#sum", "#min", "#max"])
    inner = ["Z"]
    body = [f"{rnd.choice(PREDS)}(Z)"]
    for _ in range(rnd.randint(0, 2)):
        kind = rnd.random()
        if kind < 0.4:
            body.append(f"not {rnd.choice(PREDS)}(Z)")
        elif kind < 0.7:
            body.append(f"{rnd.choice(PREDS)}(Z)")
        else:
            body.append(f"Z {rnd.choice(['<', '>', '!=', '<=', '>='])} {rnd.choice(DOMAIN)}")
    # A constant guard below 1 under "<" is refused by design.
    guard = rnd.choice(outer) if (outer and bound_guard and rnd.random() < 0.5) else str(rnd.randint(1, 6))
    op = rnd.choice(["<", "<=", ">", ">=", "="])
    negated = rnd.random() < 0.3
    text = f"{function}{{Z : {', '.join(body)}}} {op} {guard}"
    return ("not " if negated else "") + text, function, negated


def program(rnd):
    facts, rules = [], []
    for p in PREDS[:2]:
        for v in DOMAIN:
            if rnd.random() < 0.4:
                facts.append(f"{p}({v}).")
    facts.append("d(1). d(2). d(3).")
    for _ in range(rnd.randint(2, 5)):
        head = rnd.choice(PREDS[2:] + PREDS[:2])
        other = rnd.choice([p for p in PREDS if p != head])
        body = ["d(X)"]
        if rnd.random() < 0.5:
            body.append(("not " if rnd.random() < 0.5 else "") + atom(rnd, ["X"]))
        if rnd.random() < 0.5:
            rules.append(f"{head}(X) v {other}(X) :- {', '.join(body)}.")
        else:
            rules.append(f"{head}(X) :- {', '.join(body)}.")
    if rnd.random() < 0.4:
        lit, _, _ = aggregate(rnd, ["X"], True)
        rules.append(f"t(X) :- d(X), {lit}.")
    if rnd.random() < 0.3:
        rules.append(f":- {atom(rnd, ['X'])}, not {atom(rnd, ['X'])}, d(X).")
    if rnd.random() < 0.2:
        rules.append(f":~ {atom(rnd, ['X'])}, d(X). [{rnd.randint(1, 3)}:1]")
    return facts, rules


def query(rnd):
    ground = rnd.random() < 0.5
    variables = [] if ground else ["X"]
    body = []
    if not ground:
        body.append(f"d(X)")
    for _ in range(rnd.randint(0, 2)):
        body.append(("not " if (body or ground) and rnd.random() < 0.3 else "") + atom(rnd, variables, PREDS + ["t"]))
    if rnd.random() < 0.7:
        lit, _, _ = aggregate(rnd, variables, not ground)
        body.append(lit)
    if not body:
        body.append(atom(rnd, variables, PREDS + ["t"]))
    if not ground and rnd.random() < 0.3:
        body.append(f"X {rnd.choice(['<', '!='])} {rnd.choice(DOMAIN)}")
    # Positive literals first keeps every query safe for both systems.
    body.sort(key=lambda l: l.startswith("not "))
    return body, variables


def to_clingo(line):
    line = re.sub(r"\) v ", "); ", line)
    line = re.sub(r"\[(\d+):(\d+)\]$", lambda m: f"[{m.group(1)}@{m.group(2)},X]", line)

    def guard_extreme(m):
        neg, fn, inner, rest = m.group(1) or "", m.group(2), m.group(3), m.group(4)
        return f"#count{{{inner}}} >= 1, {neg}{fn}{{{inner}}}{rest}"
    return re.sub(r"(not )?(#min|#max)\{([^}]*)\}(\s*[<>=!]+\s*\w+)", guard_extreme, line)


def clingo_answer(facts, rules, body, variables):
    head = f"query_answer({','.join(variables)})" if variables else "query_answer"
    text = "\n".join(to_clingo(l) for l in facts + rules)
    text += f"\n{head} :- {to_clingo(', '.join(body))}.\n#show query_answer/{len(variables)}.\n"
    opt = ["--opt-mode=optN"] if ":~" in text else []
    p = subprocess.run(["clingo", "-n", "0", *opt, "-"], input=text, capture_output=True, text=True)
    if p.returncode not in (10, 20, 30):
        raise RuntimeError(f"clingo failed ({p.returncode}): {p.stderr}\n{text}")
    # Every model with its cost (None without weak constraints); under
    # optN clingo prints the models on the way to the optimum first.
    models = []
    lines = p.stdout.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("Answer:"):
            cost = None
            if i + 2 < len(lines) and lines[i + 2].startswith("Optimization:"):
                cost = [int(c) for c in lines[i + 2].split()[1:]]
            models.append((cost, set(lines[i + 1].split())))
    if models and models[0][0] is not None:
        best = min(c for c, _ in models)
        models = [m for c, m in models if c == best]
    else:
        models = [m for _, m in models]
    if not models:
        return None
    brave = set().union(*models)
    cautious = set.intersection(*models)
    return brave, cautious


def expected_output(mode, answer, variables, body):
    if answer is None:
        # Without answer sets a ground query is bravely false and cautiously
        # true (or the search reports none); a non-ground one has no answers.
        if variables:
            return "No stable model found.\n"
        return None, "false" if mode == "-brave" else "true", "empty"
    atoms = answer[0] if mode == "-brave" else answer[1]
    if not variables:
        verdict = "true" if "query_answer" in atoms else "false"
        word = "bravely" if mode == "-brave" else "cautiously"
        return None, verdict, word
    values = sorted(int(a[len("query_answer("):-1]) for a in atoms)
    return values


def run_quarn(binary, mode, options, order, facts_text, rules_path, query_path, facts_path):
    if order == "facts-first":
        args, stdin = [facts_path, rules_path, query_path], None
    elif order == "facts-last":
        args, stdin = [rules_path, query_path, facts_path], None
    else:
        args, stdin = [rules_path, query_path, "--"], facts_text
    p = subprocess.run([binary, "-silent", mode, *options, *args], input=stdin,
                       capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def judge(out, expected, variables):
    code, stdout, stderr = out
    if code != 0:
        return False
    if isinstance(expected, str):
        return stdout == expected
    if not variables:
        if expected[2] == "empty" and stdout == "No stable model found.\n":
            return True
        m = re.search(r" is (bravely|cautiously) (true|false)\.\n$", stdout)
        return bool(m) and m.group(2) == expected[1]
    if stdout.startswith("No stable model"):
        return False
    got = sorted(int(l) for l in stdout.split())
    return got == expected


def main():
    args = [a for a in sys.argv[1:]]
    other = None
    if "--compare" in args:
        i = args.index("--compare")
        other = args[i + 1]
        del args[i:i + 2]
    binary = args[0]
    rounds = int(args[1]) if len(args) > 1 else 200
    seed = int(args[2]) if len(args) > 2 else 1
    rnd = random.Random(seed)
    work = tempfile.mkdtemp(prefix="quarn-variants-")
    jobs = []
    for n in range(rounds):
        facts, rules = program(rnd)
        body, variables = query(rnd)
        base = os.path.join(work, f"p{n}")
        with open(base + "-facts.dl", "w") as f:
            f.write("\n".join(facts) + "\n")
        with open(base + "-rules.dl", "w") as f:
            f.write("\n".join(rules) + "\n")
        with open(base + "-query.dl", "w") as f:
            f.write(", ".join(body) + "?\n")
        answer = clingo_answer(facts, rules, body, variables)
        for mode in ["-brave", "-cautious"]:
            expected = expected_output(mode, answer, variables, body)
            for options in VARIANTS:
                for order in ORDERS:
                    jobs.append((n, base, "\n".join(facts) + "\n", mode, options, order, expected, variables))

    def check(job):
        n, base, facts_text, mode, options, order, expected, variables = job
        files = (base + "-rules.dl", base + "-query.dl", base + "-facts.dl")
        out = run_quarn(binary, mode, options, order, facts_text, *files)
        old = run_quarn(other, mode, options, order, facts_text, *files) if other else None
        return job, out, old

    wrong = changed = skipped = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        for job, out, old in pool.map(check, jobs):
            n, base, _, mode, options, order, expected, variables = job
            if out[0] != 0 and any(r in out[2] for r in REFUSALS):
                skipped += 1
                continue
            if NOT_SUPER_COHERENT in out[2] and isinstance(expected, tuple) and expected[2] == "empty":
                skipped += 1
                continue
            ok = judge(out, expected, variables)
            label = f"p{n} {mode} {' '.join(options)} {order}"
            if not ok:
                wrong += 1
                print(f"WRONG: {label}: expected {expected}, got status {out[0]}: {out[1].strip()} {out[2].strip()[:300]}")
            if old is not None and old != out:
                changed += 1
                old_ok = judge(old, expected, variables)
                print(f"CHANGED: {label}: before {'right' if old_ok else 'wrong'}, now {'right' if ok else 'wrong'}")
    print(f"{len(jobs)} runs, {skipped} refused by an option or warned of, {wrong} wrong" + (f", {changed} changed" if other else "") + f" (programs in {work})")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
