// Replays over a signature with a symbol of four arguments, used by a rule or only declared:
// the dense replay's verdicts are the reference replay's on both claims.
#include "random_certificates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace quorlin::zep::test {
namespace {

// Closed formulas around a relation of x and y minus another (the shape of confluence and its
// kin), a relation through a third variable minus one of its ends, or a relation into normal
// forms minus another: every negation covered, so no complement over a wide symbol's tuples.
struct Wide_generator : Generator {
  using Generator::Generator;

  Formula rel(int x, int y) { return FRR2(random_relation(gen), Nat(x), Nat(y)); }
  Formula closed() {
    Formula f;
    switch (gen() % 3) {
    case 0:
      f = FAnd({rel(0, 1), FNot(gen() % 2 ? rel(0, 1) : rel(1, 0))});
      break;
    case 1:
      f = FAnd({rel(0, 1), rel(1, 2), FNot(rel(0, 2))});
      break;
    default:
      f = FAnd({rel(0, 1), FRR1(R1NF({Fwd(0)}), Nat(1)), FNot(rel(0, 1))});
      break;
    }
    for (int i = 0; i < 3; ++i)
      f = gen() % 3 ? FExists(std::move(f)) : FForall(std::move(f));
    return f;
  }
};

// The random system, now and then with a rule under h: h(a, .., t, .., a) -> t' or the reverse.
FSet<Trs_rule> wide_system(std::mt19937& gen) {
  const FSet<Trs_rule> base = random_system(gen);
  std::vector<Trs_rule> rs(base.elements().begin(), base.elements().end());
  if (gen() % 2) {
    std::vector<const char*> vars{"x"};
    std::vector<Term<>> args(4, tfun("a"));
    args[gen() % 4] = random_term(gen, 2, vars);
    Term<> wide = tfun("h", std::move(args));
    std::vector<const char*> none;
    Term<> other = random_term(gen, 2, none);
    // Only a ground side under h may be a right side: the other side has no variable.
    if (gen() % 2 && !vars.empty())
      rs.push_back(trs_rule(std::move(other), std::move(wide)));
    else
      rs.push_back(trs_rule(std::move(wide), std::move(other)));
  }
  return trs(std::move(rs));
}

TEST(WideSymbols, VerdictsAgreeWithTheReferenceReplay) {
#if defined(__SANITIZE_ADDRESS__)
  const int n = 25;
#else
  const int n = 80;
#endif
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 4}});
  Verdict_counts counts;
  for (int i = 0; i < n; ++i) {
    Wide_generator g(9900u + static_cast<unsigned>(i));
    const Rule_sets systems{wide_system(g.gen)};
    const Formula phi = g.closed();
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8);
}

// f(b, v, c, .., c) -> f(z, a, .., a) and f(b, a, v, c, .., c) -> y with f of N arguments: the
// normal-form properties of one wide rule, whose planned joins form every combination of the
// relation's rules and the normal forms' rules of f (9x per argument), answered by the search of
// the join minus one. NFP and UNC fail: f(b, a, c, .., c) reaches the two normal forms
// f(a, a, .., a) and f(b, a, .., a), and f(b, a, a, c, .., c) the two normal forms a and b
// (a <->* b, and a reaches nothing). The reference replay, which builds the plain products,
// takes minutes even at four arguments: the known verdicts stand in for it.
TEST(WideSymbols, OneWideRuleNormalFormPropertiesFail) {
  const Ftrs_list r{Fwd(0)};
  const Rr2_rel conv = r2StepsEq({Fwd(0), Bwd(0)});
  const Rr1_rel nf = R1NF(r);
  auto forall_xy_not = [&conv](Formula both) {
    return FForall(FForall(FOr({FNot(std::move(both)), FNot(FRR2(conv, Nat(0), Nat(1)))})));
  };
  const Formula nfp = forall_xy_not(FAnd(
      {FRR2(R2Prod(R1Terms(), nf), Nat(0), Nat(1)), FNot(FRR2(r2StepsEq(r), Nat(0), Nat(1)))}));
  const Formula unc = forall_xy_not(
      FAnd({FRR2(R2Prod(nf, nf), Nat(0), Nat(1)), FNot(FRR2(r2Eq(), Nat(0), Nat(1)))}));
  int i = 0;
  for (std::size_t n : {4u, 5u, 6u}) {
    const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"c", 0}, {"f", static_cast<int>(n)}});
    std::vector<Term<>> l(n, tfun("c")), rt(n, tfun("a")), l2(n, tfun("c"));
    l[0] = l2[0] = tfun("b");
    l[1] = tvar("v");
    rt[0] = tvar("z");
    l2[1] = tfun("a");
    l2[2] = tvar("v");
    for (const Rule_sets& systems :
         {Rule_sets{trs({trs_rule(tfun("f", std::move(l)), tfun("f", std::move(rt)))})},
          Rule_sets{trs({trs_rule(tfun("f", std::move(l2)), tvar("y"))})}})
      for (const Formula& phi : {nfp, unc}) {
        Derivation d;
        const std::size_t last = d.derive(phi);
        d.add(INNFPlus(Nat(last)), phi);
        const Nat fin(d.steps.size() - 1);
        for (bool answer : {true, false})
          EXPECT_EQ(check_certificate_string(sig, systems, answer, phi, d.steps,
                                             answer ? Nonempty : Emptya, fin),
                    std::optional<bool>(!answer))
              << "arity " << n << " case " << i << " answer " << answer;
        ++i;
      }
  }
}

} // namespace
} // namespace quorlin::zep::test
