#include "checker/automata/pair_automaton.hpp"

#include "checker/automata/reach.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quorlin::zep::test {
namespace {

using S = Opt_pair_state<Nat>;
S js(int p, int q) { return S(Opt<Nat>(Nat(p)), Opt<Nat>(Nat(q))); }
S jl(int p) { return S(Opt<Nat>(Nat(p)), std::nullopt); }

TEST(BuildTaFromImages, SecondAutomatonEmpty) {
  Ta<Nat, Symbol> a = TA(rules({rule("a", {}, 1), rule("f", {1}, 2)}), eps({{1, 3}}));
  auto r = build_ta_from_images(std::make_pair(a, Ta<Nat, Symbol>{}));
  std::vector<Ta_rule<S, Pair_symbol>> expected;
  for (const auto& x : a.rules.elements())
    expected.push_back(left_track_rule(x));
  EXPECT_EQ(r.ta.rules, (FSet<Ta_rule<S, Pair_symbol>>::from_list(expected)));
  EXPECT_EQ(r.ta.eps, (FSet<std::pair<S, S>>::from_list({{jl(1), jl(3)}})));
  EXPECT_EQ(r.fin, FSet<S>::from_list({js(1, 1), js(2, 2), js(3, 3)}));
  EXPECT_TRUE(reg_language_empty(r));
  // The two-result form carries the same parts.
  auto [fin, ta] = build_ta_from_images_parts(std::make_pair(a, Ta<Nat, Symbol>{}));
  EXPECT_EQ(fin, r.fin);
  EXPECT_EQ(ta, r.ta);
}

TEST(BuildTaFromImages, ConstantsMeetInOneState) {
  auto r = build_ta_from_images(std::make_pair(TA(rules({rule("c", {}, 1)}), eps({})),
                                               TA(rules({rule("d", {}, 1)}), eps({}))));
  EXPECT_TRUE(
      r.ta.rules.contains(TA_rule(Pair_symbol(sym("c"), sym("d")), std::vector<S>{}, js(1, 1))));
  EXPECT_TRUE(accepts_pair(r, tm("c"), tm("d")));
  EXPECT_FALSE(accepts_pair(r, tm("d"), tm("c")));
}

// The pair (s, t) is accepted exactly when s reaches some state in a that t reaches in b.
TEST(BuildTaFromImages, AcceptsPairsThatMeetInAState) {
  std::mt19937 gen(5);
  std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  for (const auto& t : terms_up_to(small_signature(), 1))
    ts.push_back(t);
  for (int round = 0; round < 20; ++round) {
    Reg<Nat, Symbol> a = random_reg(gen, 4, 2, round % 2 == 0);
    Reg<Nat, Symbol> b = random_reg(gen, 4, 2, round % 3 == 0);
    auto r = build_ta_from_images(std::make_pair(a.ta, b.ta));
    for (const auto& s : ts)
      for (const auto& t : ts) {
        bool meet = !inf_set(run(a.ta, s), run(b.ta, t)).empty();
        ASSERT_EQ(accepts_pair(r, s, t), meet) << "round " << round;
      }
  }
}

// The rules come out in the order of the set without a sort of the whole set: compare with the
// set built from the same rules by sorting, on automata with mixed arities and repeated symbols.
TEST(BuildTaFromImages, RulesInSetOrder) {
  std::mt19937 gen(13);
  for (int round = 0; round < 20; ++round) {
    Reg<Nat, Symbol> a = random_reg(gen, 5, 3, false);
    Reg<Nat, Symbol> b = random_reg(gen, 5, 3, false);
    // The same symbols with other arities.
    a.ta.rules = sup_set(a.ta.rules, rules({rule("f", {1, 2}, 3), rule("g", {}, 4)}));
    b.ta.rules = sup_set(b.ta.rules, rules({rule("f", {}, 0), rule("g", {2, 2, 1}, 4)}));
    std::vector<Ta_rule<S, Pair_symbol>> naive;
    for (const auto& r : a.ta.rules.elements())
      naive.push_back(left_track_rule(r));
    for (const auto& r : b.ta.rules.elements())
      naive.push_back(right_track_rule(r));
    for (const auto& ra : a.ta.rules.elements())
      for (const auto& rb : b.ta.rules.elements())
        naive.push_back(pair_rule(ra, rb));
    auto ordered = automata_detail::ordered_pair_rules(a.ta, b.ta);
    auto sorted = FSet<Ta_rule<S, Pair_symbol>>::from_list(naive);
    ASSERT_EQ(ordered.size(), sorted.size());
    ASSERT_TRUE(std::equal(ordered.begin(), ordered.end(), sorted.begin())) << round;
  }
}

} // namespace
} // namespace quorlin::zep::test
