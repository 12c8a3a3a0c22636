// Pairs of constants tested against a transducer relation (or a composition of two, kept apart)
// through reached states: the answers are the plain pair automaton's, on random systems whose rules
// also make non-constant terms (which the composed transducers pass through), and whole differences
// of a relation of constant pairs minus transducer relations replay to the reference verdicts.
#include "checker/certificate/constant_pairs.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/steps.hpp"
#include "derivation.hpp"
#include "random_certificates.hpp"
#include "tests/checker/automata/term_run.hpp"

#include <random>

namespace quorlin::zep::test {
namespace {

const char* const kConstants[] = {"a", "b", "c", "d"};

// a, b, c, d, and f/1 when `unary`.
Signature constants_signature(bool unary) {
  Brute_signature s{{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}};
  if (unary) s.push_back({"f", 1});
  return signature_of(s);
}

// One to five ground rules over a, b, c, d; with `unary`, now and then a side f(constant).
FSet<Trs_rule> constant_system(std::mt19937& gen, bool unary) {
  auto side = [&]() {
    Term<> c = tfun(kConstants[gen() % 4]);
    return unary && gen() % 4 == 0 ? tfun("f", {std::move(c)}) : c;
  };
  std::vector<Trs_rule> rs;
  for (int n = 1 + static_cast<int>(gen() % 5); n > 0; --n) {
    Term<> l = side();
    rs.push_back(trs_rule(std::move(l), side()));
  }
  return trs(std::move(rs));
}

// A transducer expression of the system: zero or more steps, a parallel step, either way, or a
// composition of two of those.
Gtt_rel transducer(std::mt19937& gen, int depth) {
  if (depth > 0 && gen() % 2) return GComp(transducer(gen, 0), transducer(gen, 0));
  const Ftrs_list r{gen() % 2 ? Fwd(0) : Bwd(0)};
  return *gtt_parallel_form(gen() % 2 ? r2StepsEq(r) : r2ParStep(r));
}

// The automaton accepting exactly the given pairs of constants.
Dense_ta pairs_of(const std::shared_ptr<Symbol_table>& table,
                  const std::vector<std::pair<int, int>>& pairs) {
  Dense_ta a(table, 2);
  a.add_states(1);
  for (const auto& [s, t] : pairs) {
    const dense::Sym syms[2] = {table->entry(sym(kConstants[s])), table->entry(sym(kConstants[t]))};
    a.add_rule(syms, nullptr, 0, 0);
  }
  a.set_finals({0});
  return a;
}

TEST(ConstantPairs, MembershipIsThePairAutomatons) {
  int inside = 0, outside = 0, composed = 0;
  for (unsigned seed = 0; seed < 120; ++seed) {
    std::mt19937 gen(4200u + seed);
    const bool unary = seed % 2 == 1;
    const Signature sig = constants_signature(unary);
    const Rule_sets systems{constant_system(gen, unary)};
    const Gtt_rel e = transducer(gen, 1);
    const std::optional<Gtt> plain = build_gtt_pair(sig, systems, e);
    const std::optional<Gtt> with_eps = build_gtt_pair_eps(sig, systems, e);
    ASSERT_TRUE(plain && with_eps);
    const Rr2_reg reg = gtt_step_reg(sig, *plain, PAny, EParallel);
    // A composition is also asked of its two operands.
    std::optional<Gtt> left, right;
    if (e.alt() == Gtt_alt::GComp) {
      left = build_gtt_pair_eps(sig, systems, e.left());
      right = build_gtt_pair_eps(sig, systems, e.right());
    }
    const std::optional<std::pair<Gtt, Gtt>> operands =
        left && right ? std::optional<std::pair<Gtt, Gtt>>({*left, *right}) : std::nullopt;
    const auto table = std::make_shared<Symbol_table>();
    for (const bool reversed : {false, true}) {
      std::vector<std::pair<int, int>> all;
      bool all_in = true;
      for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 4; ++t) {
          const Tm<Symbol> x = tm(kConstants[s]), y = tm(kConstants[t]);
          const bool in = reversed ? accepts_pair(reg, y, x) : accepts_pair(reg, x, y);
          (in ? inside : outside) += 1;
          all_in = all_in && in;
          all.emplace_back(s, t);
          const Dense_ta one = pairs_of(table, {{s, t}});
          for (const Gtt* g : {&*plain, &*with_eps})
            EXPECT_EQ(constant_pairs_within(one, *g, reversed, 1 << 20), std::optional<bool>(in))
                << "seed " << seed << " pair " << s << t << " reversed " << reversed;
          if (operands) {
            const std::optional<bool> c =
                constant_pairs_within(one, operands->first, operands->second, reversed, 1 << 20);
            composed += c.has_value();
            EXPECT_EQ(c.value_or(in), in) << "seed " << seed << " composed " << s << t;
          }
        }
      EXPECT_EQ(constant_pairs_within(pairs_of(table, all), *with_eps, reversed, 1 << 20),
                std::optional<bool>(all_in))
          << "seed " << seed;
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_GT(outside, 500);
  EXPECT_GT(composed, 500);
}

TEST(ConstantPairs, DeclinesOtherShapesAndLargeRows) {
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"f", 1}});
  const Rule_sets systems{trs({trs_rule(tfun("a"), tfun("b")), trs_rule(tfun("b"), tfun("c"))})};
  const Gtt g = *build_gtt_pair_eps(sig, systems, *gtt_parallel_form(r2StepsEq({Fwd(0)})));
  const auto table = std::make_shared<Symbol_table>();
  const Dense_ta chain = pairs_of(table, {{0, 2}, {1, 2}, {3, 3}});
  EXPECT_EQ(constant_pairs_within(chain, g, false, 1 << 20), std::optional<bool>(true));
  EXPECT_EQ(constant_pairs_within(chain, g, true, 1 << 20), std::optional<bool>(false));
  EXPECT_EQ(constant_pairs_within(chain, g, false, 1), std::nullopt); // rows over the budget
  Dense_ta unary = chain; // f(a) paired with b: not a pair of constants
  const dense::Sym fb[2] = {table->entry(sym("f")), table->entry(sym("b"))};
  const dense::State arg = 0;
  unary.add_rule(fb, &arg, 1, 0);
  EXPECT_EQ(constant_pairs_within(unary, g, false, 1 << 20), std::nullopt);
  Dense_ta absent = chain; // a paired with no term
  const dense::Sym a_only[2] = {table->entry(sym("a")), dense::kAbsent};
  absent.add_rule(a_only, nullptr, 0, 0);
  EXPECT_EQ(constant_pairs_within(absent, g, false, 1 << 20), std::nullopt);
}

// Relations of constants (a step backwards then steps, a step, a composed transducer) minus
// transducer relations (compositions of two, or one), either way round, for all pairs and for
// some: the dense replay's verdicts are the reference replay's. With f in the signature the
// positive relation pairs more than constants and the planned difference answers.
TEST(ConstantPairs, DifferencesReplayAsTheReference) {
  Verdict_counts counts;
  for (unsigned seed = 0; seed < 80; ++seed) {
    std::mt19937 gen(5300u + seed);
    const bool unary = seed % 4 == 3;
    const Signature sig = constants_signature(unary);
    const Rule_sets systems{constant_system(gen, unary)};
    const Ftrs_list r{Fwd(0)}, back{Bwd(0)};
    const Rr2_rel positives[] = {R2Comp(R2Inv(r2Step(r)), r2StepsEq(r)), r2Step(r),
                                 R2Comp(r2StepsEq(r), r2StepsEq(back))};
    const Rr2_rel negatives[] = {R2Comp(r2StepsEq(r), r2StepsEq(back)),
                                 R2Comp(r2ParStep(back), r2StepsEq(r)), r2StepsEq(r)};
    const Rr2_rel& p = positives[gen() % 3];
    const Rr2_rel& n = negatives[gen() % 3];
    const bool swap = gen() % 2;
    const Formula diff =
        FAnd({FRR2(p, Nat(0), Nat(1)), FNot(FRR2(n, Nat(swap ? 1 : 0), Nat(swap ? 0 : 1)))});
    const Formula phi = gen() % 2 ? FForall(FForall(FNot(diff))) : FExists(FExists(diff));
    Derivation d;
    d.add(INNFPlus(Nat(d.derive(phi))), phi);
    expect_same_verdicts(sig, systems, phi, d.steps, static_cast<int>(seed), counts);
  }
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, counts.cases / 8);
}

} // namespace
} // namespace quorlin::zep::test
