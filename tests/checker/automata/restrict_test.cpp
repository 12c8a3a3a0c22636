/*
 * Checks cutting an automaton down to a set of states, and taking the image of a set under one
 * step of a relation. Both are tried with listed sets and with sets given by a predicate, which
 * can answer membership but cannot be enumerated.
 */
#include "checker/automata/restrict_named.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

TEST(RestrictTa, KeepsRulesAndPairsInsideTheSet) {
  Ta<Nat, Symbol> a =
      TA(rules({rule("c", {}, 1), rule("f", {2, 2}, 3), rule("g", {2}, 4), rule("h", {5}, 3)}),
         eps({{2, 2}, {2, 4}, {3, 3}}));
  Ta<Nat, Symbol> none = restrict_ta(a, nats({}));
  EXPECT_TRUE(none.rules.empty());
  EXPECT_TRUE(none.eps.empty());
  // One state outside the set is enough to drop an entry: g(2) -> 4 goes for its target, h(5) -> 3
  // for its argument and the pair (2, 4) for its second component.
  Ta<Nat, Symbol> r = restrict_ta(a, nats({1, 2, 3, 99}));
  EXPECT_EQ(r.rules, rules({rule("c", {}, 1), rule("f", {2, 2}, 3)}));
  EXPECT_EQ(r.eps, eps({{2, 2}, {3, 3}}));
  // States A does not mention change nothing; restricting again to the same set neither.
  EXPECT_EQ(restrict_ta(a, nats({1, 2, 3})), r);
  EXPECT_EQ(restrict_ta(r, nats({1, 2, 3})), r);
  EXPECT_EQ(restrict_ta(a, ta_states(a)), a);
  // A set given by a predicate is only asked for membership.
  auto odd = FSet<Nat>::Collect_set([](const Nat& n) { return n.to_size() % 2 == 1; });
  EXPECT_EQ(restrict_ta(a, odd).rules, rules({rule("c", {}, 1), rule("h", {5}, 3)}));
  EXPECT_EQ(restrict_ta(a, odd).eps, eps({{3, 3}}));
}

TEST(RelImage, OneStepOfTheRelation) {
  EXPECT_TRUE(rel_image(eps({{1, 2}}), nats({})).empty());
  EXPECT_TRUE(rel_image(eps({}), nats({1})).empty());
  // The image is not closed under the relation: 1 leads to 2, but the further step to 3 is not
  // taken.
  EXPECT_EQ(rel_image(eps({{1, 2}, {2, 3}}), nats({1})), nats({2}));
  EXPECT_EQ(rel_image(eps({{1, 1}}), nats({1})), nats({1}));
  EXPECT_EQ(rel_image(eps({{1, 3}, {2, 3}}), nats({1, 2})), nats({3}));
  auto all = FSet<Nat>::Collect_set([](const Nat&) { return true; });
  EXPECT_EQ(rel_image(eps({{1, 3}, {2, 4}}), all), nats({3, 4}));
  EXPECT_EQ(rel_image(eps({{1, 3}, {2, 4}}), FSet<Nat>::Complement(nats({2}))), nats({3}));
  // The relation has to be enumerable, unlike the set of starting states, so a relation given by a
  // predicate ends in a fatal error.
  auto pred = FSet<std::pair<Nat, Nat>>::Collect_set([](const auto&) { return true; });
  try {
    rel_image(pred, nats({1}));
    FAIL() << "expected a fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "image Collect_set");
  }
}

} // namespace
} // namespace quorlin::zep::test
