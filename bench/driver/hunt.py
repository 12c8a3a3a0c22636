"""The hunt of driver_bench.py (--only hunt): random small systems times every property keyword and
small aimed formulas, drawn from seeds, each run once under the hard limits (20 s, 3 GB); it lists
every run over 1 s of processor time or 256 MB, slowest first, and the ten slowest runs.

A case is a system (or two) of under 300 bytes, symbols of up to five arguments, now and then an
unused symbol of 3 to 50 arguments in the signature, and one property or formula, claimed "yes"
with the plainly derived certificate: the claim may be false, a "Wrong result" is a decided run
like any other. The case with number i of a hunt from seed s is always the same, whatever the
number of cases or processes: --hunt-seed S --cases N reproduces a listed case as the first of
--cases 1 with --hunt-first I.
"""
import concurrent.futures
import os
import random
import subprocess
import tempfile

OVER_SECONDS, OVER_KB = 1.0, 256 * 1024
LIMITS = (20.0, 3.0)

PROPERTIES = ["CR", "WCR", "SCR", "UN", "UNC", "NFP", "SN", "WN", "diamond", "GCR", "GWCR", "GSCR",
              "GUN", "GUNC", "GNFP", "Gdiamond"]
TWO_SYSTEM_PROPERTIES = ["Com([0],[1])", "LCom([0],[1])", "GCom([0],[1])", "GLCom([0],[1])"]
RELATIONS = ["->e+", "->e*", "->e=", "->e", "->be+", "->be*", "->be=", "->be", "->+", "->*",
             "->=", "->!", "->", "-||->", "<->*", "<->", "+e<-", "*e<-", "=e<-", "e<-", "+be<-",
             "*be<-", "=be<-", "be<-", "+<-", "*<-", "=<-", "!<-", "<-||-", "<-", "join", "meet",
             "="]


def pairwise(k, atom):
    xs = [f"x{i}" for i in range(1, k + 1)]
    body = " & ".join(atom(a, b) for i, a in enumerate(xs) for b in xs[i + 1:])
    return xs, body


def aimed(rng):
    """A small formula aimed at the constructions that once blew up."""
    r = rng.randrange(12)
    if r < 3:
        return f"diamond(~({rng.choice(RELATIONS)}))"
    if r == 3:
        return "forall x (SN(x))"
    if r == 4:
        return f"forall x ({rng.choice(['WN', 'NFP', 'CR', 'UN'])}(x))"
    if r == 5:
        rel = rng.choice(["<->*", "->*", "join", "->!", "->"])
        return f"exists x, y (x {rel} y & ~(x = y))"
    if r == 6:
        k = rng.choice([3, 3, 4])
        xs, body = pairwise(k, lambda a, b: f"{a} <->* {b} & ~({a} = {b})")
        return f"exists {', '.join(xs)} ({body})"
    if r == 7:
        xs, conv = pairwise(3, lambda a, b: f"~({a} <->* {b})")
        _, join = pairwise(3, lambda a, b: f"{a} join {b}")
        return f"forall {', '.join(xs)} ({conv.replace(' & ', ' | ')} | {join.replace(' & ', ' | ')})"
    if r == 8:
        return f"exists x (~NF(x) & ~{rng.choice(['WN', 'SN', 'NFP', 'CR'])}(x))"
    if r == 9:
        return "exists x, y (x ->* y & NF(y) & ~(x ->! y))"
    if r == 10:
        return "exists x (NF(x))"
    return "forall x, y (x <->* y & NF(x) & NF(y) => x = y)"


class Signature:
    def __init__(self, rng):
        self.constants = ["a", "b", "c"][:rng.randint(2, 3)]
        self.functions = [(f, rng.choice([1, 1, 2, 2, 3, 4, 5])) for f in ["f", "g", "h", "k"]
                          [:rng.randint(1, 4)]]


def term(rng, sig, depth, variables, linear=False):
    """A term of depth <= depth; a leaf is one of `variables` now and then (taken out of the list
    when linear)."""
    r = rng.random()
    if depth == 0 or r < 0.35:
        if variables and rng.random() < 0.4:
            v = rng.choice(variables)
            if linear:
                variables.remove(v)
            return v
        return rng.choice(sig.constants)
    f, n = rng.choice(sig.functions)
    return f"{f}({','.join(term(rng, sig, depth - 1, variables, linear) for _ in range(n))})"


def system(rng, sig, unused):
    """One system of 1-4 rules over sig, under 300 bytes, linear and variable-separated (as the
    checker takes them: a right side's variable stands for any term), a left side seldom a
    variable; the unused symbol, if any, declared in the signature with the others."""
    variables = ["x", "y", "z", "u", "v", "w"]
    for _ in range(100):
        rules = []
        for _ in range(rng.randint(1, 4)):
            pool = list(variables)
            lhs = term(rng, sig, rng.randint(0, 3), pool, linear=True)
            if lhs in variables and rng.random() < 0.8:
                pool.append(lhs)
                lhs = rng.choice(sig.constants)
            rules.append(f"{lhs} -> {term(rng, sig, rng.randint(0, 3), pool, linear=True)}")
        text = f"(VAR {' '.join(variables)})"
        if unused:
            decl = [(c, 0) for c in sig.constants] + sig.functions + [("m", unused)]
            text += "(SIG " + " ".join(f"({s} {n})" for s, n in decl) + ")"
        text += "(RULES " + " ".join(rules) + ")\n"
        if len(text) < 300:
            return text
    return "(RULES a -> b)\n"


def draw(seed, i):
    """Case i of the hunt from seed: (systems, formula)."""
    rng = random.Random(f"hunt {seed} {i}")
    sig = Signature(rng)
    unused = rng.randint(3, 50) if rng.random() < 0.2 else 0
    two = rng.random() < 0.15
    systems = [system(rng, sig, unused) for _ in range(2 if two else 1)]
    if rng.random() < 0.5:
        formula = rng.choice(PROPERTIES + (TWO_SYSTEM_PROPERTIES if two else []))
    else:
        formula = aimed(rng)
    return systems, formula


def run_case(seed, i, exe, plain, run_once, baseline):
    systems, formula = draw(seed, i)
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for k, text in enumerate(systems):
            paths.append(os.path.join(d, f"{k}.trs"))
            with open(paths[-1], "w") as f:
                f.write(text)
        p = subprocess.run([plain, "yes", formula] + paths, capture_output=True, text=True)
        if p.returncode != 0:
            return i, systems, formula, None, None, p.stderr.strip()
        cert = os.path.join(d, "c.cert")
        with open(cert, "w") as f:
            f.write(p.stdout)
        args = ["yes", formula, cert] + paths
        new = run_once(exe, args)
        old = run_once(baseline, args) if baseline else None
    return i, systems, formula, new, old, ""


def over(o):
    return not o.finished or o.cpu > OVER_SECONDS or o.rss_kb > OVER_KB


def line(i, systems, formula, o, old):
    text = f"#{i:<5} cpu {o.cpu:7.2f} s  rss {o.rss_kb / 1024:7.1f} MB  {o.verdict:<14} {formula}"
    if old is not None:
        text += f"  (old: {old.cpu:.2f} s, {old.rss_kb / 1024:.1f} MB, {old.verdict})"
    return text + "\n        " + "\n        ".join(s.strip() for s in systems)


def hunt(seed, first, cases, jobs, exe, plain, run_once, baseline=None):
    """Runs cases first..first+cases-1; prints the runs over the limits, slowest first, and the ten
    slowest. Returns the number of runs over a limit, and of verdicts that differ from the
    baseline's (both decided)."""
    results, skipped = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_case, seed, i, exe, plain, run_once, baseline)
                   for i in range(first, first + cases)]
        for f in concurrent.futures.as_completed(futures):
            i, systems, formula, new, old, error = f.result()
            if new is None:
                skipped.append((i, formula, error))
            else:
                results.append((i, systems, formula, new, old))
    key = lambda r: (r[3].finished, -r[3].cpu)
    results.sort(key=key)
    bad = [r for r in results if over(r[3])]
    slow = sum(1 for r in results if not r[3].finished or r[3].cpu > OVER_SECONDS)
    big = sum(1 for r in results if r[3].rss_kb > OVER_KB or r[3].verdict == "OOM")
    differ = [r for r in results if r[4] is not None and r[3].finished and r[4].finished
              and r[3].verdict != r[4].verdict]
    print(f"hunt from seed {seed}, cases {first}..{first + cases - 1}: {len(results)} runs, "
          f"{len(skipped)} without a certificate; {len(bad)} over 1 s or 256 MB "
          f"({slow} over 1 s or stopped, {big} over 256 MB)", flush=True)
    for r in bad:
        print(line(*r))
    print("the ten slowest runs:")
    for r in results[:10]:
        print(line(*r))
    for i, formula, error in skipped:
        print(f"#{i:<5} no certificate for {formula}: {error}")
    for r in differ:
        print(f"DIFFERENT verdicts: {line(*r)}")
    return len(bad), len(differ)
