#!/usr/bin/env python3
"""Differential check of planning: two binaries on the same random domains.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED] [plain|loops]

Writes ROUNDS (default 300) small random propositional domains (fluents f,
g, h; actions a, b, c): executability laws whose conditions read fluents,
actions and the complements of actions (-a, not -a), laws that force
their action ("executable a if not -a[, ...]", without further condition
an action fact), laws that block or deny their action ("executable a if
not a[, not -a], ..."), actions that depend on each other in cycles,
effects and constraints over all of these, inertia, fluents open in the
initial state and constraints of the initial state. With "plain" the
domains read no complement of an action and hold no law that forces or
blocks its action ("not -a"): there the actions outside a plan matter only
through their own executability. With "loops" each domain also gets a loop
among the complements of two or three actions, even or odd, often settled
by a law on a fluent that an action causes or that the initial state leaves
open, and mostly read by the goal's effect. Runs both binaries on
each under every option set (-FPopt, -FPsec, -FP with "y" to every
question, -FPcheck=1 and 2, -O0, -ORb-, -n=1 and -n=2 with -FPopt and
-FPsec, -stats++) and
compares standard output, standard error and the exit status, timers
masked.

Each domain is also decided by brute force: every legal initial state,
every set of actions at every step, every stable choice of the
complements of the actions outside it (each one an execution of its own;
none at all fails the step), each step executable, the goal reached. Every run's plans are compared with the brute force's: the
optimistic plans, the secure plans under check method 1 or 2 (method 2
rules out an execution that violates a constraint on a later state or a
law forcing an action outside the plan, instead of failing it), the first
plans under "-n=", the labels of the sound and the complete check, and
the answers of the interactive dialogue. Where a binary warns that it
refused plans whose executability laws loop through default negation, an
odd loop must be left (the brute force looks for one in every plan, step
and state that agrees with what surely holds there), and it may accept
fewer plans. Prints every difference with that verdict, every run that
both binaries get wrong, and a closing count, with the secure plans each
binary prints that the other does not; exits 1 when a difference is not
explained by the candidate agreeing with the brute force where the
reference does not, when both are wrong, or when the candidate prints a
plan outside the brute force's set.
"""
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ACTIONS = ["a", "b", "c"]
FLUENTS = ["f", "g", "h"]
REFUSAL = "Warning: Executability laws depend on each other through default negation"

# (options, what the output must show): "optimistic" the optimistic plans;
# "first" one of them; "secure" and "method two" the secure plans of check
# method 1 and 2; "one secure" and "two secure" one and two of the secure
# plans of method 1;
# "labels" the plans of either method, labelled secure by method 1 and
# "security unknown" by method 2 only; "dialogue" the optimistic plans,
# each answered secure or not by method 1.
OPTION_SETS = [
    (["-FPopt"], "optimistic"),
    (["-FPopt", "-O0"], "optimistic"),
    (["-FPopt", "-n=1"], "first"),
    (["-FPsec"], "secure"),
    (["-FPsec", "-FPcheck=1"], "secure"),
    (["-FPsec", "-FPcheck=2"], "method two"),
    (["-FPsec", "-O0"], "secure"),
    (["-FPsec", "-ORb-"], "secure"),
    (["-FPsec", "-FPcheck=2", "-ORb-"], "method two"),
    (["-FPsec", "-n=1"], "one secure"),
    (["-FPsec", "-n=2"], "two secure"),
    (["-FPsec", "-FPsoundcheck=1", "-FPcompletecheck=2"], "labels"),
    (["-FPsec", "-stats++"], "secure"),
    (["-FP"], "dialogue"),
]


# ---- Domains -------------------------------------------------------------

def lit(naf, neg, name):
    return (naf, neg, name)


def text_of(l):
    naf, neg, name = l
    return ("not " if naf else "") + ("-" if neg else "") + name


def random_domain(rnd, plain=False):
    pick = rnd.randrange
    d = {"laws": [], "effects": [], "inertial": set(), "total": set(), "initial": set(),
         "initial_constraints": [], "constraints": [], "static_h": pick(3) == 0}

    def fluent():
        return lit(pick(4) == 0, pick(4) == 0, FLUENTS[pick(3)])

    def action_literal():
        kind = pick(3)
        name = ACTIONS[pick(3)]
        if kind == 0 and not plain:
            return lit(pick(3) == 0, True, name)
        return lit(pick(4) == 0, False, name)

    def any_literal():
        return action_literal() if pick(2) else fluent()

    for a in ACTIONS:
        for _ in range(pick(3)):
            cond = [any_literal() for _ in range(pick(3))]
            d["laws"].append((a, cond))
    if pick(2) and not plain:
        x = ACTIONS[pick(3)]
        cond = [lit(True, True, x)]
        if pick(4) == 0:
            d["laws"] = [l for l in d["laws"] if l[0] != x]
        elif pick(3):
            cond.append(any_literal())
        d["laws"].append((x, cond))
    if pick(4) == 0 and not plain:
        x = ACTIONS[pick(3)]
        d["laws"].append((x, [lit(True, False, x), lit(True, True, x), fluent()]))
    if pick(4) == 0:
        x = ACTIONS[pick(3)]
        d["laws"].append((x, [lit(True, False, x)] + [any_literal() for _ in range(pick(2))]))
    if pick(4) == 0:
        b, c = rnd.sample(ACTIONS, 2)
        d["laws"].append((b, [lit(False, False, c)]))
        d["laws"].append((c, [lit(True, False, b)]))
    for _ in range(1 + pick(3)):
        head = rnd.choice(["f", "-f", "g", "-g", "h"])
        d["effects"].append((head, [any_literal() for _ in range(1 + pick(2))]))
    if pick(3):
        d["effects"].append(("g", [action_literal()]))
    for f in ("f", "g"):
        if pick(2):
            d["inertial"].add(f)
    if pick(2):
        d["total"].add("f")
    elif pick(2):
        d["initial"].add("f")
    if pick(3) == 0:
        d["total"].add("g")
    for _ in range(pick(3)):
        kind = pick(3)
        if_part = [fluent()] if kind > 0 else []
        after = [any_literal() for _ in range(1 + pick(2))] if kind < 2 else []
        d["constraints"].append((if_part, after))
    if pick(4) == 0:
        d["initial_constraints"].append([fluent()])
    d["goal"] = lit(False, False, "g") if pick(3) else fluent()
    d["length"] = 1 + (pick(3) == 0)
    return d


def add_complement_loop(d, rnd):
    """A loop among the complements of two or three actions, "executable x
    if [not] -y[, l]" around it, even or odd; mostly f open initially; often
    settled by "executable x if l" (l caused by an action executable without
    condition, or f); the goal mostly caused by a complement of the loop, at
    times a constraint on one."""
    pick = rnd.randrange

    def fluent():
        return lit(pick(4) == 0, pick(4) == 0, FLUENTS[pick(3)])

    # Positive action literals would mostly make the actions depend on each
    # other in a cycle, which splits the laws and leaves no loop among
    # complements: they go.     # The other laws of the loop's actions mostly go too, since one without
    # condition settles the loop everywhere.
    d["laws"] = [(h, [c for c in cond if c[0] or c[1] or c[2] not in ACTIONS]) for h, cond in d["laws"]]
    loop = rnd.sample(ACTIONS, 2 + pick(2))
    if pick(3):
        d["laws"] = [(h, cond) for h, cond in d["laws"] if h not in loop]
    for i, x in enumerate(loop):
        cond = [lit(pick(2) == 0, True, loop[(i + 1) % len(loop)])]
        if pick(3) == 0:
            cond.append(fluent() if pick(2) else lit(pick(3) == 0, pick(3) == 0, "f"))
        d["laws"].append((x, cond))
    if pick(3):
        d["total"].add("f")
        d["initial"].discard("f")
    if pick(3):
        settled = rnd.choice(loop)
        naf, neg, name = fluent()
        l = lit(False, neg, name)
        if pick(2):
            cause = rnd.choice(ACTIONS)
            d["laws"].append((cause, []))
            d["effects"].append((("-" if neg else "") + name, [lit(False, False, cause)]))
        elif pick(2):
            l = lit(False, pick(2) == 0, "f")
            d["total"].add("f")
            d["initial"].discard("f")
        d["laws"].append((settled, [l]))
    if pick(3):
        d["goal"] = lit(False, False, "g")
        d["effects"].append(("g", [lit(pick(3) == 0, True, rnd.choice(loop))]))
    if pick(4) == 0:
        d["constraints"].append(([], [lit(False, True, rnd.choice(loop))]))


def domain_text(d):
    out = ["fluents: f. g. h.", "actions: a. b. c."]
    initially = [f"{l}." for l in sorted(d["initial"])] + [f"total {f}." for f in sorted(d["total"])]
    initially += ["caused false if " + ", ".join(map(text_of, c)) + "." for c in d["initial_constraints"]]
    if initially:
        out.append("initially: " + " ".join(initially))
    out.append("always:")
    if d["static_h"]:
        out.append("caused h.")
    for if_part, after in d["constraints"]:
        s = "caused false"
        if if_part:
            s += " if " + ", ".join(map(text_of, if_part))
        if after:
            s += " after " + ", ".join(map(text_of, after))
        out.append(s + ".")
    for head, cond in d["laws"]:
        out.append(f"executable {head}" + (" if " + ", ".join(map(text_of, cond)) if cond else "") + ".")
    for head, cond in d["effects"]:
        out.append(f"caused {head} after " + ", ".join(map(text_of, cond)) + ".")
    for f in sorted(d["inertial"]):
        out.append(f"inertial {f}.")
    out.append(f"goal: {text_of(d['goal'])} ? ({d['length']})")
    return "\n".join(out) + "\n"


# ---- Brute force -----------------------------------------------------------

def holds(l, state, actions, complements, unexecuted=None):
    naf, neg, name = l
    if name in ACTIONS:
        if neg:
            inside = name in (unexecuted if naf and unexecuted is not None else complements)
        else:
            inside = name in actions
    else:
        inside = (("-" if neg else "") + name) in state
    return not inside if naf else inside


def hold_all(ls, state, actions=frozenset(), complements=frozenset(), unexecuted=None):
    return all(holds(l, state, actions, complements, unexecuted) for l in ls)


def split(d):
    """An action depends on itself through the positive action literals of
    the conditions (strong negation or not): the translation then chooses
    every action freely and tests its condition apart."""
    edges = {(h, n) for h, cond in d["laws"] if cond for naf, _, n in cond if not naf and n in ACTIONS}
    reach = set(edges)
    for k, i, j in itertools.product(ACTIONS, repeat=3):
        if (i, k) in reach and (k, j) in reach:
            reach.add((i, j))
    return any((a, a) in reach for a in ACTIONS)


def forcing(law):
    head, cond = law
    return any(naf and neg and n == head for naf, neg, n in cond)


def choices(d, state, actions):
    """(complements, forced, executable) for every stable choice of the
    complements of the actions outside `actions`."""
    laws = d["laws"]
    others = [a for a in ACTIONS if a not in actions]
    stable = []
    if split(d):
        stable.append(frozenset(x for x in others if any(h == x for h, _ in laws)))
    else:
        for k in range(len(others) + 1):
            for guess in itertools.combinations(others, k):
                guess = frozenset(guess)
                least = set()
                grown = True
                while grown:
                    grown = False
                    for law in laws:
                        h, cond = law
                        if h in actions or h in least or forcing(law):
                            continue
                        if hold_all(cond, state, actions, least, guess):
                            least.add(h)
                            grown = True
                if least == guess:
                    stable.append(guess)
    result = []
    for comp in stable:
        forced = not split(d) and any(forcing(law) and law[0] not in actions and
                                      hold_all(law[1], state, actions, comp) for law in laws)
        executable = all(any(h == a and hold_all(cond, state, actions, comp) for h, cond in laws) for a in actions)
        result.append((comp, forced, executable))
    return result


def legal_state(d, state, initial):
    if any(f in state and "-" + f in state for f in FLUENTS):
        return False
    if any(not after and hold_all(if_part, state) for if_part, after in d["constraints"]):
        return False
    return not (initial and any(hold_all(c, state) for c in d["initial_constraints"]))


def next_state(d, state, actions, comp):
    nxt = {head for head, cond in d["effects"] if hold_all(cond, state, actions, comp)}
    nxt |= {f for f in d["inertial"] if f in state and "-" + f not in nxt}
    if d["static_h"]:
        nxt.add("h")
    return frozenset(nxt)


def legal_transition(d, state, actions, comp, nxt):
    if not legal_state(d, nxt, False):
        return False
    return not any(after and hold_all(if_part, nxt) and hold_all(after, state, actions, comp)
                   for if_part, after in d["constraints"])


def initial_states(d):
    opened = sorted(d["total"])
    states = []
    for values in itertools.product([True, False], repeat=len(opened)):
        s = set(d["initial"]) | ({"h"} if d["static_h"] else set())
        s |= {f if v else "-" + f for f, v in zip(opened, values)}
        if legal_state(d, s, True):
            states.append(frozenset(s))
    return states


STEPS = [frozenset(c) for k in range(4) for c in itertools.combinations(ACTIONS, k)]


def optimistic(d):
    plans = set()

    def search(state, plan):
        if len(plan) == d["length"]:
            if holds(d["goal"], state, (), ()):
                plans.add(tuple(plan))
            return
        for actions in STEPS:
            for comp, forced, executable in choices(d, state, actions):
                if forced or not executable:
                    continue
                nxt = next_state(d, state, actions, comp)
                if legal_transition(d, state, actions, comp, nxt):
                    search(nxt, plan + [actions])

    for s in initial_states(d):
        search(s, [])
    return plans


def secure_from(d, state, plan, step):
    """Every stable choice of complements is an execution of its own: each
    must let the step's actions happen, force nothing and reach a legal
    state; a step with no stable choice (an odd loop) fails."""
    if step == len(plan):
        return holds(d["goal"], state, (), ())
    found = choices(d, state, plan[step])
    if not found:
        return False
    for comp, forced, executable in found:
        if forced or not executable:
            return False
        nxt = next_state(d, state, plan[step], comp)
        if not legal_transition(d, state, plan[step], comp, nxt) or not secure_from(d, nxt, plan, step + 1):
            return False
    return True


def passes_method_two_from(d, state, plan, step, violated):
    if step == len(plan):
        return violated or holds(d["goal"], state, (), ())
    actions = plan[step]
    found = choices(d, state, actions)
    if not found:
        return False
    for comp, forced, executable in found:
        if not executable:
            return False
        if any(not if_part and hold_all(after, state, actions, comp) for if_part, after in d["constraints"]):
            return False
        nxt = next_state(d, state, actions, comp)
        now = violated or forced or not legal_transition(d, state, actions, comp, nxt)
        if not passes_method_two_from(d, nxt, plan, step + 1, now):
            return False
    return True


def passes_method_two(d, plan):
    return all(passes_method_two_from(d, s, plan, 0, False) for s in initial_states(d))


# ---- Odd loops left ----------------------------------------------------------
# The check refuses plans only where the executability laws of the actions
# outside a step loop through an odd number of default-negated complements
# in some state that agrees with what holds in every execution. The brute
# force tells where that may be: every plan, every step, every state that
# agrees with what it surely knows there (less than the check knows).

LITERALS = ["f", "-f", "g", "-g", "h", "-h"]


def has_law(d, x):
    return any(h == x for h, _ in d["laws"])


def surely(d, l, known, actions, executed):
    naf, neg, name = l
    if name in ACTIONS:
        if neg:
            return naf and (name in actions or not has_law(d, name))
        return name not in actions if naf else name in executed
    text = ("-" if neg else "") + name
    present, absent = known
    return text in absent if naf else text in present


def possibly(d, l, known, actions):
    naf, neg, name = l
    if name in ACTIONS:
        if neg:
            return naf or (name not in actions and has_law(d, name))
        return name not in actions if naf else name in actions
    text = ("-" if neg else "") + name
    present, absent = known
    return text not in present if naf else text not in absent


def knowledge(d, plan):
    possible = set(d["initial"]) | {x for f in d["total"] for x in (f, "-" + f)}
    present = set(d["initial"])
    if d["static_h"]:
        present.add("h")
        possible.add("h")
    known = (present, {l for l in LITERALS if l not in possible})
    steps = []
    for actions in plan:
        steps.append(known)
        executed = {h for h, cond in d["laws"] if h in actions and all(
            (not c[0] and not c[1] and c[2] in actions) or surely(d, c, known, actions, set()) for c in cond)}

        def caused(l, sure):
            return any(h == l and all(surely(d, c, known, actions, executed) if sure else possibly(d, c, known, actions)
                                      for c in cond) for h, cond in d["effects"])
        absent = {l for l in LITERALS if not (d["static_h"] and l == "h") and not caused(l, False)
                  and not (l in d["inertial"] and l not in known[1])}
        present = {l for l in LITERALS if (d["static_h"] and l == "h") or caused(l, True)
                   or (l in d["inertial"] and l in known[0] and ("-" + l if l[0] != "-" else l[1:]) in absent)}
        known = (present, absent)
    return steps


def odd_cycle_left(d, state, actions):
    if split(d):
        return False
    rules = []
    for law in d["laws"]:
        h, cond = law
        if h in actions or forcing(law):
            continue
        pos, neg, falsified = [], [], False
        for c in cond:
            naf, strong, name = c
            if name in ACTIONS and strong and name not in actions:
                (neg if naf else pos).append(name)
            elif name in ACTIONS and strong:
                falsified = falsified or not naf
            elif name in ACTIONS:
                falsified = falsified or (naf == (name in actions))
            else:
                falsified = falsified or not holds(c, state, (), ())
        if not falsified:
            rules.append((h, pos, neg))
    certain = set()
    while True:
        def closure(sure):
            got = set()
            grown = True
            while grown:
                grown = False
                for h, pos, neg in rules:
                    if h not in got and all(a in got for a in pos) and \
                            not any(a in (possible if sure else certain) for a in neg):
                        got.add(h)
                        grown = True
            return got
        possible = closure(False)
        nxt = closure(True)
        if nxt == certain:
            break
        certain = nxt
    undefined = possible - certain
    reach = set()
    for h, pos, neg in rules:
        if h not in undefined or any(a not in possible for a in pos) or any(a in certain for a in neg):
            continue
        reach |= {(h, a, 0) for a in pos if a in undefined} | {(h, a, 1) for a in neg if a in undefined}
    grown = True
    while grown:
        grown = False
        for (i, k, p), (k2, j, q) in itertools.product(list(reach), list(reach)):
            if k == k2 and (i, j, p ^ q) not in reach:
                reach.add((i, j, p ^ q))
                grown = True
    return any((a, a, 1) in reach for a in ACTIONS)


def odd_loop_left(d):
    for plan in itertools.product(STEPS, repeat=d["length"]):
        for step, (present, absent) in enumerate(knowledge(d, plan)):
            opened = [l for l in LITERALS if l not in present and l not in absent]
            for values in itertools.product([False, True], repeat=len(opened)):
                state = set(present) | {l for l, v in zip(opened, values) if v}
                if odd_cycle_left(d, state, plan[step]):
                    return True
    return False


def expected_plans(d):
    opt = optimistic(d)
    initial = initial_states(d)
    secure = {p for p in opt if all(secure_from(d, s, p, 0) for s in initial)}
    method_two = {p for p in opt if passes_method_two(d, p)}
    return {-1: opt, 0: secure, 1: method_two, "domain": d}


def odd_left(expected):
    if "odd" not in expected:
        expected["odd"] = odd_loop_left(expected["domain"])
    return expected["odd"]


# ---- Runs ------------------------------------------------------------------

TIMER = re.compile(r"\d+\.\d+(e[-+]?\d+)?|\d+e[-+]?\d+")
BANNER = re.compile(r"\[build [^\]]*\]")


def run(binary, options, path):
    stdin = "y\n" * 5000 if "-FP" in options else ""
    p = subprocess.run([binary, "-silent", *options, path], input=stdin, capture_output=True, text=True,
                       timeout=120)
    return p.returncode, TIMER.sub("T", BANNER.sub("", p.stdout)), TIMER.sub("T", p.stderr)


def plan_of(line):
    body = line.split(": ", 1)[1].split("  COST")[0]
    steps = []
    for step in body.split("; "):
        names = [n.strip() for n in step.split(",")]
        steps.append(frozenset(n for n in names if n and n != "(no action)"))
    return tuple(steps)


def printed_plans(out, label="PLAN"):
    return {plan_of(line) for line in out.splitlines() if line.startswith(label)}


def verdict(result, expected, kind):
    """Whether the output shows what the brute force expects. Where the
    binary warns that it refused plans, the secure plans it accepts must
    still be secure, and a refused plan may be answered not secure."""
    status, out, err = result
    refused = REFUSAL in err
    if status != 0:
        return False
    # The check refuses only where an odd loop is left.
    if refused and not odd_left(expected):
        return False
    opt, secure, two = expected[-1], expected[0], expected[1]
    if kind == "optimistic":
        return printed_plans(out) == opt
    if kind == "first":
        printed = printed_plans(out)
        return printed <= opt and len(printed) == min(1, len(opt))
    if kind in ("secure", "method two"):
        printed = printed_plans(out)
        want = secure if kind == "secure" else two
        return printed <= want if refused else printed == want
    if kind in ("one secure", "two secure"):
        printed = printed_plans(out)
        wanted = 1 if kind == "one secure" else 2
        return printed <= secure and (refused or len(printed) == min(wanted, len(secure)))
    # Where instantiation leaves no rules, no search runs: the one plan is
    # printed without label and without questions.
    unsearched = printed_plans(out, "PLAN: ")
    if kind == "labels":
        sure, unknown = printed_plans(out, "PLAN (secure)"), printed_plans(out, "PLAN (security unknown)")
        if unsearched:
            return not sure and not unknown and len(unsearched) == 1 and unsearched == secure
        if refused:
            return sure <= secure and sure | unknown <= secure | two
        return sure == secure and unknown == two - secure
    if kind == "dialogue":
        answers = {}
        plan = None
        for line in out.splitlines():
            if line.startswith("PLAN"):
                plan = plan_of(line)
            elif "The plan is" in line and plan is not None:
                answers.setdefault(plan, set()).add("NOT" not in line)
        if not answers and len(unsearched) == 1:
            return unsearched == opt
        if set(answers) != opt:
            return False
        return all(a == {p in secure} or (refused and a == {False}) for p, a in answers.items())
    raise ValueError(kind)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    reference, candidate = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 46
    plain = len(sys.argv) > 5 and sys.argv[5] == "plain"
    loops = len(sys.argv) > 5 and sys.argv[5] == "loops"
    rnd = random.Random(seed)
    work = tempfile.mkdtemp()
    domains = []
    for i in range(rounds):
        d = random_domain(rnd, plain)
        if loops:
            add_complement_loop(d, rnd)
        path = os.path.join(work, f"d{i}.plan")
        with open(path, "w") as f:
            f.write(domain_text(d))
        domains.append((d, path))

    def compare(job):
        (d, path), (options, kind) = job
        ref = run(reference, options, path)
        cand = run(candidate, options, path)
        expected = expected_plans(d)
        # The secure plans each binary prints that the other does not, and
        # the printed ones outside the brute force's set (the secure plans, or
        # those that method 2 accepts).
        counts = None
        if kind in ("secure", "method two"):
            want = expected[1] if kind == "method two" else expected[0]
            mine, theirs = printed_plans(cand[1]), printed_plans(ref[1])
            counts = (len(mine - theirs), len(theirs - mine), len(mine - want), len(theirs - want))
        if ref == cand:
            return job, verdict(cand, expected, kind), counts
        # Both right, the reference refusing plans that the candidate prints
        # (it refuses fewer, or none).
        fewer = REFUSAL in ref[2] and printed_plans(ref[1]) <= printed_plans(cand[1]) and \
            (REFUSAL not in cand[2] or printed_plans(ref[1]) != printed_plans(cand[1]) or kind == "dialogue")
        return job, (verdict(ref, expected, kind), verdict(cand, expected, kind), fewer), counts

    same = same_wrong = fixed = unexplained = 0
    # Both right but different: a different choice among the plans under
    # "-n=", explained where the domain's plans changed under another option
    # set with the candidate right, or with the reference refusing plans
    # that the candidate judges.
    both_right = []
    fixed_domains = set()
    changed_domains = set()
    gained = lost = insecure = insecure_reference = refusing = 0
    gained_domains = set()
    with ThreadPoolExecutor(max_workers=3) as pool:
        for ((d, path), (options, kind)), outcome, counts in pool.map(compare,
                                                                      itertools.product(domains, OPTION_SETS)):
            if counts:
                gained += counts[0]
                lost += counts[1]
                insecure += counts[2]
                insecure_reference += counts[3]
                if counts[0]:
                    gained_domains.add(path)
                if counts[2]:
                    print(f"NOT SECURE, printed by the candidate: {' '.join(options)} {os.path.basename(path)}",
                          flush=True)
            if isinstance(outcome, bool):
                same += 1
                if not outcome:
                    same_wrong += 1
                    print(f"same in both, both wrong: {' '.join(options)} {os.path.basename(path)}", flush=True)
                continue
            changed_domains.add(path)
            ref_ok, cand_ok, fewer = outcome
            if cand_ok and not ref_ok:
                fixed += 1
                fixed_domains.add(path)
                print(f"different: candidate right, reference wrong: {' '.join(options)} {os.path.basename(path)}",
                      flush=True)
            elif cand_ok and ref_ok and fewer:
                refusing += 1
                fixed_domains.add(path)
                print(f"different, both right (the reference refuses plans the candidate judges): {' '.join(options)} "
                      f"{os.path.basename(path)}", flush=True)
            elif cand_ok and ref_ok:
                both_right.append((options, path))
            else:
                unexplained += 1
                ref_word, cand_word = ("right" if ref_ok else "wrong"), ("right" if cand_ok else "wrong")
                print(f"DIFFERENT: reference {ref_word}, candidate {cand_word}: "
                      f"{' '.join(options)} {os.path.basename(path)}", flush=True)
    chosen = 0
    for options, path in both_right:
        if path in fixed_domains:
            chosen += 1
            print(f"different, both right (another choice among changed plans): {' '.join(options)} "
                  f"{os.path.basename(path)}", flush=True)
        else:
            unexplained += 1
            print(f"DIFFERENT, both right: {' '.join(options)} {os.path.basename(path)}", flush=True)
    print(f"{same} same ({same_wrong} of them wrong in both), {fixed} different where the candidate is right and "
          f"the reference wrong, {chosen} where both are right in a domain whose plans changed, {refusing} where "
          f"both are right and the reference refuses plans the candidate judges, "
          f"{unexplained} unexplained; {len(changed_domains)} of {rounds} domains changed")
    print(f"secure plans printed by the candidate only: {gained} (in {len(gained_domains)} domains), by the "
          f"reference only: {lost}; plans printed outside the brute force's set: {insecure} by the "
          f"candidate, {insecure_reference} by the reference (over the option sets of one check method)")
    return 1 if unexplained or same_wrong or insecure else 0


if __name__ == "__main__":
    sys.exit(main())
