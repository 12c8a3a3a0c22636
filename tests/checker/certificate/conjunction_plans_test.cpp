// Conjunctions the dense replay plans without joining their operands one by one: the search for
// a witness of several positive operands against the planned joins, and the verdicts of
// conjunctions of negations (subtracted from all tuples), of many relations over few variables
// (searched) and of independent parts (tested apart) against the reference replay.
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/witness.hpp"
#include "checker/certificate/conjunction.hpp"
#include "random_certificates.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

std::vector<Nat> tracks_of(const std::vector<int>& xs) {
  return std::vector<Nat>(xs.begin(), xs.end());
}

// Whether the join of the operands, built one by one, is empty.
bool joined_empty(const std::vector<Dense_ta>& as, const std::vector<std::vector<Nat>>& ts) {
  Dense_ta cur = as[0];
  std::vector<Nat> tracks = ts[0];
  for (std::size_t i = 1; i < as.size(); ++i) {
    cur = dense::join(cur, tracks, as[i], ts[i]);
    std::vector<Nat> merged;
    std::set_union(tracks.begin(), tracks.end(), ts[i].begin(), ts[i].end(),
                   std::back_inserter(merged), LessBy<Nat>{});
    tracks = std::move(merged);
  }
  return dense::empty(cur);
}

// The search's answer, unbounded (it must end) and under budgets small enough to give up
// (then it must not answer wrongly), against the joins; the tuple it found is accepted by every
// operand.
void expect_search_agrees(const std::vector<Dense_ta>& as, const std::vector<std::vector<Nat>>& ts,
                          const std::string& what, int& decided_small) {
  std::vector<const Dense_ta*> ps;
  std::vector<const std::vector<Nat>*> pts;
  std::vector<Nat> all;
  for (std::size_t i = 0; i < as.size(); ++i) {
    ps.push_back(&as[i]);
    pts.push_back(&ts[i]);
    all.insert(all.end(), ts[i].begin(), ts[i].end());
  }
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const bool want = joined_empty(as, ts);
  dense::Witness_tuple found;
  const std::optional<bool> full =
      dense::join_empty_within(ps, pts, std::uint64_t{1} << 40, &found);
  ASSERT_TRUE(full.has_value()) << what;
  EXPECT_EQ(*full, want) << what;
  if (!*full) {
    ASSERT_EQ(found.tracks(), all.size()) << what;
    for (std::size_t i = 0; i < as.size(); ++i)
      EXPECT_TRUE(dense::accepts(as[i], dense::positions_in(all, ts[i]), found))
          << what << " operand " << i;
  }
  for (const std::uint64_t budget : {20u, 200u}) {
    const std::optional<bool> got = dense::join_empty_within(ps, pts, budget);
    if (!got) continue;
    ++decided_small;
    EXPECT_EQ(*got, want) << what << " budget " << budget;
  }
}

// Three or four random operands over up to three tracks (relations of random systems on two
// tracks, random term automata on one): a triangle, one pair of tracks thrice, a path, a
// relation between two sets, and a track no other operand shares. Absent entries meet where
// the terms of a relation differ in depth.
TEST(WitnessSearch, AgreesWithThePlannedJoins) {
  const std::vector<std::vector<std::vector<int>>> layouts = {{{0, 1}, {1, 2}, {0, 2}},
                                                              {{0, 1}, {0, 1}, {0, 1}},
                                                              {{0, 1}, {1, 2}, {2}},
                                                              {{0}, {0, 1}, {1}},
                                                              {{0, 1}, {2}, {1, 2}, {0}},
                                                              {{0}, {0}, {0}},
                                                              {{0, 2}, {1, 2}, {0, 1}, {0, 1}},
                                                              {{0, 1}, {1, 2}, {2}, {0, 2}}};
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(1217);
  int empty = 0, nonempty = 0, decided_small = 0;
#if defined(__SANITIZE_ADDRESS__)
  const int rounds = 8;
#else
  const int rounds = 30;
#endif
  for (int round = 0; round < rounds; ++round)
    for (std::size_t l = 0; l < layouts.size(); ++l) {
      std::vector<Dense_ta> as;
      std::vector<std::vector<Nat>> ts;
      for (const std::vector<int>& t : layouts[l]) {
        const int n = static_cast<int>(t.size());
        as.push_back(
            dense::of_tuple_reg(random_tuple_reg(gen, n), static_cast<std::uint32_t>(n), table));
        ts.push_back(tracks_of(t));
      }
      const std::string what = "layout " + std::to_string(l) + " round " + std::to_string(round);
      (joined_empty(as, ts) ? empty : nonempty) += 1;
      expect_search_agrees(as, ts, what, decided_small);
    }
  EXPECT_GT(empty, rounds);
  EXPECT_GT(nonempty, rounds);
  EXPECT_GT(decided_small, 0);
}

// Positive operands minus two or three negative ones over tracks they cover (relations and sets of
// random systems), searched with the negatives' sets carried beside the operands' states, against
// the join built in full and then each difference. The tuple found is accepted by every positive
// operand and rejected by every negative one; under small budgets the search gives up or agrees.
TEST(WitnessSearch, MinusSeveralAgreesWithJoinThenDifferences) {
  struct Layout {
    std::vector<std::vector<int>> pos, neg;
  };
  const std::vector<Layout> layouts = {{{{0, 1}, {1, 2}, {0, 2}}, {{0, 1}, {1, 2}}},
                                       {{{0, 1}}, {{0, 1}, {0}, {1}}},
                                       {{{0, 1}, {1, 2}}, {{0, 2}, {1}}},
                                       {{{0}, {0, 1}, {1}}, {{0, 1}, {0, 1}}},
                                       {{{0, 1}, {0, 1}}, {{0}, {0, 1}, {1}}},
                                       {{{0, 1}, {2}, {1, 2}}, {{0, 2}, {2}}}};
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(4431);
  int empty = 0, nonempty = 0, decided_small = 0;
#if defined(__SANITIZE_ADDRESS__)
  const int rounds = 8;
#else
  const int rounds = 30;
#endif
  auto make = [&](const std::vector<int>& t) {
    const int n = static_cast<int>(t.size());
    return dense::of_tuple_reg(random_tuple_reg(gen, n), static_cast<std::uint32_t>(n), table);
  };
  for (int round = 0; round < rounds; ++round)
    for (std::size_t l = 0; l < layouts.size(); ++l) {
      std::vector<Dense_ta> as, ns;
      std::vector<std::vector<Nat>> ts, nts;
      for (const std::vector<int>& t : layouts[l].pos) {
        as.push_back(make(t));
        ts.push_back(tracks_of(t));
      }
      for (const std::vector<int>& t : layouts[l].neg) {
        ns.push_back(make(t));
        nts.push_back(tracks_of(t));
      }
      const std::string what = "layout " + std::to_string(l) + " round " + std::to_string(round);
      Dense_ta cur = as[0];
      std::vector<Nat> all = ts[0];
      for (std::size_t i = 1; i < as.size(); ++i) {
        cur = dense::join(cur, all, as[i], ts[i]);
        std::vector<Nat> merged;
        std::set_union(all.begin(), all.end(), ts[i].begin(), ts[i].end(),
                       std::back_inserter(merged), LessBy<Nat>{});
        all = std::move(merged);
      }
      for (std::size_t j = 0; j < ns.size(); ++j)
        cur = dense::difference(cur, all, ns[j], nts[j]);
      const bool want = dense::empty(cur);
      (want ? empty : nonempty) += 1;
      std::vector<const Dense_ta*> ps, qs;
      std::vector<const std::vector<Nat>*> pts, qts;
      for (std::size_t i = 0; i < as.size(); ++i) {
        ps.push_back(&as[i]);
        pts.push_back(&ts[i]);
      }
      for (std::size_t j = 0; j < ns.size(); ++j) {
        qs.push_back(&ns[j]);
        qts.push_back(&nts[j]);
      }
      dense::Witness_tuple found;
      const std::optional<bool> full =
          dense::join_minus_empty_within(ps, pts, qs, qts, std::uint64_t{1} << 40, &found);
      ASSERT_TRUE(full.has_value()) << what;
      ASSERT_EQ(*full, want) << what;
      if (!*full) {
        ASSERT_EQ(found.tracks(), all.size()) << what;
        for (std::size_t i = 0; i < as.size(); ++i)
          EXPECT_TRUE(dense::accepts(as[i], dense::positions_in(all, ts[i]), found)) << what;
        for (std::size_t j = 0; j < ns.size(); ++j)
          EXPECT_FALSE(dense::accepts(ns[j], dense::positions_in(all, nts[j]), found)) << what;
      }
      for (const std::uint64_t budget : {30u, 300u}) {
        const std::optional<bool> got = dense::join_minus_empty_within(ps, pts, qs, qts, budget);
        if (!got) continue;
        ++decided_small;
        EXPECT_EQ(*got, want) << what << " budget " << budget;
      }
    }
  EXPECT_GT(empty, rounds);
  EXPECT_GT(nonempty, rounds);
  EXPECT_GT(decided_small, 0);
}

// One track, terms f^n(a): n a multiple of m (a cycle of m states), or n at least k. The
// smallest witness of several such conditions is deep, found only after as many passes;
// two parities never meet.
Dense_ta counting(int m, int k, int rest, const std::shared_ptr<Symbol_table>& table) {
  using R = Ta_rule<Nat, Symbol>;
  std::vector<R> rules{TA_rule(sym("a"), std::vector<Nat>{}, Nat(0))};
  const int states = m > 0 ? m : k + 1;
  for (int q = 0; q < states; ++q)
    rules.push_back(
        TA_rule(sym("f"), std::vector<Nat>{Nat(q)}, Nat(m > 0 ? (q + 1) % m : std::min(q + 1, k))));
  const Reg<Nat, Symbol> a =
      make_reg(FSet<Nat>::from_list({Nat(m > 0 ? rest : k)}),
               TA(FSet<R>::from_list(std::move(rules)), FSet<std::pair<Nat, Nat>>()));
  return dense::of_tuple_reg(single_track(a), 1, table);
}

TEST(WitnessSearch, DeepWitnessesAndParities) {
  const auto table = std::make_shared<Symbol_table>();
  struct Row {
    std::vector<std::array<int, 3>> ops; // (cycle, at least, residue)
    bool empty;
  };
  const std::vector<Row> rows = {{{{2, 0, 0}, {3, 0, 0}, {0, 5, 0}}, false}, // f^6(a)
                                 {{{2, 0, 0}, {2, 0, 1}, {0, 1, 0}}, true},
                                 {{{5, 0, 4}, {7, 0, 6}, {0, 30, 0}}, false}, // f^34(a)
                                 {{{0, 3, 0}, {0, 40, 0}, {4, 0, 0}, {4, 0, 2}}, true}};
  int decided_small = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<Dense_ta> as;
    std::vector<std::vector<Nat>> ts;
    for (const auto& [m, k, rest] : rows[i].ops) {
      as.push_back(counting(m, k, rest, table));
      ts.push_back(tracks_of({0}));
    }
    ASSERT_EQ(joined_empty(as, ts), rows[i].empty) << i;
    expect_search_agrees(as, ts, "row " + std::to_string(i), decided_small);
  }
}

// Closed formulas over three variables built around the conjunctions planned apart from the
// joins: conjunctions of negations only (their tracks in one group or in several), negations
// whose tracks positive conjuncts cover only in part, negated truth values, three or more
// relations over the same variables, and conjuncts in parts that share no variable.
struct Conjunction_generator : Generator {
  using Generator::Generator;

  Formula rel(int x, int y) { return FRR2(random_relation(gen), Nat(x), Nat(y)); }
  Formula var_atom() {
    const int x = static_cast<int>(gen() % 3), y = static_cast<int>(gen() % 3);
    if (gen() % 3 == 0) return FRR1(gen() % 2 ? R1NF({Fwd(0)}) : R1Terms(), Nat(x));
    return rel(x, y);
  }
  Formula negated() {
    switch (gen() % 4) {
    case 0: // a truth value
      return FNot(FExists(FRR1(R1NF({Fwd(0)}), Nat(0))));
    case 1:
      return FNot(FAnd({var_atom(), var_atom()}));
    default:
      return FNot(var_atom());
    }
  }
  Formula conjunction() {
    std::vector<Formula> parts;
    switch (gen() % 5) {
    case 0: // negations only
      for (int i = 0, n = 2 + static_cast<int>(gen() % 2); i < n; ++i)
        parts.push_back(negated());
      break;
    case 1: // negations beside positives that cover some of their tracks
      parts = {var_atom(), negated(), negated()};
      break;
    case 4: // several negations the positives cover, subtracted as the search goes
      parts = {rel(0, 1), rel(1, 2), FNot(rel(0, 1)), FNot(rel(1, 2))};
      break;
    case 2: // many relations over few variables
      parts = {rel(0, 1), rel(1, 2), rel(0, 2)};
      break;
    default: // parts without a shared variable
      parts = {rel(0, 0), FRR1(R1NF({Fwd(0)}), Nat(1)), rel(2, 2), negated()};
      break;
    }
    std::rotate(parts.begin(), parts.begin() + gen() % parts.size(), parts.end());
    return FAnd(std::move(parts));
  }
  Formula closed() {
    // Now and then a disjunction: a conjunction under a negation (its complement over three
    // tracks is costly to the reference replay, so not often).
    Formula f = gen() % 5 ? conjunction() : FOr({conjunction(), FNot(conjunction())});
    for (int i = 0; i < 3; ++i)
      f = gen() % 3 ? FExists(std::move(f)) : FForall(std::move(f));
    return f;
  }
};

// Relations over every pair of k tracks that hold the identity among many other pairs, listed
// after rules into other states, as a closure of conversions is: a term repeated on every track
// is a witness at the leaves. The search meets it within a budget linear in the operands (it
// tried every absent operand and every other target first, and gave up).
TEST(WitnessSearch, RepeatedTermOverRelationsThatHoldTheIdentity) {
  const auto table = std::make_shared<Symbol_table>();
  for (const char* c : {"a", "b", "c"})
    table->intern(Symbol::from_utf8(c));
  Dense_ta rel(table, 2);
  rel.add_states(4);
  rel.set_finals({0});
  for (dense::State target : {1u, 2u, 3u, 0u})
    for (dense::Sym x = 0; x <= 3; ++x)
      for (dense::Sym y = 0; y <= 3; ++y)
        if ((x != 0 || y != 0) && (target != 0 || x == y))
          rel.add_rule(std::array<dense::Sym, 2>{x, y}.data(), nullptr, 0, target);
  for (std::uint32_t k = 3; k <= 6; ++k) {
    std::vector<std::vector<Nat>> ts;
    for (std::uint32_t i = 0; i < k; ++i)
      for (std::uint32_t j = i + 1; j < k; ++j)
        ts.push_back(tracks_of({static_cast<int>(i), static_cast<int>(j)}));
    std::vector<const Dense_ta*> ps(ts.size(), &rel);
    std::vector<const std::vector<Nat>*> pts;
    for (const std::vector<Nat>& t : ts)
      pts.push_back(&t);
    const std::uint64_t budget = 4 * ts.size() * (3 * rel.rule_count());
    EXPECT_EQ(dense::join_empty_within(ps, pts, budget), std::optional<bool>{false}) << "k " << k;
  }
}

TEST(DenseReplay, PlannedConjunctionVerdictsAgreeWithTheReferenceReplay) {
#if defined(__SANITIZE_ADDRESS__)
  const int n = 50;
#else
  const int n = 200;
#endif
  const Verdict_counts counts = expect_same_verdicts_on_closed<Conjunction_generator>(9100u, n);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8);
}

} // namespace
} // namespace quorlin::zep::test
