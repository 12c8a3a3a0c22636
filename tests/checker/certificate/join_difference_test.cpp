// The search for a tuple of a join minus a negative operand against the join and difference built
// in full, on random operands whose terms differ in depth (absent entries), and the verdicts of
// conjunctions shaped like it (sets and relations over two variables minus a relation) against
// the reference replay.
#include "checker/automata/dense/join_difference.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/certificate/conjunction.hpp"
#include "checker/certificate/conjunction_search.hpp"
#include "checker/certificate/dense_conjunction_hooks.hpp"
#include "random_certificates.hpp"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

std::vector<Nat> tracks_of(const std::vector<int>& xs) {
  return std::vector<Nat>(xs.begin(), xs.end());
}

std::vector<Nat> union_of(const std::vector<Nat>& a, const std::vector<Nat>& b) {
  std::vector<Nat> out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), LessBy<Nat>{});
  return out;
}

// A random operand over one to three tracks (three: a two-track one joined with a one-track one).
Dense_ta random_operand(std::mt19937& gen, std::size_t n, const std::shared_ptr<Symbol_table>& t) {
  if (n < 3)
    return dense::of_tuple_reg(random_tuple_reg(gen, static_cast<int>(n)),
                               static_cast<std::uint32_t>(n), t);
  const Dense_ta a = dense::of_tuple_reg(random_tuple_reg(gen, 2), 2, t);
  const Dense_ta b = dense::of_tuple_reg(random_tuple_reg(gen, 1), 1, t);
  return dense::join(a, tracks_of({0, 2}), b, tracks_of({1}));
}

// Whether `w` over `all` is accepted by every positive operand and rejected by the negative ones.
bool in_conjunction(const dense::Witness_tuple& w, const std::vector<Nat>& all,
                    const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg) {
  if (w.tracks() != all.size()) return false;
  for (const Conjunct& o : pos)
    if (!dense::accepts(*o.ta, dense::positions_in(all, *o.tracks), w)) return false;
  for (const Conjunct& o : neg)
    if (dense::accepts(*o.ta, dense::positions_in(all, *o.tracks), w)) return false;
  return true;
}

// Layouts (A's tracks, B's, N's): all equal (a relation and a product of sets minus a relation),
// nested, disjoint operands minus their pair, a path minus its ends, and N over all three.
// N is random, or the join itself or a part of it (an empty difference), or the join of N with
// one operand (N then holds only some of it). Every "nonempty" comes with a tuple of the
// difference, from the search and from the conjunction built in full alike.
TEST(JoinDifferenceSearch, AgreesWithTheJoinThenTheDifference) {
  struct Layout {
    std::vector<int> a, b, n;
  };
  const std::vector<Layout> layouts = {{{0, 1}, {0, 1}, {0, 1}}, {{0, 1}, {1}, {0, 1}},
                                       {{0}, {1}, {0, 1}},       {{0}, {1}, {1}},
                                       {{0, 1}, {1, 2}, {0, 2}}, {{0, 1}, {2}, {1, 2}},
                                       {{0, 2}, {1}, {0, 1, 2}}, {{1}, {0, 1}, {0}}};
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(20261217);
#if defined(__SANITIZE_ADDRESS__)
  const int rounds = 6;
#else
  const int rounds = 20;
#endif
  int empty = 0, nonempty = 0, decided_small = 0;
  for (int round = 0; round < rounds; ++round)
    for (std::size_t l = 0; l < layouts.size(); ++l) {
      const std::vector<Nat> ta = tracks_of(layouts[l].a), tb = tracks_of(layouts[l].b),
                             tn = tracks_of(layouts[l].n), tu = union_of(ta, tb);
      const Dense_ta a = random_operand(gen, ta.size(), table);
      const Dense_ta b = random_operand(gen, tb.size(), table);
      const Dense_ta joined = dense::join(a, ta, b, tb);
      Dense_ta n = random_operand(gen, tn.size(), table);
      const unsigned kind = gen() % 3;
      if (kind == 1 && tn == tu) n = dense::union_of({&joined, &n}, table, n.tracks());
      if (kind == 1 && tn == ta) n = dense::union_of({&a, &n}, table, n.tracks());
      if (kind == 2 && tn == ta) n = dense::join(n, tn, a, ta);
      const std::string what = "layout " + std::to_string(l) + " kind " + std::to_string(kind) +
                               " round " + std::to_string(round);
      const bool want = dense::difference_empty(joined, tu, n, tn);
      (want ? empty : nonempty) += 1;
      dense::Witness_tuple found;
      const std::optional<bool> full =
          dense::join_difference_empty_within(a, ta, b, tb, n, tn, std::uint64_t{1} << 40, &found);
      ASSERT_TRUE(full.has_value()) << what;
      EXPECT_EQ(*full, want) << what;
      if (!*full) {
        EXPECT_TRUE(in_conjunction(found, tu, {{&a, &ta}, {&b, &tb}}, {{&n, &tn}})) << what;
      }
      // Under budgets small enough to give up, the search must not answer wrongly.
      for (const std::uint64_t budget : {10u, 100u}) {
        const std::optional<bool> got =
            dense::join_difference_empty_within(a, ta, b, tb, n, tn, budget);
        if (!got) continue;
        ++decided_small;
        EXPECT_EQ(*got, want) << what << " budget " << budget;
      }
      // A third positive operand over one track, joined with the smaller ones first.
      const std::vector<Nat> tc = tracks_of({static_cast<int>(round % 2)});
      const Dense_ta c = random_operand(gen, 1, table);
      const std::vector<Conjunct> pos = {{&a, &ta}, {&b, &tb}, {&c, &tc}};
      const Conjunct neg{&n, &tn};
      const std::vector<Nat> all = union_of(tu, tc);
      const std::optional<bool> three =
          conjunction_minus_one_empty_within(pos, neg, std::uint64_t{1} << 40, &found);
      std::optional<dense::Witness_tuple> built;
      const bool three_empty = conjunction_empty(pos, {neg}, &built);
      if (three) {
        EXPECT_EQ(*three, three_empty) << what << " three";
        if (!*three) {
          EXPECT_TRUE(in_conjunction(found, all, pos, {neg})) << what << " three";
        }
      }
      // The planned conjunction ends with the difference: no tuple unless that was built.
      if (built) {
        EXPECT_TRUE(in_conjunction(*built, all, pos, {neg})) << what << " built";
      }
      // Without the negative operand it ends with a join, built in full: a tuple of it.
      const bool joins_empty = conjunction_empty(pos, {}, &built);
      EXPECT_EQ(built.has_value(), !joins_empty) << what;
      if (built) {
        EXPECT_TRUE(in_conjunction(*built, all, pos, {})) << what << " joins";
      }
    }
  EXPECT_GT(empty, rounds);
  EXPECT_GT(nonempty, rounds);
  EXPECT_GT(decided_small, 0);
}

// Closed formulas over two or three variables around a conjunction of sets and relations minus
// one relation or a set: normal forms of y, all terms on x, a relation of x and y (the shape of
// a normal-form property), minus another relation of x and y or of y and x, or minus a set.
struct Difference_generator : Generator {
  using Generator::Generator;

  Formula rel(int x, int y) { return FRR2(random_relation(gen), Nat(x), Nat(y)); }
  Formula set(int x) {
    switch (gen() % 3) {
    case 0:
      return FRR1(R1NF({Fwd(0)}), Nat(x));
    case 1:
      return FRR1(R1Terms(), Nat(x));
    default:
      return FRR1(random_term_set(gen, 2), Nat(x));
    }
  }
  Formula conjunction() {
    std::vector<Formula> parts;
    switch (gen() % 3) {
    case 0:
      parts = {set(1), set(0), rel(0, 1), FNot(gen() % 2 ? rel(0, 1) : rel(1, 0))};
      break;
    case 1:
      parts = {rel(0, 1), rel(0, 1), FNot(rel(0, 1))};
      break;
    default:
      parts = {rel(0, 1), rel(1, 2), FNot(gen() % 2 ? rel(0, 2) : FRR1(R1NF({Fwd(0)}), Nat(1)))};
      break;
    }
    std::rotate(parts.begin(), parts.begin() + gen() % parts.size(), parts.end());
    return FAnd(std::move(parts));
  }
  Formula closed() {
    Formula f = conjunction();
    for (int i = 0; i < 3; ++i)
      f = gen() % 3 ? FExists(std::move(f)) : FForall(std::move(f));
    return f;
  }
};

TEST(DenseReplay, JoinMinusOneVerdictsAgreeWithTheReferenceReplay) {
#if defined(__SANITIZE_ADDRESS__)
  const int n = 40;
#else
  const int n = 150;
#endif
  const Verdict_counts counts = expect_same_verdicts_on_closed<Difference_generator>(4400u, n);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8);
}

// Parts that leave out their subtracted conjuncts answer "nonempty" for conjunctions that those
// empty: each such answer fails its confirmation, is counted, and the conjunction built in full
// answers instead, so the verdicts stay the reference replay's.
TEST(DenseReplay, ConfirmationCatchesPartsThatDropTheirSubtractedConjuncts) {
  struct Injected {
    Injected() {
      drop_subtracted_in_parts_for_testing(true);
      faults_injected() = true;
    }
    ~Injected() {
      drop_subtracted_in_parts_for_testing(false);
      faults_injected() = false;
    }
  };
  const std::uint64_t before = failed_witness_confirmations();
  {
    const Injected injected;
#if defined(__SANITIZE_ADDRESS__)
    const int n = 20;
#else
    const int n = 60;
#endif
    const Verdict_counts counts = expect_same_verdicts_on_closed<Difference_generator>(4400u, n);
    EXPECT_GT(counts.checked, counts.cases / 2);
  }
  EXPECT_GT(failed_witness_confirmations(), before);
}

} // namespace
} // namespace quorlin::zep::test
