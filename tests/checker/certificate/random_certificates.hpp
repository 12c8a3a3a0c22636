// Test support for the replay: random rewrite systems and relations over a, b, f, g, random
// formulas with their plain derivations, and the check that the dense replay's verdicts are the
// reference replay's on both claims.
#pragma once

#include "checker/certificate/dense_conjunction_hooks.hpp"
#include "checker/relations/tuple.hpp"
#include "derivation.hpp"
#include "fixture.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {

inline const Brute_signature& bsig() {
  static const Brute_signature s = {{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  return s;
}

// A random term of at most `depth` over a, b, f, g; a variable of `vars` (each used once) in
// place of a subterm now and then.
inline Term<> random_term(std::mt19937& gen, int depth, std::vector<const char*>& vars) {
  if (!vars.empty() && gen() % 4 == 0) {
    const char* x = vars.back();
    vars.pop_back();
    return tvar(x);
  }
  const unsigned pick = depth <= 1 ? gen() % 2 : gen() % 4;
  switch (pick) {
  case 0:
    return tfun("a");
  case 1:
    return tfun("b");
  case 2:
    return tfun("f", {random_term(gen, depth - 1, vars)});
  default: {
    Term<> l = random_term(gen, depth - 1, vars);
    return tfun("g", {std::move(l), random_term(gen, depth - 1, vars)});
  }
  }
}

// One to three linear rules whose sides share no variable, ground or not.
inline FSet<Trs_rule> random_system(std::mt19937& gen) {
  std::vector<Trs_rule> rs;
  const int n = 1 + static_cast<int>(gen() % 3);
  for (int i = 0; i < n; ++i) {
    std::vector<const char*> lv{"x", "y"}, rv{"z"};
    Term<> l = random_term(gen, 3, lv);
    if (l.is_var()) l = tfun("f", {tvar("x")});
    rs.push_back(trs_rule(std::move(l), random_term(gen, 2, rv)));
  }
  return trs(std::move(rs));
}

inline Rr2_rel random_relation(std::mt19937& gen) {
  const Ftrs_list r{Fwd(0)};
  switch (gen() % 4) {
  case 0:
    return r2Step(r);
  case 1:
    return r2StepsEq(r);
  case 2:
    return r2ParStep(r);
  default:
    return r2Eq();
  }
}

// A random relation built from products of term sets: a product, its inverse, or its
// intersection with a relation of the system or with another product.
inline Rr2_rel random_product_relation(std::mt19937& gen) {
  auto set = [&gen]() { return gen() % 3 ? R1NF({Fwd(0)}) : R1Terms(); };
  const Rr2_rel p = R2Prod(set(), set());
  switch (gen() % 4) {
  case 0:
    return p;
  case 1:
    return R2Inv(p);
  case 2:
    return R2Inter(random_relation(gen), p);
  default:
    return R2Inter(p, R2Inv(R2Inter(R2Prod(set(), set()), random_relation(gen))));
  }
}
// A random term set of the system: normal forms, all terms, a projection or the terms with
// infinitely many related terms of a relation, or a union, intersection or difference of two.
inline Rr1_rel random_term_set(std::mt19937& gen, int depth) {
  switch (gen() % (depth > 0 ? 7 : 4)) {
  case 0:
    return R1NF({gen() % 3 ? Fwd(0) : Bwd(0)});
  case 1:
    return R1Terms();
  case 2:
    return R1Proj(Nat(gen() % 2), random_relation(gen));
  case 3:
    return R1Inf(random_relation(gen));
  case 4:
    return R1Union(random_term_set(gen, depth - 1), random_term_set(gen, depth - 1));
  case 5:
    return R1Inter(random_term_set(gen, depth - 1), random_term_set(gen, depth - 1));
  default:
    return R1Diff(random_term_set(gen, depth - 1), random_term_set(gen, depth - 1));
  }
}

// A random relation with term sets nested in it: diagonals and products of term sets, under
// inverses, unions, intersections, differences and compositions, beside the system's relations.
inline Rr2_rel random_nested_relation(std::mt19937& gen, int depth) {
  switch (gen() % (depth > 0 ? 9 : 3)) {
  case 0:
    return random_relation(gen);
  case 1:
    return R2Diag(random_term_set(gen, 1));
  case 2:
    return R2Prod(random_term_set(gen, 1), random_term_set(gen, 0));
  case 3:
    return R2Inv(random_nested_relation(gen, depth - 1));
  case 4:
    return R2Union(random_nested_relation(gen, depth - 1), random_nested_relation(gen, depth - 1));
  case 5:
  case 6:
    return R2Inter(random_nested_relation(gen, depth - 1), random_nested_relation(gen, depth - 1));
  case 7:
    return R2Diff(random_nested_relation(gen, depth - 1), random_nested_relation(gen, depth - 1));
  default:
    return R2Comp(random_nested_relation(gen, depth - 1), random_nested_relation(gen, depth - 1));
  }
}

// A random well-formed tuple automaton over n (1 or 2) tracks.
inline Tuple_reg random_tuple_reg(std::mt19937& gen, int n) {
  if (n == 1) return single_track(random_reg(gen, 3, 2, gen() % 2 == 0));
  const Signature sig = signature_of(bsig());
  const Rule_sets systems{random_system(gen)};
  const std::optional<Rr2_reg> a = build_rr2_reg(sig, systems, random_relation(gen));
  return a ? lift_rr2_reg(*a) : Tuple_reg{};
}

// A random formula with de Bruijn variables below `k`, and its plain derivation.
struct Generator : Derivation {
  std::mt19937 gen;

  // Whether binary atoms are now and then relations built from products of term sets.
  bool products = false;
  // Whether unary atoms are any term sets, not only normal forms and all terms.
  bool sets = false;
  // Whether binary atoms are now and then relations with term sets nested in them.
  bool nested = false;

  explicit Generator(unsigned seed, bool with_products = false)
      : gen(seed), products(with_products) {}

  Formula atom(int k) {
    const Nat x(gen() % k);
    if (products && gen() % 2) return FRR2(random_product_relation(gen), x, Nat(gen() % k));
    if (nested && gen() % 2) return FRR2(random_nested_relation(gen, 1), x, Nat(gen() % k));
    switch (gen() % 3) {
    case 0:
      if (sets) return FRR1(random_term_set(gen, 2), x);
      return FRR1(gen() % 2 ? R1NF({Fwd(0)}) : R1Terms(), x);
    default:
      return FRR2(random_relation(gen), x, Nat(gen() % k));
    }
  }
  // A conjunction with a negated premise whose variables the positive ones cover.
  Formula covered_negation(int k, int depth) {
    const Nat x(gen() % k), y(gen() % k);
    const Formula pos = FRR2(random_relation(gen), x, y);
    Formula neg = gen() % 2 ? FRR2(random_relation(gen), y, x) : FRR1(R1NF({Fwd(0)}), y);
    if (depth > 0 && gen() % 2) neg = FAnd({neg, formula(depth - 1, k)});
    return FAnd({pos, FNot(neg)});
  }
  // A conjunction naming conjunctions through double negations (planned as one conjunction),
  // with negated members that only the positive members of the other conjunctions may cover.
  Formula nested_conjunction(int k, int depth) {
    std::vector<Formula> inner{atom(k), FNot(atom(k))};
    if (depth > 0 && gen() % 2) inner.push_back(formula(depth - 1, k));
    std::vector<Formula> outer{FNot(FNot(FAnd(std::move(inner)))), atom(k)};
    if (gen() % 2) outer.push_back(FNot(atom(k)));
    if (gen() % 2) outer.push_back(FNot(FNot(FAnd({FNot(atom(k)), atom(k)}))));
    std::rotate(outer.begin(), outer.begin() + gen() % outer.size(), outer.end());
    return FAnd(std::move(outer));
  }
  Formula formula(int depth, int k) {
    if (depth == 0 || (k > 0 && gen() % 4 == 0)) return k > 0 ? atom(k) : FExists(atom(1));
    switch (gen() % 8) {
    case 6:
      if (k > 0) return nested_conjunction(k, depth - 1);
      return FExists(nested_conjunction(1, depth - 1));
    case 0:
      return FNot(formula(depth - 1, k));
    case 5:
      if (k > 0) return covered_negation(k, depth - 1);
      return FExists(covered_negation(1, depth - 1));
    case 1: {
      Formula x = formula(depth - 1, k);
      // Now and then a conjunction names one premise twice.
      return FAnd({x, gen() % 3 ? formula(depth - 1, k) : x});
    }
    case 2: {
      Formula x = formula(depth - 1, k);
      return FOr({x, formula(depth - 1, k)});
    }
    case 3:
      return FForall(formula(depth - 1, std::min(k + 1, 3)));
    default:
      return FExists(formula(depth - 1, std::min(k + 1, 3)));
    }
  }
};

struct Verdict_counts {
  int checked = 0, yes = 0, cases = 0;
};

// While set, the dense replay runs with a fault injected on purpose: its confirmations of
// "nonempty" answers may fail (and fall back).
inline bool& faults_injected() {
  static bool on = false;
  return on;
}

// Replays a derivation of phi for both answers, dense and plain: the verdicts agree, and every
// "nonempty" the dense replay confirmed by a tuple held.
inline void expect_same_verdicts(const Signature& sig, const Rule_sets& systems, const Formula& phi,
                                 const std::vector<Step>& steps, int i, Verdict_counts& counts) {
  const std::uint64_t failed = failed_witness_confirmations();
  for (bool answer : {true, false}) {
    const Claim claim = answer ? Nonempty : Emptya;
    const Nat fin(steps.size() - 1);
    const auto fresh = check_certificate_string(sig, systems, answer, phi, steps, claim, fin);
    const auto ref =
        check_certificate_string(sig, systems, answer, phi, steps, claim, fin, Check_options{true});
    EXPECT_EQ(fresh, ref) << "case " << i << " answer " << answer;
    counts.checked += fresh.has_value();
    counts.yes += fresh.value_or(false);
    ++counts.cases;
  }
  if (!faults_injected()) {
    EXPECT_EQ(failed_witness_confirmations(), failed) << "case " << i << " confirmation failed";
  }
}

// Replays the plain derivations of `n` closed formulas, one from `Gen(seed + i).closed()` each
// (over that generator's random system), for both claims both ways: the verdicts agree.
template <class Gen>
Verdict_counts expect_same_verdicts_on_closed(unsigned seed, int n) {
  const Signature sig = signature_of(bsig());
  Verdict_counts counts;
  for (int i = 0; i < n; ++i) {
    Gen g(seed + static_cast<unsigned>(i));
    const Rule_sets systems{random_system(g.gen)};
    const Formula phi = g.closed();
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  return counts;
}

} // namespace quorlin::zep::test
