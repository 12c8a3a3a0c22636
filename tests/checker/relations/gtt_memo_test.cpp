// The memo of transducers that a check keeps: under an open scope every expression compiles to
// the transducer it compiles to without one, in either mode and in any order of requests, and a
// scope opened for other sets is never consulted.
#include "checker/relations/gtt_memo.hpp"

#include "checker/relations/gtt.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

Gtt_rel random_gtt(std::mt19937& rng, int depth) {
  auto ref = [&rng] { return rng() % 2 ? Fwd(Nat(rng() % 3)) : Bwd(Nat(rng() % 3)); };
  switch (depth == 0 ? 0 : rng() % 7) {
  case 0:
    // One reference past the two systems now and then: absent results are kept too.
    return rng() % 8 == 0 ? ARoot({ref(), ref()}) : ARoot({Fwd(Nat(rng() % 2))});
  case 1:
    return GInv(random_gtt(rng, depth - 1));
  case 2:
    return AUnion(random_gtt(rng, depth - 1), random_gtt(rng, depth - 1));
  case 3:
    return ATrancl(random_gtt(rng, depth - 1));
  case 4:
    return GTrancl(random_gtt(rng, depth - 1));
  case 5:
    return AComp(random_gtt(rng, depth - 1), random_gtt(rng, depth - 1));
  default:
    return GComp(random_gtt(rng, depth - 1), random_gtt(rng, depth - 1));
  }
}

std::optional<Gtt> build(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g, bool eps) {
  return eps ? build_gtt_pair_eps(sig, rs, g) : build_gtt_pair(sig, rs, g);
}

TEST(GttMemo, SameTransducersInAnyOrderAndMode) {
  const Signature sig = signature_of(small_sig_plus({{"b", 0}}));
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, true)), trs(random_step_rules(rng, 2, true))};
    std::vector<Gtt_rel> exprs;
    for (int k = 0; k < 6; ++k)
      exprs.push_back(random_gtt(rng, 3));
    // Subexpressions of the later ones are met again, some first in the other mode.
    for (int k = 0; k < 6; ++k)
      exprs.push_back(GTrancl(GComp(exprs[rng() % 6], exprs[rng() % 6])));
    std::vector<std::optional<Gtt>> plain[2];
    for (const Gtt_rel& e : exprs)
      for (bool eps : {false, true})
        plain[eps].push_back(build(sig, rs, e, eps));
    const Gtt_memo_scope scope(sig, rs);
    // The other sets' scope (a copy of the same systems counts as the same sets).
    const Rule_sets other{rs[1], rs[0]};
    const Gtt_memo_scope inner(sig, other);
    const Rule_sets copy = rs;
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t k = 0; k < exprs.size(); ++k) {
        const std::size_t i = pass == 0 ? exprs.size() - 1 - k : k;
        const bool eps = (i + pass) % 2 == 0;
        EXPECT_EQ(build(sig, copy, exprs[i], eps), plain[eps][i]) << i;
        EXPECT_EQ(build(sig, rs, exprs[i], !eps), plain[!eps][i]) << i;
      }
    EXPECT_FALSE(Gtt_memo_scope::active(sig, rs)->built.empty());
  }
}

TEST(GttMemo, ScopesAreMatchedByTheirSetsAndNest) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets one{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))})};
  const Rule_sets two{trs({trs_rule(tfun("a"), tfun("f", {tfun("a")}))})};
  EXPECT_EQ(Gtt_memo_scope::active(sig, one), nullptr);
  {
    Gtt_memo_scope outer(sig, one);
    {
      Gtt_memo_scope inner(sig, two);
      EXPECT_EQ(Gtt_memo_scope::active(sig, one), &outer);
      EXPECT_EQ(Gtt_memo_scope::active(sig, two), &inner);
      EXPECT_EQ(Gtt_memo_scope::active(signature_of(small_sig()), one), nullptr);
      // Both scopes see the same expression; each answers for its own system.
      EXPECT_EQ(build_gtt_pair(sig, one, ARoot({Fwd(Nat(0))})), root_step_gtt(sig, one[0]));
      EXPECT_EQ(build_gtt_pair(sig, two, ARoot({Fwd(Nat(0))})), root_step_gtt(sig, two[0]));
      EXPECT_EQ(inner.built.size(), 1u);
    }
    EXPECT_EQ(Gtt_memo_scope::active(sig, two), nullptr);
    EXPECT_EQ(outer.built.size(), 1u);
  }
  EXPECT_EQ(Gtt_memo_scope::active(sig, one), nullptr);
}

} // namespace
} // namespace quorlin::zep::test
