#!/usr/bin/env python3
"""Data sets of the deductive-database benchmark, each written once as QUARN
input and as CSV with the scripts that load and query it in sqlite3 and psql.

    gen.py DIRECTORY [--levels tiny,small,medium,large] [--workloads a,b,...]

For every workload and size level a directory DIRECTORY/<workload>-<level>
holds:
  facts.dl, rules.dl   the facts and the rules (or SQL query, query.sql) for
                       QUARN; quarn.args its options, one per line
  <relation>.csv       the same facts as CSV, no header
  sqlite.sql           the sqlite3 script: create the tables, .import the
                       CSV files, create indexes where a query needs them,
                       run the query (a: import only, into a new file)
  pg.sql               the psql script: the same with \\copy
  kind                 how the outputs are read for counting rows (rows.py)
  size                 the size of the level (facts, edges or nodes)

Workloads and the sizes of the levels tiny / small / medium / large:
  a   load:  facts e(I,J,cK)., no rules, printed with -nofacts     (facts)
             1000 / 10^5 / 3*10^5 / 10^6
  b   join:  ans(A,D) :- r(A,B), s(B,C), t(C,D). over r, s, t of a
             third of the facts each; about as many answers as r has facts
             999 / 10^5 / 3*10^5 / 10^6
  c   sql:   -FS, SELECT a, d FROM r, s WHERE b = c AND a = g over r(a,b,g)
             and s(c,d) of half of the rows each (a = g in about a quarter
             of r)                                    1000 / 10^5 / 3*10^5 / 10^6
  d   bound: reach(1,X)? (brave, Magic Sets on) over a random graph of that
             many edges on half as many nodes; the SQL side is a recursive CTE
             seeded with src = 1 over an index on src
             1000 / 10^5 / 3*10^5 / 10^6
  tc  transitive closure of a chain of that many nodes, every pair printed
             50 / 1000 / 2000 / 4000
  sg  same generation on a tree in which every level has 10 nodes (node i's
      parent is i - 10), every pair printed     500 / 10^4 / 3*10^4 / 10^5
The generator is seeded: the same level always gives the same files.
"""
import os
import random
import sys

LEVELS = ["tiny", "small", "medium", "large"]
SIZES = {
    "a": [1000, 100000, 300000, 1000000],
    "b": [999, 100000, 300000, 1000000],
    "c": [1000, 100000, 300000, 1000000],
    "d": [1000, 100000, 300000, 1000000],
    "tc": [50, 1000, 2000, 4000],
    "sg": [500, 10000, 30000, 100000],
}
WORKLOADS = list(SIZES)


class DataSet:
    """Collects the relations of one data set and writes every form of it."""

    def __init__(self):
        self.relations = []  # (name, columns, sql types, rows)

    def relation(self, name, columns, types, rows):
        self.relations.append((name, columns, types, rows))

    def facts(self):
        out = []
        for name, _, types, rows in self.relations:
            for row in rows:
                out.append("%s(%s).\n" % (name, ",".join(str(v) for v in row)))
        return "".join(out)

    def write(self, directory, rules, args, kind, sqlite_query, pg_query=None, indexes=(), sqlite_file=False):
        os.makedirs(directory, exist_ok=True)

        def put(name, text):
            with open(os.path.join(directory, name), "w") as f:
                f.write(text)

        put("facts.dl", self.facts())
        if rules is not None:
            put(rules[0], rules[1])
        put("quarn.args", "".join(a + "\n" for a in args))
        put("kind", kind + "\n")
        put("size", "%d\n" % self.size)
        sqlite = [".bail on", ".mode csv"]
        pg = ["\\set ON_ERROR_STOP 1", "SET client_min_messages = warning;"]
        for name, columns, types, rows in self.relations:
            put(name + ".csv", "".join(",".join(str(v) for v in row) + "\n" for row in rows))
            schema = "%s(%s)" % (name, ", ".join("%s %s" % ct for ct in zip(columns, types)))
            sqlite += ["CREATE TABLE %s;" % schema, ".import %s.csv %s" % (name, name)]
            pg += ["DROP TABLE IF EXISTS %s;" % name, "CREATE TABLE %s;" % schema,
                   "\\copy %s FROM '%s.csv' WITH (FORMAT csv)" % (name, name)]
        for table, column in indexes:
            sqlite.append("CREATE INDEX %s_%s ON %s(%s);" % (table, column, table, column))
            pg.append("CREATE INDEX %s_%s ON %s(%s);" % (table, column, table, column))
        if indexes:
            pg.append("ANALYZE;")
        if sqlite_query:
            sqlite.append(sqlite_query)
            pg.append(pg_query or sqlite_query)
        put("sqlite.sql", "\n".join(sqlite) + "\n")
        put("pg.sql", "\n".join(pg) + "\n")
        put("sqlite.target", "new.db\n" if sqlite_file else ":memory:\n")


def unique_pairs(rnd, count, first, second):
    """count distinct pairs (x, y), x in [0, first), y in [0, second), in the
    order they were drawn."""
    seen = set()
    out = []
    while len(out) < count:
        p = (rnd.randrange(first), rnd.randrange(second))
        if p not in seen:
            seen.add(p)
            out.append(p)
    return out


def load(n, rnd):
    d = DataSet()
    d.relation("e", ["i", "j", "c"], ["INTEGER", "INTEGER", "TEXT"],
               [(i, rnd.randrange(n), "c%d" % rnd.randrange(1000)) for i in range(n)])
    return d, None, ["-nofacts"], "answer-set", None


def join(n, rnd):
    m = n // 3
    d = DataSet()
    d.relation("r", ["a", "b"], ["INTEGER", "INTEGER"], [(i, rnd.randrange(m)) for i in range(m)])
    d.relation("s", ["b", "c"], ["INTEGER", "INTEGER"], unique_pairs(rnd, m, m, m))
    d.relation("t", ["c", "d"], ["INTEGER", "INTEGER"], unique_pairs(rnd, m, m, m))
    rules = ("rules.dl", "ans(A,D) :- r(A,B), s(B,C), t(C,D).\n")
    query = "SELECT DISTINCT r.a, t.d FROM r, s, t WHERE r.b = s.b AND s.c = t.c;"
    return d, rules, ["-filter=ans"], "answer-set", query


def sql(n, rnd):
    m = n // 2
    d = DataSet()
    rows = []
    for i in range(m):
        rows.append((i, rnd.randrange(m), i if rnd.random() < 0.25 else rnd.randrange(m)))
    d.relation("r", ["a", "b", "g"], ["INTEGER", "INTEGER", "INTEGER"], rows)
    d.relation("s", ["c", "d"], ["INTEGER", "INTEGER"], [(i, rnd.randrange(1000)) for i in range(m)])
    rules = ("query.sql", "DATALOG SCHEMA r(a, b, g), s(c, d);\nSELECT a, d FROM r, s WHERE b = c AND a = g;\n")
    query = "SELECT r.a, s.d FROM r, s WHERE r.b = s.c AND r.a = r.g;"
    return d, rules, ["-FS"], "lines", query


def bound(n, rnd):
    nodes = max(n // 2, 4)
    edges = [(1, 2 % nodes)] + [p for p in unique_pairs(rnd, n + n // 10, nodes, nodes) if p != (1, 2 % nodes)]
    d = DataSet()
    d.relation("e", ["src", "dst"], ["INTEGER", "INTEGER"], edges[:n])
    rules = ("rules.dl", "reach(X,Y) :- e(X,Y).\nreach(X,Y) :- reach(X,Z), e(Z,Y).\nreach(1,X)?\n")
    query = ("WITH RECURSIVE reach(y) AS (SELECT dst FROM e WHERE src = 1 "
             "UNION SELECT e.dst FROM e, reach WHERE e.src = reach.y) SELECT y FROM reach;")
    return d, rules, ["-brave"], "lines", query, [("e", "src")]


def closure(n, rnd):
    d = DataSet()
    d.relation("e", ["src", "dst"], ["INTEGER", "INTEGER"], [(i, i + 1) for i in range(n - 1)])
    rules = ("rules.dl", "tc(X,Y) :- e(X,Y).\ntc(X,Y) :- tc(X,Z), e(Z,Y).\n")
    query = ("WITH RECURSIVE tc(x, y) AS (SELECT src, dst FROM e "
             "UNION SELECT tc.x, e.dst FROM tc, e WHERE tc.y = e.src) SELECT x, y FROM tc;")
    return d, rules, ["-filter=tc"], "answer-set", query, [("e", "src")]


def same_generation(n, rnd):
    d = DataSet()
    d.relation("par", ["c", "p"], ["INTEGER", "INTEGER"], [(i, max(0, i - 10)) for i in range(1, n)])
    rules = ("rules.dl", "sg(X,Y) :- par(X,P), par(Y,P).\nsg(X,Y) :- par(X,A), sg(A,B), par(Y,B).\n")
    query = ("WITH RECURSIVE sg(x, y) AS (SELECT a.c, b.c FROM par a, par b WHERE a.p = b.p "
             "UNION SELECT a.c, b.c FROM par a, sg, par b WHERE a.p = sg.x AND b.p = sg.y) SELECT x, y FROM sg;")
    return d, rules, ["-filter=sg"], "answer-set", query, [("par", "p")]


BUILDERS = {"a": load, "b": join, "c": sql, "d": bound, "tc": closure, "sg": same_generation}


def build(workload, size, directory, seed=30):
    """Writes the data set of one workload at one size into directory."""
    rnd = random.Random("%s-%d-%d" % (workload, size, seed))
    made = BUILDERS[workload](size, rnd)
    d, rules, args, kind, query = made[:5]
    d.size = size
    indexes = made[5] if len(made) > 5 else ()
    d.write(directory, rules, args, kind, query, indexes=indexes, sqlite_file=(workload == "a"))
    return directory


def main():
    argv = sys.argv[1:]
    if not argv or argv[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[0]
    levels, workloads = ["small", "medium", "large"], WORKLOADS
    i = 1
    while i < len(argv):
        if argv[i] == "--levels" and i + 1 < len(argv):
            levels = argv[i + 1].split(",")
        elif argv[i] == "--workloads" and i + 1 < len(argv):
            workloads = argv[i + 1].split(",")
        else:
            print(__doc__, file=sys.stderr)
            return 2
        i += 2
    for level in levels:
        if level not in LEVELS:
            print("unknown level %s (one of %s)" % (level, ", ".join(LEVELS)), file=sys.stderr)
            return 2
    for w in workloads:
        if w not in SIZES:
            print("unknown workload %s (one of %s)" % (w, ", ".join(WORKLOADS)), file=sys.stderr)
            return 2
        for level in levels:
            size = SIZES[w][LEVELS.index(level)]
            print(build(w, size, os.path.join(out, "%s-%s" % (w, level))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
