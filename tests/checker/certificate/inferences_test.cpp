// The inference checks, accepting and rejecting, with the languages of their automata checked
// by membership of small tuples.
#include "fixture.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <random>

namespace quorlin::zep::test {
namespace {

// a, f, g; system 0: f(x) -> a; system 1: g(x, y) -> a; system 2: f(a) -> g(a, a); system 3:
// none. (Rules are linear and share no variable between their sides, as the frame requires.)
struct Inferences : ::testing::Test {
  Brute_signature bsig = small_sig();
  Signature sig = signature_of(bsig);
  Rule_sets systems{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))}),
                    trs({trs_rule(tfun("g", {tvar("x"), tvar("y")}), tfun("a"))}),
                    trs({trs_rule(tfun("f", {tfun("a")}), tfun("g", {tfun("a"), tfun("a")}))}),
                    trs({})};
  Check_env env{sig, systems};
  // S: no f (normal forms of system 0); T: no g (normal forms of system 1).
  Rr1_rel S = R1NF({Fwd(0)});
  Rr1_rel T = R1NF({Fwd(1)});
  std::vector<Tm<Symbol>> terms = terms_up_to(bsig, 3);

  static bool has(const Tm<Symbol>& t, const char* f) {
    if (t.f == sym(f)) return true;
    for (const auto& k : t.kids)
      if (has(k, f)) return true;
    return false;
  }
  bool in_S(const Tm<Symbol>& t) const { return !has(t, "f"); }
  bool in_T(const Tm<Symbol>& t) const { return !has(t, "g"); }

  std::optional<Results> run(const std::vector<Step>& steps) { return run_steps(env, steps); }
  // The last result of steps that must all be accepted.
  Step_result last(const std::vector<Step>& steps) {
    auto rs = run(steps);
    EXPECT_TRUE(rs.has_value());
    return rs ? rs->back() : given(fTrue(), {}, empty_tuple_reg());
  }
  bool fails(const std::vector<Step>& steps) { return !run(steps).has_value(); }
};

const Tm<Symbol> a = tm("a");
const Tm<Symbol> fa = tm("f", {a});
const Tm<Symbol> gaa = tm("g", {a, a});
const Tm<Symbol> ffa = tm("f", {fa});

TEST_F(Inferences, IRR1) {
  Step_result r = last({st(0, IRR1(S, 0), FRR1(S, 0))});
  EXPECT_EQ(r.track_vars(), std::vector<Nat>{0});
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(r.reg(), {t}), in_S(t));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), FRR2(r2Eq(), 0, 0))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 1), FRR1(S, 0))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 1), FRR1(R1NF({Bwd(0)}), 1))}));
  EXPECT_TRUE(fails({st(0, IRR1(R1NF({Fwd(5)}), 0), FRR1(R1NF({Fwd(5)}), 0))}));
}

TEST_F(Inferences, IRR2OrdersTheTracksByVariable) {
  const Rr2_rel R = r2Step({Fwd(2)}); // f(a) -> g(a, a) anywhere
  Step_result r01 = last({st(0, IRR2(R, 0, 1), FRR2(R, 0, 1))});
  Step_result r10 = last({st(0, IRR2(R, 1, 0), FRR2(R, 1, 0))});
  EXPECT_EQ(r01.track_vars(), (std::vector<Nat>{0, 1}));
  EXPECT_EQ(r10.track_vars(), (std::vector<Nat>{0, 1}));
  EXPECT_TRUE(accepts_tuple(r01.reg(), {fa, gaa}));
  EXPECT_FALSE(accepts_tuple(r01.reg(), {gaa, fa}));
  EXPECT_TRUE(accepts_tuple(r10.reg(), {gaa, fa}));
  EXPECT_FALSE(accepts_tuple(r10.reg(), {fa, gaa}));
  EXPECT_TRUE(fails({st(0, IRR2(R, 0, 1), FRR2(R, 1, 0))}));
  EXPECT_TRUE(fails({st(0, IRR2(R, 0, 1), FRR2(r2Step({Fwd(1)}), 0, 1))}));
  EXPECT_TRUE(fails({st(0, IRR2(R, 0, 1), FRR1(S, 0))}));
  EXPECT_TRUE(fails({st(0, IRR2(r2Step({Fwd(4)}), 0, 1), FRR2(r2Step({Fwd(4)}), 0, 1))}));
}

TEST_F(Inferences, IRR2OnOneVariableIsTheDiagonal) {
  Step_result prod = last({st(0, IRR2(R2Prod(S, T), 2, 2), FRR2(R2Prod(S, T), 2, 2))});
  EXPECT_EQ(prod.track_vars(), std::vector<Nat>{2});
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(prod.reg(), {t}), in_S(t) && in_T(t));
  Step_result eq = last({st(0, IRR2(r2Eq(), 0, 0), FRR2(r2Eq(), 0, 0))});
  for (const auto& t : terms)
    EXPECT_TRUE(accepts_tuple(eq.reg(), {t}));
  // One step f(a) -> g(a, a) never relates a term to itself.
  Step_result step = last({st(0, IRR2(r2Step({Fwd(2)}), 0, 0), FRR2(r2Step({Fwd(2)}), 0, 0))});
  for (const auto& t : terms)
    EXPECT_FALSE(accepts_tuple(step.reg(), {t}));
  // The diagonal of a pair automaton with the pairs (a, a) and (a, b).
  const Symbol sa = sym("a"), sb = sym("b");
  std::vector<Ta_rule<Nat, Pair_symbol>> rs{
      TA_rule(Pair_symbol{sa, sa}, std::vector<Nat>{}, Nat(0)),
      TA_rule(Pair_symbol{sa, sb}, std::vector<Nat>{}, Nat(0))};
  const Rr2_reg ab = make_reg(
      nats({0}), TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_list(rs), FSet<std::pair<Nat, Nat>>()));
  const Signature sig_ab = signature_of({{"a", 0}, {"b", 0}});
  const auto id = build_rr2_reg(sig_ab, {}, r2Eq());
  ASSERT_TRUE(id.has_value());
  const Tuple_reg d = track_diagonal_reg(ab, *id);
  EXPECT_TRUE(accepts_tuple(d, {tm("a")}));
  EXPECT_FALSE(accepts_tuple(d, {tm("b")}));
}

// The dense replay reads x R x off the transducer's dense step automaton, the reference replay
// multiplies the pair automaton with the identity: the same terms, for random systems (unary and
// binary symbols, variables or ground), every position and extension of a step, its closure over
// one and both directions, and a join. The chain c0 -> c1 -> c2 -> c3 closed has several final
// states of the root step that share constants (merged in the dense form): no term reaches itself,
// nor in its ring c3 -> c0.
TEST(InferencesDiagonal, DenseAgreesWithTheReference) {
  const Brute_signature bsig{{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  const Signature sig = signature_of(bsig);
  const Gtt_rel step = ARoot({Fwd(Nat(0))});
  const Gtt_rel closure = GTrancl(step);
  const Gtt_rel gtts[] = {step, closure, GTrancl(ARoot({Fwd(Nat(0)), Bwd(Nat(0))})),
                          GComp(closure, GInv(closure))};
  auto same = [&](const Brute_signature& bs, const Signature& sg, const Rule_sets& rs,
                  const Rr2_rel& r) {
    const std::vector<Step> steps{st(0, IRR2(r, 0, 0), FRR2(r, 0, 0))};
    Check_env dense{sg, rs}, ref{sg, rs, Check_options{true}};
    const std::optional<Results> got = run_steps(dense, steps), want = run_steps(ref, steps);
    EXPECT_EQ(got.has_value(), want.has_value());
    std::size_t accepted = 0;
    if (got && want)
      for (const auto& t : terms_up_to(bs, 3)) {
        const bool w = accepts_tuple(want->back().reg(), {t});
        accepted += w;
        EXPECT_EQ(accepts_tuple(got->back().reg(), {t}), w);
      }
    return accepted;
  };
  std::mt19937 rng(2718);
  std::size_t nonempty = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, round % 2 == 1))};
    for (Pos_step pos : {PRoot, PNonRoot, PAny})
      for (Ext_step ext : {ESingle, EParallel, EStrictParallel})
        nonempty += same(bsig, sig, rs, R2GTT_Rel(gtts[round % 4], pos, ext)) > 0;
  }
  EXPECT_GT(nonempty, 40u);
  const Brute_signature chain_sig{{"c0", 0}, {"c1", 0}, {"c2", 0}, {"c3", 0}, {"f", 1}};
  std::vector<Trs_rule> chain{trs_rule(tfun("c0"), tfun("c1")), trs_rule(tfun("c1"), tfun("c2")),
                              trs_rule(tfun("c2"), tfun("c3"))};
  for (bool ring : {false, true}) {
    if (ring) chain.push_back(trs_rule(tfun("c3"), tfun("c0")));
    for (const Brute_signature& bs :
         {chain_sig, Brute_signature(chain_sig.begin(), chain_sig.end() - 1)})
      for (Pos_step pos : {PRoot, PAny})
        for (Ext_step ext : {ESingle, EParallel, EStrictParallel}) {
          const std::size_t n =
              same(bs, signature_of(bs), Rule_sets{trs(chain)}, R2GTT_Rel(closure, pos, ext));
          EXPECT_EQ(n > 0, ring || ext == EParallel) << ring << " " << int(pos) << int(ext);
        }
  }
}

TEST_F(Inferences, IAndAndIOr) {
  const Formula s0 = FRR1(S, 0), t1 = FRR1(T, 1), t0 = FRR1(T, 0);
  const std::vector<Step> base{st(0, IRR1(S, 0), s0), st(1, IRR1(T, 1), t1), st(2, IRR1(T, 0), t0)};
  auto with = [&](Step s) {
    std::vector<Step> v = base;
    v.push_back(std::move(s));
    return v;
  };
  Step_result and01 = last(with(st(3, IAnd({0, 1}), FAnd({s0, t1}))));
  EXPECT_EQ(and01.track_vars(), (std::vector<Nat>{0, 1}));
  Step_result and10 = last(with(st(3, IAnd({1, 0}), FAnd({t1, s0}))));
  EXPECT_EQ(and10.track_vars(), (std::vector<Nat>{0, 1}));
  Step_result or01 = last(with(st(3, IOr({0, 1}), FOr({s0, t1}))));
  EXPECT_EQ(or01.track_vars(), (std::vector<Nat>{0, 1}));
  for (const auto& x : terms)
    for (const auto& y : terms) {
      EXPECT_EQ(accepts_tuple(and01.reg(), {x, y}), in_S(x) && in_T(y));
      EXPECT_EQ(accepts_tuple(and10.reg(), {x, y}), in_S(x) && in_T(y));
      EXPECT_EQ(accepts_tuple(or01.reg(), {x, y}), in_S(x) || in_T(y));
    }
  Step_result same = last(with(st(3, IAnd({0, 2}), FAnd({s0, t0}))));
  EXPECT_EQ(same.track_vars(), std::vector<Nat>{0});
  for (const auto& x : terms)
    EXPECT_EQ(accepts_tuple(same.reg(), {x}), in_S(x) && in_T(x));
  Step_result twice = last(with(st(3, IAnd({0, 0}), FAnd({s0, s0}))));
  for (const auto& x : terms)
    EXPECT_EQ(accepts_tuple(twice.reg(), {x}), in_S(x));

  Step_result none_and = last(with(st(3, IAnd({}), fTrue())));
  EXPECT_TRUE(none_and.track_vars().empty());
  EXPECT_FALSE(reg_language_empty(none_and.reg()));
  Step_result none_or = last(with(st(3, IOr({}), fFalse())));
  EXPECT_TRUE(none_or.track_vars().empty());
  EXPECT_TRUE(reg_language_empty(none_or.reg()));

  EXPECT_TRUE(fails(with(st(3, IAnd({0, 1}), FAnd({t1, s0})))));
  EXPECT_TRUE(fails(with(st(3, IAnd({0, 0}), FAnd({s0})))));
  EXPECT_TRUE(fails(with(st(3, IOr({0, 3}), FOr({s0, s0})))));
  EXPECT_TRUE(fails(with(st(3, IAnd({0}), s0))));
  EXPECT_TRUE(fails(with(st(3, IOr({0, 1}), FAnd({s0, t1})))));
}

TEST_F(Inferences, PremisesWithEpsilonPairsKeepTheirRuns) {
  // a reaches 0 and, through the pair (0, 1), the final state 1; f(a) reaches 2 only.
  auto with_eps = [](std::vector<Ta_rule<Nat, List_symbol>> rs, std::vector<std::pair<int, int>> e,
                     std::vector<int> fin) {
    return make_reg(
        nats(std::move(fin)),
        TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(rs)), eps(std::move(e))));
  };
  const Tuple_reg a_eps = with_eps({lrule({"a"}, {}, 0)}, {{0, 1}}, {1});
  const Tuple_reg a_or_fa =
      with_eps({lrule({"a"}, {}, 3), lrule({"f"}, {3}, 2)}, {{2, 4}, {3, 4}}, {4});
  const Formula p = FRR1(S, 0), q = FRR1(T, 0), r = FRR1(S, 1);
  Results rs{given(p, {0}, a_eps), given(q, {0}, a_or_fa), given(r, {1}, a_eps)};
  Check_result both = check_iand(env, 3, FAnd({p, q}), {0, 1}, rs);
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(accepts_tuple(both->reg(), {a}));
  EXPECT_FALSE(accepts_tuple(both->reg(), {fa}));
  Check_result wide = check_iand(env, 3, FAnd({q, r}), {1, 2}, rs);
  ASSERT_TRUE(wide.has_value());
  EXPECT_TRUE(accepts_tuple(wide->reg(), {fa, a}));
  EXPECT_FALSE(accepts_tuple(wide->reg(), {fa, fa}));
  Check_result either = check_ior(env, 3, FOr({p, q}), {0, 1}, rs);
  ASSERT_TRUE(either.has_value());
  EXPECT_TRUE(accepts_tuple(either->reg(), {fa}));
  EXPECT_FALSE(accepts_tuple(either->reg(), {gaa}));
}

TEST_F(Inferences, CommonTracks) {
  const Formula x0 = FRR1(S, 0), x2 = FRR1(T, 2), pair02 = FRR2(R2Prod(S, T), 0, 2);
  Step_result r1 = last({st(0, IRR1(S, 0), x0), st(1, IRR2(R2Prod(S, T), 0, 2), pair02),
                         st(2, IAnd({0, 1}), FAnd({x0, pair02}))});
  EXPECT_EQ(r1.track_vars(), (std::vector<Nat>{0, 2}));
  Step_result r2 =
      last({st(0, IRR1(T, 2), x2), st(1, IRR1(S, 0), x0), st(2, IOr({0, 1}), FOr({x2, x0}))});
  EXPECT_EQ(r2.track_vars(), (std::vector<Nat>{0, 2}));
  for (const auto& x : terms)
    for (const auto& y : terms)
      EXPECT_EQ(accepts_tuple(r2.reg(), {x, y}), in_S(x) || in_T(y));
}

// A conjunction naming another through a double negation takes over its conjuncts: the inner
// conjunction, the negations and the complement of T are never built, and the negated premise
// that only the outer positive premise covers is subtracted.
TEST_F(Inferences, NestedConjunctionsArePlannedAsOne) {
  const Formula s1 = FRR1(S, 1), t0 = FRR1(T, 0), s0 = FRR1(S, 0);
  const Formula inner = FAnd({s1, FNot(t0)});
  auto rs = run({st(0, IRR1(S, 1), s1), st(1, IRR1(T, 0), t0), st(2, INot(1), FNot(t0)),
                 st(3, IAnd({0, 2}), inner), st(4, INot(3), FNot(inner)),
                 st(5, INot(4), FNot(FNot(inner))), st(6, IRR1(S, 0), s0),
                 st(7, IAnd({5, 6}), FAnd({FNot(FNot(inner)), s0}))});
  ASSERT_TRUE(rs.has_value());
  const Step_result& outer = rs->back();
  EXPECT_EQ(outer.track_vars(), (std::vector<Nat>{0, 1}));
  for (const auto& x : terms)
    for (const auto& y : terms)
      EXPECT_EQ(accepts_tuple(outer.reg(), {x, y}), in_S(x) && !in_T(x) && in_S(y));
  for (std::size_t i : {2, 3, 4, 5})
    EXPECT_FALSE((*rs)[i].tracked->reg->is_built()) << "step " << i;
}

TEST_F(Inferences, IExistsCases) {
  const Rr2_rel R = r2Step({Fwd(2)}); // f(a) -> g(a, a) anywhere
  const Formula r01 = FRR2(R, 0, 1), r10 = FRR2(R, 1, 0);
  // Some s with (s, t) in R: t has g(a, a) where s has f(a).
  Step_result e01 = last({st(0, IRR2(R, 0, 1), r01), st(1, IExists(0), FExists(r01))});
  EXPECT_EQ(e01.track_vars(), std::vector<Nat>{0});
  for (const auto& t : terms)
    EXPECT_EQ(
        accepts_tuple(e01.reg(), {t}), has(t, "g") && [&] {
          // g(a, a) occurs in t
          std::vector<const Tm<Symbol>*> st{&t};
          while (!st.empty()) {
            const Tm<Symbol>* u = st.back();
            st.pop_back();
            if (u->f == sym("g") && u->kids[0].f == sym("a") && u->kids[1].f == sym("a"))
              return true;
            for (const auto& k : u->kids)
              st.push_back(&k);
          }
          return false;
        }());
  // Some s with (t, s) in R: t has f(a).
  Step_result e10 = last({st(0, IRR2(R, 1, 0), r10), st(1, IExists(0), FExists(r10))});
  for (const auto& t : terms) {
    bool fa_in = false;
    std::vector<const Tm<Symbol>*> stk{&t};
    while (!stk.empty()) {
      const Tm<Symbol>* u = stk.back();
      stk.pop_back();
      fa_in = fa_in || (u->f == sym("f") && u->kids[0].f == sym("a"));
      for (const auto& k : u->kids)
        stk.push_back(&k);
    }
    EXPECT_EQ(accepts_tuple(e10.reg(), {t}), fa_in);
  }
  // An empty relation gives a closed, empty result.
  const Rr2_rel none = r2Step({Fwd(3)});
  Step_result empty = last(
      {st(0, IRR2(none, 0, 3), FRR2(none, 0, 3)), st(1, IExists(0), FExists(FRR2(none, 0, 3)))});
  EXPECT_TRUE(empty.track_vars().empty());
  EXPECT_TRUE(reg_language_empty(empty.reg()));
  // No track of variable 0: the same automaton, the variables shifted.
  const Formula p12 = FRR2(R2Prod(S, T), 1, 2);
  auto rs = run({st(0, IRR2(R2Prod(S, T), 1, 2), p12), st(1, IExists(0), FExists(p12))});
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ((*rs)[1].track_vars(), (std::vector<Nat>{0, 1}));
  EXPECT_EQ((*rs)[1].tracked->reg, (*rs)[0].tracked->reg);
  // Only variable 0: the closed true result.
  Step_result closed =
      last({st(0, IRR1(S, 0), FRR1(S, 0)), st(1, IExists(0), FExists(FRR1(S, 0)))});
  EXPECT_EQ(closed.tracked, env.zero_track_result());
  // Variables 0 and 2 give variable 1.
  const Formula p02 = FRR2(R2Prod(S, T), 0, 2);
  Step_result e02 = last({st(0, IRR2(R2Prod(S, T), 0, 2), p02), st(1, IExists(0), FExists(p02))});
  EXPECT_EQ(e02.track_vars(), std::vector<Nat>{1});
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(e02.reg(), {t}), in_T(t));
  // A closed premise is taken over.
  auto closed2 = run({st(0, IAnd({}), fTrue()), st(1, IExists(0), FExists(fTrue()))});
  ASSERT_TRUE(closed2.has_value());
  EXPECT_EQ((*closed2)[1].tracked, (*closed2)[0].tracked);

  EXPECT_TRUE(fails({st(0, IRR1(S, 0), FRR1(S, 0)), st(1, IExists(0), FForall(FRR1(S, 0)))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), FRR1(S, 0)), st(1, IExists(0), FExists(FRR1(S, 1)))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), FRR1(S, 0)), st(1, IExists(1), FExists(FRR1(S, 0)))}));
}

TEST_F(Inferences, DropFirstTrack) {
  // The one tuple (f(a), b): the rule [a, -] -> 0 only reads the dropped track.
  const Tuple_reg a1 = treg({1}, {lrule({"a", "-"}, {}, 0), lrule({"f", "b"}, {0}, 1)});
  const Tuple_reg d = drop_first_track(a1);
  const auto want = FSet<Ta_rule<Nat, List_symbol>>::from_list({lrule({"b"}, {}, 0)});
  EXPECT_TRUE(d.ta.rules == want);
  EXPECT_TRUE(d.fin == nats({0}));
  // Trimmed first: state 1 is reached only through the unreachable state 5, so the tuple
  // (f(a), b) is not accepted and the language is empty. Erasing the track without trimming
  // would drop the argument 1 and accept (b).
  const Tuple_reg dead = treg({2}, {lrule({"a", "-"}, {5}, 1), lrule({"f", "b"}, {1}, 2)});
  EXPECT_TRUE(reg_language_empty(drop_first_track(dead)));
  // The same through IExists, with a premise that also accepts (a, a): only (a) comes out.
  const Tuple_reg untrimmed = treg(
      {2, 3}, {lrule({"a", "-"}, {5}, 1), lrule({"f", "b"}, {1}, 2), lrule({"a", "a"}, {}, 3)});
  const Formula phi = FRR2(r2Eq(), 0, 1);
  Results rs{given(phi, {0, 1}, untrimmed)};
  Check_result r = check_iexists(env, 1, FExists(phi), 0, rs);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->track_vars(), std::vector<Nat>{0});
  EXPECT_TRUE(accepts_tuple(r->reg(), {tm("a")}));
  EXPECT_FALSE(accepts_tuple(r->reg(), {tm("b")}));
}

TEST_F(Inferences, INot) {
  const Formula s0 = FRR1(S, 0);
  Step_result n = last({st(0, IRR1(S, 0), s0), st(1, INot(0), FNot(s0))});
  EXPECT_EQ(n.track_vars(), std::vector<Nat>{0});
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(n.reg(), {t}), !in_S(t));
  Step_result nn =
      last({st(0, IRR1(S, 0), s0), st(1, INot(0), FNot(s0)), st(2, INot(1), FNot(FNot(s0)))});
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(nn.reg(), {t}), in_S(t));
  // Two tracks, the order of the premise's kept.
  const Formula p = FRR2(R2Prod(S, T), 1, 0);
  Step_result n2 = last({st(0, IRR2(R2Prod(S, T), 1, 0), p), st(1, INot(0), FNot(p))});
  EXPECT_EQ(n2.track_vars(), (std::vector<Nat>{0, 1}));
  for (const auto& x : terms)
    for (const auto& y : terms)
      EXPECT_EQ(accepts_tuple(n2.reg(), {x, y}), !(in_S(y) && in_T(x)));
  // Closed premises.
  Step_result not_true = last({st(0, IAnd({}), fTrue()), st(1, INot(0), FNot(fTrue()))});
  EXPECT_TRUE(reg_language_empty(not_true.reg()));
  Step_result not_false = last({st(0, IOr({}), fFalse()), st(1, INot(0), FNot(fFalse()))});
  EXPECT_FALSE(reg_language_empty(not_false.reg()));
  // A premise with rules outside the signature and an epsilon pair.
  const Tuple_reg odd =
      make_reg(nats({1}), TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(
                                 {lrule({"a"}, {}, 0), lrule({"h"}, {0}, 1), lrule({"f"}, {0}, 2)}),
                             eps({{2, 1}})));
  Results rs{given(s0, {0}, odd)};
  Check_result r = check_inot(env, 1, FNot(s0), 0, rs);
  ASSERT_TRUE(r.has_value());
  for (const auto& t : terms)
    EXPECT_EQ(accepts_tuple(r->reg(), {t}), !(t.f == sym("f") && t.kids[0].f == sym("a")));
  EXPECT_TRUE(r->reg().ta.eps.empty());

  EXPECT_TRUE(fails({st(0, IRR1(S, 0), s0), st(1, INot(1), FNot(s0))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), s0), st(1, INot(0), FNot(FRR1(T, 0)))}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), s0), st(1, INot(0), s0)}));
}

TEST_F(Inferences, INNFPlus) {
  const Formula a0 = FRR1(S, 0), b1 = FRR1(T, 1), a1 = FRR1(S, 1);
  const std::vector<Step> base{st(0, IRR1(S, 0), a0), st(1, IRR1(T, 1), b1),
                               st(2, IAnd({0, 1}), FAnd({a0, b1}))};
  auto with = [&](std::vector<Step> more) {
    std::vector<Step> v = base;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  auto rs = run(with({st(3, INNFPlus(2), FAnd({b1, a0}))}));
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ((*rs)[3].tracked, (*rs)[2].tracked); // the premise's pair itself
  EXPECT_FALSE(fails(with(
      {st(3, IOr({0, 1}), FOr({a0, b1})), st(4, INNFPlus(3), FNot(FAnd({FNot(a0), FNot(b1)})))})));
  EXPECT_FALSE(fails(with({st(3, INNFPlus(0), FNot(FNot(a0)))})));
  EXPECT_FALSE(fails(with({st(3, INNFPlus(0), FAnd({a0, fTrue()}))})));
  EXPECT_TRUE(fails(with({st(3, INNFPlus(0), a1)})));
  EXPECT_TRUE(fails(with({st(3, INNFPlus(3), FAnd({b1, a0}))})));
  EXPECT_TRUE(fails(with({st(3, INNFPlus(2), FOr({a0, b1}))})));
}

TEST_F(Inferences, IRenameAndIReplAreNeverAccepted) {
  const Formula a0 = FRR1(S, 0);
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), a0), st(1, IRename(0, {0}), a0)}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), a0), st(1, IRepl(EDistribAndOr, {}, 0), a0)}));
  EXPECT_TRUE(fails({st(0, IRR1(S, 0), a0), st(1, IRepl(EDistribOrAnd, {0}, 0), a0)}));
}

} // namespace
} // namespace quorlin::zep::test
