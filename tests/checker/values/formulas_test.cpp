// Formulas, ACI formulas and certificates: construction, equality and order.
#include "checker/values/formulas_named.hpp"
#include "test_util.hpp"

#include <algorithm>

namespace quorlin::zep {
namespace {

using namespace testing;

// Builds formulas, ACI formulas and certificates from tiny leaves and compares them field by
// field. Equality is checked as structural: values built separately from equal parts are equal,
// while a swapped operand, another alternative or a repeated member makes them differ. The ACI
// part then runs one table of ordered pairs through the comparator and the Boolean functions, and
// sorts a mixed list to show that the order leaves no ties between different values. The helpers
// atom and pa give leaves that differ in few fields, so a failing check points to the field that
// was missed.
Formula atom(int v) { return FRR1(R1NF({Fwd(0)}), v); }
// The predicate is fixed, so two results can differ just in polarity or in the single variable;
// pa(true, 3) against pa(true, 10) has to be settled by the argument.
Form_list_aci pa(bool pol, int v) { return Pred_aci(pol, Predicate::Inl(R1Terms()), {Vara(v)}); }

TEST(Formulas, NamedConstantsAndEmptyLists) {
  EXPECT_EQ(fTrue().alt(), Formula_alt::FAnd);
  EXPECT_TRUE(fTrue().list().empty());
  EXPECT_EQ(fFalse().alt(), Formula_alt::FOr);
  EXPECT_TRUE(equal_formula(FAnd({}), fTrue()));
  // Both lists are empty, so the alternative alone must keep the two apart.
  EXPECT_FALSE(equal_formula(FAnd({}), FOr({})));
  EXPECT_TRUE(r2Eq() == R2Diag(R1Terms()));
  // A default-constructed formula is a usable value, equal to the empty conjunction, and not an
  // unset state.
  EXPECT_TRUE(Formula() == fTrue());
}

TEST(Formulas, EqualityCases) {
  Formula a = atom(0), b = atom(1);
  // Members are compared by position; nothing sorts them first.
  EXPECT_FALSE(equal_formula(FAnd({a, b}), FAnd({b, a})));
  // The right side is built from new atoms, so equality has to go by content and not by shared
  // objects.
  EXPECT_TRUE(equal_formula(FAnd({a, b}), FAnd({atom(0), atom(1)})));
  EXPECT_FALSE(equal_formula(FRR2(r2Eq(), 0, 1), FRR2(r2Eq(), 1, 0)));
  EXPECT_TRUE(equal_formula(FRR2(r2Eq(), 0, 1), FRR2(R2Diag(R1Terms()), 0, 1)));
  EXPECT_FALSE(equal_formula(FNot(a), FExists(a)));
  EXPECT_FALSE(equal_formula(FExists(a), FForall(a)));
  EXPECT_TRUE(not_equal_formula(FExists(a), FExists(b)));
  // This variant takes the bare member list on the left and holds when the right side is an FAnd
  // with exactly that list. An FOr with the same members, or a list that is merely a prefix,
  // fails.
  EXPECT_TRUE(equal_formula_fand({a, b}, FAnd({a, b})));
  EXPECT_FALSE(equal_formula_fand({a, b}, FOr({a, b})));
  EXPECT_FALSE(equal_formula_fand({a}, FAnd({a, b})));
}

TEST(Formulas, AccessorsGiveTheFieldsBack) {
  // The two variables differ, so accessors that mixed them up would be noticed.
  Formula f = FRR2(R2Inv(r2Eq()), 2, 5);
  EXPECT_EQ(f.alt(), Formula_alt::FRR2);
  EXPECT_EQ(f.var1(), Nat(2));
  EXPECT_EQ(f.var2(), Nat(5));
  EXPECT_EQ(f.rr2().alt(), Rr2_alt::R2Inv);
  Formula g = FOr({atom(3), FNot(atom(4))});
  ASSERT_EQ(g.list().size(), 2u);
  EXPECT_EQ(g.list()[0].var(), Nat(3));
  EXPECT_EQ(g.list()[1].body().var(), Nat(4));
  int count = 0;
  // The loop sees direct members and does not descend: atom(3) counts, but the atom inside FNot
  // does not, which gives 1.
  for (Formula m : g.list())
    count += m.alt() == Formula_alt::FRR1;
  EXPECT_EQ(count, 1);
}

TEST(Form, ConstantsOrderAndEquality) {
  EXPECT_EQ(compare(FF(), TT()), Lt) << "FF is declared before TT";
  Form p = Pred(Predicate::Inr(r2Eq()), {Vara(0), Vara(1)});
  EXPECT_TRUE(
      equal_form(And(p, TT()), And(Pred(Predicate::Inr(r2Eq()), {Vara(0), Vara(1)}), TT())));
  EXPECT_FALSE(equal_form(And(p, TT()), Or(p, TT())));
  EXPECT_FALSE(equal_form(Impl(p, FF()), Impl(FF(), p)));
  EXPECT_TRUE(p.pred().is_inr());
  EXPECT_EQ(p.args().size(), 2u);
  // Two body() calls peel off Neg and Forall, which leaves Exists.
  EXPECT_EQ(Neg(Forall(Exists(p))).body().body().alt(), Form_alt::Exists);
  // The default here is FF, whereas a default Formula equals fTrue.
  EXPECT_TRUE(Form() == FF());
}

TEST(Aci, EqualityCases) {
  EXPECT_FALSE(equal_form_list_aci(pa(true, 0), pa(false, 0))) << "polarity";
  // Polarity and the empty argument lists agree, so the predicate's side is the sole difference.
  EXPECT_FALSE(equal_form_list_aci(Pred_aci(true, Predicate::Inl(R1Terms()), {}),
                                   Pred_aci(true, Predicate::Inr(r2Eq()), {})))
      << "Inl never equals Inr";
  Form_list_aci x = pa(true, 0), y = pa(true, 1);
  // Lists are compared as written. Neither order nor repetition is normalised away, so {x, y}
  // differs from {y, x} and {x} from {x, x}.
  EXPECT_FALSE(equal_form_list_aci(And_aci({x, y}), And_aci({y, x})));
  EXPECT_FALSE(equal_form_list_aci(And_aci({x}), And_aci({x, x})));
  EXPECT_TRUE(equal_form_list_aci(And_aci({x, y}), And_aci({pa(true, 0), pa(true, 1)})));
  EXPECT_TRUE(not_equal_form_list_aci(Forall_aci(x), Exists_aci(x)));
  // The fields of two Pred_aci values are passed unpacked, three for the left side and then three
  // for the right. The next call changes just the last argument list.
  EXPECT_TRUE(equal_form_list_aci_pred(true, Predicate::Inl(R1Terms()), {Vara(0)}, true,
                                       Predicate::Inl(R1Terms()), {Vara(0)}));
  EXPECT_FALSE(equal_form_list_aci_pred(true, Predicate::Inl(R1Terms()), {Vara(0)}, true,
                                        Predicate::Inl(R1Terms()), {Vara(1)}));
}

// One row of the order table: expected is the result of comparing a with b, and name labels a
// failure.
struct AciCase {
  const char* name;
  Form_list_aci a, b;
  Ordera expected;
};

TEST(Aci, Order) {
  Form_list_aci x = pa(true, 0);
  // The rows establish the sequence TT, FF, Pred, And, Or, Forall, Exists. Contents matter once
  // the alternatives agree, so And_aci({x, x, x}) still precedes the empty Or. Within Pred the
  // polarity is compared first, then the predicate, then the arguments.
  const AciCase cases[] = {
      {"TT equal", TT_aci(), TT_aci(), Eqa},
      {"TT before FF", TT_aci(), FF_aci(), Lt},
      {"FF before Pred", FF_aci(), pa(false, 0), Lt},
      {"polarity first", Pred_aci(false, Predicate::Inr(R2Comp(r2Eq(), r2Eq())), {Vara(9)}),
       Pred_aci(true, Predicate::Inl(R1Terms()), {}), Lt},
      {"predicate before arguments", Pred_aci(true, Predicate::Inl(R1Terms()), {Vara(9)}),
       Pred_aci(true, Predicate::Inr(r2Eq()), {Vara(0)}), Lt},
      {"arguments numerically", pa(true, 3), pa(true, 10), Lt},
      {"Pred before empty And", pa(true, 99), And_aci({}), Lt},
      {"And before Or", And_aci({x, x, x}), Or_aci({}), Lt},
      {"empty And first", And_aci({}), And_aci({x}), Lt},
      {"prefix first", And_aci({x}), And_aci({x, x}), Lt},
      {"Forall before Exists", Forall_aci(FF_aci()), Exists_aci(TT_aci()), Lt},
      {"Or before Forall", Or_aci({x}), Forall_aci(TT_aci()), Lt},
      {"bodies", Exists_aci(TT_aci()), Exists_aci(FF_aci()), Lt},
  };
  for (const auto& c : cases) {
    expect_order(QUORLIN_FN(comparator_form_list_aci), c.a, c.b, c.expected, c.name);
    // Both Boolean results are derived from the same expected value, which ties them to the
    // comparator: an Eqa row needs less to be false and less_eq to be true.
    EXPECT_EQ(less_form_list_aci(c.a, c.b), c.expected == Lt) << c.name;
    EXPECT_EQ(less_eq_form_list_aci(c.a, c.b), c.expected != Gt) << c.name;
  }
  // The standard sorts used below need a strict order, so a value must not be less than itself.
  EXPECT_FALSE(less_form_list_aci(x, x));
  EXPECT_TRUE(less_eq_form_list_aci(x, x));
  Ord<Form_list_aci> ord = ord_form_list_aci();
  EXPECT_TRUE(ord.less(TT_aci(), FF_aci()));
  EXPECT_TRUE(ord.less_eq(FF_aci(), FF_aci()));
}

TEST(Aci, SortingGivesOneResultWhateverTheMethod) {
  // The eight values are pairwise different, so just one sorted sequence is possible: TT, FF,
  // pa(false, 1), pa(true, 1), pa(true, 2), And, Or, Exists.
  std::vector<Form_list_aci> fs{Or_aci({}),  pa(true, 2),          TT_aci(), pa(false, 1),
                                And_aci({}), Exists_aci(FF_aci()), FF_aci(), pa(true, 1)};
  auto a = fs, b = fs;
  std::sort(a.begin(), a.end(), less_form_list_aci);
  // Reversing the input gives the stable sort another starting order. If two different values
  // tied, it would keep them in that reversed order and the results could differ.
  std::reverse(b.begin(), b.end());
  std::stable_sort(b.begin(), b.end(), less_form_list_aci);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(a[i] == b[i]) << i;
  EXPECT_TRUE(a.front() == TT_aci());
  EXPECT_TRUE(a.back() == Exists_aci(FF_aci()));
}

TEST(Certificates, InferencesAndSteps) {
  // The premise is the last argument of IRepl but the first of IRename; premise() has to find 7 in
  // both.
  Inference repl = IRepl(EDistribOrAnd, nats({1, 2}), 7);
  Inference ren = IRename(7, nats({1, 2}));
  EXPECT_EQ(repl.premise(), Nat(7));
  EXPECT_EQ(ren.premise(), Nat(7));
  EXPECT_EQ(repl.numbers(), nats({1, 2}));
  EXPECT_FALSE(repl == ren);
  // The numbers 7 and 1 trade places between the list and the premise, so the fields must be
  // compared separately.
  EXPECT_FALSE(IRepl(EDistribOrAnd, nats({7}), 1) == IRepl(EDistribOrAnd, nats({1}), 7));
  EXPECT_TRUE(IAnd(nats({0, 1})) == IAnd(nats({0, 1})));
  EXPECT_FALSE(IAnd(nats({0, 1})) == IOr(nats({0, 1})));
  EXPECT_TRUE(IRR1(R1Terms(), 0) == IRR1(R1Terms(), 0));
  EXPECT_FALSE(IRR2(r2Eq(), 0, 1) == IRR2(r2Eq(), 1, 0));
  EXPECT_FALSE(INot(0) == IExists(0));
  EXPECT_EQ(INNFPlus(4).premise(), Nat(4));

  // Steps are nested pairs: second.first reaches the inference and second.second.first the
  // formula, as the checks below rely on.
  Certificate cert{{make_step(0, IRR1(R1Terms(), 0), FRR1(R1Terms(), 0), {Size(1, 2, 3)}),
                    make_step(1, INot(0), FNot(FRR1(R1Terms(), 0)), {})},
                   Nonempty,
                   1};
  EXPECT_EQ(cert.steps[1].second.first.alt, Inference_alt::INot);
  EXPECT_TRUE(cert.steps[1].second.second.first == FNot(FRR1(R1Terms(), 0)));
  Certificate copy = cert;
  EXPECT_TRUE(copy == cert);
  // Changing just the claim must break equality, and cert keeps its own claim because copy is a
  // separate value.
  copy.claim = Emptya;
  EXPECT_FALSE(copy == cert);
}

} // namespace
} // namespace quorlin::zep
