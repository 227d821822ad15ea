#!/usr/bin/env python3
"""Exactness check of two QUARN binaries on the deductive-database paths:
reading facts, joins, SQL queries and bound queries. Every printed line must
agree.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED]

Runs both binaries, with the same arguments, standard input and working
directory, on
  workloads   every data set of gen.py at its tiny size, with the
              benchmark's options and with -stats++, -instantiate, facts
              printed and not (-nofacts), Magic Sets off for the bound query
  random      ROUNDS (default 60) random programs whose facts mix small and
              large integers, constants, quoted strings, function terms and
              lists, with duplicates, in random order, of predicates that
              also get rules (positive, recursive, negated, disjunctive,
              with comparisons, arithmetic and aggregates), split over
              several files and standard input ("--"); run for all answer
              sets with -nofacts on and off, -stats and -stats++, the
              instantiation (-instantiate, --print-edb), filters, and brave
              and cautious queries (with -stats)
  facts only  ROUNDS facts files without rules (-nofacts, -stats++,
              -instantiate), among them files with malformed facts
              (negative integers, numbers too long, syntax errors, a last
              fact without its period) whose messages carry file and line
  sql         ROUNDS random "-FS" queries (joins, equalities, views, UNION,
              several statements) over random facts, and SQL files with
              errors
and compares exit status, standard output and standard error with times
masked (as bench/grounding/differential.py does). Prints each difference
and a closing line "N passed, N failed"; exits 1 on a difference.
"""
import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def load_module(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


gd = load_module("grounding_differential", os.path.join(ROOT, "bench", "grounding", "differential.py"))
gen = load_module("database_gen", os.path.join(HERE, "gen.py"))


def term(rnd, depth=0):
    k = rnd.random()
    if k < 0.35:
        return str(rnd.randrange(6))
    if k < 0.45:
        return str(rnd.choice([99999, 123456789, 214748364, 1000000]))
    if k < 0.65:
        return rnd.choice(["a", "b", "c1", "cK", "zz_9", "aVeryLongConstantName"])
    if k < 0.75:
        return rnd.choice(['"a b"', '"x"', '"A"', '""', '"1"'])
    if k < 0.9 and depth < 2:
        return "%s(%s)" % (rnd.choice(["f", "g"]), ",".join(term(rnd, depth + 1) for _ in range(rnd.randint(1, 2))))
    if depth < 2:
        return "[%s]" % ",".join(term(rnd, depth + 1) for _ in range(rnd.randint(1, 3)))
    return "a"


ARITY = {"p": 1, "q": 2, "r": 3, "e": 2, "z": 0}


def facts(rnd, count):
    """Facts with duplicates, in random order."""
    out = []
    for _ in range(count):
        name = rnd.choice(list(ARITY))
        if ARITY[name] == 0:
            out.append("z.")
        else:
            out.append("%s(%s)." % (name, ",".join(term(rnd) for _ in range(ARITY[name]))))
    out += rnd.sample(out, min(len(out), rnd.randint(0, count // 3)))
    rnd.shuffle(out)
    return out


RULES = [
    "q(X,Y) :- e(X,Y).",
    "q(X,Z) :- q(X,Y), e(Y,Z).",
    "p(X) :- q(X,_).",
    "r(X,Y,Z) :- e(X,Y), e(Y,Z).",
    "s(X) :- p(X), not t(X).",
    "t(X) v u(X) :- e(X,X), X > 2.",
    "t(X) :- e(X,X).",
    "w(Y) :- e(X,Y), p(X), Y = X + 1.",
    "n(N) :- N = #count{X : p(X)}.",
    ":- t(a), u(b).",
    "p(X) :- r(X,X,_).",
    "z :- p(1).",
    "v(X,Y) :- q(X,Y), not e(X,Y), X != Y.",
]
QUERIES = ["q(X,Y)?", "p(X)?", "p(a)?", "r(X,Y,Z), e(X,Y)?", "t(X)?", "s(X)?", "q(1,X)?", "z?"]


def random_jobs(rnd, work, rounds):
    jobs = []
    for i in range(rounds):
        base = os.path.join(work, "rand-%d" % i)
        os.makedirs(base)
        fs = facts(rnd, rnd.randint(5, 60))
        rules = rnd.sample(RULES, rnd.randint(1, 6))
        # Facts over three files and standard input; rules interleaved.
        parts = [[], [], [], []]
        for line in fs + rules:
            parts[rnd.randrange(4)].append(line)
        for k in range(3):
            with open(os.path.join(base, "f%d.dl" % k), "w") as f:
                f.write("\n".join(parts[k]) + "\n")
        stdin_text = "\n".join(parts[3]) + "\n"
        query = rnd.choice(QUERIES)
        with open(os.path.join(base, "query.dl"), "w") as f:
            f.write(query + "\n")
        files = ["f0.dl", "f1.dl", "f2.dl"]
        for opts in (["-n=0"], ["-n=0", "-nofacts"], ["-n=0", "-stats"], ["-n=1", "-stats++", "-nofacts"],
                     ["-instantiate"], ["-instantiate", "-nofacts"], ["--print-edb", "-n=1"],
                     ["-n=0", "-filter=p,q,n"], ["-n=0", "-pfilter=q,w", "-facts"]):
            jobs.append(("rand-%d %s" % (i, " ".join(opts)), opts + ["--"] + files, base, stdin_text))
        for opts in (["-brave"], ["-cautious"], ["-brave", "-stats"], ["-cautious", "-nofacts", "-stats++"],
                     ["-brave", "-ODMS-"]):
            jobs.append(("rand-%d %s %s" % (i, " ".join(opts), query), opts + files + ["query.dl"], base, ""))
        # The same facts from one file, in another order.
        with open(os.path.join(base, "one.dl"), "w") as f:
            f.write("\n".join(rnd.sample(fs, len(fs)) + rules) + "\n")
        jobs.append(("rand-%d one file" % i, ["-n=0", "-stats++", "one.dl"], base, ""))
    return jobs


BAD_FACTS = ["p(-3).", "q(1,-2).", "p(2147483648).", "p(99999999999).", "p(a", "q(1,,2).", "p(1) p(2).",
             "r(1,2).", "p(1,2).", "P(1).", "p(\"unterminated).", "p(f()).", "p(1)"]


def facts_only_jobs(rnd, work, rounds):
    jobs = []
    for i in range(rounds):
        base = os.path.join(work, "facts-%d" % i)
        os.makedirs(base)
        fs = facts(rnd, rnd.randint(1, 200))
        if i % 3 == 2:
            fs.insert(rnd.randrange(len(fs) + 1), rnd.choice(BAD_FACTS))
        text = "\n".join(fs) + "\n"
        if i % 7 == 6:
            text = text.rstrip("\n.")  # the last fact without its period and line end
        with open(os.path.join(base, "facts.dl"), "w") as f:
            f.write(text)
        for opts in (["-nofacts"], ["-nofacts", "-stats++"], [], ["-instantiate"], ["-stats"], ["-facts", "-n=0"]):
            jobs.append(("facts-%d %s" % (i, " ".join(opts)), opts + ["facts.dl"], base, ""))
        jobs.append(("facts-%d stdin" % i, ["-nofacts", "-stats++", "--"], base, text))
    return jobs


SQL_QUERIES = [
    "SELECT a, d FROM r, s WHERE b = c AND a = g;",
    "SELECT a, d FROM r, s WHERE b = c;",
    "SELECT * FROM r;",
    "SELECT x.a, y.a FROM r x, r y WHERE x.b = y.a;",
    "SELECT a FROM r WHERE a = b;",
    "SELECT d FROM s;",
    "SELECT a, a FROM r;",
    "SELECT a FROM r UNION SELECT c FROM s;",
    "WITH v(k) AS (SELECT a FROM r WHERE a = g) SELECT k, d FROM v, s WHERE k = c;",
    "SELECT a, d FROM r, s WHERE b = c AND d = g;",
    "SELECT DISTINCT a FROM r;",
    "SELECT ALL c FROM s;",
]
# Statements that end the run with a message (or, for a comparison other
# than "=", are read without their condition).
SQL_ERRORS = [
    "SELECT a FROM r WHERE a = 1;",
    "SELECT a FROM r WHERE a < b;",
    "SELECT a FROM r, r;",
    "SELECT e FROM r;",
    "SELECT a + b FROM r;",
    "SELECT a FROM r WHERE a = b OR b = g;",
    "SELECT a FROM r",
]


def sql_jobs(rnd, work, rounds):
    jobs = []
    for i in range(rounds):
        base = os.path.join(work, "sql-%d" % i)
        os.makedirs(base)
        lines = []
        for _ in range(rnd.randint(3, 40)):
            if rnd.random() < 0.6:
                lines.append("r(%s,%s,%s)." % (term(rnd), term(rnd), term(rnd)))
            else:
                lines.append("s(%s,%s)." % (term(rnd), term(rnd)))
        lines += rnd.sample(lines, len(lines) // 4)
        rnd.shuffle(lines)
        with open(os.path.join(base, "facts.dl"), "w") as f:
            f.write("\n".join(lines) + "\n")
        statements = rnd.sample(SQL_QUERIES, rnd.randint(1, 3))
        if rnd.random() < 0.25:
            statements.insert(rnd.randrange(len(statements) + 1), rnd.choice(SQL_ERRORS))
        with open(os.path.join(base, "query.sql"), "w") as f:
            f.write("DATALOG SCHEMA r(a, b, g), s(c, d);\n" + "\n".join(statements) + "\n")
        for opts in (["-FS"], ["-FS", "-stats"], ["-FS", "-silent"]):
            jobs.append(("sql-%d %s %s" % (i, " ".join(opts), " | ".join(statements)),
                         opts + ["facts.dl", "query.sql"], base, ""))
    return jobs


def workload_jobs(work):
    jobs = []
    for w in gen.WORKLOADS:
        base = gen.build(w, gen.SIZES[w][0], os.path.join(work, "wl-" + w))
        with open(os.path.join(base, "quarn.args")) as f:
            args = f.read().split()
        files = ["facts.dl"] + [n for n in ("rules.dl", "query.sql") if os.path.exists(os.path.join(base, n))]
        option_sets = [args, args + ["-stats++"], ["-nofacts"] + args, ["-facts"] + args, ["-instantiate"]]
        if w == "d":
            option_sets += [["-brave", "-ODMS-"], ["-brave", "--print-magic"], ["-cautious", "-stats"]]
        if w == "c":
            option_sets = [["-FS"], ["-FS", "-stats++"], ["-FS", "-silent"]]
        for opts in option_sets:
            jobs.append(("workload %s %s" % (w, " ".join(opts)), opts + files, base, ""))
    return jobs


def main():
    command = gd.binaries_rounds_rng(__doc__, 60, 30)
    if command is None:
        return 2
    reference, candidate, rounds, rnd = command
    with tempfile.TemporaryDirectory() as work:
        jobs = workload_jobs(work) + random_jobs(rnd, work, rounds) + facts_only_jobs(rnd, work, rounds) + \
            sql_jobs(rnd, work, rounds)
        return gd.compare_binaries(reference, candidate, jobs, 4)


if __name__ == "__main__":
    sys.exit(main())
