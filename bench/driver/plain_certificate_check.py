#!/usr/bin/env python3
"""Plainly derived certificates replay: for small systems, every example formula and the usual
properties, with both answers, quorlin says "Certified" or "Wrong result", never "Invalid
Certificate" (which would mean that plain_certificate wrote a step or a formula that the
certificate reader does not read back as the value it was derived from).

Usage: plain_certificate_check.py QUORLIN PLAIN_CERTIFICATE SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

PROPERTIES = ["CR", "WCR", "SCR", "UN", "UNC", "NFP", "WN", "SN", "diamond", "GCR", "GUN", "GWCR"]
FORMULAS = ["exists x (NF(x))", "exists x, y (x -> y & NF(y))", "UN(-||->)",
            "forall x, y, z (x ->* y & x ->* z => exists w (y ->* w & z ->* w))",
            "forall x (exists y (x -> y) | ~exists y (y -> x))"]
SYSTEMS = {
    "unary and binary ground": "(RULES f(a) -> g(a,b) g(a,b) -> b b -> f(b))\n",
    "left-linear, variable-separated": "(VAR x y)\n(RULES f(x) -> g(a,y) g(a,x) -> b)\n",
    "right side a variable": "(VAR x y)\n(RULES h(x,a) -> y)\n",
}


def main():
    quorlin, plain, source = sys.argv[1:4]
    trs = [os.path.join(source, "examples", "trs", n)
           for n in ("commutation.trs", "confluent.trs", "loop.trs")]
    failures = 0
    with tempfile.TemporaryDirectory() as d:
        for i, (name, text) in enumerate(SYSTEMS.items()):
            path = os.path.join(d, f"s{i}.trs")
            with open(path, "w") as f:
                f.write(text)
            trs.append(path)
        formulas = PROPERTIES + FORMULAS
        for example in ("confluence.formula", "normal-form-exists.formula"):
            with open(os.path.join(source, "examples", "formulas", example)) as f:
                formulas.append(f.read().strip())
        cert = os.path.join(d, "plain.cert")
        for system in trs:
            for formula in formulas:
                for answer in ("yes", "no"):
                    p = subprocess.run([plain, answer, formula, system], capture_output=True,
                                       text=True)
                    if p.returncode != 0:
                        print(f"FAIL plain_certificate {answer} {formula!r} {system}: {p.stderr}")
                        failures += 1
                        continue
                    with open(cert, "w") as f:
                        f.write(p.stdout)
                    q = subprocess.run([quorlin, answer, formula, cert, system],
                                       capture_output=True, text=True)
                    verdict = q.stdout.strip()
                    if verdict not in ("Certified", "Wrong result"):
                        print(f"FAIL {answer} {formula!r} {system}: {verdict!r} {q.stderr.strip()}")
                        failures += 1
    print(f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
