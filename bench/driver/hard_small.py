"""The opt-in family "hard-small" of driver_bench.py: small inputs (and a few large ones) whose runs
once took seconds or gigabytes, each with the property it was slow on and its true answer.

Inputs that the older families already hold are not repeated here: hard-wide has WCR over (h N)
for N = 100, 300, 500, SCR, GWCR, GSCR, diamond and Gdiamond over (h 1000), diamond(~(R)) over
(h 1000) for every relation R and diamond(~(->*)) over (h 5..7); hard-cliffs has the pairwise
conversions over small.trs (k = 3, 4, 5, with and without disequalities, and the forall form) and
x <->* y & ~(x = y) over f(ci) -> f(ci+1) with 100 and 1,000 rules.

Each answer below is the true one; where it is not argued in the comment of its case, a complete
run of an older build found it (and the argument is still given where a run cannot finish).
"""
import random

# The answer in every case is the true one, so the verdict must be "Certified".
CERTIFIED = "Certified"
LIMITS = (20.0, 3.0)


def wide(n, extra="", rules="a -> b", head=""):
    return f"{head}(SIG (h {n}) {extra}(a 0) (b 0))(RULES {rules})\n"


def sn_system(n):
    return f"(SIG (a 0) (b 0) (f 2) (g 1) (h 2) (w {n}))(RULES a -> a)\n"


def wide_rule(n):
    """f(b,v,c,...,c) -> f(z,a,...,a) with f of n arguments."""
    return (f"(VAR v z)(RULES f(b,v,{','.join(['c'] * (n - 2))}) -> "
            f"f(z,{','.join(['a'] * (n - 1))}))\n")


NFP_TWO = ("(VAR x y z u v w)(RULES g(w,v) -> f(f(y,x,z),f(b,b,b),f(a,a,b)) "
           "h(z,u,b,a,a) -> a)\n")
UNC_SEVEN = "(VAR v y)(RULES f(b,a,v,a,c,b,a) -> y)\n"
UNC_FOUR = ("(VAR x y z u v w)(RULES b -> a f(f(x,a,z),a,f(w,c,c)) -> f(f(c,c,a),u,f(y,a,a)) "
            "f(b,u,w) -> a b -> c)\n")
GNFP_K5 = "(VAR u v w)(RULES f(a) -> k(h(a,b),f(a),k(a,a,b,v,b),g(b),k(a,u,a,w,b)))\n"
WN_BIG = ("(VAR x y z u v w)(RULES h(u,h(y,f(b,b,a,a,v),h(a,b,b,b,b),h(b,b,a,b,a),"
          "f(a,b,b,b,a)),g(h(a,b,a,b,b)),h(g(a),h(b,a,a,a,b),f(b,a,a,a,b),b,b),"
          "f(a,g(b),f(a,a,a,b,a),a,a)) -> f(h(a,z,a,x,w),a,h(b,b,a,a,b),f(b,a,a,b,b),g(a)))\n")
BE_ONE = "(VAR w)(RULES w -> f(b,a,a))\n"

# 45 rules of the public termination database (the unconditional form of a conditional system).
DATABASE_45 = """(VAR L N)
(RULES U94(tt) -> s(length(L)) zeros -> cons(0) U11(tt) -> U12(isNatIListKind)
  U12(tt) -> U13(isNatList) U13(tt) -> tt U21(tt) -> U22(isNatKind) U22(tt) -> U23(isNat)
  U23(tt) -> tt U31(tt) -> U32(isNatIListKind) U32(tt) -> U33(isNatList) U33(tt) -> tt
  U41(tt) -> U42(isNatKind) U42(tt) -> U43(isNatIListKind) U43(tt) -> U44(isNatIListKind)
  U44(tt) -> U45(isNat) U45(tt) -> U46(isNatIList) U46(tt) -> tt
  U51(tt) -> U52(isNatIListKind) U52(tt) -> tt U61(tt) -> tt U71(tt) -> tt
  U81(tt) -> U82(isNatKind) U82(tt) -> U83(isNatIListKind) U83(tt) -> U84(isNatIListKind)
  U84(tt) -> U85(isNat) U85(tt) -> U86(isNatList) U86(tt) -> tt
  U91(tt) -> U92(isNatIListKind) U92(tt) -> U93(isNat) U93(tt) -> U94(isNatKind)
  isNat -> tt isNat -> U11(isNatIListKind) isNat -> U21(isNatKind)
  isNatIList -> U31(isNatIListKind) isNatIList -> tt isNatIList -> U41(isNatKind)
  isNatIListKind -> tt isNatIListKind -> U51(isNatKind) isNatKind -> tt
  isNatKind -> U61(isNatIListKind) isNatKind -> U71(isNatKind) isNatList -> tt
  isNatList -> U81(isNatKind) length(nil) -> 0 length(cons(N)) -> U91(isNatList))
"""


def ground_with_normal_form(n, seed):
    """n ground rules over 5,000 constants, f/1 and g/2, sides of depth at most 2. No left side is
    the constant c4999, which a right side names: c4999 is a normal form."""
    rng = random.Random(seed)

    def const(lhs):
        return f"c{rng.randrange(4999 if lhs else 5000)}"

    def term(depth, lhs):
        r = rng.random()
        if depth == 0 or r < 0.4:
            return const(lhs)
        if r < 0.7:
            return f"f({term(depth - 1, False)})"
        return f"g({term(depth - 1, False)},{term(depth - 1, False)})"

    rules = [f"{term(2, True)} -> {term(2, False)}" for _ in range(n - 1)]
    rules.append("c0 -> c4999")
    return "(RULES\n" + "\n".join(rules) + "\n)\n"


def fam_small(d, case):
    """case(d, tag, answer, formula, trs_text) gives the arguments of a run."""
    # a -> a loops, so a is not SN and neither are the terms above it: forall x (SN(x)) and SN
    # fail, however wide the unused w.
    for n in (16, 18, 20, 50):
        yield "forall x (SN(x)), unused (w N)", n, case(
            d, f"sn{n}", "no", "forall x (SN(x))", sn_system(n)), CERTIFIED
    yield "SN, unused (w N)", 50, case(d, "sn50", "no", "SN", sn_system(50)), CERTIFIED
    # Over a -> b every relation relates a term only to finitely many terms of its own shape (a
    # and b swapped at leaves), so its complement relates any two terms to a common third term:
    # diamond(~(R)) holds (as in hard-wide).
    for rel, n in (("->", 7), ("->", 8), ("->=", 10), ("->be", 6), ("<->*", 300)):
        yield f"diamond(~({rel})) over (h N)", n, case(
            d, f"dn{n}", "yes", f"diamond(~({rel}))", wide(n)), CERTIFIED
    # WCR holds over a -> b (one rule, no overlap); the f(x) -> f(u) system is confluent (see
    # hard-wide).
    yield "WCR over (h N)", 1000, case(d, "w1000", "yes", "WCR", wide(1000)), CERTIFIED
    yield "CR f(x) -> f(u) over (h N)", 1000, case(
        d, "fu1000", "yes", "CR", wide(1000, "(f 1) ", "a -> b f(x) -> f(u)", "(VAR x u)")
    ), CERTIFIED
    # f(b,b,c,..,c) rewrites to f(a,a,..,a) and to f(b,a,..,a) (z is any term), two distinct
    # convertible normal forms: NFP and GNFP fail for every n >= 3.
    for n in (4, 5, 6):
        for prop in ("NFP", "GNFP"):
            yield f"{prop} f(b,v,c..) -> f(z,a..), N args", n, case(
                d, f"wr{n}", "no", prop, wide_rule(n)), CERTIFIED
    # g(a,a) rewrites to f(f(a,a,a),..) and f(f(b,a,a),..), distinct normal forms (no rule has f
    # at its root, no h inside): NFP fails.
    yield "NFP g(w,v) -> f(f(y,x,z),..) h(..)", 2, case(
        d, "nfp2", "no", "NFP", NFP_TWO), CERTIFIED
    # f(b,a,a,a,c,b,a) rewrites to a and to b: UNC fails. b -> a and b -> c with a, c normal
    # forms: UNC fails.
    yield "UNC of f(b,a,v,a,c,b,a) -> y", 1, case(d, "unc7", "no", "UNC", UNC_SEVEN), CERTIFIED
    yield "UNC of four rules, arity 3", 4, case(d, "unc4", "no", "UNC", UNC_FOUR), CERTIFIED
    # A step or a step backwards keeps an f(a) in the term, so a term without f(a) (every normal
    # form) is convertible to itself only: GNFP holds.
    yield "GNFP of f(a) -> k(.., f(a), ..), k/5", 1, case(
        d, "gnfpk", "yes", "GNFP", GNFP_K5), CERTIFIED
    # The right side with z, x, w taken as a has no redex (its h's have a, not g(..), third) and
    # is smaller than any instance of the left side: rewriting so shrinks every term to a normal
    # form, WN holds.
    yield "WN of a one-rule system, h/5 f/5", 1, case(d, "wnbig", "yes", "WN", WN_BIG), CERTIFIED
    # A step below the root keeps the root's symbol and arity, so no term steps below its root
    # to the constant a: any two terms meet in a under ~(->be), the diamond holds.
    yield "diamond(~(->be)), w -> f(b,a,a)", 1, case(
        d, "be1", "yes", "diamond(~(->be))", BE_ONE), CERTIFIED
    # A chain of constants is confluent.
    chain = "(RULES\n" + "\n".join(f"c{i} -> c{i + 1}" for i in range(2000)) + "\n)\n"
    yield "CR of a chain of constants", 2000, case(d, "crc2000", "yes", "CR", chain), CERTIFIED
    yield "exists x (NF(x)), random ground", 10000, case(
        d, "nf10k", "yes", "exists x (NF(x))", ground_with_normal_form(10000, 1)), CERTIFIED
    # L is fresh on the right: U94(tt) steps to s(length(tt)) and to s(length(0)), distinct
    # normal forms (no rule for length(tt), length(0), tt or 0). A one-step ground peak without a
    # valley: CR, WCR, GCR and GWCR fail.
    for prop in ("CR", "WCR", "GCR", "GWCR"):
        yield f"45 database rules {prop}", 45, case(d, f"db45{prop}", "no", prop,
                                                     DATABASE_45), CERTIFIED
