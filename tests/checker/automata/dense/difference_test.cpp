// The difference by membership: over a wide symbol (by obligations), against its definition on
// every layout of tracks, and with a witness found only deep.
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/drop_track.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/union.hpp"
#include "tests/checker/automata/dense/fixture.hpp"
#include "tests/checker/automata/dense/tuple_languages.hpp"
#include "tests/checker/automata/dense_convert.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

// Against a subtracted automaton with rules of three arguments the difference goes by
// obligations (a state is the set of states to avoid); it must accept what the subset
// construction does: every term of P that N rejects, with and without epsilon pairs in P.
TEST(DenseKernels, DifferenceOverAWideSymbolAgreesByMembership) {
  const std::vector<std::pair<const char*, int>> wide = {{"a", 0}, {"b", 0}, {"h", 3}};
  std::vector<Tm<Symbol>> terms;
  for (int d = 1; d <= 3; ++d)
    for (auto& t : terms_up_to(wide, d))
      terms.push_back(std::move(t));
  std::mt19937 gen(20261218);
  for (int k = 0; k < 40; ++k) {
    const auto a = random_reg_over(gen, wide, 2 + k % 3, 1 + k % 2, k % 2 == 0);
    const auto b = random_reg_over(gen, wide, 2 + k % 4, 1 + k % 3, false);
    const auto table = fresh_table();
    const Dense_ta da = dense::of_term_reg(a, table), db = dense::of_term_reg(b, table);
    const auto minus = dense::tuple_reg_of(dense::difference(da, tracks({0}), db, tracks({0})));
    for (const auto& t : terms)
      ASSERT_EQ(accepts_tuple(minus, {t}), accepts(a, t) && !accepts(b, t)) << k;
  }
}

// A random operand over `n` (1 to 3) tracks; three tracks join a two-track and a one-track one.
Dense_ta random_flat(std::mt19937& gen, int n, const std::shared_ptr<Symbol_table>& table) {
  if (n < 3)
    return dense::of_tuple_reg(random_tuple_reg(gen, n), static_cast<std::uint32_t>(n), table);
  const Dense_ta a = dense::of_tuple_reg(random_tuple_reg(gen, 2), 2, table);
  const Dense_ta b = dense::of_tuple_reg(random_tuple_reg(gen, 1), 1, table);
  return gen() % 2 ? dense::join(a, tr({0, 2}), b, tr({1}))
                   : dense::join(a, tr({1, 2}), b, tr({0}));
}

// The difference against its definition: P accepts the tuple and N rejects its restriction to
// N's tracks. N is unrelated to P, or holds P (an empty difference, decided by the first pass),
// or lies inside it (the second pass keeps some pairs and drops others).
TEST(DenseConstructions, DifferenceRemovesExactlyTheTuplesNAccepts) {
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(424242);
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> layouts = {
      {{0}, {0}},          {{0, 1}, {0, 1}},       {{0, 1}, {0}},
      {{0, 1}, {1}},       {{0, 1, 2}, {0, 1, 2}}, {{0, 1, 2}, {1, 2}},
      {{0, 1, 2}, {0, 2}}, {{0, 1, 2}, {2}}};
  std::size_t empty = 0, nonempty = 0;
  for (int round = 0; round < 12; ++round)
    for (const auto& [lp, ln] : layouts) {
      const std::vector<Nat> tp = tr(lp), tn = tr(ln);
      const Dense_ta p = random_flat(gen, static_cast<int>(lp.size()), table);
      Dense_ta n = random_flat(gen, static_cast<int>(ln.size()), table);
      const unsigned kind = gen() % 3;
      if (kind == 1 && lp == ln) n = dense::union_of({&p, &n}, table, p.tracks());
      if (kind == 1 && lp.size() == ln.size() + 1 && ln.front() == 1)
        n = dense::drop_first_track(p);
      if (kind == 2 && lp == ln) n = dense::join(p, tp, n, tn);
      const Tuple_reg want_p = dense::tuple_reg_of(p), want_n = dense::tuple_reg_of(n);
      const Dense_ta diff = dense::difference(p, tp, n, tn);
      const Tuple_reg got = dense::tuple_reg_of(diff);
      EXPECT_EQ(dense::difference_empty(p, tp, n, tn), dense::empty(diff))
          << "emptiness alone, kind " << kind << " round " << round;
      std::size_t accepted = 0, mismatches = 0;
      std::vector<Tm<Symbol>> sub;
      for (const auto& t : tuples(lp.size())) {
        sub.clear();
        for (int x : ln)
          sub.push_back(t[static_cast<std::size_t>(x)]);
        const bool want = accepts_tuple(want_p, t) && !accepts_tuple(want_n, sub);
        accepted += want;
        if (want != accepts_tuple(got, t) && ++mismatches <= 3)
          ADD_FAILURE() << "layout " << lp.size() << "/" << ln.size() << " kind " << kind
                        << " round " << round;
      }
      (accepted == 0 ? empty : nonempty) += 1;
    }
  EXPECT_GT(empty, 10u);
  EXPECT_GT(nonempty, 10u);
}

// One track: P accepts every f^k(a), N those with k < depth, or every one when N loops at its
// last state. The difference holds only terms deeper than N's chain, found long after the first
// pairs; with the loop it is empty.
TEST(DenseConstructions, DifferenceWitnessedOnlyDeep) {
  const auto table = std::make_shared<Symbol_table>();
  using R = Ta_rule<Nat, Symbol>;
  const Reg<Nat, Symbol> all =
      make_reg(FSet<Nat>::from_list({Nat(0)}),
               TA(FSet<R>::from_list({TA_rule(sym("a"), std::vector<Nat>{}, Nat(0)),
                                      TA_rule(sym("f"), std::vector<Nat>{Nat(0)}, Nat(0))}),
                  FSet<std::pair<Nat, Nat>>()));
  const Dense_ta p = dense::of_tuple_reg(single_track(all), 1, table);
  for (const int depth : {1, 2, 40})
    for (const bool loops : {false, true}) {
      std::vector<R> rules{TA_rule(sym("a"), std::vector<Nat>{}, Nat(0))};
      std::vector<Nat> fin;
      for (int k = 0; k < depth; ++k) {
        fin.emplace_back(k);
        if (k + 1 < depth || loops)
          rules.push_back(
              TA_rule(sym("f"), std::vector<Nat>{Nat(k)}, Nat(k + 1 < depth ? k + 1 : k)));
      }
      const Reg<Nat, Symbol> shallow =
          make_reg(FSet<Nat>::from_list(std::move(fin)),
                   TA(FSet<R>::from_list(std::move(rules)), FSet<std::pair<Nat, Nat>>()));
      const Dense_ta n = dense::of_tuple_reg(single_track(shallow), 1, table);
      EXPECT_EQ(dense::difference_empty(p, tr({0}), n, tr({0})), loops) << depth;
      EXPECT_EQ(dense::empty(dense::difference(p, tr({0}), n, tr({0}))), loops) << depth;
    }
}

} // namespace
} // namespace quorlin::zep::test
