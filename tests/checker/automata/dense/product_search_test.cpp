// The constructions that run the shared product search against the plain constructions they
// stand for, on random automata over constants, unary and binary symbols, with epsilon pairs
// where the construction takes them: the product of two regular sets against the raw product
// trimmed, and the join of tuple automata against the trimmed product and by membership.
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

std::vector<Nat> tracks(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

// The product trimmed and numbered in pair order is the raw product, trimmed and relabelled:
// the same rules, epsilon pairs and final states, number for number.
TEST(ProductSearch, ProductIsTheRawProductTrimmed) {
  std::mt19937 gen(4099);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const Reg<Nat, Symbol> a = random_reg(gen, 2 + round % 6, 1 + round % 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, 2 + round % 5, 1 + round % 4, round % 3 != 0);
    const Reg<Nat, Symbol> plain = relabel_ta(trim_reg(product_states_ta(a, b)));
    ASSERT_EQ(product_reg_step(a, b), plain);
    ASSERT_EQ(product_reg_step(single_track(a), single_track(b)),
              relabel_ta(trim_reg(product_states_ta(single_track(a), single_track(b)))));
  }
}

// Joined on their one track, two automata give the trimmed product up to the numbering of its
// states: as many states and rules, and the same terms.
TEST(ProductSearch, JoinOnOneTrackIsTheTrimmedProduct) {
  std::mt19937 gen(8191);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Reg<Nat, Symbol> a = random_reg(gen, 2 + round % 6, 1 + round % 3, false);
    const Reg<Nat, Symbol> b = random_reg(gen, 2 + round % 5, 1 + round % 4, false);
    const auto table = std::make_shared<dense::Symbol_table>();
    const dense::Dense_ta joined = dense::join(dense::of_term_reg(a, table), tracks({0}),
                                               dense::of_term_reg(b, table), tracks({0}));
    const Reg<Nat, Symbol> plain = relabel_ta(trim_reg(product_states_ta(a, b)));
    ASSERT_EQ(joined.states(), ta_states(plain.ta).size());
    ASSERT_EQ(joined.rule_count(), plain.ta.rules.size());
    ASSERT_EQ(joined.finals().size(), plain.fin.size());
    const auto meet = dense::tuple_reg_of(joined);
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts_tuple(meet, {t}), accepts(plain, t));
  }
}

// Joined on a middle track, (x, y) in A and (y, z) in B: the search meets pair states with one
// half absent wherever one term is deeper than the others.
TEST(ProductSearch, JoinOnASharedTrackAcceptsTheTriples) {
  std::mt19937 gen(131);
  const std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  std::size_t accepted = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::vector<Reg<Nat, Symbol>> r;
    for (int k = 0; k < 4; ++k)
      r.push_back(random_reg(gen, 2 + (round + k) % 3, 2 + k % 2, false));
    const auto table = std::make_shared<dense::Symbol_table>();
    std::vector<dense::Dense_ta> d;
    for (const auto& x : r)
      d.push_back(dense::of_term_reg(x, table));
    // A: r0 on track 0 beside r1 on track 1; B: r2 on track 1 beside r3 on track 2.
    const dense::Dense_ta a = dense::join(d[0], tracks({0}), d[1], tracks({1}));
    const dense::Dense_ta b = dense::join(d[2], tracks({1}), d[3], tracks({2}));
    const auto joined = dense::tuple_reg_of(dense::join(a, tracks({0, 1}), b, tracks({1, 2})));
    for (const auto& x : ts)
      for (const auto& y : ts) {
        const bool xy = accepts(r[0], x) && accepts(r[1], y) && accepts(r[2], y);
        for (const auto& z : ts) {
          const bool xyz = xy && accepts(r[3], z);
          ASSERT_EQ(accepts_tuple(joined, {x, y, z}), xyz);
          accepted += xyz;
        }
      }
  }
  EXPECT_GT(accepted, 100u) << "the rounds are almost all empty";
}

} // namespace
} // namespace quorlin::zep::test
