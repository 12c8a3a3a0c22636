/*
 * Checks the translation of reader values (M) into checker values (Z), from rewrite-system
 * references up through relations, formulas, inferences and steps to certificates. Most tests
 * build a reader value, translate it and compare it with a checker value written by hand. Others
 * test what equality cannot show: which nodes are shared, that restrictions agree with the
 * checker's own renumbering, and that huge or deep values are handled. The free functions
 * translate single values, while a Translator object carries its sharing from one step to the
 * next.
 */
#include "driver/translate.hpp"

#include "base/fatal.hpp"
#include "checker/certificate/builtins.hpp"
#include "src/formula/notation/notation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorlin::driver {
namespace {

namespace M = quorlin::model;
namespace Z = quorlin::zep;

// Distinct checker nodes reachable from a node (an explicit-stack walk).
std::size_t distinctNodes(const Z::detail::ExprNode* root) {
  std::unordered_set<const Z::detail::ExprNode*> seen;
  std::vector<const Z::detail::ExprNode*> stack{root};
  while (!stack.empty()) {
    const Z::detail::ExprNode* n = stack.back();
    stack.pop_back();
    // A node met again is dropped before its children are pushed, so the walk grows with the
    // distinct nodes and their edges, not with the size of the unfolded tree.
    if (!seen.insert(n).second) continue;
    for (std::size_t i = 0; i < n->kid_count(); ++i)
      stack.push_back(n->kid(i).get());
  }
  return seen.size();
}

TEST(DriverTranslate, ScalarsAndRecords) {
  // Negative integers become 0 in the checker's naturals, so Fwd(-3) turns into Fwd(0) while the
  // direction is kept.
  EXPECT_EQ(trs2ZEPTrs(M::Fwd(-3)), Z::Fwd(0));
  EXPECT_EQ(trs2ZEPTrs(M::Bwd(7)), Z::Bwd(7));
  EXPECT_EQ(pos2ZEPPos(M::PRoot), Z::PRoot);
  EXPECT_EQ(pos2ZEPPos(M::PNonRoot), Z::PNonRoot);
  EXPECT_EQ(pos2ZEPPos(M::PAny), Z::PAny);
  EXPECT_EQ(ext2ZEPExt(M::ESingle), Z::ESingle);
  EXPECT_EQ(ext2ZEPExt(M::EParallel), Z::EParallel);
  EXPECT_EQ(ext2ZEPExt(M::EStrictParallel), Z::EStrictParallel);
  EXPECT_EQ(eq2ZEPEq(M::EDistribAndOr), Z::EDistribAndOr);
  EXPECT_EQ(eq2ZEPEq(M::EDistribOrAnd), Z::EDistribOrAnd);
  EXPECT_EQ(claim2ZEPClaim(M::Empty), Z::Emptya);
  EXPECT_EQ(claim2ZEPClaim(M::Nonempty), Z::Nonempty);
  EXPECT_EQ(info2ZEPinfo(M::Size(-1, 2, 3)), Z::Size(0, 2, 3));
}

// The rewrite-step family over ts = [Fwd 0, Bwd 1] (the table of the translation).
TEST(DriverTranslate, RewriteStepFamily) {
  const M::List<M::Trs> ts = {M::Fwd(0), M::Bwd(1)};
  const std::vector<Z::Ftrs> zs = {Z::Fwd(0), Z::Bwd(1)};
  auto root = [&] { return Z::ARoot(zs); };
  auto G = [&] { return Z::GTrancl(root()); };
  // Reflexive variants arise in two ways: single steps and root closures get a union with
  // equality, while R2StepsEq and R2NonRootStepsEq use EParallel where their strict forms use
  // EStrictParallel.
  auto orEq = [](Z::Rr2_rel r) { return Z::R2Union(r, Z::r2Eq()); };
  using Z::EParallel, Z::ESingle, Z::EStrictParallel, Z::PAny, Z::PNonRoot, Z::PRoot;
  struct Row {
    const char* name;
    // A plain function pointer lets the table name the builders directly; each one is applied to
    // the same ts in the loop below.
    M::RR2_rel (*build)(M::List<M::Trs>);
    Z::Rr2_rel expected;
  };
  const std::vector<Row> rows = {
      {"R2Step", M::R2Step, Z::R2GTT_Rel(root(), PAny, ESingle)},
      {"R2StepEq", M::R2StepEq, orEq(Z::R2GTT_Rel(root(), PAny, ESingle))},
      {"R2Steps", M::R2Steps, Z::R2GTT_Rel(G(), PAny, EStrictParallel)},
      {"R2StepsEq", M::R2StepsEq, Z::R2GTT_Rel(G(), PAny, EParallel)},
      {"R2StepsNF", M::R2StepsNF,
       Z::R2Inter(Z::R2GTT_Rel(G(), PAny, EParallel), Z::R2Prod(Z::R1Terms(), Z::R1NF(zs)))},
      {"R2ParStep", M::R2ParStep, Z::R2GTT_Rel(root(), PAny, EParallel)},
      {"R2RootStep", M::R2RootStep, Z::R2GTT_Rel(root(), PRoot, ESingle)},
      {"R2RootStepEq", M::R2RootStepEq, orEq(Z::R2GTT_Rel(root(), PRoot, ESingle))},
      {"R2RootSteps", M::R2RootSteps, Z::R2GTT_Rel(Z::ATrancl(root()), PRoot, ESingle)},
      {"R2RootStepsEq", M::R2RootStepsEq, orEq(Z::R2GTT_Rel(Z::ATrancl(root()), PRoot, ESingle))},
      {"R2NonRootStep", M::R2NonRootStep, Z::R2GTT_Rel(root(), PNonRoot, ESingle)},
      {"R2NonRootStepEq", M::R2NonRootStepEq, orEq(Z::R2GTT_Rel(root(), PNonRoot, ESingle))},
      {"R2NonRootSteps", M::R2NonRootSteps, Z::R2GTT_Rel(G(), PNonRoot, EStrictParallel)},
      {"R2NonRootStepsEq", M::R2NonRootStepsEq, Z::R2GTT_Rel(G(), PNonRoot, EParallel)},
      {"R2Meet", M::R2Meet, Z::R2GTT_Rel(Z::GComp(Z::GInv(G()), G()), PAny, EParallel)},
      {"R2Join", M::R2Join, Z::R2GTT_Rel(Z::GComp(G(), Z::GInv(G())), PAny, EParallel)},
  };
  for (const Row& row : rows)
    EXPECT_EQ(rr22ZEPRr2(row.build(ts)), row.expected) << row.name;

  // The empty list, for the normal-form steps.
  EXPECT_EQ(rr22ZEPRr2(M::R2StepsNF({})),
            Z::R2Inter(Z::R2GTT_Rel(Z::GTrancl(Z::ARoot({})), PAny, EParallel),
                       Z::R2Prod(Z::R1Terms(), Z::R1NF({}))));
  // Meet and join share one closure node between their operands.
  Z::Rr2_rel join = rr22ZEPRr2(M::R2Join(ts));
  EXPECT_TRUE(join.gtt().left().same_object(join.gtt().right().arg()));
}

TEST(DriverTranslate, RelationsAndTermSets) {
  using Z::EParallel, Z::PAny;
  const std::vector<Z::Ftrs> z0 = {Z::Fwd(0)};
  M::GTT_rel g = M::AComp(M::GSteps({M::Fwd(0)}), M::GInv(M::ARoot({M::Bwd(-2)})));
  Z::Gtt_rel zg = Z::AComp(Z::GTrancl(Z::ARoot(z0)), Z::GInv(Z::ARoot({Z::Bwd(0)})));
  EXPECT_EQ(gtt2ZEPGtt(g), zg);
  // GSteps is the closure that R2Steps and R2StepsEq wrap.
  EXPECT_EQ(gtt2ZEPGtt(M::GSteps({M::Fwd(0)})), rr22ZEPRr2(M::R2Steps({M::Fwd(0)})).gtt());
  EXPECT_EQ(gtt2ZEPGtt(M::AUnion(M::ATrancl(M::ARoot({})), M::GComp(M::ARoot({}), M::ARoot({})))),
            Z::AUnion(Z::ATrancl(Z::ARoot({})), Z::GComp(Z::ARoot({}), Z::ARoot({}))));

  M::RR2_rel step = M::R2Step({M::Fwd(0)});
  Z::Rr2_rel zstep = Z::R2GTT_Rel(Z::ARoot(z0), PAny, Z::ESingle);
  EXPECT_EQ(rr22ZEPRr2(M::R2Eq), Z::r2Eq());
  // R2Reflc is expanded into a union with equality instead of mapping to one constructor.
  EXPECT_EQ(rr22ZEPRr2(M::R2Reflc(step)), Z::R2Union(zstep, Z::r2Eq()));
  EXPECT_EQ(rr22ZEPRr2(M::R2GTT(g, M::PNonRoot, M::EStrictParallel)),
            Z::R2GTT_Rel(zg, Z::PNonRoot, Z::EStrictParallel));
  EXPECT_EQ(rr22ZEPRr2(M::R2Comp(M::R2Inv(step), M::R2Diff(step, M::R2Union(step, step)))),
            Z::R2Comp(Z::R2Inv(zstep), Z::R2Diff(zstep, Z::R2Union(zstep, zstep))));
  EXPECT_EQ(rr22ZEPRr2(M::R2Inter(M::R2Diag(M::R1Terms), M::R2Prod(M::R1Terms, M::R1NF({})))),
            Z::R2Inter(Z::R2Diag(Z::R1Terms()), Z::R2Prod(Z::R1Terms(), Z::R1NF({}))));

  // The finite case is expressed by complement: the full term set minus the R1Inf set of the same
  // relation.
  EXPECT_EQ(rr12ZEPRr1(M::R1Fin(step)), Z::R1Diff(Z::R1Terms(), Z::R1Inf(zstep)));
  EXPECT_EQ(rr12ZEPRr1(M::R1Proj(-1, step)), Z::R1Proj(0, zstep));
  EXPECT_EQ(rr12ZEPRr1(M::R1Union(M::R1Inter(M::R1Terms, M::R1NF({M::Bwd(3)})),
                                  M::R1Diff(M::R1Inf(step), M::R1Terms))),
            Z::R1Union(Z::R1Inter(Z::R1Terms(), Z::R1NF({Z::Bwd(3)})),
                       Z::R1Diff(Z::R1Inf(zstep), Z::R1Terms())));
}

TEST(DriverTranslate, Formulas) {
  M::RR1_rel nf = M::R1NF({M::Fwd(1)});
  Z::Rr1_rel znf = Z::R1NF({Z::Fwd(1)});
  EXPECT_EQ(form2ZEPform(M::FTrue), Z::fTrue());
  EXPECT_EQ(form2ZEPform(M::FFalse), Z::fFalse());
  // Truth is the empty conjunction, so translating FNot(FTrue) must equal a negated FAnd with no
  // operands.
  EXPECT_EQ(form2ZEPform(M::FNot(M::FTrue)), Z::FNot(Z::FAnd({})));
  EXPECT_EQ(form2ZEPform(M::FRR1(nf, -1)), Z::FRR1(znf, 0));
  EXPECT_EQ(form2ZEPform(M::FForall(M::FExists(
                M::FOr({M::FRR2(M::R2Eq, 1, 0), M::FAnd({M::FRR1(nf, 0)}), M::FFalse})))),
            Z::FForall(Z::FExists(
                Z::FOr({Z::FRR2(Z::r2Eq(), 1, 0), Z::FAnd({Z::FRR1(znf, 0)}), Z::fFalse()}))));
}

// Restriction renumbers the references of its body: i becomes ns[i], or 0 past the list's
// end; an inner restriction is applied first.
TEST(DriverTranslate, Restriction) {
  auto refs = [](std::vector<Z::Ftrs> rs) { return Z::FRR1(Z::R1NF(std::move(rs)), 0); };
  M::Formula f = M::FRR1(M::R1NF({M::Fwd(0), M::Bwd(1), M::Fwd(3)}), 0);
  // f refers to systems 0, 1 and 3. Under [2, 5], 0 becomes 2, 1 becomes 5, and 3 lies past the
  // end and becomes 0; Fwd and Bwd stay as they were.
  EXPECT_EQ(form2ZEPform(M::FRestrict(f, {2, 5})), refs({Z::Fwd(2), Z::Bwd(5), Z::Fwd(0)}));
  EXPECT_EQ(form2ZEPform(M::FRestrict(f, {})), refs({Z::Fwd(0), Z::Bwd(0), Z::Fwd(0)}));
  // The entry -4 is itself clamped to 0, so reference 0 stays 0, while 1 picks 9 and 3 picks 8.
  EXPECT_EQ(form2ZEPform(M::FRestrict(f, {-4, 9, 9, 8})), refs({Z::Fwd(0), Z::Bwd(9), Z::Fwd(8)}));
  // The inner [1, 2] sends 0, 1, 3 to 1, 2, 0, and the outer [5, 6, 7] then sends those to 6, 7,
  // 5. Applying the outer list first would give another result.
  EXPECT_EQ(form2ZEPform(M::FRestrict(M::FRestrict(f, {1, 2}), {5, 6, 7})),
            refs({Z::Fwd(6), Z::Bwd(7), Z::Fwd(5)}));

  // One body shared inside and outside a restriction translates differently in each place,
  // and the references inside relations (ARoot lists) are renumbered too.
  M::Formula body = M::FRR2(M::R2StepsNF({M::Fwd(1)}), 0, 1);
  // A result remembered by reader node alone would be wrong here: the same body must yield Fwd(1)
  // outside the restriction and Fwd(7) under [4, 7].
  Z::Formula got = form2ZEPform(M::FAnd({body, M::FRestrict(body, {4, 7}), body}));
  auto zbody = [](Z::Ftrs t) {
    return Z::FRR2(Z::R2Inter(Z::R2GTT_Rel(Z::GTrancl(Z::ARoot({t})), Z::PAny, Z::EParallel),
                              Z::R2Prod(Z::R1Terms(), Z::R1NF({t}))),
                   0, 1);
  };
  EXPECT_EQ(got, Z::FAnd({zbody(Z::Fwd(1)), zbody(Z::Fwd(7)), zbody(Z::Fwd(1))}));
  // The two unrestricted occurrences must still share one node, although a restricted one was
  // translated between them.
  EXPECT_TRUE(got.list()[0].same_object(got.list()[2]));

  // A thousand nested restrictions compose: [1, 2] sends 0 to 1, 1 to 2 and 2 to 0.
  M::Formula deep = M::FRR1(M::R1NF({M::Fwd(0)}), 0);
  // The cycle has length 3, so 999 applications bring 0 back to 0 and the thousandth gives 1.
  for (int i = 0; i < 1000; ++i)
    deep = M::FRestrict(deep, {1, 2});
  EXPECT_EQ(form2ZEPform(deep), refs({Z::Fwd(1)}));
  deep = M::FRR1(M::R1NF({M::Fwd(0)}), 0);
  // [1, 0] swaps 0 and 1, so an odd number of applications turns 0 into 1.
  for (int i = 0; i < 1001; ++i)
    deep = M::FRestrict(deep, {1, 0});
  EXPECT_EQ(form2ZEPform(deep), refs({Z::Fwd(1)}));
}

// Composing restrictions while walking gives what translating the body and then applying the
// checker's fRestrict gives, for nested restrictions over shared bodies.
TEST(DriverTranslate, RestrictionAgreesWithTheCheckersRenumbering) {
  // Even numbers give Fwd and odd ones Bwd of half the value, so 5 is Bwd(2) and 10 is Fwd(5). The
  // pool thus mixes both directions over references 0 to 5, some of them past the end of the lists
  // below.
  auto ref = [](M::Int i) { return i % 2 ? M::Bwd(i / 2) : M::Fwd(i / 2); };
  std::vector<M::Formula> pool;
  for (M::Int i = 0; i < 8; ++i)
    pool.push_back(M::FRR2(M::R2Union(M::R2StepsNF({ref(i), ref(i + 3)}),
                                      M::R2GTT(M::GSteps({ref(7 - i)}), M::PAny, M::ESingle)),
                           0, 1));
  // Covers a permutation, an empty list, a short one, repeated entries and a negative entry.
  const std::vector<std::vector<M::Int>> lists = {{2, 0, 1}, {}, {5}, {1, 1, 0, 3}, {-1, 2}};
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    // A fixed seed makes the rounds repeat identically from run to run, and the unsigned
    // arithmetic wraps without undefined behaviour. The result is taken from the high bits because
    // the low bits of such a generator have short periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    // Build the formula and, alongside, its value by translating and then renumbering.
    M::Formula f = pool[next(8)];
    Z::Formula expected = form2ZEPform(f);
    for (int level = 0; level < 4; ++level) {
      const std::vector<M::Int>& ns = lists[next(5)];
      // fRestrict works on naturals, so the list is clamped by hand in the way the translation is
      // expected to do it.
      std::vector<Nat> nats;
      for (M::Int n : ns)
        nats.push_back(n < 0 ? Nat(0) : Nat(n));
      M::Formula other = pool[next(8)];
      // f is wrapped again at each level, so the innermost formula ends under four restrictions,
      // and other occurs both bare and restricted. The expected value must be updated with the
      // same ns and other, or the two sides drift apart.
      f = M::FAnd({M::FRestrict(f, ns), other, M::FRestrict(other, ns)});
      expected = Z::FAnd({Z::fRestrict(expected, nats), form2ZEPform(other),
                          Z::fRestrict(form2ZEPform(other), nats)});
    }
    ASSERT_EQ(form2ZEPform(f), expected) << render(f);
  }
}

TEST(DriverTranslate, SignatureExtensionIsFatalWhereverItIsMet) {
  M::Formula ext = M::FExtendSig(M::FTrue, 2);
  // The extension is placed at the top, inside a conjunction, under a negation and restriction,
  // and within another extension. form2ZEPform refuses it in each place, even at the top of the
  // formula it is given.
  const std::vector<M::Formula> bad = {ext, M::FAnd({M::FTrue, ext}),
                                       M::FNot(M::FRestrict(ext, {1})),
                                       M::FExtendSig(M::FExtendSig(M::FTrue, 1), 1)};
  for (const M::Formula& f : bad) {
    try {
      form2ZEPform(f);
      // Reached only if nothing was thrown; without it a translation that accepted the formula
      // would pass unnoticed.
      ADD_FAILURE() << render(f);
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "Signature extension below the root is not supported");
    }
  }
  // Certificate translation reaches the formulas of its steps, so the same error must come out
  // through crt2ZEPCrt.
  M::Step s{0, M::IAnd({}), ext, {}};
  EXPECT_THROW(crt2ZEPCrt(M::Certificate({s}, M::Empty, 0)), FatalError);
}

TEST(DriverTranslate, InferencesStepsAndCertificates) {
  M::RR2_rel step = M::R2Step({M::Fwd(0)});
  Z::Rr2_rel zstep = Z::R2GTT_Rel(Z::ARoot({Z::Fwd(0)}), Z::PAny, Z::ESingle);
  EXPECT_EQ(inf2ZEPInf(M::IRepl(M::EDistribOrAnd, {3, 1}, 4)),
            Z::IRepl(Z::EDistribOrAnd, {3, 1}, 4));
  // Clamping applies to the entries of an index list as well as to the single index.
  EXPECT_EQ(inf2ZEPInf(M::IRename(-1, {2, -5})), Z::IRename(0, {2, 0}));
  EXPECT_EQ(inf2ZEPInf(M::IRR2(step, 1, -1)), Z::IRR2(zstep, 1, 0));
  EXPECT_EQ(inf2ZEPInf(M::IRR1(M::R1Terms, 2)), Z::IRR1(Z::R1Terms(), 2));
  EXPECT_EQ(inf2ZEPInf(M::IAnd({0, 1})), Z::IAnd({0, 1}));
  EXPECT_EQ(inf2ZEPInf(M::IOr({})), Z::IOr({}));
  EXPECT_EQ(inf2ZEPInf(M::INot(5)), Z::INot(5));
  EXPECT_EQ(inf2ZEPInf(M::IExists(6)), Z::IExists(6));
  EXPECT_EQ(inf2ZEPInf(M::INNFPlus(7)), Z::INNFPlus(7));

  // Negative values sit at three levels, in the step number, in a Size and in the certificate's
  // final index, and each must become 0.
  M::Step s{-2, M::IRR2(step, 0, 1), M::FRR2(step, 0, 1), {M::Size(1, -2, 3), M::Size(4, 5, 6)}};
  Z::Step zs = Z::make_step(0, Z::IRR2(zstep, 0, 1), Z::FRR2(zstep, 0, 1),
                            {Z::Size(1, 0, 3), Z::Size(4, 5, 6)});
  EXPECT_EQ(step2ZEPStep(s), zs);
  Z::Certificate zc = crt2ZEPCrt(M::Certificate({s, s}, M::Nonempty, -1));
  EXPECT_EQ(zc, (Z::Certificate{{zs, zs}, Z::Nonempty, 0}));
}

// Operands alternate between "x ->* x" and "x -> x", starting with the former; iffChain(3) gives
// "forall x (x ->* x <=> x -> x <=> x ->* x)".
std::string iffChain(int operands) {
  std::string t = "forall x (";
  for (int i = 0; i < operands; ++i)
    t += (i ? " <=> " : "") + std::string(i % 2 ? "x -> x" : "x ->* x");
  return t + ")";
}

// A chain of 60 operands joined by "<=>" shares each operand's subformula twice per level: as a
// tree it has about 2^60 nodes. Translation and comparison must visit distinct nodes only.
TEST(DriverTranslate, SharedChainsStayLinear) {
  notation::ExtensionFunction ext = notation::defaultExtensionFunction();
  auto a = notation::parseFormula(ext, iffChain(60));
  auto b = notation::parseFormula(ext, iffChain(60));
  ASSERT_TRUE(a && b);
  Z::Formula za = form2ZEPform(a.value());
  Z::Formula zb = form2ZEPform(b.value());
  // The bound leaves about 33 nodes per operand, generous for linear growth and far below the
  // unfolded size.
  EXPECT_LT(distinctNodes(&za.node()), 2000u);
  // The two results come from separate parses and share no root, so the equality check that
  // follows cannot succeed by comparing root addresses.
  EXPECT_FALSE(za.same_object(zb));
  EXPECT_EQ(za, zb);
  // One operand fewer gives a different formula, which the comparison must also settle without
  // unfolding the shared parts.
  auto c = notation::parseFormula(ext, iffChain(59) + "");
  ASSERT_TRUE(c);
  EXPECT_NE(za, form2ZEPform(c.value()));
}

// Equal values of different reader nodes (a formula stated in step after step, each step read
// apart) become one checker node, also once the reader nodes are forgotten; unequal ones never.
TEST(DriverTranslate, EqualValuesShareOneNodeAcrossSteps) {
  // Builds its relation anew on each call, so equal atoms come from separate reader nodes and any
  // sharing found later was made by the translation.
  auto atom = [](M::Int x, M::Int y) {
    return M::FRR2(M::R2Comp(M::R2Step({M::Fwd(0)}), M::R2Inv(M::R2Union(M::R2Eq, M::R2Eq))), x, y);
  };
  auto step = [&](M::Int i) {
    return M::Step{i, M::INot(0), M::FAnd({atom(0, 1), M::FNot(atom(1, 0))}), {}};
  };
  // Both steps go through this one object, since the sharing under test must last between calls.
  Translator t;
  const Z::Step first = t.step(step(0));
  // After this call, sharing with the first step has to come from equal values, not from
  // remembered reader nodes.
  t.forgetReaderNodes();
  const Z::Step second = t.step(step(1));
  // A step is a nested pair of number, inference, formula and sizes, so the formula is the first
  // part of the third level.
  const Z::Formula& f = first.second.second.first;
  const Z::Formula& g = second.second.second.first;
  EXPECT_TRUE(f.same_object(g));
  // Within one formula the two atoms differ in their variables only: their relation is one.
  const Z::Formula a = f.list()[0];
  // The second conjunct is a negation, and body() steps inside it to reach atom(1, 0).
  const Z::Formula b = f.list()[1].body();
  EXPECT_FALSE(a.same_object(b));
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.rr2().same_object(b.rr2()));
  // The atom has the same relation but new variables, so it must not be merged with a.
  EXPECT_FALSE(t.formula(atom(0, 2)).same_object(a));
}

TEST(DriverTranslate, DeepValuesTranslateAndDrop) {
  // Recursion per level would exhaust a usual call stack at this depth. Both the reader and the
  // checker values are also destroyed at the end of the scope, so dropping them is tested too.
  const int depth = 300000;
  M::Formula f = M::FRR2(M::R2Eq, 0, 0);
  M::RR2_rel r = M::R2Step({M::Fwd(0)});
  for (int i = 0; i < depth; ++i) {
    // Mixing constructors sends the walk through lists, single bodies and, for r, back and forth
    // between the two kinds of relation.
    f = i % 3 ? M::FNot(f) : M::FAnd({f, M::FTrue});
    r = i % 2 ? M::R2Inv(r) : M::R2Diag(M::R1Proj(0, r));
  }
  Z::Formula zf = form2ZEPform(f);
  Z::Rr2_rel zr = rr22ZEPRr2(r);
  // The outermost layer comes from the last i, 299999: it leaves 2 modulo 3, giving FNot, and 1
  // modulo 2, giving R2Inv.
  EXPECT_EQ(zf.alt(), (depth - 1) % 3 ? Z::Formula_alt::FNot : Z::Formula_alt::FAnd);
  EXPECT_EQ(zr.alt(), (depth - 1) % 2 ? Z::Rr2_alt::R2Inv : Z::Rr2_alt::R2Diag);
}

} // namespace
} // namespace quorlin::driver
