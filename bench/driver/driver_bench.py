#!/usr/bin/env python3
"""Whole runs of quorlin, as processes, on generated inputs.

Usage: bench/driver/driver_bench.py [path/to/quorlin]   (default: build/quorlin)

Each case prints its size n, the verdict and the median wall and processor times of three runs
(processor time is the steadier figure on a shared machine). Inputs are
generated deterministically (no randomness), so figures of two builds can be compared.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
QUORLIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quorlin")


def run(args, repeat=3):
    """Median wall time and median processor time (user + system) of the child, and its line."""
    walls, cpus = [], []
    out = ""
    for _ in range(repeat):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        p = subprocess.run([QUORLIN] + args, capture_output=True, text=True)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        out = (p.stdout or p.stderr).strip().splitlines()[0] if (p.stdout or p.stderr) else ""
    return (statistics.median(walls), statistics.median(cpus)), out


def write(d, name, text):
    path = os.path.join(d, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def report(case, n, t, verdict):
    wall, cpu = t
    print(f"{case:<32} n={n:<7} wall {wall * 1000:9.1f} ms  cpu {cpu * 1000:9.1f} ms  {verdict}",
          flush=True)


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


def main():
    with tempfile.TemporaryDirectory() as d:
        for n in (2500, 10000):
            t, v = run(conjunction(d, n))
            report("conjunction of atoms", n, t, v)
        for n in (10, 15, 20, 30, 40, 60):
            t, v = run(iff_chain(d, n))
            report("<=> chain (operands)", n, t, v)
        for n in (10000, 25000, 100000):
            t, v = run(long_certificate(d, n))
            report("certificate steps", n, t, v)
        for r in (10, 25, 50, 100, 200):
            args, count = confluence(d, r)
            t, v = run(args, repeat=3 if r < 100 else 1)
            report("CR of a ground system (rules)", count, t, v)


if __name__ == "__main__":
    main()
