// The forms of formulas: predicate form, negation normal form and ACI normal form.
#include "checker/certificate/formula_forms.hpp"
#include "checker/certificate/formula_forms_named.hpp"
#include "checker/values/formulas_named.hpp"

#include "base/fatal.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorlin::zep {
namespace {

// One unary and one binary relation serve as the atoms of the formula tests. S is a named constant
// because the first table compares object identity with it, not just equality.
const Rr1_rel S = R1NF({Fwd(0)});
const Rr2_rel R = R2GTT_Rel(ARoot({Fwd(0)}), PAny, ESingle);

// The atoms differ only in the index i, since the variable is fixed to 0, so P(i) and P(j) are
// meant to be equal exactly when i equals j.
Form P(int i) { return Pred(Predicate::Inl(R1NF({Fwd(i)})), {Vara(0)}); }
// The expected ACI image of P(i), or of Neg(P(i)) when pol is false; negation becomes a flag on
// the predicate instead of a node around it.
Form_list_aci Pa(int i, bool pol = true) {
  return Pred_aci(pol, Predicate::Inl(R1NF({Fwd(i)})), {Vara(0)});
}

// ---- formula_to_form ----

TEST(FormulaToForm, Table) {
  // c names its variables as 1, 0 so that a swap of the two arguments during translation would
  // show up in tc.
  const Formula a = FRR1(S, 0), b = FRR1(S, 1), c = FRR2(R, 1, 0);
  const Form ta = Pred(Predicate::Inl(S), {Vara(0)});
  const Form tb = Pred(Predicate::Inl(S), {Vara(1)});
  const Form tc = Pred(Predicate::Inr(R), {Vara(1), Vara(0)});
  // Quantified bodies are restricted to terms: the guard is conjoined under Exists but is the
  // premise of an implication under Forall. It always speaks of variable 0, the innermost bound
  // one.
  const Form g = term_guard();
  EXPECT_TRUE(g == Pred(Predicate::Inl(R1Terms()), {Vara(0)}));
  struct Row {
    const char* name;
    Formula in;
    Form want;
  } rows[] = {
      {"FAnd []", fTrue(), TT()},
      {"FOr []", fFalse(), FF()},
      {"FAnd [a]", FAnd({a}), And(ta, TT())},
      {"FOr [a]", FOr({a}), Or(ta, FF())},
      {"FAnd [a, b, c]", FAnd({a, b, c}), And(ta, And(tb, And(tc, TT())))},
      {"FNot FNot", FNot(FNot(a)), Neg(Neg(ta))},
      {"FExists", FExists(a), Exists(And(g, ta))},
      {"FForall FExists", FForall(FExists(c)), Forall(Impl(g, Exists(And(g, tc))))},
      {"free variable", FRR1(S, 5), Pred(Predicate::Inl(S), {Vara(5)})},
  };
  for (const Row& r : rows)
    EXPECT_TRUE(formula_to_form(r.in) == r.want) << r.name;
  // The atom's relation is taken over, not copied.
  EXPECT_TRUE(formula_to_form(a).pred().left().same_object(S));
}

// ---- nnf_form ----

TEST(Nnf, Table) {
  const Form a = P(1), b = P(2), x = P(3);
  EXPECT_TRUE(nnf_form(FF()) == FF());
  EXPECT_TRUE(neg_nnf_form(FF()) == TT());
  EXPECT_TRUE(nnf_form(Neg(TT())) == FF());
  // Two negations must give back the very same object, so an already normal operand is not
  // rebuilt.
  EXPECT_TRUE(nnf_form(Neg(Neg(a))).same_object(a));
  EXPECT_TRUE(nnf_form(Neg(a)) == Neg(a));
  EXPECT_TRUE(nnf_form(Impl(a, b)) == Or(Neg(a), b));
  EXPECT_TRUE(nnf_form(Neg(Impl(a, b))) == And(a, Neg(b)));
  // Constants are dualised but not simplified away here: the TT of the conjunction survives as FF
  // in the disjunction. Dropping units is left to form_to_aci.
  EXPECT_TRUE(nnf_form(Neg(And(a, TT()))) == Or(Neg(a), FF()));
  EXPECT_TRUE(nnf_form(Neg(Forall(Exists(x)))) == Exists(Forall(Neg(x))));
  EXPECT_TRUE(nnf_form(And(Neg(a), b)) == And(Neg(a), b));
  EXPECT_TRUE(nnf_form(Or(Impl(a, Neg(b)), Neg(Or(a, FF())))) ==
              Or(Or(Neg(a), Neg(b)), And(Neg(a), TT())));
  // The guards of the two quantifiers meet under negation.
  const Form g = term_guard();
  // Negating g -> x gives g and not x, which is just the guarded body of an Exists, so negation
  // carries one quantifier's guard form into the other's.
  EXPECT_TRUE(nnf_form(Neg(Forall(Impl(g, x)))) == nnf_form(Exists(And(g, Neg(x)))));
  EXPECT_TRUE(nnf_form(Neg(Exists(And(g, x)))) == nnf_form(Forall(Impl(g, Neg(x)))));
}

TEST(Nnf, LongNegationChainsAndSharing) {
  Form f = P(1);
  // The count is odd, so exactly one negation must remain. The chain is long enough that one stack
  // frame per negation could exhaust the stack.
  for (int i = 0; i < 300001; ++i)
    f = Neg(f);
  EXPECT_TRUE(nnf_form(f) == Neg(P(1)));
  // A DAG with 2^100 paths is normalised once per shared node.
  Form d = And(P(1), Neg(P(2)));
  // Each round uses d twice and so doubles the number of paths while adding only two nodes.
  for (int i = 0; i < 100; ++i)
    d = Neg(Or(d, d));
  Form n = nnf_form(d);
  EXPECT_EQ(n.alt(), Form_alt::And); // the outer negation turns Or into And
  // The operand is again a negated Or, now under a second negation; the two cancel and its Or
  // stays, so the layers alternate.
  EXPECT_EQ(n.left().alt(), Form_alt::Or);
}

// ---- form_to_aci: a plain transcription of the rules as the reference ----

Form_list_aci ref_to_aci(const Form& f);

// Inserts at the front, and leaves the list as it is when an equal member is already there, so the
// old position wins.
std::vector<Form_list_aci> add(std::vector<Form_list_aci> xs, const Form_list_aci& z) {
  for (const auto& x : xs)
    if (x == z) return xs;
  xs.insert(xs.begin(), z);
  return xs;
}
// Concatenates, then drops every member that has an equal one further right. For [1, 2] and [2, 1]
// the joined list 1, 2, 2, 1 becomes [2, 1].
std::vector<Form_list_aci> join_keep_last(const std::vector<Form_list_aci>& xs,
                                          const std::vector<Form_list_aci>& ys) {
  std::vector<Form_list_aci> all = xs, out;
  all.insert(all.end(), ys.begin(), ys.end());
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < all.size(); ++j)
      later = later || all[i] == all[j];
    if (!later) out.push_back(all[i]);
  }
  return out;
}
// The members of an ACI list in order.
std::vector<Form_list_aci> members(const Form_list_aci& x) {
  return {x.list().begin(), x.list().end()};
}
// Merges two operands under And or Or. The order of the tests matters: the unit is handled first,
// so a constant that remains afterwards must be the zero of the connective.
Form_list_aci ref_merge(bool is_and, const Form& l, const Form& r) {
  const Aci_alt unit = is_and ? Aci_alt::TT_aci : Aci_alt::FF_aci;
  const Aci_alt kind = is_and ? Aci_alt::And_aci : Aci_alt::Or_aci;
  auto mk = [&](const std::vector<Form_list_aci>& v) { return is_and ? And_aci(v) : Or_aci(v); };
  Form_list_aci x = ref_to_aci(l);
  if (x.alt() == unit) return ref_to_aci(r);
  // Returns before r is converted, so a zero on the left hides a right operand that would throw.
  if (x.alt() != kind && (x.alt() == Aci_alt::TT_aci || x.alt() == Aci_alt::FF_aci)) return x;
  Form_list_aci y = ref_to_aci(r);
  if (y.alt() == unit) return x;
  if (y.alt() == Aci_alt::TT_aci || y.alt() == Aci_alt::FF_aci) return y;
  if (x.alt() == kind && y.alt() == kind) return mk(join_keep_last(members(x), members(y)));
  // A single right operand goes in front of the left members, not behind them: (a and b) and c
  // yields [c, a, b]. This is why the result depends on nesting until it is sorted.
  if (x.alt() == kind) return mk(add(members(x), y));
  if (y.alt() == kind) return mk(add(members(y), x));
  return x == y ? x : mk({x, y});
}
// Expects negation normal form: Neg must sit directly on a Pred, because the body's predicate and
// arguments are read without a look at its alternative, and an implication ends in the FatalError.
Form_list_aci ref_to_aci(const Form& f) {
  switch (f.alt()) {
  case Form_alt::FF:
    return FF_aci();
  case Form_alt::TT:
    return TT_aci();
  case Form_alt::Pred:
    return Pred_aci(true, f.pred(), f.args());
  case Form_alt::Neg:
    return Pred_aci(false, f.body().pred(), f.body().args());
  case Form_alt::And:
    return ref_merge(true, f.left(), f.right());
  case Form_alt::Or:
    return ref_merge(false, f.left(), f.right());
  case Form_alt::Forall:
    return Forall_aci(ref_to_aci(f.body()));
  case Form_alt::Exists:
    return Exists_aci(ref_to_aci(f.body()));
  default:
    throw FatalError("undefined");
  }
}

// Produces only negation normal form, since Neg is put on atoms alone. Three distinct atoms make
// duplicates frequent, which exercises the merging of equal members.
Form random_nnf(std::mt19937& g, int depth) {
  // At depth 0 only the leaf cases 0 to 2 can be drawn, which ends the recursion.
  int k = std::uniform_int_distribution<int>(0, depth <= 0 ? 2 : 7)(g);
  switch (k) {
  case 0:
    return std::uniform_int_distribution<int>(0, 4)(g) == 0 ? TT() : P(static_cast<int>(g() % 3));
  case 1:
    return std::uniform_int_distribution<int>(0, 4)(g) == 0 ? FF()
                                                            : Neg(P(static_cast<int>(g() % 3)));
  case 2:
    return P(static_cast<int>(g() % 3));
  case 3:
  case 4:
    return And(random_nnf(g, depth - 1), random_nnf(g, depth - 1));
  case 5:
  case 6:
    return Or(random_nnf(g, depth - 1), random_nnf(g, depth - 1));
  default:
    return (g() % 2 ? Forall : Exists)(random_nnf(g, depth - 1));
  }
}

// Prints atoms by the index given to P, read from the left side of the predicate, so it suits only
// forms whose atoms are built by P.
std::string show(const Form& f) {
  switch (f.alt()) {
  case Form_alt::FF:
    return "F";
  case Form_alt::TT:
    return "T";
  case Form_alt::Pred:
    return "p" + std::to_string(*f.pred().left().refs()[0].number().to_u64());
  case Form_alt::Neg:
    return "~" + show(f.body());
  case Form_alt::And:
    return "(" + show(f.left()) + " & " + show(f.right()) + ")";
  case Form_alt::Or:
    return "(" + show(f.left()) + " | " + show(f.right()) + ")";
  case Form_alt::Forall:
    return "A" + show(f.body());
  case Form_alt::Exists:
    return "E" + show(f.body());
  default:
    return "?";
  }
}
std::string show(const Form_list_aci& f) {
  // The opening bracket comes with op and the closing one is added here, so a conjunction of P(1)
  // and Neg(P(2)) prints as "&[ p1 ~p2]".
  auto list = [](const char* op, const Form_list_aci& g) {
    std::string s = op;
    for (const auto& m : g.list())
      s += " " + show(m);
    return s + "]";
  };
  switch (f.alt()) {
  case Aci_alt::FF_aci:
    return "F";
  case Aci_alt::TT_aci:
    return "T";
  case Aci_alt::Pred_aci:
    return (f.polarity() ? "p" : "~p") +
           std::to_string(*f.pred().left().refs()[0].number().to_u64());
  case Aci_alt::And_aci:
    return list("&[", f);
  case Aci_alt::Or_aci:
    return list("|[", f);
  case Aci_alt::Forall_aci:
    return "A" + show(f.body());
  case Aci_alt::Exists_aci:
    return "E" + show(f.body());
  }
  return "?";
}

TEST(FormToAci, RulesFromTheTable) {
  const Form p = P(1), q = P(2), a = P(1), b = P(2), c = P(3);
  EXPECT_TRUE(form_to_aci(And(p, p)) == Pa(1));
  EXPECT_TRUE(form_to_aci(Or(p, p)) == Pa(1));
  EXPECT_TRUE(form_to_aci(And(TT(), a)) == Pa(1));
  EXPECT_TRUE(form_to_aci(And(a, TT())) == Pa(1));
  EXPECT_TRUE(form_to_aci(Or(FF(), a)) == Pa(1));
  EXPECT_TRUE(form_to_aci(Or(a, FF())) == Pa(1));
  // A zero on the left: the right operand is not converted, even outside normal form.
  EXPECT_TRUE(form_to_aci(And(FF(), Impl(a, b))) == FF_aci());
  // The left operand is converted first, so the FF on the right comes too late to prevent the
  // throw.
  EXPECT_THROW(form_to_aci(And(Impl(a, b), FF())), FatalError);
  EXPECT_THROW(form_to_aci(Neg(And(a, b))), FatalError);
  EXPECT_TRUE(form_to_aci(Or(p, Neg(p))) == Or_aci({Pa(1), Pa(1, false)}));
  EXPECT_TRUE(aci_sort(form_to_aci(Or(p, Neg(p)))) == Or_aci({Pa(1, false), Pa(1)}));
  EXPECT_TRUE(form_to_aci(And(And(a, b), c)) == And_aci({Pa(3), Pa(1), Pa(2)}));
  // Here a is put in front of [b, c]. The same conjunction nested to the left gave [c, a, b], and
  // only aci_sort makes the two agree.
  EXPECT_TRUE(form_to_aci(And(a, And(b, c))) == And_aci({Pa(1), Pa(2), Pa(3)}));
  EXPECT_TRUE(aci_sort(form_to_aci(And(And(a, b), c))) == aci_sort(form_to_aci(And(a, And(b, c)))));
  EXPECT_TRUE(form_to_aci(And(And(a, b), And(b, a))) == And_aci({Pa(2), Pa(1)}));
  const Form_list_aci pq = Or_aci({Pa(1), Pa(2)}), qp = Or_aci({Pa(2), Pa(1)});
  // The two disjunctions hold the same members in different order, so they count as different and
  // both stay.
  EXPECT_TRUE(form_to_aci(And(Or(p, q), Or(q, p))) == And_aci({pq, qp}));
  const Form_list_aci sorted2 = aci_sort(form_to_aci(And(Or(p, q), Or(q, p))));
  // Sorting reaches into the inner lists and makes both members equal, but it does not remove
  // duplicates.
  EXPECT_TRUE(sorted2 == And_aci({pq, pq}));
  // With both operands written alike the conjunction collapses to the single disjunction before
  // sorting, so the two normal forms stay apart although they mean the same.
  EXPECT_FALSE(sorted2 == aci_sort(form_to_aci(And(Or(p, q), Or(p, q)))));
  EXPECT_TRUE(aci_sort(And_aci({Pa(1), Pa(1)})) == And_aci({Pa(1), Pa(1)}));
  EXPECT_TRUE(form_to_aci(Forall(TT())) == Forall_aci(TT_aci()));
  EXPECT_TRUE(merge_and_aci(And_aci({Pa(1), Pa(2)}), Pa(3)) == And_aci({Pa(3), Pa(1), Pa(2)}));
  // Pa(3) is already a member, so the list comes back unchanged.
  EXPECT_TRUE(merge_or_aci(Pa(3), Or_aci({Pa(3), Pa(2)})) == Or_aci({Pa(3), Pa(2)}));
  EXPECT_TRUE(merge_or_aci(TT_aci(), Pa(3)) == TT_aci());
}

TEST(FormToAci, MatchesThePlainRulesOnRandomForms) {
  std::mt19937 g(1234);
  for (int i = 0; i < 3000; ++i) {
    // Depths run from 1 to 7, so small forms are covered as well as deeply nested ones.
    Form f = random_nnf(g, 1 + i % 7);
    ASSERT_TRUE(form_to_aci(f) == ref_to_aci(f))
        << "case " << i << ": " << show(f) << " gives " << show(form_to_aci(f)) << " for "
        << show(ref_to_aci(f));
  }
}

TEST(FormToAci, SharedOperandsAndOrderOfTheResult) {
  // Shared list operands are copied, never extended in place.
  Form ab = And(P(1), P(2));
  // ab takes part in three merges; extending its list during one of them would spoil the others.
  Form f = And(And(ab, P(3)), And(ab, Or(ab, P(4))));
  EXPECT_TRUE(form_to_aci(f) == ref_to_aci(f));
  // A flat chain of 10^4 members, with repetitions.
  Form chain = TT();
  // The last atom added is outermost, so the chain reads 4999 down to 0 twice, and then TT.
  for (int i = 0; i < 10000; ++i)
    chain = And(P(i % 5000), chain);
  Form_list_aci r = form_to_aci(chain);
  ASSERT_EQ(r.list().size(), 5000u);
  // Repetitions keep their last occurrence: the inner half of the chain.
  EXPECT_TRUE(r.list()[0] == Pa(4999));
  EXPECT_TRUE(r.list()[4999] == Pa(0));
}

TEST(AciSort, OrderOfTheAlternativesAndPredicates) {
  // One member or more of each alternative, placed so that sorting has to move them.
  const Form_list_aci in =
      Or_aci({Exists_aci(TT_aci()), Forall_aci(TT_aci()), Or_aci({}), And_aci({}), Pa(2), Pa(1),
              Pa(1, false), Pred_aci(true, Predicate::Inr(r2Eq()), {Vara(0), Vara(1)}), FF_aci(),
              TT_aci()});
  // Constants come first, then predicates, lists and quantifiers. Among these predicates the
  // negated atom precedes its positive twin, and the unary relations precede the binary one.
  const Form_list_aci want =
      Or_aci({TT_aci(), FF_aci(), Pa(1, false), Pa(1), Pa(2),
              Pred_aci(true, Predicate::Inr(r2Eq()), {Vara(0), Vara(1)}), And_aci({}), Or_aci({}),
              Forall_aci(TT_aci()), Exists_aci(TT_aci())});
  EXPECT_TRUE(aci_sort(in) == want);
  // Argument lists decide last.
  EXPECT_TRUE(less_form_list_aci(Pred_aci(true, Predicate::Inl(S), {Vara(0)}),
                                 Pred_aci(true, Predicate::Inl(S), {Vara(1)})));
  EXPECT_TRUE(less_eq_form_list_aci(Pa(1), Pa(1)));
}

TEST(NormalForm, WhatItIdentifies) {
  const Formula a = FRR1(S, 0), b = FRR2(R, 0, 1);
  auto same = [](const Formula& x, const Formula& y) {
    return formula_normal_form(x) == formula_normal_form(y);
  };
  EXPECT_TRUE(same(FAnd({b, a}), FAnd({a, b})));
  // By De Morgan both sides reach a disjunction of the two negated atoms; the TT that ends the
  // translated conjunction turns into FF, the unit of Or, and vanishes.
  EXPECT_TRUE(same(FNot(FAnd({a, b})), FOr({FNot(a), FNot(b)})));
  EXPECT_TRUE(same(a, FNot(FNot(a))));
  EXPECT_TRUE(same(FNot(FForall(a)), FExists(FNot(a))));
  EXPECT_TRUE(same(FNot(FExists(a)), FForall(FNot(a))));
  // The inner conjunction is flattened into the outer one, where the repeated a is dropped.
  EXPECT_TRUE(same(FAnd({a, FAnd({b, a})}), FAnd({b, a})));
  EXPECT_FALSE(same(FRR1(S, 0), FRR1(S, 1)));
  // Equal normal forms imply the listed laws only, so equivalent formulas may still be told apart;
  // these two cases pin that limit down.
  EXPECT_FALSE(same(FAnd({a, FOr({a, b})}), a));       // no absorption
  EXPECT_FALSE(same(FAnd({a, FOr({b, FNot(b)})}), a)); // no complement laws
}

} // namespace
} // namespace quorlin::zep
