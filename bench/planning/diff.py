#!/usr/bin/env python3
"""Differential check of planning: two binaries on the same random domains.

    diff.py REFERENCE CANDIDATE [ROUNDS] [SEED] [plain]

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
through their own executability. Runs both binaries on
each under every option set (-FPopt, -FPsec, -FP with "y" to every
question, -FPcheck=1 and 2, -O0, -ORb-, -n=1 and -n=2, -stats++) and
compares standard output, standard error and the exit status, timers
masked.

Each domain is also decided by brute force: every legal initial state,
every set of actions at every step, every stable choice of the
complements of the actions outside it, each step executable, the goal
reached. Every run's plans are compared with the brute force's: the
optimistic plans, the secure plans under check method 1 or 2 (method 2
rules out an execution that violates a constraint on a later state or a
law forcing an action outside the plan, instead of failing it), the first
plans under "-n=", the labels of the sound and the complete check, and
the answers of the interactive dialogue. Where a binary warns that it
refused plans whose executability laws loop through default negation, it
may accept fewer plans. Prints every difference with that verdict, every
run that both binaries get wrong, and a closing count; exits 1 when a
difference is not explained by the candidate agreeing with the brute force
where the reference does not, or when both are wrong.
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
# method 1 and 2; "two secure" two of the secure plans of method 1;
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
    if step == len(plan):
        return holds(d["goal"], state, (), ())
    some = False
    for comp, forced, executable in choices(d, state, plan[step]):
        if forced or not executable:
            continue
        some = True
        nxt = next_state(d, state, plan[step], comp)
        if not legal_transition(d, state, plan[step], comp, nxt) or not secure_from(d, nxt, plan, step + 1):
            return False
    return some


def passes_method_two(d, plan):
    for initial in initial_states(d):
        state = initial
        violated = False
        for actions in plan:
            found = choices(d, state, actions)
            if len(found) != 1:
                return True
            comp, forced, executable = found[0]
            if not executable:
                return False
            violated = violated or forced
            if any(not if_part and hold_all(after, state, actions, comp) for if_part, after in d["constraints"]):
                return False
            nxt = next_state(d, state, actions, comp)
            violated = violated or not legal_transition(d, state, actions, comp, nxt)
            state = nxt
        if not violated and not holds(d["goal"], state, (), ()):
            return False
    return True


def expected_plans(d):
    opt = optimistic(d)
    initial = initial_states(d)
    secure = {p for p in opt if all(secure_from(d, s, p, 0) for s in initial)}
    method_two = {p for p in opt if passes_method_two(d, p)}
    return {-1: opt, 0: secure, 1: method_two}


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
    if kind == "two secure":
        printed = printed_plans(out)
        return printed <= secure and (refused or len(printed) == min(2, len(secure)))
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
    rnd = random.Random(seed)
    work = tempfile.mkdtemp()
    domains = []
    for i in range(rounds):
        d = random_domain(rnd, plain)
        path = os.path.join(work, f"d{i}.plan")
        with open(path, "w") as f:
            f.write(domain_text(d))
        domains.append((d, path))

    def compare(job):
        (d, path), (options, kind) = job
        ref = run(reference, options, path)
        cand = run(candidate, options, path)
        expected = expected_plans(d)
        if ref == cand:
            return job, verdict(cand, expected, kind)
        return job, (verdict(ref, expected, kind), verdict(cand, expected, kind))

    same = same_wrong = fixed = unexplained = 0
    # Both right but different: a different choice among the plans under
    # "-n=", explained where the domain's plans changed under another option
    # set with the candidate right.
    both_right = []
    fixed_domains = set()
    changed_domains = set()
    with ThreadPoolExecutor(max_workers=4) as pool:
        for ((d, path), (options, kind)), outcome in pool.map(compare, itertools.product(domains, OPTION_SETS)):
            if isinstance(outcome, bool):
                same += 1
                if not outcome:
                    same_wrong += 1
                    print(f"same in both, both wrong: {' '.join(options)} {os.path.basename(path)}", flush=True)
                continue
            changed_domains.add(path)
            ref_ok, cand_ok = outcome
            if cand_ok and not ref_ok:
                fixed += 1
                fixed_domains.add(path)
                print(f"different: candidate right, reference wrong: {' '.join(options)} {os.path.basename(path)}",
                      flush=True)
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
          f"the reference wrong, {chosen} where both are right in a domain whose plans changed, "
          f"{unexplained} unexplained; {len(changed_domains)} of {rounds} domains changed")
    return 1 if unexplained or same_wrong else 0


if __name__ == "__main__":
    sys.exit(main())
