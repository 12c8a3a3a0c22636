// Compositions of relations in closed formulas, replayed dense and plain on random systems with
// unary and binary symbols and variables: the verdicts of both claims agree. The shapes are those
// of UN, GUN and the like (a composition minus the identity or another relation, either way
// round: the difference explored beside the composition) and compositions that another step
// reads (a projection, a join with a term set, a disjunction: the composition built densely).
#include "checker/certificate/builtins.hpp"
#include "derivation.hpp"
#include "fixture.hpp"

#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

// One to three linear rules over a, b, f/1, g/2, ground or with variables.
FSet<Trs_rule> system_of(std::mt19937& gen) {
  auto term = [&gen](auto&& self, int depth, bool var) -> Term<> {
    const unsigned pick = gen() % 6;
    if (var && pick == 0) return tvar(("v" + std::to_string(gen() % 1000)).c_str());
    if (depth == 0 || pick < 3) return tfun(pick % 2 ? "a" : "b");
    if (pick < 5) return tfun("f", {self(self, depth - 1, var)});
    return tfun("g", {self(self, depth - 1, var), self(self, depth - 1, false)});
  };
  std::vector<Trs_rule> rs;
  for (int n = 1 + static_cast<int>(gen() % 3); n > 0; --n) {
    Term<> l = term(term, 2, false);
    if (gen() % 2) l = tfun("f", {tvar("x")});
    rs.push_back(trs_rule(std::move(l), term(term, 2, false)));
  }
  return trs(std::move(rs));
}

// An operand of a composition: one that is no transducer relation now and then, so that the
// composition is formed on pair automata.
Rr2_rel operand(std::mt19937& gen) {
  const Ftrs_list r{Fwd(0)};
  switch (gen() % 6) {
  case 0:
    return r2StepsNF(r);
  case 1:
    return R2Inv(r2StepsNF(r));
  case 2:
    return r2Step(r);
  case 3:
    return R2Inv(r2StepsEq(r));
  case 4:
    return R2Prod(R1NF(r), R1Terms());
  default:
    return r2StepsEq(r);
  }
}

// A closed formula over the composition C of two operands.
Formula closed(std::mt19937& gen, const Rr2_rel& c) {
  const Ftrs_list r{Fwd(0)};
  const Nat x(gen() % 2), y(1 - x.to_size());
  const Formula atom = FRR2(c, x, y);
  const Rr2_rel other = gen() % 2 ? r2Eq() : (gen() % 2 ? r2StepsEq(r) : operand(gen));
  switch (gen() % 4) {
  case 0: // C is a subset of the other relation.
    return FForall(FForall(FNot(FAnd({atom, FNot(FRR2(other, Nat(gen() % 2), Nat(gen() % 2)))}))));
  case 1: // C meets the other relation.
    return FExists(FExists(FAnd({FRR2(other, x, y), atom})));
  case 2: // C is defined on every normal form.
    return FForall(FOr({FNot(FRR1(R1NF(r), Nat(0))), FExists(atom)}));
  default:
    return FExists(FExists(FOr({atom, FRR2(other, y, x)})));
  }
}

TEST(CompositionReplay, VerdictsAgreeWithTheReferenceReplay) {
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}});
#if defined(__SANITIZE_ADDRESS__)
  const int n = 40;
#else
  const int n = 200;
#endif
  int checked = 0, yes = 0;
  for (int i = 0; i < n; ++i) {
    std::mt19937 gen(9100u + static_cast<unsigned>(i));
    const Rule_sets systems{system_of(gen)};
    const Rr2_rel c = R2Comp(operand(gen), operand(gen));
    const Formula phi = closed(gen, c);
    Derivation g;
    g.add(INNFPlus(Nat(g.derive(phi))), phi);
    for (bool answer : {true, false}) {
      const Claim claim = answer ? Nonempty : Emptya;
      const Nat fin(g.steps.size() - 1);
      const auto dense = check_certificate_string(sig, systems, answer, phi, g.steps, claim, fin);
      const auto plain = check_certificate_string(sig, systems, answer, phi, g.steps, claim, fin,
                                                  Check_options{true});
      EXPECT_EQ(dense, plain) << "case " << i << " answer " << answer;
      checked += dense.has_value();
      yes += dense.value_or(false);
    }
  }
  EXPECT_GT(checked, n); // most derivations are valid
  EXPECT_GT(yes, n / 4); // and both verdicts occur
}

} // namespace
} // namespace quorlin::zep::test
