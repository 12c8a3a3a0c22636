// The replay's dense constructions against the value-level ones they stand in for: equal
// languages by membership of small tuples on random automata, and equal verdicts on random
// certificates replayed both ways.
#include "checker/automata/product.hpp"
#include "checker/relations/tuple.hpp"
#include "fixture.hpp"
#include "random_certificates.hpp"
#include "tests/checker/automata/dense/tuple_languages.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <array>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

// Conjunctions of several positive and negated operands over up to three tracks: whatever order
// the joins and differences run in, the language is the aligned product of the positives and the
// complements of the negatives. Rows: two paths meeting at a track minus their ends' relation,
// two equal layouts minus a third, a start without shared tracks, truth values on both sides.
TEST(DenseConstructions, PlannedConjunctionAgreesWithAlignedProducts) {
  struct Layout {
    std::vector<std::vector<int>> pos, neg;
  };
  const std::vector<Layout> layouts = {{{{0, 1}, {0, 2}}, {{1, 2}}},
                                       {{{0, 1}, {0, 1}}, {{0, 1}}},
                                       {{{2}, {0, 1}, {1, 2}}, {{0, 2}, {1}}},
                                       {{{0}, {1, 2}, {0, 2}}, {{1}, {0, 1}}},
                                       {{{}, {0, 1}}, {{0}, {}}},
                                       {{{0, 1}}, {{1}, {0, 1}, {0}}}};
  const Signature sig = signature_of(bsig());
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(99);
  std::size_t nonempty = 0;
  for (int round = 0; round < 8; ++round)
    for (std::size_t l = 0; l < layouts.size(); ++l) {
      std::vector<Premise> prem;
      std::vector<std::vector<Nat>> tracks;
      std::vector<Dense_ta> flats;
      const auto& [pos, neg] = layouts[l];
      for (std::size_t i = 0; i < pos.size() + neg.size(); ++i) {
        const std::vector<int>& t = i < pos.size() ? pos[i] : neg[i - pos.size()];
        const Tuple_reg a = random_operand(gen, t);
        tracks.push_back(tr(t));
        flats.push_back(dense::of_tuple_reg(a, static_cast<std::uint32_t>(t.size()), table));
        prem.push_back(premise_of(tr(t), i < pos.size() ? a : negated_reg(sig, Nat(t.size()), a)));
      }
      std::vector<Conjunct> p, n;
      for (std::size_t i = 0; i < flats.size(); ++i)
        (i < pos.size() ? p : n).push_back({&flats[i], &tracks[i]});
      const auto [tu, aligned] = reg_of_ta_helper2(sig, prem);
      const std::vector<Tuple_reg> rest(aligned.begin() + 1, aligned.end());
      const Dense_ta got = conjunction_of(p, n);
      ASSERT_EQ(got.tracks(), tu.size());
      EXPECT_EQ(conjunction_empty(p, n), dense::empty(got))
          << "emptiness alone, layout " << l << " round " << round;
      nonempty += expect_same_language(
                      product_reg(aligned.front(), rest), dense::tuple_reg_of(got), tu.size(),
                      "layout " + std::to_string(l) + " round " + std::to_string(round)) > 0;
    }
  EXPECT_GT(nonempty, 5u);
}

// An IRR2 step over a product relation keeps its sets as conjuncts; its own automaton, read
// directly, is the reference construction's language in both orders of the variables, and so is
// its emptiness.
TEST(DenseReplay, ProductRelationStepsAgreeWithTheReference) {
  const Signature sig = signature_of(bsig());
  std::mt19937 gen(31337);
  std::size_t nonempty = 0;
  for (int round = 0; round < 24; ++round) {
    const Rule_sets systems{random_system(gen)};
    const Rr2_rel r = random_product_relation(gen);
    const bool swapped = round % 2 == 1;
    const Nat x(swapped ? 1 : 0), y(swapped ? 0 : 1);
    const std::vector<Step> steps{st(0, IRR2(r, x, y), FRR2(r, x, y))};
    Check_env fresh{sig, systems}, ref{sig, systems, Check_options{true}};
    const std::optional<Results> got = run_steps(fresh, steps), want = run_steps(ref, steps);
    ASSERT_EQ(got.has_value(), want.has_value()) << "round " << round;
    if (!got) continue;
    const Tracked_reg& t = *got->front().tracked;
    EXPECT_GE(t.conjuncts.size(), 2u) << "round " << round;
    EXPECT_EQ(step_language_empty(fresh, t), step_language_empty(ref, *want->front().tracked))
        << "round " << round;
    nonempty += expect_same_language(want->front().reg(), got->front().reg(), 2,
                                     "product relation, round " + std::to_string(round)) > 0;
  }
  EXPECT_GT(nonempty, 5u);
  // Two sets on one variable: the product is empty when their intersection is, although no set
  // is empty by itself (normal forms against reducible terms), and not when they overlap.
  const Rr1_rel nf = R1NF({Fwd(0)}), reducible = R1Diff(R1Terms(), nf);
  const std::vector<std::pair<Rr2_rel, bool>> fixed = {
      {R2Inter(R2Prod(nf, R1Terms()), R2Prod(reducible, R1Terms())), true},
      {R2Inter(R2Prod(R1Terms(), nf), R2Inv(R2Prod(R1Terms(), reducible))), false},
      {R2Inter(R2Prod(R1Terms(), nf), R2Prod(R1Terms(), reducible)), true},
      {R2Inter(R2Prod(nf, R1Terms()), R2Prod(nf, nf)), false},
  };
  const Rule_sets reducing{
      trs({trs_rule(tfun("f", {tvar("x")}), tvar("x"))})}; // f(t) reducible, a normal
  for (const auto& [r, empty] : fixed) {
    const std::vector<Step> steps{st(0, IRR2(r, Nat(0), Nat(1)), FRR2(r, Nat(0), Nat(1)))};
    Check_env fresh{sig, reducing};
    const std::optional<Results> got = run_steps(fresh, steps);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(step_language_empty(fresh, *got->front().tracked), empty);
  }
}

// Both claims of random certificates (seeds from `seed`) replayed both ways, unary atoms any
// term sets when `sets`, binary ones relations with term sets nested in them when `nested`.
Verdict_counts replay_random_certificates(unsigned seed, bool products, bool sets,
                                          bool nested = false) {
  const Signature sig = signature_of(bsig());
  Verdict_counts counts;
#if defined(__SANITIZE_ADDRESS__)
  const int n = 60;
#else
  const int n = 300;
#endif
  for (int i = 0; i < n; ++i) {
    Generator g(seed + static_cast<unsigned>(i), products);
    g.sets = sets;
    g.nested = nested;
    const Rule_sets systems{random_system(g.gen)};
    const Formula phi = g.formula(3, 0);
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  return counts;
}

// The normal-form properties of random systems, ground or with variables (NFP and UNC: normal
// forms joined with conversion, then identity or reduction subtracted; the conversion's transducer
// is reduced before its step automaton is built, normal forms from above), both claims replayed
// both ways.
TEST(DenseVerdicts, NormalFormPropertiesAgreeWithTheReferenceReplay) {
  const Signature sig = signature_of(bsig());
  const Ftrs_list fwd{Fwd(0)};
  const Rr2_rel conv = R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0)), Bwd(Nat(0))})), PAny, EParallel);
  const Rr2_rel steps = R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel);
  const Nat x(1), y(0);
  const Formula nf_x = FRR1(R1NF(fwd), x), nf_y = FRR1(R1NF(fwd), y);
  const Formula nfp =
      FForall(FForall(FOr({FNot(FAnd({nf_y, FNot(FRR2(steps, x, y))})), FNot(FRR2(conv, x, y))})));
  const Formula unc = FForall(
      FForall(FNot(FAnd({FAnd({nf_x, nf_y, FNot(FRR2(r2Eq(), x, y))}), FRR2(conv, x, y)}))));
  Verdict_counts counts;
#if defined(__SANITIZE_ADDRESS__)
  const int n = 20;
#else
  const int n = 80;
#endif
  for (int i = 0; i < n; ++i) {
    Generator g(4400u + static_cast<unsigned>(i));
    const Rule_sets systems{random_system(g.gen)};
    const Formula& phi = i % 2 ? unc : nfp;
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, 0);
  EXPECT_LT(counts.yes, counts.checked);
}

// All terms but a set X, which the dense replay keeps as the negation of X's step until a step
// reads it: alone under a quantifier (the shape of termination: no term with infinitely many
// successors), negated, in a conjunction beside a relation (which subtracts X) and as the set
// of a disjunction (which builds its complement), both claims replayed both ways.
TEST(DenseVerdicts, AllTermsButASetAgreesWithTheReferenceReplay) {
  const Signature sig = signature_of(bsig());
  Verdict_counts counts;
#if defined(__SANITIZE_ADDRESS__)
  const int n = 30;
#else
  const int n = 120;
#endif
  for (int i = 0; i < n; ++i) {
    Generator g(7100u + static_cast<unsigned>(i));
    const Rule_sets systems{random_system(g.gen)};
    const Rr1_rel inner = i % 3 == 0 ? R1Inf(random_relation(g.gen)) : random_term_set(g.gen, 2);
    const Formula but_x = FRR1(R1Diff(R1Terms(), inner), Nat(0));
    const Formula rel = FRR2(random_relation(g.gen), Nat(g.gen() % 2), Nat(1));
    Formula phi = but_x;
    switch (i % 4) {
    case 0:
      phi = FForall(but_x);
      break;
    case 1:
      phi = FExists(FNot(but_x));
      break;
    case 2:
      phi = FForall(FExists(FAnd({g.gen() % 2 ? but_x : FNot(but_x), rel})));
      break;
    default:
      phi = FExists(FForall(FOr({but_x, FNot(rel)})));
      break;
    }
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8);
  EXPECT_LT(counts.yes, counts.checked - counts.cases / 8);
}

// The second row's atoms are often products of term sets (split into conjuncts by the dense
// replay) inside conjunctions.
class DenseVerdicts : public ::testing::TestWithParam<bool> {};

TEST_P(DenseVerdicts, AgreeWithTheReferenceReplay) {
  const Verdict_counts counts = replay_random_certificates(1000u, GetParam(), false);
  // Most certificates are valid: the derivation is plain and the verdict is exercised.
  EXPECT_GT(counts.checked, counts.cases / 2);
}

// Unary atoms that are random term-set expressions (built straight in dense form by the dense
// replay).
TEST(DenseVerdicts, TermSetsAgreeWithTheReferenceReplay) {
  const Verdict_counts counts = replay_random_certificates(5000u, false, true);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8); // both verdicts occur
}

// Binary atoms that are relations with term sets nested in them (diagonals, products, under
// compositions and the other operations), atoms over one variable twice among them.
TEST(DenseVerdicts, NestedTermSetsAgreeWithTheReferenceReplay) {
  const Verdict_counts counts = replay_random_certificates(9400u, false, false, true);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8); // both verdicts occur
}

} // namespace
} // namespace quorlin::zep::test

namespace quorlin::zep::test {
namespace {

// ---- Eliminating quantified tracks
// ---------------------------------------------------------------

// exists x0 over a conjunction of relation atoms, replayed both ways: the dense result (a
// composition, a projection, or the conjunction's own track removal) has the language of the
// reference join and track removal, and the conjunction's emptiness (which projects and composes
// tracks away) is the reference's. Rows list the atoms' (first, second) variables, a third entry 1
// for a negated atom: track 0 shared by two atoms in every orientation, with an atom left over,
// in one atom only, twice with the same other track (no composition applies), and beside negated
// atoms that mention it or not. A second entry of -1 is a term set on the first: sets on track 0
// narrowing the one relation that mentions it, with a relation left over, twice, or negated.
TEST(DenseReplay, EliminatedTrackAgreesWithJoinThenDrop) {
  const std::vector<std::vector<std::array<int, 3>>> layouts = {
      {{0, 1, 0}, {0, 2, 0}},
      {{1, 0, 0}, {0, 2, 0}},
      {{0, 1, 0}, {2, 0, 0}},
      {{1, 0, 0}, {2, 0, 0}},
      {{2, 0, 0}, {0, 1, 0}},
      {{0, 2, 0}, {1, 0, 0}},
      {{0, 1, 0}, {1, 2, 0}},
      {{0, 1, 0}, {0, 2, 0}, {2, 1, 0}},
      {{1, 2, 0}, {2, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}},
      {{0, 1, 0}, {0, 2, 0}, {2, 1, 1}},
      {{1, 0, 0}, {2, 0, 0}, {1, 2, 1}},
      {{0, 1, 0}, {0, 2, 0}, {1, 0, 1}},
      {{2, 1, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 1}},
      {{0, -1, 0}, {1, 0, 0}},
      {{0, 1, 0}, {0, -1, 0}, {1, 2, 0}},
      {{0, -1, 0}, {0, 2, 0}, {0, -1, 0}},
      {{0, -1, 1}, {0, 1, 0}}};
  const Signature sig = signature_of(bsig());
  std::size_t nonempty = 0, empty = 0;
#if defined(__SANITIZE_ADDRESS__)
  const int rounds = 3;
#else
  const int rounds = 10;
#endif
  for (int round = 0; round < rounds; ++round)
    for (std::size_t l = 0; l < layouts.size(); ++l) {
      Generator g(5000u + static_cast<unsigned>(round * 100 + l));
      const Rule_sets systems{random_system(g.gen)};
      std::vector<Nat> ps;
      std::vector<Formula> fs;
      for (const auto& [x, y, negated] : layouts[l]) {
        std::size_t p = 0;
        if (y < 0) {
          const Formula f = FRR1(random_term_set(g.gen, 0), Nat(x));
          p = g.add(IRR1(f.rr1(), f.var()), f);
        } else {
          const Formula f = FRR2(random_relation(g.gen), Nat(x), Nat(y));
          p = g.add(IRR2(f.rr2(), f.var1(), f.var2()), f);
        }
        if (negated) p = g.negate(p);
        ps.push_back(Nat(p));
        fs.push_back(g.stated(p));
      }
      const std::size_t c = g.add(IAnd(ps), FAnd(fs));
      g.add(IExists(Nat(c)), FExists(g.stated(c)));
      Check_env fresh_env(sig, systems), ref_env(sig, systems, Check_options{true});
      const auto fresh = run_steps(fresh_env, g.steps);
      const auto ref = run_steps(ref_env, g.steps);
      ASSERT_TRUE(fresh && ref);
      const std::string what = "layout " + std::to_string(l) + " round " + std::to_string(round);
      const bool conj_empty = step_language_empty(ref_env, *(*ref)[c].tracked);
      EXPECT_EQ(step_language_empty(fresh_env, *(*fresh)[c].tracked), conj_empty) << what;
      (conj_empty ? empty : nonempty) += 1;
      const Step_result& got = fresh->back();
      const Step_result& want = ref->back();
      const Tuple_reg got_reg = got.reg();
      if (want.track_vars().empty()) { // the reference found the premise empty
        EXPECT_TRUE(reg_language_empty(got_reg)) << what;
        continue;
      }
      ASSERT_EQ(want.track_vars(), got.track_vars()) << what;
      expect_same_language(want.reg(), got_reg, got.track_vars().size(), what);
      EXPECT_EQ(step_language_empty(fresh_env, *got.tracked), reg_language_empty(want.reg()))
          << what;
    }
  EXPECT_GT(nonempty, 3u * rounds);
  EXPECT_GT(empty, 1u * rounds);
}

// Closed formulas built around quantified tracks that two relation atoms share (confluence-like
// shapes, random orientations, conjuncts beside them that mention the track or not, negated
// ones), replayed both ways: the verdicts agree.
struct Elimination_generator : Generator {
  using Generator::Generator;

  Formula rel(int x, int y) {
    const Rr2_rel r = nested && gen() % 2 ? random_nested_relation(gen, 1) : random_relation(gen);
    return gen() % 2 ? FRR2(r, Nat(x), Nat(y)) : FRR2(r, Nat(y), Nat(x));
  }
  // exists x0 (x0 ~ a and x0 ~ b and ...) over k free variables (1 to 3).
  Formula shared(int k) {
    const int a = 1 + static_cast<int>(gen() % k), b = 1 + static_cast<int>(gen() % k);
    std::vector<Formula> parts{rel(0, a), rel(0, b)};
    switch (gen() % 5) {
    case 1:
      parts.push_back(rel(a, b));
      break;
    case 2:
      parts.push_back(FNot(rel(a, b)));
      break;
    case 3:
      parts.push_back(FRR1(R1NF({Fwd(0)}), Nat(gen() % 2 ? 0 : a)));
      break;
    case 4:
      parts = {FNot(FNot(FAnd(parts))), gen() % 2 ? rel(a, b) : FNot(rel(0, a))};
      break;
    default:
      break;
    }
    std::rotate(parts.begin(), parts.begin() + gen() % parts.size(), parts.end());
    return FExists(FAnd(std::move(parts)));
  }
  // A body over three variables: a peak against a valley, or shared-track formulas combined.
  Formula body() {
    switch (gen() % 3) {
    case 0:
      return FOr({FNot(FAnd({rel(2, 1), rel(2, 0)})), shared(2)});
    case 1:
      return FAnd({FNot(shared(2)), rel(gen() % 3, gen() % 3)});
    default:
      return FOr({shared(2), FAnd({rel(0, 1), FNot(shared(2))})});
    }
  }
  Formula closed() {
    Formula f = body();
    for (int i = 0; i < 3; ++i)
      f = gen() % 3 ? FForall(std::move(f)) : FExists(std::move(f));
    return f;
  }
};

TEST(DenseReplay, EliminationVerdictsAgreeWithTheReferenceReplay) {
#if defined(__SANITIZE_ADDRESS__)
  const int n = 40;
#else
  const int n = 150;
#endif
  const Verdict_counts counts = expect_same_verdicts_on_closed<Elimination_generator>(7100u, n);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8); // both verdicts occur
}

// The same shapes with relations that have term sets nested in them: compositions of their
// records through the shared track.
struct Nested_elimination_generator : Elimination_generator {
  explicit Nested_elimination_generator(unsigned seed) : Elimination_generator(seed) {
    nested = true;
  }
};

TEST(DenseReplay, EliminationOfNestedRelationsAgreesWithTheReferenceReplay) {
#if defined(__SANITIZE_ADDRESS__)
  const int n = 30;
#else
  const int n = 100;
#endif
  const Verdict_counts counts =
      expect_same_verdicts_on_closed<Nested_elimination_generator>(8000u, n);
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8); // both verdicts occur
}

INSTANTIATE_TEST_SUITE_P(DenseReplay, DenseVerdicts, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Products" : "Plain"; });

} // namespace
} // namespace quorlin::zep::test
