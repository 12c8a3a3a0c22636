#include "checker/automata/subset_target_named.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

// States of the subset construction: Inl () first, then Inr n.
using SQ = Sum<Unit, Nat>;
SQ U() { return SQ::Inl(Unit{}); }
SQ N(int n) { return SQ::Inr(Nat(n)); }
FSet<SQ> set(std::vector<SQ> xs) { return FSet<SQ>::from_list(std::move(xs)); }
FSet<std::pair<SQ, SQ>> seps(std::vector<std::pair<SQ, SQ>> ps) {
  return FSet<std::pair<SQ, SQ>>::from_list(std::move(ps));
}

template <class F>
Ta_rule<SQ, F> srule(F f, std::vector<SQ> args, SQ target) {
  return TA_rule(std::move(f), std::move(args), std::move(target));
}

TEST(StatePairFilter, TargetsOfMatchingRulesClosedUnderEpsilon) {
  using R = Ta_rule<SQ, Symbol>;
  const auto f = sym("f"), c = sym("c"), g = sym("g");
  const auto rs =
      FSet<R>::from_list({srule(c, {}, N(0)), srule(f, {N(0)}, N(1)), srule(f, {N(0), U()}, N(2)),
                          srule(f, {U()}, N(3)), srule(g, {N(0)}, N(4))});
  // 1 -> 5 -> 6 is followed; 7 -> 1 points into the targets and is not.
  const auto e = seps({{N(1), N(5)}, {N(5), N(6)}, {N(7), N(1)}, {N(8), N(9)}});
  using Sets = std::vector<FSet<SQ>>;
  EXPECT_EQ(state_pair_filter(rs, e, f, Sets{set({N(0)})}), set({N(1), N(5), N(6)}));
  EXPECT_EQ(state_pair_filter(rs, e, f, Sets{set({U(), N(0)})}), set({N(1), N(3), N(5), N(6)}));
  // One argument missing from its set: no match; other arities never match.
  EXPECT_EQ(state_pair_filter(rs, e, f, Sets{set({N(0)}), set({N(0)})}), set({}));
  EXPECT_EQ(state_pair_filter(rs, e, f, Sets{set({N(0)}), set({U()})}), set({N(2)}));
  // No arguments: exactly the constants of that symbol.
  EXPECT_EQ(state_pair_filter(rs, e, c, Sets{}), set({N(0)}));
  EXPECT_EQ(state_pair_filter(rs, e, f, Sets{}), set({}));
  EXPECT_EQ(state_pair_filter(FSet<R>(), e, f, Sets{set({N(0)})}), set({}));
  EXPECT_EQ(state_pair_filter(rs, e, sym("h"), Sets{set({N(0)})}), set({}));
  // The prepared form and the other name give the same answers; wrapped sets work alike.
  const State_pair_filter<SQ, Symbol> prepared(rs, e);
  EXPECT_EQ(prepared(f, Sets{set({U(), N(0)})}), set({N(1), N(3), N(5), N(6)}));
  EXPECT_EQ(prepared(f, std::vector<FSet_Lex_Wrapper<SQ>>{Wrapp(set({N(0)}))}),
            set({N(1), N(5), N(6)}));
  EXPECT_EQ(closed_rule_targets(rs, e, c, Sets{}), set({N(0)}));
}

TEST(StatePairFilter, PairAndListSymbolsCompareStructurally) {
  const Opt_symbol a(sym("a")), none;
  using P = Ta_rule<SQ, Pair_symbol>;
  const auto prs = FSet<P>::from_list(
      {srule(Pair_symbol(none, a), {}, N(1)), srule(Pair_symbol(a, a), {}, N(2))});
  using Sets = std::vector<FSet<SQ>>;
  // An absent first component never equals a present one, whatever the second holds.
  EXPECT_EQ(state_pair_filter(prs, seps({}), Pair_symbol(a, a), Sets{}), set({N(2)}));
  EXPECT_EQ(state_pair_filter(prs, seps({}), Pair_symbol(none, a), Sets{}), set({N(1)}));

  using L = Ta_rule<SQ, List_symbol>;
  const auto lrs =
      FSet<L>::from_list({srule(List_symbol{a, none}, {}, N(1)), srule(List_symbol{a}, {}, N(2))});
  EXPECT_EQ(state_pair_filter(lrs, seps({}), List_symbol{a, none}, Sets{}), set({N(1)}));
  EXPECT_EQ(state_pair_filter(lrs, seps({}), List_symbol{a}, Sets{}), set({N(2)}));
}

} // namespace
} // namespace quorlin::zep::test
