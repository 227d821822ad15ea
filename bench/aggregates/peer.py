#!/usr/bin/env python3
"""Answer sets of random disjunctive programs with aggregates, against the
peer solver (clingo, from Debian's "gringo" package), by hand.

    peer.py BINARY [ROUNDS] [SEED]

Each program has a lower layer (p(V) and a, b, c) defined without
aggregates and an upper layer (q(W), r(W) and s, t, u) whose rules hold
"#count", "#sum", "#times", "#min" and "#max" over p, default-negated or
not, with one guard on either side or guards on both sides, over p(X)
alone or over p(X) with a second literal. Head cycles (x v y with x :- y
and y :- x, or x v y :- x and x v y :- y, which only support themselves)
sit in either layer; some upper rules are written with variables;
constraints and weak constraints read both layers and aggregates over p
and q.

The peer reads the same program with every aggregate literal replaced by
an atom defined, for each combination of its elements that gives the
literal its truth, by a rule over exactly that combination: so the peer
applies this system's reading of an aggregate (a "#min" or "#max" over no
true element has no value, and its literal is false, default-negated
too), and "#times" needs no aggregate of its own. The answer sets (with
weak constraints: the optimal ones and their cost) must be the same under
every option set. Prints each difference and a closing count; exits 1 on
any.
"""
import itertools
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

OPTION_SETS = [[], ["-OH-"], ["--noGUS"], ["-OMm=1"], ["-OMm=5"], ["-OMm=9"], ["--pospts"], ["-O0"],
               ["-n=1"]]
KINDS = ["#count", "#sum", "#times", "#min", "#max"]


def value_of(kind, values):
    """The aggregate's value over the true elements' values; None: none."""
    if kind == "#count":
        return len(values)
    if kind == "#sum":
        return sum(values)
    if kind == "#times":
        product = 1
        for v in values:
            product *= v
        return product
    if not values:
        return None
    return min(values) if kind == "#min" else max(values)


class Program:
    def __init__(self, rnd):
        self.rnd = rnd
        self.pv = sorted(rnd.sample(range(0, 5), rnd.randint(2, 4)))
        self.qv = sorted(rnd.sample(range(0, 5), 3))
        self.lower = [f"p({v})" for v in self.pv] + ["a", "b", "c"]
        self.upper = [f"q({w})" for w in self.qv] + ["r(1)", "s", "t", "u"]
        self.rules = []    # the program as this system reads it
        self.peer = []     # the same, aggregates replaced
        self.count = 0

    def pick(self, atoms):
        return self.rnd.choice(atoms)

    def literal(self, atoms):
        a = self.pick(atoms)
        return ("not " if self.rnd.random() < 0.3 else "") + a

    def aggregate(self, over):
        """An aggregate literal over p (or q): (this system's text, the
        peer's atom standing for it)."""
        rnd = self.rnd
        kind = rnd.choice(KINDS)
        # Over q also the q(X) of the rule with variables, X a value of p.
        pred, values = ("p", self.pv) if over == "p" else ("q", sorted(set(self.qv) | set(self.pv)))
        extra = None
        if over == "p" and rnd.random() < 0.25:
            extra = self.literal(["a", "b", "c"])
        top = {"#count": len(values), "#sum": sum(values), "#times": 12, "#min": 4, "#max": 4}[kind]
        k = rnd.randint(0, top + 1)
        form = rnd.randrange(3)
        if form == 0:
            op = rnd.choice(["<", "<=", ">", ">=", "="])
            if op == "<" and k == 0:
                k = 1
            lo, hi = {"<": (None, k - 1), "<=": (None, k), ">": (k + 1, None), ">=": (k, None),
                      "=": (k, k)}[op]
            guard = ("", f" {op} {k}")
        elif form == 1:
            op = rnd.choice(["<", "<="])
            lo, hi = (k + 1 if op == "<" else k), None
            guard = (f"{k} {op} ", "")
        else:
            op1, op2 = rnd.choice(["<", "<="]), rnd.choice(["<", "<="])
            high = k + rnd.randint(0, 3)
            if op2 == "<" and high == 0:
                high = 1
            lo, hi = (k + 1 if op1 == "<" else k), (high - 1 if op2 == "<" else high)
            guard = (f"{k} {op1} ", f" {op2} {high}")
        inner = f"Y : {pred}(Y)" + (f", {extra}" if extra else "")
        negated = rnd.random() < 0.3
        text = ("not " if negated else "") + f"{guard[0]}{kind}{{{inner}}}{guard[1]}"

        # The peer: element atoms, then one rule per combination of them
        # that makes the literal true.
        self.count += 1
        n = self.count
        elements = []
        for i, v in enumerate(values):
            e = f"el{n}_{i}"
            self.peer.append(f"{e} :- {pred}({v})" + (f", {extra}" if extra else "") + ".")
            elements.append((e, v))
        atom = f"ag{n}"
        for bits in itertools.product([False, True], repeat=len(elements)):
            chosen = [v for (e, v), b in zip(elements, bits) if b]
            value = value_of(kind, chosen)
            if value is None:
                continue
            inside = (lo is None or value >= lo) and (hi is None or value <= hi)
            if inside == negated:
                continue
            body = [e if b else f"not {e}" for (e, _), b in zip(elements, bits)]
            self.peer.append(f"{atom} :- " + ", ".join(body) + ".")
        return text, atom

    def add(self, head, body):
        """A rule (head: atoms; body: (text, peer text) pairs)."""
        text = " v ".join(head)
        peer = " ; ".join(head)
        if body:
            text += (" :- " if head else ":- ") + ", ".join(t for t, _ in body)
            peer += (" :- " if head else ":- ") + ", ".join(p for _, p in body)
        self.rules.append(text + ".")
        self.peer.append(peer + ".")

    def atom_body(self, atoms):
        lit = self.literal(atoms)
        return (lit, lit)

    def cycle(self, atoms, upper):
        x, y = self.rnd.sample(atoms, 2)
        if self.rnd.random() < 0.5:
            self.add([x, y], [self.atom_body(self.lower)] if self.rnd.random() < 0.3 else [])
            for h, b in ((x, y), (y, x)):
                body = [(b, b)]
                if upper and self.rnd.random() < 0.6:
                    body.append(self.aggregate("p"))
                self.add([h], body)
        else:
            for b in (x, y):
                self.add([x, y], [(b, b)])
            if upper:
                self.add([x], [self.aggregate("p")])

    def generate(self):
        rnd = self.rnd
        cycles = rnd.randint(1, 3)
        if cycles & 1:
            self.cycle(self.lower, False)
        if cycles & 2:
            self.cycle(self.upper, True)
        for _ in range(rnd.randint(1, 4)):
            head = rnd.sample(self.lower, rnd.randint(1, 2))
            self.add(head, [self.atom_body(self.lower) for _ in range(rnd.randint(0, 2))])
        for _ in range(rnd.randint(1, 4)):
            head = rnd.sample(self.upper, rnd.randint(1, 3))
            body = []
            if rnd.random() < 0.8:
                body.append(self.aggregate("p"))
            if rnd.random() < 0.5:
                body.append(self.atom_body(self.lower + self.upper))
            self.add(head, body)
        if rnd.random() < 0.4:
            # With variables: over the values of p.
            agg_text, agg_atom = self.aggregate("p")
            self.rules.append(f"r(X) v q(X) :- p(X), {agg_text}.")
            self.peer.append(f"r(X) ; q(X) :- p(X), {agg_atom}.")
        for _ in range(rnd.randint(0, 2)):
            body = []
            if rnd.random() < 0.7:
                body.append(self.aggregate(rnd.choice(["p", "q"])))
            if not body or rnd.random() < 0.5:
                body.append(self.atom_body(self.lower + self.upper))
            self.add([], body)
        if rnd.random() < 0.4:
            seen = set()
            for _ in range(rnd.randint(1, 3)):
                body = [self.aggregate(rnd.choice(["p", "q"]))]
                if rnd.random() < 0.5:
                    body.append(self.atom_body(self.lower + self.upper))
                w, l = rnd.randint(1, 3), rnd.randint(1, 2)
                text = ":~ " + ", ".join(t for t, _ in body) + f". [{w}:{l}]"
                if text in seen:
                    continue
                seen.add(text)
                self.rules.append(text)
                self.peer.append(":~ " + ", ".join(p for _, p in body) + f". [{w}@{l},{len(seen)}]")
            # Both levels in the peer's cost, whichever are used.
            self.peer += [":~ #true. [0@1,z]", ":~ #true. [0@2,z]"]
        shown = ["p/1", "q/1", "r/1", "a/0", "b/0", "c/0", "s/0", "t/0", "u/0"]
        self.peer += [f"#show {s}." for s in shown]
        # Predicates that no rule defines are still known to the peer.
        self.peer += [f"#defined {s}." for s in shown]
        return "\n".join(self.rules) + "\n", "\n".join(self.peer) + "\n"


def peer_answers(path):
    """The optimal answer sets as sorted atom tuples, and their cost (a
    list from level 1 up; empty without weak constraints)."""
    p = subprocess.run(["clingo", "0", "--opt-mode=optN", "--outf=2", path], capture_output=True, text=True)
    data = json.loads(p.stdout)
    witnesses = []
    for call in data.get("Call", []):
        witnesses += call.get("Witnesses", [])
    best = None
    for w in witnesses:
        cost = w.get("Costs", [])
        if best is None or cost < best:
            best = cost
    sets = {tuple(sorted(w["Value"])) for w in witnesses if w.get("Costs", []) == (best or [])}
    cost = list(reversed(best or []))
    while cost and cost[-1] == 0:
        cost.pop()
    return sorted(sets), cost


def quarn_answers(binary, options, path):
    p = subprocess.run([binary, "-silent", *options, path], capture_output=True, text=True, timeout=120)
    sets, cost = [], []
    for line in p.stdout.splitlines():
        if line.startswith("Cost "):
            inner = line[line.index("<") + 1:-1]
            levels = {}
            if inner != "0":
                for w, l in re.findall(r"\[(\d+):(\d+)\]", inner):
                    levels[int(l)] = int(w)
            cost = [levels.get(i, 0) for i in range(1, max(levels, default=0) + 1)]
            while cost and cost[-1] == 0:
                cost.pop()
            continue
        if line.startswith("Best model: "):
            line = line[len("Best model: "):]
        if line.startswith("{"):
            inner = line[1:-1]
            sets.append(tuple(sorted(inner.split(", "))) if inner else ())
    return p.returncode, p.stderr, sorted(sets), cost


def main():
    binary = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rnd = random.Random(seed)
    differences = 0
    with tempfile.TemporaryDirectory() as work:
        jobs = []
        for i in range(rounds):
            text, peer = Program(rnd).generate()
            path = os.path.join(work, f"{i}.dl")
            with open(path, "w") as f:
                f.write(text)
            with open(path + ".lp", "w") as f:
                f.write(peer)
            jobs.append(path)

        def check(path):
            want_sets, want_cost = peer_answers(path + ".lp")
            found = []
            for options in OPTION_SETS:
                status, err, sets, cost = quarn_answers(binary, options, path)
                if status != 0 or err:
                    found.append((options, f"status {status}: {err.strip()}"))
                    continue
                if options == ["-n=1"]:
                    ok = len(sets) == min(1, len(want_sets)) and all(s in want_sets for s in sets)
                else:
                    ok = sets == want_sets
                if ok and want_sets and cost != want_cost:
                    ok = False
                if not ok:
                    found.append((options, f"{sets} cost {cost}; peer {want_sets} cost {want_cost}"))
            return path, found

        with ThreadPoolExecutor(max_workers=4) as pool:
            for path, found in pool.map(check, jobs):
                if not found:
                    continue
                differences += 1
                with open(path) as f:
                    print(f"DIFFERENT: {os.path.basename(path)}\n{f.read()}")
                for options, what in found:
                    print(f"  {' '.join(options) or '(default)'}: {what}")
    print(f"{rounds - differences} same, {differences} different")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
