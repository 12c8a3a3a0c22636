// Trimming against the value level on random automata: emptiness and trim_reg rule for rule, the
// one fixpoint against plain iteration, keeping in each order, and trimming without a copy.
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/dense/fixture.hpp"
#include "tests/checker/automata/dense_convert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

TEST(DenseKernels, TrimAndEmptinessAgreeWithTheValueLevel) {
  for (const auto& a : random_regs()) {
    const auto table = fresh_table();
    const Dense_ta kept = dense::of_term_reg(a, table, dense::Epsilons::keep);
    EXPECT_EQ(dense::empty(kept), reg_language_empty(a));
    EXPECT_EQ(dense::empty(dense::of_term_reg(a, table)), reg_language_empty(a));
    // Keeping the numbers, trimming is trim_reg rule for rule and pair for pair.
    const Reg<Nat, Symbol> twin = trim_reg(dense::term_reg_of(kept));
    const Reg<Nat, Symbol> got = dense::term_reg_of(dense::trim(kept, dense::Order::kept()));
    EXPECT_EQ(got.ta.rules, twin.ta.rules);
    EXPECT_EQ(got.ta.eps, twin.ta.eps);
    // Renumbered densely, the language stays and every state is useful.
    const Dense_ta trimmed = dense::trim(kept);
    EXPECT_EQ(trimmed.rule_count(), twin.ta.rules.size());
    const auto reached =
        dense::trim_marks(trimmed, {.passes = dense::Trim_options::Passes::reached}).states;
    for (dense::State q = 0; q < trimmed.states(); ++q)
      EXPECT_TRUE(reached[q]) << q;
    const Reg<Nat, Symbol> back = dense::term_reg_of(trimmed);
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts(back, t), accepts(a, t));
  }
}

// The fixpoint's marks by plain iteration to a fixed point, over `a`'s rules each also copied
// to the states `copies` lists for its target: reached bottom-up, then (over the rules whose
// arguments are reached) the states a reached final state is reached from.
dense::Trim_marks naive_marks(const Dense_ta& a,
                              const std::vector<std::vector<dense::State>>& copies) {
  auto targets = [&](std::size_t r) {
    std::vector<dense::State> ts{a.targets()[r]};
    if (!copies.empty())
      ts.insert(ts.end(), copies[a.targets()[r]].begin(), copies[a.targets()[r]].end());
    return ts;
  };
  auto all_in = [&](std::size_t r, const std::vector<std::uint8_t>& m) {
    for (std::size_t i = 0; i < a.arity(r); ++i)
      if (!m[a.args_of(r)[i]]) return false;
    return true;
  };
  std::vector<std::uint8_t> reached(a.states(), 0), useful(a.states(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    auto set = [&](std::vector<std::uint8_t>& m, dense::State q) {
      changed = changed || !m[q];
      m[q] = 1;
    };
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      if (all_in(r, reached))
        for (dense::State t : targets(r))
          set(reached, t);
    for (const auto& [p, q] : a.eps())
      if (reached[p]) set(reached, q);
  }
  for (dense::State f : a.finals())
    useful[f] = reached[f];
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      bool into = false;
      for (dense::State t : targets(r))
        into = into || useful[t];
      if (into && all_in(r, reached))
        for (std::size_t i = 0; i < a.arity(r); ++i)
          if (!useful[a.args_of(r)[i]]) {
            useful[a.args_of(r)[i]] = 1;
            changed = true;
          }
    }
    for (const auto& [p, q] : a.eps())
      if (useful[q] && reached[p] && !useful[p]) {
        useful[p] = 1;
        changed = true;
      }
  }
  dense::Trim_marks m;
  m.states = useful;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    bool into = false;
    for (dense::State t : targets(r))
      into = into || useful[t];
    m.rules.push_back(into && all_in(r, reached) ? 1 : 0);
  }
  for (const auto& [p, q] : a.eps())
    m.eps.push_back(reached[p] && useful[q] ? 1 : 0);
  return m;
}

// The one fixpoint against plain iteration, with and without copies of targets, and with the
// rules of a trimmed automaton known reached; keeping in place is keeping a copy, and each order
// numbers as it says.
TEST(DenseKernels, TrimFixpointAndKeepAgreeWithPlainIteration) {
  std::mt19937 gen(11);
  for (const auto& a : random_regs()) {
    const Dense_ta d = dense::of_term_reg(a, fresh_table(), dense::Epsilons::keep);
    const dense::Trim_marks m = dense::trim_marks(d);
    const dense::Trim_marks want = naive_marks(d, {});
    EXPECT_EQ(m.states, want.states);
    EXPECT_EQ(m.rules, want.rules);
    EXPECT_EQ(m.eps, want.eps);
    // Copies: every state's rules also go to up to two random states.
    std::vector<std::vector<dense::State>> copies(d.states());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (dense::State q = 0; q < d.states(); ++q)
      for (std::uint32_t k = gen() % 3; k > 0; --k) {
        const auto c = static_cast<dense::State>(gen() % d.states());
        if (std::find(copies[q].begin(), copies[q].end(), c) != copies[q].end()) continue;
        copies[q].push_back(c);
        pairs.emplace_back(q, c);
      }
    std::sort(pairs.begin(), pairs.end());
    for (auto& cs : copies)
      std::sort(cs.begin(), cs.end());
    Dense_ta no_eps = d;
    no_eps.set_eps({});
    const dense::Lists lists = dense::Lists::of_edges(d.states(), pairs);
    const dense::Trim_marks with = dense::trim_marks(no_eps, {.copies = &lists});
    const dense::Trim_marks with_want = naive_marks(no_eps, copies);
    EXPECT_EQ(with.states, with_want.states);
    EXPECT_EQ(with.rules, with_want.rules);
    // A trimmed automaton's rules known reached change nothing.
    const Dense_ta t = dense::trim(d);
    const dense::Trim_marks known = dense::trim_marks(t, {.known_reached = t.rule_count()});
    EXPECT_EQ(known.states, dense::trim_marks(t).states);
    EXPECT_EQ(known.rules, dense::trim_marks(t).rules);

    std::vector<std::uint64_t> keys(d.states());
    for (dense::State q = 0; q < d.states(); ++q)
      keys[q] = (std::uint64_t{gen()} << 8) + q; // distinct
    for (const dense::Order order :
         {dense::Order::dense(), dense::Order::kept(), dense::Order::by_key(keys)}) {
      const dense::Kept copy = dense::keep(d, m, order);
      Dense_ta moved = d;
      const dense::Kept in_place = dense::keep(std::move(moved), m, order);
      EXPECT_EQ(copy.ta.all_syms(), in_place.ta.all_syms());
      EXPECT_EQ(copy.ta.all_args(), in_place.ta.all_args());
      EXPECT_EQ(copy.ta.arg_starts(), in_place.ta.arg_starts());
      EXPECT_EQ(copy.ta.targets(), in_place.ta.targets());
      EXPECT_EQ(copy.ta.eps(), in_place.ta.eps());
      EXPECT_EQ(copy.ta.finals(), in_place.ta.finals());
      EXPECT_EQ(copy.rule_of, in_place.rule_of);
      // Kept states numbered in the order asked for; every kept rule is itself renumbered.
      dense::State prev = dense::kNone;
      for (dense::State q = 0; q < d.states(); ++q) {
        ASSERT_EQ(copy.number[q] != dense::kNone, m.states[q] != 0);
        if (order.kind == dense::Order::Kind::kept && m.states[q]) {
          EXPECT_EQ(copy.number[q], q);
        }
        if (order.kind == dense::Order::Kind::dense && m.states[q]) {
          EXPECT_TRUE(prev == dense::kNone || copy.number[q] == prev + 1);
          prev = copy.number[q];
        }
      }
      if (order.kind == dense::Order::Kind::by_key)
        for (dense::State p = 0; p < d.states(); ++p)
          for (dense::State q = 0; q < d.states(); ++q)
            if (m.states[p] && m.states[q] && keys[p] < keys[q]) {
              EXPECT_LT(copy.number[p], copy.number[q]);
            }
      for (std::size_t i = 0; i < copy.rule_of.size(); ++i) {
        const std::uint32_t r = copy.rule_of[i];
        EXPECT_EQ(copy.ta.targets()[i], copy.number[d.targets()[r]]);
        for (std::size_t k = 0; k < d.arity(r); ++k)
          EXPECT_EQ(copy.ta.args_of(i)[k], copy.number[d.args_of(r)[k]]);
      }
      EXPECT_TRUE(std::is_sorted(copy.ta.finals().begin(), copy.ta.finals().end()));
    }
  }
}

// Trimming without a copy: the operand itself exactly when trimming keeps everything, else what
// `trim` gives, rule for rule.
TEST(DenseKernels, TrimUnlessTrimmedIsTrimWithoutACopy) {
  int kept = 0, copied = 0;
  for (const auto& a : random_regs()) {
    const auto table = fresh_table();
    const Dense_ta d = dense::of_term_reg(a, table, dense::Epsilons::keep);
    const Dense_ta trimmed_once = dense::trim(d);
    for (const Dense_ta* operand : {&d, &trimmed_once}) {
      const Dense_ta& in = *operand;
      const Dense_ta want = dense::trim(in);
      Dense_ta storage;
      const Dense_ta& got = dense::trim_unless_trimmed(in, storage);
      const bool same = want.states() == in.states() && want.rule_count() == in.rule_count() &&
                        want.eps().size() == in.eps().size();
      EXPECT_EQ(&got == &in, same);
      (same ? kept : copied) += 1;
      EXPECT_EQ(got.states(), want.states());
      EXPECT_EQ(got.all_syms(), want.all_syms());
      EXPECT_EQ(got.all_args(), want.all_args());
      EXPECT_EQ(got.arg_starts(), want.arg_starts());
      EXPECT_EQ(got.targets(), want.targets());
      EXPECT_EQ(got.eps(), want.eps());
      EXPECT_EQ(got.finals(), want.finals());
    }
  }
  EXPECT_GT(kept, 10);
  EXPECT_GT(copied, 10);
}

} // namespace
} // namespace quorlin::zep::test
