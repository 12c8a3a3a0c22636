// Tuples of terms as encoding trees: membership in dense automata against the value-level run on
// every small tuple (over the automaton's own tracks, a few of many, and tracks read in another
// order), overlays of tuples over disjoint tracks, tuples read off automata, and tuples that are
// no encoding.
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/witness_tuple.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;
using dense::Witness_tuple;

std::vector<Nat> tracks(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

// The encoding of a small tuple as a tree (no node shared), children first.
std::uint32_t add_overlay(Witness_tuple& w, const Tm<List_symbol>& t, dense::Symbol_table& table) {
  std::vector<std::uint32_t> kids;
  for (const auto& k : t.kids)
    kids.push_back(add_overlay(w, k, table));
  std::vector<dense::Sym> syms;
  for (const Opt_symbol& f : t.f)
    syms.push_back(f ? table.entry(*f) : dense::kAbsent);
  return w.add(syms.data(), kids.data(), kids.size());
}

Witness_tuple tuple_of(const std::vector<Tm<Symbol>>& ts, dense::Symbol_table& table) {
  Witness_tuple w(static_cast<std::uint32_t>(ts.size()));
  add_overlay(w, tuple_overlay(ts), table);
  return w;
}

const std::vector<Tm<Symbol>>& shallow_terms() {
  static const std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  return ts;
}

TEST(WitnessTuple, MembershipAgreesWithTheRunOfEverySmallTuple) {
  std::mt19937 gen(20261218);
  for (int k = 0; k < 24; ++k) {
    const auto a = random_reg(gen, 2 + k % 4, 1 + k % 3, k % 2 == 0);
    const auto b = random_reg(gen, 2 + k % 3, 1 + k % 2, false);
    const auto table = std::make_shared<dense::Symbol_table>();
    // Epsilon pairs kept: membership closes the state sets under them.
    const Dense_ta da = dense::of_term_reg(a, table, dense::Epsilons::keep);
    const Dense_ta db = dense::of_term_reg(b, table);
    for (const auto& t : small_terms())
      ASSERT_EQ(dense::accepts(da, {0}, tuple_of({t}, *table)), accepts(a, t)) << k;
    // Pairs: the automaton of both tracks, one track of the two (nodes outside its encoding and
    // children it does not read), and the tracks read the other way round.
    const Dense_ta pairs = dense::join(db, tracks({0}), dense::of_term_reg(a, table),
                                       tracks({1})); // (s, t): s in b, t in a
    for (const auto& s : shallow_terms())
      for (const auto& t : shallow_terms()) {
        const Witness_tuple w = tuple_of({s, t}, *table);
        const bool in_a = accepts(a, t), in_b = accepts(b, s);
        ASSERT_EQ(dense::accepts(pairs, {0, 1}, w), in_a && in_b) << k;
        ASSERT_EQ(dense::accepts(pairs, {1, 0}, w), accepts(b, t) && accepts(a, s)) << k;
        ASSERT_EQ(dense::accepts(da, {1}, w), in_a) << k;
        ASSERT_EQ(dense::accepts(db, {0}, w), in_b) << k;
      }
  }
}

// Overlays equal the tuple laid out at once, whichever order the parts come in; a limit below
// the overlay's size gives up.
TEST(WitnessTuple, OverlaysOfDisjointTracks) {
  std::mt19937 gen(7);
  const auto a = random_reg(gen, 3, 2, false), b = random_reg(gen, 3, 2, false);
  const auto table = std::make_shared<dense::Symbol_table>();
  const Dense_ta pairs = dense::join(dense::of_term_reg(a, table), tracks({0}),
                                     dense::of_term_reg(b, table), tracks({1}));
  for (const auto& s : shallow_terms())
    for (const auto& t : shallow_terms()) {
      const Witness_tuple ws = tuple_of({s}, *table), wt = tuple_of({t}, *table);
      const bool want = accepts(a, s) && accepts(b, t);
      const auto st = dense::overlay({&ws, &wt}, {{0}, {1}}, 2, 1000);
      const auto ts = dense::overlay({&wt, &ws}, {{1}, {0}}, 2, 1000);
      ASSERT_TRUE(st && ts);
      EXPECT_EQ(dense::accepts(pairs, {0, 1}, *st), want);
      EXPECT_EQ(dense::accepts(pairs, {0, 1}, *ts), want);
      EXPECT_EQ(st->size(), tuple_of({s, t}, *table).size());
    }
  const Witness_tuple deep = tuple_of({tm("g", {tm("f", {tm("a")}), tm("b")})}, *table);
  EXPECT_FALSE(dense::overlay({&deep, &deep}, {{0}, {1}}, 2, 2));
}

// f^n(a) as a chain of n + 1 nodes, and the same shared: g(x, x) for every x of a chain, deeper
// than any recursion would go.
TEST(WitnessTuple, DeepAndSharedTuplesWithoutRecursion) {
  const auto table = std::make_shared<dense::Symbol_table>();
  const dense::Sym a = table->entry(sym("a")), f = table->entry(sym("f")),
                   g = table->entry(sym("g"));
  constexpr std::uint32_t n = 200000;
  Witness_tuple chain(1), shared(1);
  std::uint32_t at = chain.add(&a, nullptr, 0), top = shared.add(&a, nullptr, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    at = chain.add(&f, &at, 1);
    const std::uint32_t both[] = {top, top};
    top = shared.add(&g, both, 2);
  }
  // Even numbers of f, and terms whose every g has equal children (all of them here).
  const Dense_ta even =
      dense::of_term_reg(reg({0}, {rule("a", {}, 0), rule("f", {0}, 1), rule("f", {1}, 0)}), table);
  const Dense_ta leaves =
      dense::of_term_reg(reg({0}, {rule("a", {}, 0), rule("g", {0, 0}, 0)}), table);
  EXPECT_TRUE(dense::accepts(even, {0}, chain));
  EXPECT_FALSE(dense::accepts(leaves, {0}, chain));
  EXPECT_TRUE(dense::accepts(leaves, {0}, shared));
  // The chain on one track, the shared tree on another: both read, each where it lies.
  const auto both = dense::overlay({&chain, &shared}, {{0}, {1}}, 2, 4 * n);
  ASSERT_TRUE(both);
  EXPECT_TRUE(dense::accepts(even, {0}, *both));
  EXPECT_TRUE(dense::accepts(leaves, {1}, *both));
  EXPECT_FALSE(dense::accepts(leaves, {0}, *both));
  // Read off an automaton of one deep term, the tuple is that term.
  std::vector<NRule> rs{rule("a", {}, 0)};
  for (int q = 0; q < 5000; ++q)
    rs.push_back(rule("f", {q}, q + 1));
  const Dense_ta one = dense::of_term_reg(reg({5000}, rs), table);
  const auto w = dense::accepted_tuple(one);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size(), 5001u);
  EXPECT_TRUE(dense::accepts(one, {0}, *w));
}

// Tuples that are no encoding are rejected even where every symbol has a rule: a binary symbol
// with one child, a track present below a node where it is absent, or after a child where it is
// absent.
TEST(WitnessTuple, TuplesThatAreNoEncodingAreRejected) {
  const auto table = std::make_shared<dense::Symbol_table>();
  const dense::Sym a = table->entry(sym("a")), f = table->entry(sym("f")),
                   g = table->entry(sym("g")), none = dense::kAbsent;
  const Dense_ta all = dense::of_term_reg(
      reg({0}, {rule("a", {}, 0), rule("f", {0}, 0), rule("g", {0, 0}, 0)}), table);
  auto node = [](Witness_tuple& w, std::vector<dense::Sym> s, std::vector<std::uint32_t> kids) {
    return w.add(s.data(), kids.data(), kids.size());
  };
  Witness_tuple one_child(1);
  node(one_child, {g}, {node(one_child, {a}, {})});
  EXPECT_FALSE(dense::accepts(all, {0}, one_child));
  // Over two tracks: track 0 reads f(a) on the left of every node, track 1 is in the way.
  Witness_tuple below_absent(2);
  const std::uint32_t leaf = node(below_absent, {a, none}, {});
  node(below_absent, {f, a}, {node(below_absent, {none, none}, {leaf})});
  EXPECT_FALSE(dense::accepts(all, {0}, below_absent));
  Witness_tuple after_absent(2);
  const std::uint32_t l0 = node(after_absent, {none, a}, {}), l1 = node(after_absent, {a, a}, {});
  node(after_absent, {f, g}, {l0, l1});
  EXPECT_FALSE(dense::accepts(all, {0}, after_absent));
  EXPECT_TRUE(dense::accepts(all, {1}, after_absent));
  // Well formed: f(a) beside g(a, a).
  Witness_tuple fine(2);
  const std::uint32_t k0 = node(fine, {a, a}, {}), k1 = node(fine, {none, a}, {});
  node(fine, {f, g}, {k0, k1});
  EXPECT_TRUE(dense::accepts(all, {0}, fine));
  EXPECT_TRUE(dense::accepts(all, {1}, fine));
}

TEST(WitnessTuple, ReadOffAnAutomatonExactlyWhenItAcceptsOne) {
  std::mt19937 gen(31);
  int found = 0;
  for (int k = 0; k < 60; ++k) {
    const auto r = random_reg(gen, 2 + k % 5, 1 + k % 3, k % 2 == 0);
    const auto table = std::make_shared<dense::Symbol_table>();
    for (const auto mode : {dense::Epsilons::keep, dense::Epsilons::fold}) {
      const Dense_ta d = dense::of_term_reg(r, table, mode);
      const auto w = dense::accepted_tuple(d);
      ASSERT_EQ(w.has_value(), !dense::empty(d)) << k;
      if (!w) continue;
      ++found;
      EXPECT_TRUE(dense::accepts(d, {0}, *w)) << k;
    }
  }
  EXPECT_GT(found, 10);
}

} // namespace
} // namespace quorlin::zep::test
