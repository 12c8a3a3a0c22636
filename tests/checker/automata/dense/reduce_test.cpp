// The bisimulation quotient keeps the language of the automaton (every term up to a depth is
// accepted by both or by neither), merges copies, and leaves reduced automata as they are.
#include "checker/automata/dense/forward_reduce.hpp"
#include "checker/automata/dense/hashed_refinement.hpp"
#include "checker/automata/dense/reduce.hpp"
#include "checker/automata/dense/refine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace quorlin::zep::dense {
namespace {

// The quotient of `a` by its coarsest backward bisimulation, whatever its size.
Dense_ta quotient_by_bisimulation(const Dense_ta& a) {
  return quotient(a, backward_bisimulation(a));
}

// A term over the rows of symbol entries of an automaton: a row (as an index into `rows`) and
// its arguments.
struct Term {
  std::size_t row;
  std::vector<std::size_t> args; // indexes into the term list
};

struct Alphabet {
  std::vector<std::vector<Sym>> rows;
  std::vector<std::size_t> arity;
};

Alphabet alphabet_of(const Dense_ta& a) {
  std::set<std::pair<std::vector<Sym>, std::size_t>> seen;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    seen.emplace(std::vector<Sym>(a.sym(r).begin(), a.sym(r).end()), a.arity(r));
  Alphabet out;
  for (const auto& [row, n] : seen) {
    out.rows.push_back(row);
    out.arity.push_back(n);
  }
  return out;
}

// Every term of depth at most `depth` over the alphabet (at most `cap` of them), children first.
std::vector<Term> all_terms(const Alphabet& sigma, int depth, std::size_t cap) {
  std::vector<Term> terms;
  std::vector<std::size_t> previous; // terms of smaller depth
  for (int d = 0; d <= depth && terms.size() < cap; ++d) {
    std::vector<std::size_t> made;
    for (std::size_t s = 0; s < sigma.rows.size() && terms.size() < cap; ++s) {
      const std::size_t n = sigma.arity[s];
      if (n == 0) {
        if (d == 0) {
          made.push_back(terms.size());
          terms.push_back({s, {}});
        }
        continue;
      }
      if (d == 0 || previous.empty()) continue;
      std::vector<std::size_t> pick(n, 0);
      while (terms.size() < cap) {
        Term t{s, {}};
        for (std::size_t i = 0; i < n; ++i)
          t.args.push_back(previous[pick[i]]);
        made.push_back(terms.size());
        terms.push_back(std::move(t));
        std::size_t i = 0;
        while (i < n && ++pick[i] == previous.size())
          pick[i++] = 0;
        if (i == n) break;
      }
    }
    previous.insert(previous.end(), made.begin(), made.end());
    std::sort(previous.begin(), previous.end());
    previous.erase(std::unique(previous.begin(), previous.end()), previous.end());
  }
  return terms;
}

// Whether `a` accepts each term: the states each term reaches, bottom-up, with epsilon pairs.
std::vector<bool> accepts(const Dense_ta& a, const Alphabet& sigma, const std::vector<Term>& ts) {
  std::vector<std::vector<bool>> reach(ts.size(), std::vector<bool>(a.states(), false));
  std::vector<bool> out;
  for (std::size_t k = 0; k < ts.size(); ++k) {
    const Term& t = ts[k];
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      if (a.arity(r) != sigma.arity[t.row]) continue;
      if (!std::equal(a.sym(r).begin(), a.sym(r).end(), sigma.rows[t.row].begin())) continue;
      bool fits = true;
      for (std::size_t i = 0; i < a.arity(r) && fits; ++i)
        fits = reach[t.args[i]][a.args_of(r)[i]];
      if (fits) reach[k][a.targets()[r]] = true;
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [p, q] : a.eps())
        if (reach[k][p] && !reach[k][q]) grew = reach[k][q] = true;
    }
    bool in = false;
    for (State f : a.finals())
      in = in || reach[k][f];
    out.push_back(in);
  }
  return out;
}

// A random automaton with unary and binary symbols and constants over `tracks` tracks, with
// some epsilon pairs; copies of states are likely (few symbols, many rules).
Dense_ta random_dense(std::mt19937& rng, std::uint32_t tracks, std::uint32_t states,
                      std::size_t rules, std::size_t eps) {
  auto table = std::make_shared<Symbol_table>();
  const char* names[] = {"a", "b", "f", "g", "h"};
  const std::size_t arity[] = {0, 0, 1, 1, 2};
  for (const char* n : names)
    table->intern(Symbol::from_utf8(n));
  Dense_ta a(table, tracks);
  a.add_states(states);
  auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  for (std::size_t r = 0; r < rules; ++r) {
    std::vector<Sym> row(tracks);
    std::size_t n = 0;
    for (std::uint32_t t = 0; t < tracks; ++t) {
      // Track 0 always present; later tracks absent now and then.
      if (t > 0 && pick(4) == 0) continue;
      const std::size_t s = pick(5);
      row[t] = static_cast<Sym>(s + 1);
      n = std::max(n, arity[s]);
    }
    std::vector<State> args;
    for (std::size_t i = 0; i < n; ++i)
      args.push_back(static_cast<State>(pick(states)));
    a.add_rule(row.data(), args.data(), n, static_cast<State>(pick(states)));
  }
  for (std::size_t e = 0; e < eps; ++e)
    a.add_eps(static_cast<State>(pick(states)), static_cast<State>(pick(states)));
  for (State q = 0; q < states; ++q)
    if (pick(3) == 0) a.add_final(q);
  return a;
}

// Two disjoint copies of `a` side by side, the second's states shifted.
Dense_ta doubled(const Dense_ta& a) {
  Dense_ta out = a;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    std::vector<State> args(a.args_of(r).begin(), a.args_of(r).end());
    for (State& q : args)
      q += a.states();
    out.add_rule(a.sym(r), args, a.targets()[r] + a.states());
  }
  for (const auto& [p, q] : a.eps())
    out.add_eps(p + a.states(), q + a.states());
  for (State f : a.finals())
    out.add_final(f + a.states());
  out.add_states(a.states());
  return out;
}

// The coarsest backward bisimulation by plain rounds: every round gives each state the pair (its
// block, the set of its rules and epsilon pairs read with argument blocks) and numbers the pairs,
// until the number of blocks stays. Blocks are numbered by their least states, as the refinement
// numbers them.
std::vector<State> naive_bisimulation(const Dense_ta& a) {
  using Entry = std::pair<std::vector<Sym>, std::vector<State>>; // symbol row (empty: epsilon)
  std::vector<State> block(a.states(), 0);
  for (std::size_t count = a.states() > 0 ? 1 : 0;;) {
    std::vector<std::set<Entry>> sig(a.states());
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      std::vector<State> args;
      for (std::size_t i = 0; i < a.arity(r); ++i)
        args.push_back(block[a.args_of(r)[i]]);
      sig[a.targets()[r]].emplace(std::vector<Sym>(a.sym(r).begin(), a.sym(r).end()), args);
    }
    for (const auto& [p, q] : a.eps())
      sig[q].emplace(std::vector<Sym>{}, std::vector<State>{block[p]});
    std::map<std::pair<State, std::set<Entry>>, State> ids;
    std::vector<State> next(a.states());
    for (State q = 0; q < a.states(); ++q)
      next[q] = ids.try_emplace({block[q], sig[q]}, static_cast<State>(ids.size())).first->second;
    block = next;
    if (ids.size() == count) return block;
    count = ids.size();
  }
}

TEST(DenseReduce, RefinementFindsThePartitionOfPlainRounds) {
  // Narrow hash masks make signatures collide, so the exact rounds after the hashed refinement
  // have work to do; the partition must not depend on the mask.
  const std::uint64_t masks[] = {~std::uint64_t{0}, 0, 1, 0xff};
  std::mt19937 rng(17);
  struct Shape {
    std::uint32_t tracks, states;
    std::size_t rules, eps;
  };
  // The last shapes give states more rules than the refinement looks through one by one.
  const Shape shapes[] = {{1, 5, 12, 0},  {1, 9, 30, 4},    {2, 7, 25, 2}, {2, 12, 60, 6},
                          {1, 20, 25, 3}, {2, 30, 120, 10}, {1, 6, 90, 4}, {2, 8, 150, 8}};
  for (const Shape& s : shapes)
    for (int round = 0; round < 30; ++round) {
      Dense_ta a = random_dense(rng, s.tracks, s.states, s.rules, s.eps);
      if (round % 2 == 1) a = doubled(a); // copies, so that blocks hold several states
      const std::vector<State> want = naive_bisimulation(a);
      // With full hashes the fast refinement alone ends stable: the exact rounds are a safety
      // net, not the place where the work is done.
      EXPECT_TRUE(hashed_refinement(Items(a), a.states(), ~std::uint64_t{0}).stable);
      for (std::uint64_t mask : masks) {
        const Bisimulation got = backward_bisimulation_masked(a, mask);
        ASSERT_EQ(got.block, want) << "tracks " << s.tracks << " states " << a.states() << " round "
                                   << round << " mask " << mask;
        ASSERT_EQ(got.count, want.empty() ? 0 : *std::max_element(want.begin(), want.end()) + 1);
      }
    }
}

TEST(DenseReduce, QuotientKeepsTheLanguageOfRandomAutomata) {
  std::mt19937 rng(7);
  struct Shape {
    std::uint32_t tracks, states;
    std::size_t rules, eps;
  };
  const Shape shapes[] = {
      {1, 4, 10, 0}, {1, 8, 30, 3}, {2, 6, 25, 2}, {2, 10, 60, 5}, {1, 1, 3, 1}};
  for (const Shape& s : shapes)
    for (int round = 0; round < 40; ++round) {
      const Dense_ta a = random_dense(rng, s.tracks, s.states, s.rules, s.eps);
      const Dense_ta r = quotient_by_bisimulation(a);
      EXPECT_LE(r.states(), a.states());
      EXPECT_LE(r.rule_count(), a.rule_count());
      const Alphabet sigma = alphabet_of(a);
      const std::vector<Term> terms = all_terms(sigma, 3, 4000);
      ASSERT_EQ(accepts(a, sigma, terms), accepts(r, sigma, terms))
          << "tracks " << s.tracks << " states " << s.states << " round " << round;
    }
}

TEST(DenseReduce, CopiesMergeAndReducedAutomataStay) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    const Dense_ta a = quotient_by_bisimulation(random_dense(rng, 1, 7, 20, 2));
    // Reducing again changes nothing; a doubled automaton reduces to the same size.
    const Dense_ta again = quotient_by_bisimulation(a);
    EXPECT_EQ(again.states(), a.states());
    EXPECT_EQ(again.rule_count(), a.rule_count());
    const Dense_ta twice = quotient_by_bisimulation(doubled(a));
    EXPECT_EQ(twice.states(), a.states());
    EXPECT_EQ(twice.rule_count(), a.rule_count());
    EXPECT_EQ(twice.finals().size(), a.finals().size());
  }
}

TEST(DenseReduce, SeparatesStatesThatDifferDeepDown) {
  // f^k(a) reaches state k, f^k(b) reaches state 10 + k: the chains differ only at the leaves,
  // so no two states merge; a third chain over a again merges with the first.
  auto table = std::make_shared<Symbol_table>();
  const Sym a = table->entry(Symbol::from_utf8("a")), b = table->entry(Symbol::from_utf8("b")),
            f = table->entry(Symbol::from_utf8("f"));
  Dense_ta t(table, 1);
  t.add_states(30);
  for (State base : {0u, 10u, 20u}) {
    const Sym leaf = base == 10 ? b : a;
    t.add_rule(&leaf, nullptr, 0, base);
    for (State k = 1; k < 10; ++k) {
      const State arg = base + k - 1;
      t.add_rule(&f, &arg, 1, base + k);
    }
  }
  t.set_finals({9, 19});
  const Bisimulation bis = backward_bisimulation(t);
  EXPECT_EQ(bis.count, 20u);
  for (State k = 0; k < 10; ++k) {
    EXPECT_EQ(bis.block[k], bis.block[20 + k]);
    EXPECT_NE(bis.block[k], bis.block[10 + k]);
  }
  const Dense_ta r = quotient(t, bis);
  EXPECT_EQ(r.states(), 20u);
  EXPECT_EQ(r.rule_count(), 20u);
  EXPECT_EQ(r.finals().size(), 2u);
}

TEST(DenseReduce, EmptyAndStatelessAutomata) {
  auto table = std::make_shared<Symbol_table>();
  const Dense_ta none(table, 2);
  EXPECT_EQ(quotient_by_bisimulation(none).states(), 0u);
  Dense_ta unreached(table, 1);
  unreached.add_states(3);
  unreached.set_finals({0, 2});
  const Dense_ta r = quotient_by_bisimulation(unreached);
  EXPECT_EQ(r.states(), 1u); // three states of the empty language
  EXPECT_EQ(r.finals(), std::vector<State>{0});
}

// The forward quotient, alone and after the backward one, keeps the language of random
// nondeterministic automata; with a budget too small it gives up, and it never takes epsilon
// pairs.
TEST(DenseForwardReduce, QuotientKeepsTheLanguageOfRandomAutomata) {
  std::mt19937 rng(29);
  struct Shape {
    std::uint32_t tracks, states;
    std::size_t rules;
  };
  const Shape shapes[] = {{1, 4, 10}, {1, 8, 30}, {2, 6, 25}, {2, 10, 60}, {1, 3, 40}};
  int merged = 0;
  for (const Shape& s : shapes)
    for (int round = 0; round < 40; ++round) {
      Dense_ta a = random_dense(rng, s.tracks, s.states, s.rules, 0);
      if (round % 3 == 2) a = doubled(a);
      const Dense_ta f = forward_reduced(a, std::uint64_t{1} << 30);
      const Dense_ta bf = forward_reduced(quotient_by_bisimulation(a), std::uint64_t{1} << 30);
      merged += f.states() < a.states();
      const Alphabet sigma = alphabet_of(a);
      const std::vector<Term> terms = all_terms(sigma, 3, 4000);
      const std::vector<bool> want = accepts(a, sigma, terms);
      ASSERT_EQ(accepts(f, sigma, terms), want) << "tracks " << s.tracks << " round " << round;
      ASSERT_EQ(accepts(bf, sigma, terms), want) << "tracks " << s.tracks << " round " << round;
    }
  EXPECT_GT(merged, 10);
  std::mt19937 again(29);
  Dense_ta a = doubled(random_dense(again, 1, 8, 30, 0));
  EXPECT_FALSE(forward_bisimulation_within(a, 1));
  EXPECT_EQ(forward_reduced(a, 1).states(), a.states());
  a.add_eps(0, 1);
  EXPECT_FALSE(forward_bisimulation_within(a, std::uint64_t{1} << 30));
}

// Normal forms of f(a) -> b, g(c, x) -> b: a and c stand apart only because a left side names
// them. Under f only a is blocked, under g's first argument only c: a, b and c stay three
// states; f(_) and g(_, _) terms, blocked nowhere, stand together with b.
TEST(DenseForwardReduce, MergesStatesThatStandInTheSamePlaces) {
  auto table = std::make_shared<Symbol_table>();
  const Sym a = table->entry(Symbol::from_utf8("a")), b = table->entry(Symbol::from_utf8("b")),
            c = table->entry(Symbol::from_utf8("c")), f = table->entry(Symbol::from_utf8("f")),
            g = table->entry(Symbol::from_utf8("g"));
  // States: 0 a, 1 b, 2 c, 3 f(..), 4 g(..); all final.
  Dense_ta t(table, 1);
  t.add_states(5);
  t.add_rule(&a, nullptr, 0, 0);
  t.add_rule(&b, nullptr, 0, 1);
  t.add_rule(&c, nullptr, 0, 2);
  for (State x : {1u, 2u, 3u, 4u})
    t.add_rule(&f, &x, 1, 3);
  for (State x : {0u, 1u, 3u, 4u})
    for (State y = 0; y < 5; ++y) {
      const State args[] = {x, y};
      t.add_rule(&g, args, 2, 4);
    }
  t.set_finals({0, 1, 2, 3, 4});
  const std::optional<Bisimulation> bis = forward_bisimulation_within(t, 1000);
  ASSERT_TRUE(bis);
  EXPECT_EQ(bis->count, 3u);
  EXPECT_NE(bis->block[0], bis->block[1]);
  EXPECT_NE(bis->block[2], bis->block[1]);
  EXPECT_EQ(bis->block[1], bis->block[3]);
  EXPECT_EQ(bis->block[1], bis->block[4]);
  const Dense_ta r = forward_reduced(t, 1000);
  EXPECT_EQ(r.states(), 3u);
  EXPECT_EQ(r.finals().size(), 3u);
}

// A rule of a huge declared arity: each of its places is keyed by all its other arguments, so the
// places alone pass a budget linear in the automaton, and the refinement gives up before it
// builds them (it once spent seconds and gigabytes on a normal-form set with one such symbol).
TEST(DenseForwardReduce, GivesUpBeforeThePlacesOfAWideRule) {
  auto table = std::make_shared<Symbol_table>();
  const Sym a = table->entry(Symbol::from_utf8("a")), h = table->entry(Symbol::from_utf8("h"));
  Dense_ta t(table, 1);
  t.add_states(3);
  t.add_rule(&a, nullptr, 0, 0);
  const std::vector<State> wide(5000, 0);
  t.add_rule(&h, wide.data(), wide.size(), 1);
  t.add_rule(&h, wide.data(), wide.size(), 2);
  t.set_finals({1, 2});
  const std::uint64_t linear = 6 * (t.all_args().size() + t.states());
  EXPECT_FALSE(forward_bisimulation_within(t, linear));
  EXPECT_EQ(forward_reduced(t, linear).states(), 3u);
  // With room for the places, states 1 and 2 (the same rule into each, both final) merge.
  const std::optional<Bisimulation> bis = forward_bisimulation_within(t, std::uint64_t{1} << 30);
  ASSERT_TRUE(bis);
  EXPECT_EQ(bis->block[1], bis->block[2]);
}

} // namespace
} // namespace quorlin::zep::dense
