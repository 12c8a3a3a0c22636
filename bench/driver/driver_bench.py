#!/usr/bin/env python3
"""Whole runs of quorlin, as processes, on generated inputs.

Usage: bench/driver/driver_bench.py [--quorlin PATH] [--stats PATH] [--stats-only]
                                    [--plain PATH] [--timeout S] [--memory-gb G]
                                    [--only NAME[,NAME...]] [--baseline OLD] [PATH]
       bench/driver/driver_bench.py --only hunt [--cases N] [--hunt-seed S] [--hunt-first I]
                                    [--jobs J] [--baseline OLD] [PATH]

PATH (or --quorlin) is the executable under test (default build/quorlin). Each case prints its
size n, the verdict, the median wall and processor times (processor time is the steadier figure on
a shared machine), the peak resident memory of the run, and the size of the largest automaton the
run built. That last figure comes from a second run of the `stats` preset's executable (--stats,
e.g. build-stats/quorlin, run with QUORLIN_STATS=1); "-" without one, when the timed run did not
finish, or when the stats executable printed no table. --stats-only makes that run the only one
(once per case, its own figures). A run that exceeds the time limit prints ">S", one that exceeds
the memory cap (an address-space limit, like `ulimit -v`) prints "OOM".

Certificates of the property and formula families are derived plainly from the formula by
plain_certificate (built beside the benchmarks, --plain). Inputs are generated deterministically
(random systems from fixed seeds), so figures of two builds can be compared. --only runs the
families whose name contains NAME (a comma-separated list of names; see FAMILIES). --baseline OLD
runs every case on the older executable OLD as well, interleaved, and prints both side by side with
the ratio of processor times and whether the verdicts agree: old and new in one run.

--only hunt runs the hunt instead (bench/driver/hunt.py): --cases N random small cases from
--hunt-seed S (starting at case --hunt-first I), --jobs J at once; it lists the runs over 1 s or
256 MB, slowest first, and exits with status 1 if there is any.

The opt-in "hard" families (--only hard) hold inputs that once took seconds to minutes or
gigabytes; each case states its expected verdict, stops at 30 s and 2 GB (or the tighter limits
given), and a finished run with another verdict is reported and makes the exit status 1.
"""
import argparse
import os
import random
import re
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import hard_small
import hunt

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPTS = argparse.Namespace(quorlin=os.path.join(ROOT, "build", "quorlin"), stats=None,
                          plain=os.path.join(ROOT, "build", "bench", "driver", "plain_certificate"),
                          timeout=60.0, memory_gb=8.0, only=None, stats_only=False,
                          baseline=None)


# The current case's own time limit and memory cap (seconds, GB), or None: the opt-in families of
# hard inputs stop a run that would take minutes or gigabytes early, as ">S" or "OOM".
CASE_LIMITS = [None]


def limits():
    if CASE_LIMITS[0] is None:
        return OPTS.timeout, OPTS.memory_gb
    return min(OPTS.timeout, CASE_LIMITS[0][0]), min(OPTS.memory_gb, CASE_LIMITS[0][1])


class Outcome:
    def __init__(self, verdict, wall, cpu, rss_kb, finished, stderr=""):
        self.verdict, self.wall, self.cpu, self.rss_kb = verdict, wall, cpu, rss_kb
        self.finished, self.stderr = finished, stderr


def run_once(exe, args, env=None):
    """One run under the time limit and memory cap (the tighter of the command line's and the
    case's own, CASE_LIMITS); wall and processor time and peak memory of the child itself
    (wait4)."""
    timeout, memory_gb = limits()
    cap = int(memory_gb * 1e9)

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))

    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.Popen([exe] + args, stdout=out, stderr=err, preexec_fn=limit, env=env)
        killed = threading.Event()
        lock = threading.Lock()
        reaped = [False]

        def kill():
            with lock:
                if not reaped[0]:
                    killed.set()
                    os.kill(p.pid, signal.SIGKILL)

        timer = threading.Timer(timeout, kill)
        timer.start()
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        with lock:
            reaped[0] = True
        timer.cancel()
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode(errors="replace")
        stderr = err.read().decode(errors="replace")
    cpu = ru.ru_utime + ru.ru_stime
    if killed.is_set():
        return Outcome(f">{timeout:g}", wall, cpu, ru.ru_maxrss, False, stderr)
    if "out of memory" in stderr or "bad_alloc" in stderr:
        return Outcome("OOM", wall, cpu, ru.ru_maxrss, False, stderr)
    text = (stdout or stderr).strip()
    verdict = text.splitlines()[0] if text else f"exit {p.returncode}"
    return Outcome(verdict, wall, cpu, ru.ru_maxrss, True, stderr)


def run(args, repeat=3, exe=None):
    """Median wall and processor time of up to `repeat` runs (one when a run takes over 2 s or
    does not finish), peak memory, verdict; then the largest automaton from the stats build."""
    exe = exe or OPTS.quorlin
    if OPTS.stats_only and OPTS.stats:
        s = run_once(OPTS.stats, args, env=dict(os.environ, QUORLIN_STATS="1"))
        m = re.search(r"largest automaton built: (\d+) rules", s.stderr)
        return (s.wall, s.cpu, s.rss_kb, m.group(1) if m else "-"), s.verdict
    outcomes = [run_once(exe, args)]
    while len(outcomes) < repeat and outcomes[0].finished and outcomes[0].wall < 2:
        outcomes.append(run_once(exe, args))
    largest = "-"
    if OPTS.stats and outcomes[0].finished and exe == OPTS.quorlin:
        s = run_once(OPTS.stats, args, env=dict(os.environ, QUORLIN_STATS="1"))
        m = re.search(r"largest automaton built: (\d+) rules", s.stderr)
        if m:
            largest = m.group(1)
    first = outcomes[0]
    return (statistics.median(o.wall for o in outcomes),
            statistics.median(o.cpu for o in outcomes),
            max(o.rss_kb for o in outcomes), largest), first.verdict


def write(d, name, text):
    path = os.path.join(d, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def report(case, n, t, verdict):
    if len(t) == 2:  # (wall, cpu) of the older cases' callers
        t = (t[0], t[1], 0, "-")
    wall, cpu, rss_kb, largest = t
    rss = f"{rss_kb / 1024:8.1f} MB" if rss_kb else "       - MB"
    print(f"{case:<36} n={n:<7} {verdict:<20} wall {wall * 1000:9.1f} ms  cpu {cpu * 1000:9.1f} ms"
          f"  rss {rss}  largest {largest}", flush=True)


def report_pair(case, n, old, new):
    """One case run by the baseline and by the build under test, side by side: processor time,
    peak memory, the ratio new/old of processor time, and whether the verdicts agree."""
    (t_old, v_old), (t_new, v_new) = old, new
    ratio = t_new[1] / t_old[1] if t_old[1] > 0 else float("nan")
    same = "same" if v_old == v_new else f"DIFFERENT (old {v_old})"
    print(f"{case:<36} n={n:<7} {v_new:<20} cpu {t_old[1] * 1000:9.1f} -> {t_new[1] * 1000:9.1f} ms"
          f" (x{ratio:4.2f})  rss {t_old[2] / 1024:7.1f} -> {t_new[2] / 1024:7.1f} MB"
          f"  largest {t_new[3]}  {same}", flush=True)


def plain(d, name, answer, formula, trs):
    """The plainly derived certificate of the formula for the systems, written to d/name."""
    p = subprocess.run([OPTS.plain, answer, formula] + trs, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit(f"plain_certificate failed on {name}: {p.stderr.strip()}")
    return write(d, name, p.stdout)


def conjunction(d, n):
    """exists x (x ->* x & ... & x ->* x): one premise used n times by one conjunction step."""
    atom = "(rr2 (step* (0)) 0 0)"
    cert = (f"(0 {atom} {atom})\n"
            f"(1 (and ({' '.join(['0'] * n)})) (and ({' '.join([atom] * n)})))\n"
            f"(2 (exists 1) (exists (and ({' '.join([atom] * n)}))))\n(nonempty 2)\n")
    formula = "exists x (" + " & ".join(["x ->* x"] * n) + ")"
    return ["yes", formula, write(d, "conj.cert", cert), write(d, "g.trs", "(RULES a -> b a -> c)")]


def iff_chain(d, n):
    """forall x (x -> x <=> x ->* x <=> ...): a shared formula of about 2^n tree nodes, against a
    certificate whose concluding formula differs (translation and comparison only)."""
    formula = "forall x (" + " <=> ".join("x -> x" if i % 2 else "x ->* x" for i in range(n)) + ")"
    cert = ("(0 (rr1 (nf (0)) 0) (rr1 (nf (0)) 0))\n(1 (exists 0) (exists (rr1 (nf (0)) 0)))\n"
            "(nonempty 1)\n")
    return ["yes", formula, write(d, "iff.cert", cert), write(d, "g.trs", "(RULES a -> b a -> c)")]


def long_certificate(d, n):
    """n - 1 independent normal-form steps, then the concluding existential step."""
    step = "(rr1 (nf (0)) 0)"
    lines = [f"({i} {step} {step})" for i in range(n - 1)]
    lines.append(f"({n - 1} (exists {n - 2}) (exists {step}))")
    lines.append(f"(nonempty {n - 1})")
    return ["yes", "exists x (NF(x))", write(d, "long.cert", "\n".join(lines) + "\n"),
            write(d, "g.trs", "(RULES a -> b a -> c)")]


def frame_rejected_certificate(d, n):
    """n relation, negation and conjunction steps (about 99 bytes each, as in real confluence
    certificates) whose concluding step does not state the formula: the frame rejects it, so the
    run is reading and translation only."""
    a = "(rr2 (comp (step (0-)) (step* (0))) 0 1)"
    b = "(rr2 (comp (step* (0)) (step* (0-))) 0 1)"
    lines = []
    for i in range(n):
        k = i % 4
        if k == 0:
            lines.append(f"({i} {a}\n   {a})")
        elif k == 1:
            lines.append(f"({i} {b}\n   {b})")
        elif k == 2:
            lines.append(f"({i} (not {i - 1})\n   (not {b}))")
        else:
            lines.append(f"({i} (and ({i - 3} {i - 1}))\n   (and ({a}\n         (not {b}))))")
    lines.append(f"(nonempty {n - 1})")
    return ["yes", "CR", write(d, "frame.cert", "\n".join(lines) + "\n"),
            write(d, "cr.trs", "(RULES a -> b a -> c b -> d c -> d)")]


def confluence(d, rules):
    """CR of a confluent ground system: a_i -> a_(i+1), a_i -> b_i, b_i -> a_(i+1)."""
    k = max(1, rules // 3)
    rs = []
    for i in range(k):
        rs += [f"a{i} -> a{i + 1}", f"a{i} -> b{i}", f"b{i} -> a{i + 1}"]
    peak, valley = "(comp (step (0-)) (step* (0)))", "(comp (step* (0)) (step* (0-)))"
    p, v = f"(rr2 {peak} 0 1)", f"(rr2 {valley} 0 1)"
    both = f"(and ({p} (not {v})))"
    cert = (f"(0 {p} {p})\n(1 {v} {v})\n(2 (not 1) (not {v}))\n(3 (and (0 2)) {both})\n"
            f"(4 (exists 3) (exists {both}))\n(5 (exists 4) (exists (exists {both})))\n"
            f"(6 (not 5) (not (exists (exists {both}))))\n"
            f"(7 (nnf 6) (forall (forall (or ((not {p}) {v})))))\n(nonempty 7)\n")
    return ["yes", "CR", write(d, "cr.cert", cert),
            write(d, "cr.trs", "(RULES " + " ".join(rs) + ")\n")], 3 * k


# ---- Property and formula families ----------------------------------------------------------

# Three-variable confluence, as formula text (a quantifier lists its variables with commas).
CR3 = "forall x, y, z (x ->* y & x ->* z => exists w (y ->* w & z ->* w))"
NF = "exists x (NF(x))"

TWO_RULES = """(RULES
  f(g(i(a,b,b'),c),d) -> if(e,f(.(b,c),d'),f(.(b',c),d'))
  f(g(h(a,b),c),d) -> if(e,f(.(b,g(h(a,b),c)),d),f(c,d'))
)
"""


def formula_case(d, tag, answer, formula, trs_text):
    trs = write(d, f"{tag}.trs", trs_text)
    return [answer, formula, plain(d, f"{tag}-{answer}.cert", answer, formula, [trs]), trs]


def chain_rules(n):
    """The confluent chain a_i -> a_(i+1), a_i -> b_i, b_i -> a_(i+1) in whole blocks of three
    rules, at least n rules (a cut block would not be confluent)."""
    rs = []
    for i in range((n + 2) // 3):
        rs += [f"a{i} -> a{i + 1}", f"a{i} -> b{i}", f"b{i} -> a{i + 1}"]
    return "(RULES\n" + "\n".join(rs) + "\n)\n"


CONSTANTS, UNARY, BINARY = ["a", "b", "c", "d"], ["f", "g"], ["h", "k"]


def random_term(rng, depth, leaf):
    """A term of depth <= depth over CONSTANTS, UNARY and BINARY; leaf() gives the leaves."""
    if depth == 0 or rng.random() < 0.3:
        return leaf()
    if rng.random() < 0.5:
        return f"{rng.choice(UNARY)}({random_term(rng, depth - 1, leaf)})"
    return (f"{rng.choice(BINARY)}({random_term(rng, depth - 1, leaf)},"
            f"{random_term(rng, depth - 1, leaf)})")


def random_ground(n, seed):
    rng = random.Random(seed * 1000003 + n)
    leaf = lambda: rng.choice(CONSTANTS)
    rs = [f"{random_term(rng, 2, leaf)} -> {random_term(rng, 2, leaf)}" for _ in range(n)]
    return "(RULES\n" + "\n".join(rs) + "\n)\n"


def random_left_linear(n, seed):
    """Linear, variable-separated rules: fresh variables on each side, none shared; every left
    side has a function symbol at its root."""
    rng = random.Random(seed * 1000003 + n)
    names = []

    def leaf_with(prefix, p):
        def leaf():
            if rng.random() < p:
                names.append(f"{prefix}{len(names)}")
                return names[-1]
            return rng.choice(CONSTANTS)
        return leaf

    rs = []
    for _ in range(n):
        x = leaf_with("x", 0.5)
        sym = rng.choice(UNARY + BINARY)
        args = [random_term(rng, 1, x) for _ in range(1 if sym in UNARY else 2)]
        lhs = f"{sym}({','.join(args)})"
        rs.append(f"{lhs} -> {random_term(rng, 2, leaf_with('y', 0.3))}")
    return "(VAR " + " ".join(names) + ")\n(RULES\n" + "\n".join(rs) + "\n)\n"


def database_like(n, seed):
    """A system shaped like the converted "isNat/isNatList/U11(tt)" systems of termination
    databases: many constants (type tests, results), unary symbols (successor, list cells, the
    conditional helpers U..), a few binary ones, n rules, linear and variable-separated (the
    right side's variables are fresh). Rules: constant -> constant (the closures of the type
    tests), constant -> unary(constant), unary(pattern) -> term, binary(pattern, x) -> term."""
    rng = random.Random(seed * 7919 + n)
    k = max(4, n // 3)
    consts = ["tt", "nil", "0", "zeros"] + [f"is{i}" for i in range(k)]
    unary = ["s", "cons", "length", "and"] + [f"U{i}" for i in range(max(2, n // 6))]
    binary = ["take", "app"]
    fresh = [0]

    def var():
        fresh[0] += 1
        return f"X{fresh[0]}"

    def term(depth, allow_var):
        r = rng.random()
        if depth == 0 or r < 0.45:
            return var() if allow_var and rng.random() < 0.2 else rng.choice(consts)
        if r < 0.9:
            return f"{rng.choice(unary)}({term(depth - 1, allow_var)})"
        return f"{rng.choice(binary)}({term(depth - 1, allow_var)},{term(depth - 1, allow_var)})"

    rules = []
    for _ in range(n):
        shape = rng.random()
        if shape < 0.4:
            lhs, rhs = rng.choice(consts[4:]), rng.choice(consts)
        elif shape < 0.6:
            lhs, rhs = rng.choice(consts), f"{rng.choice(unary)}({rng.choice(consts)})"
        elif shape < 0.85:
            lhs = f"{rng.choice(unary)}({term(1, True)})"
            rhs = term(2, True)
        else:
            lhs = f"{rng.choice(binary)}({term(1, True)},{var()})"
            rhs = term(2, True)
        rules.append(f"{lhs} -> {rhs}")
    names = sorted({v for r in rules for v in re.findall(r"X\d+", r)}, key=lambda v: int(v[1:]))
    head = f"(VAR {' '.join(names)})\n" if names else ""
    return head + "(RULES\n" + "\n".join(rules) + "\n)\n"


def orthogonal_like(n, seed):
    """A larger constructor system of n rules: defined symbols of arity up to 3 over
    constructors, one rule per (defined symbol, constructor at the first argument), left sides
    linear and non-overlapping, right sides with symbols of both kinds (and fresh variables)."""
    rng = random.Random(seed * 104729 + n)
    ctors = [("z", 0), ("nil", 0), ("t", 0), ("s", 1), ("c", 2), ("p", 2)]
    defs = [(f"d{i}", 1 + i % 3) for i in range(max(3, n // len(ctors) + 1))]
    fresh = [0]

    def var():
        fresh[0] += 1
        return f"X{fresh[0]}"

    def rhs(depth):
        if depth == 0 or rng.random() < 0.35:
            return var() if rng.random() < 0.3 else rng.choice([c for c, a in ctors if a == 0])
        f, a = rng.choice(ctors + defs)
        return f if a == 0 else f"{f}(" + ",".join(rhs(depth - 1) for _ in range(a)) + ")"

    rules = []
    for f, a in defs:
        for c, ca in ctors:
            if len(rules) >= n:
                break
            first = c if ca == 0 else f"{c}(" + ",".join(var() for _ in range(ca)) + ")"
            args = [first] + [var() for _ in range(a - 1)]
            rules.append(f"{f}({','.join(args)}) -> {rhs(2)}")
    names = sorted({v for r in rules for v in re.findall(r"X\d+", r)}, key=lambda v: int(v[1:]))
    return f"(VAR {' '.join(names)})\n(RULES\n" + "\n".join(rules) + "\n)\n"


def terminating_like(n, seed):
    """A terminating system of n rules over 10-40 symbols of arities 0-3: left sides linear with
    a function symbol at the root (patterns of depth up to 2, fresh variables), right sides with
    arguments. The checker reads rules variable-separated, so a variable on a right side could be
    instantiated by the left side's own instance, and l -> C[x] would loop; the right sides are
    therefore ground. Why the system terminates: the symbols are ranked (constants lowest) and a
    right side uses only symbols ranked below its left side's root, so every rule decreases in
    the recursive path order of that precedence (f above every symbol of a ground r gives
    f(...) > r), which is well founded and closed under contexts and substitutions."""
    rng = random.Random(seed * 15485863 + n)
    count = min(40, max(10, 8 + n // 2))
    constants = max(3, count // 4)
    rest = count - constants
    # Ranked symbols: the constants first, then arities 1-3 (a few constants mixed in higher so
    # that constant left sides appear as well).
    symbols = [(f"c{i}", 0) for i in range(constants)]
    symbols += [(f"f{i}", 0 if i % 7 == 6 else 1 + i % 3) for i in range(rest)]
    fresh = [0]

    def var():
        fresh[0] += 1
        return f"X{fresh[0]}"

    def pattern(depth):
        r = rng.random()
        if depth == 0 or r < 0.5:
            return var()
        f, a = rng.choice(symbols)
        return f if a == 0 else f"{f}(" + ",".join(pattern(depth - 1) for _ in range(a)) + ")"

    def ground(below, depth):
        """A ground term over the symbols ranked below `below`, with arguments at its root when
        one of them has any."""
        pool = symbols[:below]
        leaves = [f for f, a in pool if a == 0]
        inner = [(f, a) for f, a in pool if a > 0]
        if depth == 0 or not inner or rng.random() < 0.3:
            return rng.choice(leaves)
        f, a = rng.choice(inner)
        return f"{f}(" + ",".join(ground(below, depth - 1) for _ in range(a)) + ")"

    rules = []
    for _ in range(n):
        rank = rng.randrange(1, count)
        f, a = symbols[rank]
        lhs = f if a == 0 else f"{f}(" + ",".join(pattern(2) for _ in range(a)) + ")"
        rules.append(f"{lhs} -> {ground(rank, 2 + (rng.random() < 0.3))}")
    names = [f"X{i}" for i in range(1, fresh[0] + 1)]
    head = f"(VAR {' '.join(names)})\n" if names else ""
    return head + "(RULES\n" + "\n".join(rules) + "\n)\n"


def deep_rule(n, binary):
    """f(f(...f(a)...)) -> a, or g(...g(a,b)...,b) -> a, nested n deep."""
    lhs = ("g(" * n + "a" + ",b)" * n) if binary else ("f(" * n + "a" + ")" * n)
    return f"(RULES\n{lhs} -> a\n)\n"


def fam_reference(d):
    args = ["yes", NF, os.path.join(ROOT, "examples", "certificates", "normal-form-exists.cert"),
            os.path.join(ROOT, "examples", "trs", "commutation.trs")]
    yield "reference (README example)", 1, args


def fam_two_rules(d):
    for prop in ["CR", "WCR", "SCR", "UN", "UNC", "NFP", "diamond", "GCR"]:
        for answer in ["yes", "no"]:
            yield f"two-rule 13-symbol {prop} {answer}", 2, formula_case(
                d, "two", answer, prop, TWO_RULES)


def fam_wide_nf(d):
    trs = write(d, "wide.trs", "(RULES h(a,b,c,d,a,b,c,d,a,b) -> e)\n")
    shipped = os.path.join(ROOT, "examples", "certificates", "normal-form-exists.cert")
    yield "wide NF (shipped certificate)", 10, ["yes", NF, shipped, trs]
    yield "wide NF (plain certificate)", 10, ["yes", NF, plain(d, "wide.cert", "yes", NF, [trs]),
                                              trs]
    # A declared arity alone: h of arity 22 occurs in no rule.
    sig = write(d, "sig22.trs", "(SIG (h 22) (f 1) (a 0) (b 0))\n(RULES f(a) -> b)\n")
    yield "declared arity 22 NF (shipped)", 22, ["yes", NF, shipped, sig]


def fam_chain_cr3(d):
    for n in (50, 200):
        yield "chain CR3", 3 * ((n + 2) // 3), formula_case(d, f"chain{n}", "yes", CR3,
                                                            chain_rules(n))


def fam_ground_cr(d):
    for n in (99, 396):
        args, count = confluence(d, n)
        yield "ground CR (confluence case)", count, args


def fam_random_cr3(d):
    for n in (20, 80):
        yield "random ground CR3", n, formula_case(d, f"rg{n}", "yes", CR3, random_ground(n, 1))


def fam_left_linear_cr(d):
    for n in (10, 40):
        yield "left-linear CR", n, formula_case(d, f"ll{n}", "yes", "CR",
                                                random_left_linear(n, 2))


def fam_deep_nf(d):
    for binary in (False, True):
        for n in (2000, 8000, 100000):
            name = "deep NF " + ("binary" if binary else "unary")
            yield name, n, formula_case(d, f"dnf{n}{binary}", "yes", NF, deep_rule(n, binary))


def fam_deep_cr(d):
    for binary in (False, True):
        for n in (2000, 8000):
            name = "deep CR " + ("binary" if binary else "unary")
            yield name, n, formula_case(d, f"dcr{n}{binary}", "yes", "CR", deep_rule(n, binary))


def fam_random_nfp(d):
    yield "random ground NFP", 40, formula_case(d, "nfp40", "yes", "NFP", random_ground(40, 3))


def fam_conjunction(d):
    for n in (2500, 10000):
        yield "conjunction of atoms", n, conjunction(d, n)


def fam_iff_chain(d):
    for n in (10, 15, 20, 30, 40, 60):
        yield "<=> chain (operands)", n, iff_chain(d, n)


def fam_certificate_steps(d):
    for n in (10000, 25000, 100000):
        yield "certificate steps", n, long_certificate(d, n)
        yield "certificate steps, frame rejects", n, frame_rejected_certificate(d, n)


def fam_frame(d):
    """NF with the shipped certificate over many rules: the run is reading, the frame's rule
    tests and the normal-form automaton, each linear up to a logarithm. Rules ci -> di give a
    signature of 2n constants, rules a -> si one of n + 1."""
    shipped = os.path.join(ROOT, "examples", "certificates", "normal-form-exists.cert")
    for shape, rule in (("ci -> di", "c{0} -> d{0}"), ("a -> si", "a -> s{0}")):
        for n in (10000, 25000, 100000, 1000000):
            trs = write(d, "frame.trs",
                        "(RULES\n" + "".join(rule.format(i) + "\n" for i in range(n)) + ")\n")
            yield f"frame NF, rules {shape}", n, ["yes", NF, shipped, trs]


def fam_confluence(d):
    for r in (10, 25, 50, 100, 200):
        args, count = confluence(d, r)
        yield "CR of a ground system (rules)", count, args


DATABASE_PROPERTIES = ["UN", "UNC", "NFP", "GUN", "CR", "WCR", "SCR", "WN", "SN", "GCR"]


def fam_database(d):
    """The tail of real property runs: database-shaped systems of 17-60 rules, both claims."""
    for n in (17, 30, 45, 60):
        trs = database_like(n, 1)
        for prop in DATABASE_PROPERTIES:
            for answer in ("yes", "no"):
                yield f"database-like {prop} {answer}", n, formula_case(
                    d, f"db{n}{prop}", answer, prop, trs)


def fam_orthogonal(d):
    """Larger generated constructor systems of 15-80 rules (arities up to 3)."""
    for n in (15, 30, 80):
        trs = orthogonal_like(n, 1)
        for prop in ("CR", "WCR", "NFP", "UNC", "GCR", "diamond"):
            for answer in ("yes", "no"):
                yield f"orthogonal-like {prop} {answer}", n, formula_case(
                    d, f"or{n}{prop}", answer, prop, trs)


TERMINATING_PROPERTIES = ["CR", "WCR", "SCR", "UN", "UNC", "NFP", "WN", "SN", "GCR", "diamond"]


def fam_terminating(d):
    """Larger generated terminating systems of 15-80 rules (arities up to 3), both claims."""
    for n in (15, 30, 80):
        trs = terminating_like(n, 1)
        for prop in TERMINATING_PROPERTIES:
            for answer in ("yes", "no"):
                yield f"terminating-like {prop} {answer}", n, formula_case(
                    d, f"te{n}{prop}", answer, prop, trs)


def fam_hostile(d):
    """Tiny inputs that once cost seconds and gigabytes."""
    # Conjunctions of negations derived in separate steps; both claims (the second one wrong)
    # replay the same conjunction.
    negations = [
        ("two negations of NF (5-ary)", 5, "neg5", "exists x (~NF(x) & ~NF(x))",
         "(RULES h(a,b,c,a,b) -> c)\n"),
        ("two negations of NF (5-ary, e)", 5, "neg5e", "exists x (~NF(x) & ~NF(x))",
         "(RULES h(a,b,c,d,a) -> e)\n"),
        ("negated steps, 4-ary", 4, "negst", "exists x, y (~(x ->e* y) & ~(x ->e+ y))",
         "(RULES b -> a h(b,a,f(a),f(b)) -> h(b,a,b,a))\n")]
    for case, n, tag, formula, trs in negations:
        for answer in ("yes", "no"):
            yield f"{case} {answer}", n, formula_case(d, tag, answer, formula, trs)
    for n in (400, 1000):
        chain = "(RULES\n" + "\n".join(f"c{i} -> c{i + 1}" for i in range(n)) + "\n)\n"
        yield "cycle test on a chain of constants", n, formula_case(
            d, f"cyc{n}", "no", "exists x (x ->+ x)", chain)
        yield "CR of a chain of constants", n, formula_case(d, f"crc{n}", "yes", "CR", chain)
    yield "NF with a declared arity 10^6", 1000000, formula_case(
        d, "wide6", "yes", NF, "(SIG (h 1000000) (a 0) (b 0))(RULES a -> b)\n")
    yield "CR with a declared arity 3000", 3000, formula_case(
        d, "wide3k", "yes", "CR", "(SIG (h 3000) (a 0) (b 0))(RULES a -> b)\n")
    yield "CR of f^n(a) -> a", 100000, formula_case(
        d, "fn", "yes", "CR", "(RULES\n" + "f(" * 100000 + "a" + ")" * 100000 + " -> a\n)\n")
    yield "GUN of a 94-byte system", 2, formula_case(
        d, "gun94", "yes", "GUN",
        "(VAR x y z u w)(RULES g(y,a) -> h(u,g(a,a),w) "
        "h(h(a,a,a),g(a,x),h(a,z,y)) -> g(w,f(a)))\n")
    ring = "(RULES\n" + "\n".join(f"r{i} -> r{(i + 1) % 10}" for i in range(10)) + "\n)\n"
    for k in (6, 7):
        xs = [f"x{i}" for i in range(k)]
        body = " & ".join(f"{a} ->* {b}" for i, a in enumerate(xs) for b in xs[i + 1:])
        for answer in ("yes", "no"):
            yield f"all pairs ->* over a ring of 10 {answer}", k, formula_case(
                d, f"ring{k}", answer, f"exists {', '.join(xs)} ({body})", ring)


# ---- Hard inputs: tiny systems whose runs once took seconds, gigabytes or more ---------------
#
# Each case states the verdict it must get: the answer given is the true one (argued beside each
# case, for every size), so the verdict is "Certified"; a run that stops early prints ">S" or
# "OOM" and is not checked. These families stop a run at HARD_LIMITS (30 s, 2 GB) or the command
# line's tighter limits.

HARD_LIMITS = (30.0, 2.0)
CERTIFIED = "Certified"


def wide_sig(n, extra="", rules="a -> b"):
    return f"(SIG (h {n}) {extra}(a 0) (b 0))(RULES {rules})\n"


# Every relation the formula language spells, for diamond(~(R)).
RELATIONS = ["->e+", "->e*", "->e=", "->e", "->be+", "->be*", "->be=", "->be", "->+", "->*",
             "->=", "->!", "->", "-||->", "<->*", "<->", "+e<-", "*e<-", "=e<-", "e<-", "+be<-",
             "*be<-", "=be<-", "be<-", "+<-", "*<-", "=<-", "!<-", "<-||-", "<-", "join", "meet",
             "="]


def fam_wide(d):
    """The systems with one wide symbol h. Over a -> b a step replaces one a by b, so every
    relation the language spells relates a term only to terms of its own shape (a and b swapped at
    leaves): finitely many. Its complement therefore relates any two terms to all but finitely
    many, a common successor exists, and diamond(~(R)) holds. The system is orthogonal and
    terminating with one rule per redex: WCR, SCR, GWCR, GSCR hold; diamond and Gdiamond fail
    (a -> b and b is a normal form). f(x) -> f(u) rewrites below an f to anything and a -> b
    changes a leaf, so two reducts of one term join (CR), and convertible terms without f differ
    only in a and b, so normal forms (no a, no f) are unique (UNC). Com of a -> b with
    f(x) -> g(y): the two commute (a ->* b at the leaves outside the f-subterms that f(x) -> g(y)
    replaces, and the same replacements after a ->* b)."""
    for n in (5, 6, 7):
        yield "diamond(~(->*)) over (h N)", n, formula_case(
            d, f"dcs{n}", "yes", "diamond(~(->*))", wide_sig(n)), CERTIFIED
    for prop in ("CR", "UNC"):
        for n in (16, 18, 20, 100, 300, 1000):
            yield f"{prop} f(x) -> f(u) over (h N)", n, formula_case(
                d, f"fu{n}", "yes", prop,
                "(VAR x u)" + wide_sig(n, "(f 1) ", "a -> b f(x) -> f(u)")), CERTIFIED
    for n in (100, 300, 500, 1000):
        yield "WCR over (h N)", n, formula_case(d, f"wcr{n}", "yes", "WCR",
                                                wide_sig(n)), CERTIFIED
    for prop, answer in (("SCR", "yes"), ("GWCR", "yes"), ("GSCR", "yes"), ("diamond", "no"),
                         ("Gdiamond", "no")):
        yield f"{prop} over (h N)", 1000, formula_case(d, f"p{prop}", answer, prop,
                                                       wide_sig(1000)), CERTIFIED
    for r in RELATIONS:
        yield f"diamond(~({r})) over (h N)", 1000, formula_case(
            d, "rel", "yes", f"diamond(~({r}))", wide_sig(1000)), CERTIFIED
    first = write(d, "com0.trs", wide_sig(1000))
    second = write(d, "com1.trs", "(VAR x y)(RULES f(x) -> g(y))\n")
    yield "Com([0],[1]) over (h N), f(x) -> g(y)", 1000, [
        "yes", "Com([0],[1])", plain(d, "com.cert", "yes", "Com([0],[1])", [first, second]),
        first, second], CERTIFIED


SMALL = "(VAR x u)(RULES a -> b a -> c f(x) -> g(u) g(b) -> f(c))\n"
GNFP_TRS = ("(VAR u v w)(RULES f(a) -> g(k(h(a,b),f(a),k(a,a,b,v,b),g(b),k(a,u,a,w,b))))\n")
DIAMOND_130 = ("(VAR x y z u v w)(RULES h(k(f(z),y,a,x,h(h(b,b),b)),h(h(k(a,b,b,a,a),f(b)),"
               "k(k(a,b,a,a,a),h(a,a),h(a,a),a,f(a)))) -> k(v,a,u,w,a))\n")


def pairs(k):
    return [(i, j) for i in range(1, k + 1) for j in range(i + 1, k + 1)]


def fam_cliffs(d):
    """Tiny inputs past budget cliffs. Over small.trs a, b, c are convertible, and so are all
    terms with f or g at the root (f(x) -> g(u) for any u): k pairwise convertible terms exist,
    equal or (for k <= 4: f(a), f(b), f(c), g(a)) distinct. The terms g(c), g(g(c)), ... are
    convertible normal forms, pairwise not joinable, so "some pair not convertible or some pair
    joinable" fails for every k. Over the GNFP system every step keeps f(a) in the term, so a
    normal form is convertible to itself only: GNFP holds. The 130-byte rule rewrites a term to
    k(a,a,a,a,a), a normal form: not diamond. f(c0) <->* f(c1) are distinct."""
    for k in (3, 4, 5):
        xs = [f"x{i}" for i in range(1, k + 1)]
        conv = " & ".join(f"x{i} <->* x{j}" for i, j in pairs(k))
        yield "exists k pairwise <->* (small.trs)", k, formula_case(
            d, "small", "yes", f"exists {', '.join(xs)} ({conv})", SMALL), CERTIFIED
    for k in (4, 5, 6):
        xs = [f"x{i}" for i in range(1, k + 1)]
        body = " & ".join(f"x{i} <->* x{j} & ~(x{i} = x{j})" for i, j in pairs(k))
        yield "exists k distinct pairwise <->*", k, formula_case(
            d, "small", "yes", f"exists {', '.join(xs)} ({body})", SMALL), CERTIFIED
    for k in (4, 5, 6):
        xs = [f"x{i}" for i in range(1, k + 1)]
        body = (" | ".join(f"~(x{i} <->* x{j})" for i, j in pairs(k)) + " | " +
                " | ".join(f"x{i} join x{j}" for i, j in pairs(k)))
        yield "forall k (some ~<->* | some join)", k, formula_case(
            d, "small", "no", f"forall {', '.join(xs)} ({body})", SMALL), CERTIFIED
    yield "GNFP of a one-rule system", 1, formula_case(d, "gnfp", "yes", "GNFP",
                                                       GNFP_TRS), CERTIFIED
    yield "diamond of the 130-byte rule", 1, formula_case(d, "d130", "no", "diamond",
                                                          DIAMOND_130), CERTIFIED
    for n in (100, 1000):
        chain = "(RULES\n" + "\n".join(f"f(c{i}) -> f(c{i + 1})" for i in range(n)) + "\n)\n"
        yield "x <->* y & ~(x = y), f(ci) -> f(ci+1)", n, formula_case(
            d, f"fc{n}", "yes", "exists x, y (x <->* y & ~(x = y))", chain), CERTIFIED


def conditional_like(n, seed, depth=3):
    """A system of n rules shaped like the unconditional forms of conditional systems in
    termination databases, every symbol of arity <= 1: type tests isNat, isNatIListKind, ... of
    constructor patterns, conditional helpers Uij that fire on tt and start the next test
    (U11(tt) -> U12(isNatIListKind(s(length(V))))), length, and(tt) -> X, zeros -> cons(0).
    Variables are fresh on each side, as the checker reads rules. No left side is tt, 0 or nil,
    so these are normal forms, and and(tt) rewrites to both tt and 0 in one step: CR, WCR, GCR
    and GWCR fail (a ground peak of two distinct normal forms)."""
    rng = random.Random(seed * 31337 + n)
    tests = ["is" + k for k in ("Nat", "NatKind", "NatList", "NatListKind", "NatIList",
                                "NatIListKind")]
    helpers = [f"U{i}{j}" for i in range(1, 10) for j in range(1, 4)]
    fresh = [0]

    def var():
        fresh[0] += 1
        return f"V{fresh[0]}"

    def arg(d):
        if d == 0:
            return var()
        r = rng.random()
        f = "s" if r < 0.4 else "length" if r < 0.7 else "cons"
        return f"{f}({arg(d - 1)})"

    def pattern():
        r = rng.random()
        if r < 0.4:
            return var()
        if r < 0.7:
            return rng.choice(["0", "nil", "zeros"])
        return f"{rng.choice(['s', 'cons'])}({var()})"

    rules = ["and(tt) -> X", "zeros -> cons(0)"]
    next_helper = [0]

    def helper():
        next_helper[0] += 1
        return helpers[(next_helper[0] - 1) % len(helpers)]

    while len(rules) < n:
        r = rng.random()
        if r < 0.35:
            t = rng.choice(tests)
            if rng.random() < 0.3:
                rules.append(f"{t}({pattern()}) -> tt")
            else:
                rules.append(f"{t}({pattern()}) -> {helper()}"
                             f"({rng.choice(tests)}({arg(depth - 1)}))")
        elif r < 0.75:
            u, x = helper(), rng.random()
            if x < 0.5:
                rules.append(f"{u}(tt) -> {helpers[next_helper[0] % len(helpers)]}"
                             f"({rng.choice(tests)}({arg(depth - 1)}))")
            elif x < 0.8:
                rules.append(f"{u}(tt) -> {arg(depth + 1)}")
            else:
                rules.append(f"{u}(tt) -> and({rng.choice(tests)}({arg(depth - 1)}))")
        else:
            rules.append(f"length({pattern()}) -> {rng.choice(['s', 'cons'])}"
                         f"({rng.choice(helpers)}({rng.choice(tests)}({arg(depth - 1)})))")
    names = sorted({v for r in rules for v in re.findall(r"\b[VX]\d*\b", r)})
    return f"(VAR {' '.join(names)})\n(RULES\n" + "\n".join(rules) + "\n)\n"


# Two-rule systems whose WN took about a second. Every left side is larger than its right side
# with the right side's variables taken as the constant a, and that instance is a normal form, so
# rewriting with it shrinks the term until no redex is left: WN holds.
WN_TWO_RULES = [
    "(VAR x1 x2 x3 x4 x5 x6 x7 x8 x9)(RULES f(m(x1,m(g(a),h(a,b),a),f(k(a,b)))) -> b "
    "k(h(m(k(x2,c),x3,x4),m(f(b),m(c,b,a),g(x5))),k(b,k(k(x6,x7),h(a,x8)))) -> k(x9,f(a)))\n",
    "(VAR x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11 x12 x13 x14 x15 x16)(RULES "
    "k(m(g(h(c,c)),g(m(x1,a,x2)),a),b) -> f(x3) "
    "m(b,f(g(m(c,c,x4))),k(m(m(x5,x6,a),h(x7,x8),h(x9,x10)),m(m(x11,x12,a),g(a),m(x13,a,x14)))) "
    "-> k(h(f(b),x15),k(b,h(x16,a))))\n",
]


def fam_conditional(d):
    """The conditional-symbol system's confluence family (all four fail) and two-rule WN."""
    trs = conditional_like(45, 5)
    for prop in ("CR", "WCR", "GCR", "GWCR"):
        yield f"conditional symbols {prop} no", 45, formula_case(d, f"cond{prop}", "no", prop,
                                                               trs), CERTIFIED
    for i, system in enumerate(WN_TWO_RULES):
        yield f"two-rule WN ({i})", 2, formula_case(d, f"wn{i}", "yes", "WN", system), CERTIFIED


FAMILIES = [
    ("reference", fam_reference),
    ("two-rule", fam_two_rules),
    ("wide-nf", fam_wide_nf),
    ("chain-cr3", fam_chain_cr3),
    ("ground-cr", fam_ground_cr),
    ("random-cr3", fam_random_cr3),
    ("left-linear-cr", fam_left_linear_cr),
    ("deep-nf", fam_deep_nf),
    ("deep-cr", fam_deep_cr),
    ("random-nfp", fam_random_nfp),
    ("conjunction", fam_conjunction),
    ("iff-chain", fam_iff_chain),
    ("certificate-steps", fam_certificate_steps),
    ("confluence", fam_confluence),
    # The tail of real problems; not in the default run (long): name them with --only.
    ("database", fam_database),
    ("orthogonal", fam_orthogonal),
    ("terminating", fam_terminating),
    ("hostile", fam_hostile),
    ("frame", fam_frame),
    # Hard inputs (--only hard runs them all), each with its expected verdict and its own limits
    # (HARD_LIMITS, or FAMILY_LIMITS).
    ("hard-wide", fam_wide),
    ("hard-cliffs", fam_cliffs),
    ("hard-conditional", fam_conditional),
    ("hard-small", lambda d: hard_small.fam_small(d, formula_case)),
]
HARD = {"hard-wide", "hard-cliffs", "hard-conditional", "hard-small"}
# The families whose limits are not HARD_LIMITS.
FAMILY_LIMITS = {"hard-small": hard_small.LIMITS}
OPT_IN = {"database", "orthogonal", "terminating", "hostile", "frame"} | HARD


def main():
    ap = argparse.ArgumentParser(description="Whole runs of quorlin on generated inputs.")
    ap.add_argument("path", nargs="?", help="the quorlin executable (same as --quorlin)")
    ap.add_argument("--quorlin", default=OPTS.quorlin)
    ap.add_argument("--stats", default=None, help="the stats preset's quorlin, for automaton sizes")
    ap.add_argument("--plain", default=OPTS.plain, help="the plain_certificate executable")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds per run (default 60)")
    ap.add_argument("--memory-gb", type=float, default=8.0, help="address-space cap per run")
    ap.add_argument("--stats-only", action="store_true",
                    help="one run of the stats executable per case (its own time, unrepeated)")
    ap.add_argument("--baseline", default=None,
                    help="an older quorlin: every case runs on both, side by side")
    ap.add_argument("--only", default=None, help="run the families whose name contains this (a comma-separated list)")
    ap.add_argument("--cases", type=int, default=2000, help="hunt: the number of cases")
    ap.add_argument("--hunt-seed", type=int, default=1, help="hunt: the seed the cases come from")
    ap.add_argument("--hunt-first", type=int, default=0, help="hunt: the number of the first case")
    ap.add_argument("--jobs", type=int, default=2, help="hunt: runs at once")
    a = ap.parse_args()
    if a.path:
        a.quorlin = a.path
    for k in ("quorlin", "stats", "plain", "timeout", "memory_gb", "only", "stats_only",
              "baseline"):
        setattr(OPTS, k, getattr(a, k))
    if OPTS.only == "hunt":
        # The hunt is its own report: runs over the limits, slowest first.
        CASE_LIMITS[0] = hunt.LIMITS
        over, differ = hunt.hunt(a.hunt_seed, a.hunt_first, a.cases, a.jobs, OPTS.quorlin,
                                 OPTS.plain, run_once, OPTS.baseline)
        sys.exit(1 if over or differ else 0)
    unexpected = 0
    with tempfile.TemporaryDirectory() as d:
        for name, family in FAMILIES:
            if OPTS.only and not any(o in name for o in OPTS.only.split(",")):
                continue
            if not OPTS.only and name in OPT_IN:
                continue
            CASE_LIMITS[0] = FAMILY_LIMITS.get(name, HARD_LIMITS if name in HARD else None)
            for case, n, args, *expected in family(d):
                if OPTS.baseline:
                    old, new = run(args, exe=OPTS.baseline), run(args)
                    report_pair(case, n, old, new)
                    verdicts = [old[1], new[1]]
                else:
                    t, v = run(args)
                    report(case, n, t, v)
                    verdicts = [v]
                # A run stopped by a limit has no verdict to check.
                for v in verdicts:
                    if expected and v != expected[0] and not v.startswith(">") and v != "OOM":
                        unexpected += 1
                        print(f"  UNEXPECTED verdict {v!r}: expected {expected[0]!r}", flush=True)
    if unexpected:
        sys.exit(f"{unexpected} unexpected verdicts")


if __name__ == "__main__":
    main()
