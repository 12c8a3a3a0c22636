#include "checker/automata/state_pairs.hpp"

#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>

namespace quorlin::zep::test {
namespace {

using P = std::pair<Nat, Nat>;
FSet<P> pairs(std::vector<std::pair<int, int>> xs) {
  std::vector<P> out;
  for (auto [p, q] : xs)
    out.emplace_back(p, q);
  return FSet<P>::from_list(std::move(out));
}

TEST(ReachableStatePairs, Examples) {
  EXPECT_TRUE(
      reachable_state_pairs(rules({rule("f", {1}, 2)}), eps({}), rules({rule("a", {}, 1)}), eps({}))
          .empty());
  EXPECT_TRUE(constant_rule_pairs(rules({rule("a", {}, 1)}), rules({rule("b", {}, 1)})).empty());
  auto ra = rules({rule("c", {}, 1), rule("f", {1}, 2)});
  auto rb = rules({rule("c", {}, 5), rule("f", {5}, 6)});
  EXPECT_EQ(constant_rule_pairs(ra, rb), (std::vector<P>{P(1, 5)}));
  Visited<P> none;
  EXPECT_EQ(match_rules(ra, eps({}), rb, eps({}), P(1, 5), none), (std::vector<P>{P(2, 6)}));
  EXPECT_EQ(reachable_state_pairs(ra, eps({}), rb, eps({})), pairs({{1, 5}, {2, 6}}));
  // Equal symbols with different arities never pair.
  EXPECT_EQ(delta_pairs(rules({rule("c", {}, 1), rule("f", {1, 1}, 3)}), eps({}),
                        rules({rule("c", {}, 5), rule("f", {5}, 6)}), eps({})),
            pairs({{1, 5}}));
}

TEST(MatchRules, UsesTheNewPairAndTheVisitedOnes) {
  auto ra = rules({rule("g", {1, 2}, 4), rule("h", {1, 2}, 4)});
  auto rb = rules({rule("g", {5, 6}, 7), rule("h", {5, 6}, 7)});
  FSet<P> visited = pairs({{1, 5}});
  // Two rule pairs with the same targets give the pair once.
  EXPECT_EQ(match_rules(ra, eps({}), rb, eps({}), P(2, 6), visited), (std::vector<P>{P(4, 7)}));
  EXPECT_TRUE(match_rules(ra, eps({}), rb, eps({}), P(3, 9), pairs({{1, 5}, {2, 6}})).empty());
  EXPECT_TRUE(match_rules(ra, eps({}), rb, eps({}), P(2, 6), pairs({})).empty());
  // Epsilon moves on either side.
  EXPECT_EQ(match_rules(rules({}), eps({{1, 8}}), rules({}), eps({}), P(1, 5), visited),
            (std::vector<P>{P(8, 5)}));
  EXPECT_EQ(match_rules(rules({}), eps({}), rules({}), eps({{5, 5}}), P(3, 5), visited),
            (std::vector<P>{P(3, 5)}));
}

// Oracle: saturate over all rule pairs until nothing changes.
FSet<P> naive_pairs(const Ta<Nat, Symbol>& a, const Ta<Nat, Symbol>& b) {
  std::vector<P> s;
  for (bool grew = true; grew;) {
    grew = false;
    FSet<P> now = FSet<P>::from_list(s);
    auto add = [&](const P& x) {
      if (!now.contains(x)) {
        now = insert(x, now);
        s.push_back(x);
        grew = true;
      }
    };
    for (const auto& r1 : a.rules.elements())
      for (const auto& r2 : b.rules.elements()) {
        if (!(r1.sym == r2.sym) || r1.args.size() != r2.args.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < r1.args.size(); ++i)
          all = all && now.contains(P(r1.args[i], r2.args[i]));
        if (all) add(P(r1.target, r2.target));
      }
    const FSet<P> sofar = FSet<P>::from_list(s);
    for (const P& x : sofar.elements()) {
      for (const auto& [p, p2] : a.eps.elements())
        if (p == x.first) add(P(p2, x.second));
      for (const auto& [q, q2] : b.eps.elements())
        if (q == x.second) add(P(x.first, q2));
    }
  }
  return FSet<P>::from_list(std::move(s));
}

TEST(ReachableStatePairs, PairsReachedByACommonTerm) {
  std::mt19937 gen(3);
  for (int round = 0; round < 40; ++round) {
    Reg<Nat, Symbol> a = random_reg(gen, 4, 2, round % 2 == 0);
    Reg<Nat, Symbol> b = random_reg(gen, 5, 2, round % 3 == 0);
    FSet<P> got = reachable_state_pairs(a.ta.rules, a.ta.eps, b.ta.rules, b.ta.eps);
    ASSERT_EQ(got, naive_pairs(a.ta, b.ta)) << "round " << round;
    // Every pair that a small common term witnesses is found.
    for (const auto& t : small_terms()) {
      const FSet<Nat> in_a = run(a.ta, t), in_b = run(b.ta, t);
      for (const Nat& p : in_a.elements())
        for (const Nat& q : in_b.elements())
          ASSERT_TRUE(got.contains(P(p, q)));
    }
  }
}

TEST(ReachableStatePairs, TaggedStates) {
  using T = Sum<Nat, Nat>;
  std::vector<Ta_rule<T, Symbol>> ra = {
      TA_rule(sym("c"), std::vector<T>{}, T::Inl(Nat(1))),
      TA_rule(sym("f"), std::vector<T>{T::Inl(Nat(1))}, T::Inl(Nat(2)))};
  std::vector<Ta_rule<T, Symbol>> rb = {
      TA_rule(sym("c"), std::vector<T>{}, T::Inr(Nat(1))),
      TA_rule(sym("f"), std::vector<T>{T::Inr(Nat(1))}, T::Inr(Nat(3)))};
  auto got =
      reachable_state_pairs(FSet<Ta_rule<T, Symbol>>::from_list(ra), FSet<std::pair<T, T>>(),
                            FSet<Ta_rule<T, Symbol>>::from_list(rb), FSet<std::pair<T, T>>());
  using TP = std::pair<T, T>;
  EXPECT_EQ(got, FSet<TP>::from_list(
                     {TP(T::Inl(Nat(1)), T::Inr(Nat(1))), TP(T::Inl(Nat(2)), T::Inr(Nat(3)))}));
}

// The pair numbering behind the product searches, in each of its forms, against a map: the
// hash form over a pair space too large for a table (with growth), the table form, and the two
// forms that only answer whether a pair is known: bits, and a hash table of keys (up to the
// largest key a space can hold, one below the free mark).
TEST(PairNumbers, AgreesWithAMapInEveryForm) {
  using automata_detail::Pair_numbers;
  struct Case {
    std::uint64_t space;
    bool numbered;
  };
  for (const Case c :
       {Case{std::uint64_t{1} << 40, true}, Case{1000, true}, Case{std::uint64_t{1} << 26, false},
        Case{std::uint64_t{1} << 40, false}, Case{~std::uint64_t{0}, false}}) {
    Pair_numbers ids(c.space, c.numbered);
    std::map<std::uint64_t, std::uint32_t> ref;
    std::mt19937_64 gen(5);
    // Keys repeat; a large space gets enough distinct keys for the hash form to grow.
    const std::uint64_t distinct = std::min<std::uint64_t>(c.space, 100000);
    std::uniform_int_distribution<std::uint64_t> key(0, distinct - 1);
    auto spread = [&](std::uint64_t k) { return k * (c.space / distinct + 1) % c.space; };
    for (int step = 0; step < 200000; ++step) {
      const std::uint64_t k = step % 1000 == 1 ? c.space - 1 : spread(key(gen));
      const auto next = static_cast<std::uint32_t>(ref.size());
      const bool known = ref.count(k) != 0;
      if (step % 3 == 0) {
        const std::uint32_t got = ids.find(k);
        ASSERT_EQ(got != Pair_numbers::none, known) << k;
        if (known && c.numbered) {
          ASSERT_EQ(got, ref[k]);
        }
        continue;
      }
      const auto [id, fresh] = ids.insert(k, next);
      ASSERT_EQ(fresh, !known) << k;
      if (fresh) ref[k] = next;
      if (fresh || c.numbered) {
        ASSERT_EQ(id, ref[k]);
      }
    }
  }
}

} // namespace
} // namespace quorlin::zep::test
