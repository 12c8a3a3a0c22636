// The subset engine against the plain constructions on random automata over constants, unary
// and binary symbols, with epsilon pairs on either side: the product it builds accepts exactly
// what P accepts and N rejects (membership of every small term), the two passes keep exactly the
// useful part of the whole product, the emptiness run agrees with the built product, and with P
// the automaton of all terms every term reaches exactly the set of N's states it reaches.
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/trim.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

// One track: a rule's key is its symbol entry (each small symbol has one arity).
std::vector<std::uint32_t> keys_of(const Dense_ta& a) {
  std::vector<std::uint32_t> keys;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    keys.push_back(a.sym(r)[0]);
  return keys;
}

struct Operands {
  Reg<Nat, Symbol> p, n;
  Dense_ta dp, dn;
};

std::vector<Operands> random_operands() {
  std::mt19937 gen(20261218);
  std::vector<Operands> out;
  for (int k = 0; k < 120; ++k) {
    const auto table = std::make_shared<dense::Symbol_table>();
    Operands o;
    o.p = random_reg(gen, 2 + k % 4, 1 + k % 3, k % 2 == 0);
    o.n = random_reg(gen, 2 + k % 5, 1 + (k / 2) % 3, k % 3 != 0);
    o.dp = dense::of_term_reg(o.p, table, dense::Epsilons::keep);
    o.dn = dense::of_term_reg(o.n, table, dense::Epsilons::keep);
    out.push_back(std::move(o));
  }
  return out;
}

dense::Subset_engine engine_for(const Operands& o, bool relevant_only,
                                std::uint64_t limit = ~std::uint64_t{0}) {
  dense::Subset_options options;
  options.relevant_only = relevant_only;
  options.work_limit = limit;
  return dense::Subset_engine(o.dp, keys_of(o.dp), o.dn, keys_of(o.dn), options);
}

TEST(SubsetEngine, ProductAcceptsWhatPAcceptsAndNRejects) {
  int empty = 0, nonempty = 0;
  for (const auto& o : random_operands()) {
    const Dense_ta whole = dense::trim(engine_for(o, false).explore().out);
    for (bool relevant_only : {false, true}) {
      SCOPED_TRACE(relevant_only);
      const Dense_ta pruned = dense::trim(engine_for(o, relevant_only).useful().out);
      const Reg<Nat, Symbol> got = dense::term_reg_of(pruned);
      for (const auto& t : small_terms())
        ASSERT_EQ(accepts(got, t), accepts(o.p, t) && !accepts(o.n, t));
      EXPECT_EQ(*engine_for(o, relevant_only).empty(), dense::empty(pruned));
      if (!relevant_only) {
        // Without pruned sets the two passes keep the useful part of the whole product.
        EXPECT_EQ(pruned.states(), whole.states());
        EXPECT_EQ(pruned.rule_count(), whole.rule_count());
        EXPECT_EQ(pruned.eps().size(), whole.eps().size());
      }
    }
    (dense::empty(whole) ? empty : nonempty) += 1;
  }
  EXPECT_GT(empty, 10);
  EXPECT_GT(nonempty, 10);
}

TEST(SubsetEngine, EmptinessWithinALimitAnswersOrGivesUp) {
  int gave_up = 0;
  for (const auto& o : random_operands()) {
    const bool want = *engine_for(o, false).empty();
    for (std::uint64_t limit : {0, 8, 64}) {
      const std::optional<bool> got = engine_for(o, true, limit).empty();
      if (got)
        EXPECT_EQ(*got, want);
      else
        ++gave_up;
    }
  }
  EXPECT_GT(gave_up, 50);
}

// With P the one-state automaton of all terms and no empty sets, the product is the plain
// subset construction of N: deterministic, every term reaching the set N reaches with it.
TEST(SubsetEngine, PlainSubsetConstructionIsDeterministic) {
  for (const auto& o : random_operands()) {
    Dense_ta all(o.dn.table(), 1);
    all.add_states(1);
    std::vector<std::uint32_t> keys;
    for (const auto& [f, n] : small_signature()) {
      const dense::Sym s = o.dn.table()->entry(sym(f));
      const std::vector<dense::State> zeros(static_cast<std::size_t>(n), 0);
      all.add_rule(&s, zeros.data(), zeros.size(), 0);
      keys.push_back(s);
    }
    dense::Subset_options options;
    options.empty_sets = false;
    dense::Subset_engine engine(all, keys, o.dn, keys_of(o.dn), options);
    const dense::Subset_product prod = engine.explore();
    const Reg<Nat, Symbol> det = dense::term_reg_of(prod.out);
    const Reg<Nat, Symbol> n = dense::term_reg_of(o.dn);
    std::set<std::vector<std::uint32_t>> sets;
    for (std::uint32_t id = 0; id < prod.pairs.size(); ++id) {
      const std::vector<std::uint32_t>& s = engine.set(prod.pairs.pair(id).second);
      EXPECT_FALSE(s.empty());
      EXPECT_TRUE(sets.insert(s).second);
    }
    for (const auto& t : small_terms()) {
      const FSet<Nat> reached = run(n.ta, t);
      const FSet<Nat> in_det = run(det.ta, t);
      ASSERT_LE(in_det.size(), 1u);
      ASSERT_EQ(in_det.empty(), reached.empty());
      if (reached.empty()) continue;
      std::vector<std::uint32_t> want;
      for (const Nat& q : reached)
        want.push_back(static_cast<std::uint32_t>(*q.to_u64()));
      const auto id = static_cast<std::uint32_t>(*in_det.elements()[0].to_u64());
      ASSERT_EQ(engine.set(prod.pairs.pair(id).second), want);
    }
  }
}

// Rules of larger arity whose argument states repeat and hold several pairs each: every choice of
// pairs for the arguments forms the rule exactly once (none twice, none left out).
TEST(SubsetEngine, WideRulesFormEachChoiceOnce) {
  const auto table = std::make_shared<dense::Symbol_table>();
  // P: state 0 meets N's sets {0} and {1}, state 1 the set {2}; h and k reach 2, where N has
  // nothing (the empty set).
  const Dense_ta p =
      dense::of_term_reg(reg({2}, {rule("a", {}, 0), rule("b", {}, 0), rule("c", {}, 1),
                                   rule("h", {0, 1, 0, 0, 1, 0}, 2), rule("k", {2, 0, 2}, 2)}),
                         table, dense::Epsilons::keep);
  const Dense_ta n =
      dense::of_term_reg(reg({0}, {rule("a", {}, 0), rule("b", {}, 1), rule("c", {}, 2)}), table,
                         dense::Epsilons::keep);
  const dense::Subset_product prod = dense::Subset_engine(p, keys_of(p), n, keys_of(n)).explore();
  std::set<std::vector<std::uint32_t>> distinct;
  for (std::size_t r = 0; r < prod.out.rule_count(); ++r) {
    std::vector<std::uint32_t> key{prod.out.sym(r)[0], prod.out.targets()[r]};
    key.insert(key.end(), prod.out.args_of(r).begin(), prod.out.args_of(r).end());
    distinct.insert(key);
  }
  // Three constants, 2^4 choices for h, 2 for k.
  EXPECT_EQ(prod.out.rule_count(), 3u + 16u + 2u);
  EXPECT_EQ(distinct.size(), prod.out.rule_count());
  EXPECT_EQ(dense::Subset_engine(p, keys_of(p), n, keys_of(n)).empty(), std::optional<bool>(false));
}

// Rules of three and four arguments: `empty` walks them a position at a time (a run that keeps
// no rules) where `explore` forms every tuple, and a P read lazily, its rules given in two
// batches around a search, answers the same and finds a tuple that P accepts and N rejects.
TEST(SubsetEngine, WalkedAndLazyRunsAgreeWithTheBuiltProduct) {
  const std::vector<std::pair<const char*, int>> sig = {
      {"a", 0}, {"b", 0}, {"f", 1}, {"k", 3}, {"h", 4}};
  std::mt19937 gen(20261218);
  int nonempty = 0, witnessed = 0;
  for (int c = 0; c < 160; ++c) {
    SCOPED_TRACE(c);
    const auto table = std::make_shared<dense::Symbol_table>();
    const Reg<Nat, Symbol> rp = random_reg_over(gen, sig, 2 + c % 3, 2 + c % 3, c % 4 == 0);
    // Every fourth N is P itself: the difference is empty.
    const Reg<Nat, Symbol> rn =
        c % 4 == 1 ? rp : random_reg_over(gen, sig, 2 + c % 4, 1 + c % 4, c % 3 == 0);
    const Dense_ta p = dense::of_term_reg(rp, table, dense::Epsilons::keep);
    const Dense_ta n = dense::of_term_reg(rn, table, dense::Epsilons::keep);
    const bool expected =
        dense::empty(dense::trim(dense::Subset_engine(p, keys_of(p), n, keys_of(n)).explore().out));
    for (bool prune : {false, true}) {
      dense::Subset_options options;
      options.prune = prune;
      EXPECT_EQ(dense::Subset_engine(p, keys_of(p), n, keys_of(n), options).empty(),
                std::optional<bool>(expected));
    }
    dense::Subset_options options;
    options.record_witness = true;
    dense::Subset_engine lazy(table, 1, n, keys_of(n), options);
    std::vector<char> final(p.states(), 0);
    for (auto f : p.finals())
      final[f] = 1;
    for (std::uint32_t q = 0; q < p.states(); ++q)
      lazy.add_state(final[q] != 0);
    const std::size_t half = p.rule_count() / 2;
    auto add = [&](std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r)
        lazy.add_rule(p.sym(r)[0], p.sym(r).data(), p.args_of(r).data(), p.arity(r), p.target(r));
    };
    add(0, half);
    for (const auto& [from, to] : p.eps())
      lazy.add_epsilon(from, to);
    lazy.search();
    add(half, p.rule_count());
    EXPECT_EQ(lazy.search(), std::optional<bool>(expected));
    if (expected) continue;
    ++nonempty;
    if (!p.eps().empty() || !n.eps().empty()) continue;
    const dense::Witness_tuple w = lazy.witness();
    EXPECT_TRUE(dense::accepts(p, {0}, w));
    EXPECT_FALSE(dense::accepts(n, {0}, w));
    ++witnessed;
  }
  EXPECT_GT(nonempty, 20);
  EXPECT_LT(nonempty, 125);
  EXPECT_GT(witnessed, 10);
}

// A P with rules of three to five arguments: `useful` walks them and forms only their useful
// tuples. Without pruned sets it keeps exactly the useful part of the whole product (`explore`
// forms every tuple); with them, the same language, term by term.
TEST(SubsetEngine, WideRulesKeptThroughTheirGraphsKeepTheUsefulPart) {
  const std::vector<std::pair<const char*, int>> sig = {
      {"a", 0}, {"b", 0}, {"f", 1}, {"k", 3}, {"w", 5}};
  const std::vector<Tm<Symbol>> terms = terms_up_to(sig, 2);
  std::mt19937 gen(20261219);
  int nonempty = 0;
  for (int c = 0; c < 120; ++c) {
    SCOPED_TRACE(c);
    const auto table = std::make_shared<dense::Symbol_table>();
    const Reg<Nat, Symbol> rp = random_reg_over(gen, sig, 2 + c % 3, 1 + c % 3, c % 4 == 0);
    const Reg<Nat, Symbol> rn = random_reg_over(gen, sig, 2 + c % 4, 1 + c % 4, c % 3 == 0);
    const Dense_ta p = dense::of_term_reg(rp, table, dense::Epsilons::keep);
    const Dense_ta n = dense::of_term_reg(rn, table, dense::Epsilons::keep);
    const Dense_ta whole =
        dense::trim(dense::Subset_engine(p, keys_of(p), n, keys_of(n)).explore().out);
    for (bool relevant_only : {false, true}) {
      SCOPED_TRACE(relevant_only);
      dense::Subset_options options;
      options.relevant_only = relevant_only;
      const Dense_ta kept =
          dense::trim(dense::Subset_engine(p, keys_of(p), n, keys_of(n), options).useful().out);
      if (!relevant_only) {
        EXPECT_EQ(kept.states(), whole.states());
        EXPECT_EQ(kept.rule_count(), whole.rule_count());
      }
      const Reg<Nat, Symbol> got = dense::term_reg_of(kept);
      for (const auto& t : terms)
        ASSERT_EQ(accepts(got, t), accepts(rp, t) && !accepts(rn, t));
    }
    // The difference itself (by obligations first where N has no epsilon pairs).
    const Reg<Nat, Symbol> diff = dense::term_reg_of(dense::difference(p, {Nat(0)}, n, {Nat(0)}));
    for (const auto& t : terms)
      ASSERT_EQ(accepts(diff, t), accepts(rp, t) && !accepts(rn, t));
    nonempty += dense::empty(whole) ? 0 : 1;
  }
  EXPECT_GT(nonempty, 20);
}

// All terms minus the terms holding an a, over a symbol of arity 6 and one of arity 24: the
// tuples of argument sets number 2^6 and 2^24, the result's rules one per symbol.
TEST(SubsetEngine, WideRuleWithoutWhatItSubtractsStaysSmall) {
  for (int arity : {6, 24}) {
    SCOPED_TRACE(arity);
    const auto table = std::make_shared<dense::Symbol_table>();
    // N: 1 holds every term, 0 those with an a.
    std::vector<NRule> nr{rule("a", {}, 0), rule("a", {}, 1), rule("b", {}, 1),
                          rule("w", std::vector<int>(arity, 1), 1)};
    for (int i = 0; i < arity; ++i) {
      std::vector<int> args(arity, 1);
      args[i] = 0;
      nr.push_back(rule("w", args, 0));
    }
    const Dense_ta n = dense::of_term_reg(reg({0}, nr), table, dense::Epsilons::keep);
    const Dense_ta p = dense::of_term_reg(
        reg({0}, {rule("a", {}, 0), rule("b", {}, 0), rule("w", std::vector<int>(arity, 0), 0)}),
        table, dense::Epsilons::keep);
    for (bool relevant_only : {false, true}) {
      dense::Subset_options options;
      options.relevant_only = relevant_only;
      const dense::Subset_product prod =
          dense::Subset_engine(p, keys_of(p), n, keys_of(n), options).useful();
      EXPECT_LE(prod.out.rule_count(), 4u);
      const Dense_ta kept = dense::trim(prod.out);
      ASSERT_EQ(kept.rule_count(), 2u); // b and w over terms without a
      const Reg<Nat, Symbol> got = dense::term_reg_of(kept);
      std::vector<Tm<Symbol>> bs(static_cast<std::size_t>(arity), tm("b"));
      EXPECT_TRUE(accepts(got, tm("w", bs)));
      bs[static_cast<std::size_t>(arity) - 1] = tm("a");
      EXPECT_FALSE(accepts(got, tm("w", bs)));
    }
    // By obligations: N's state 1 holds every term, so only the a's are avoided.
    const Dense_ta diff = dense::trim(dense::difference(p, {Nat(0)}, n, {Nat(0)}));
    EXPECT_EQ(diff.rule_count(), 2u);
  }
}

} // namespace
} // namespace quorlin::zep::test
