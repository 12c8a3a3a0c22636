// Tuple automata: the automata of all n-tuples and the alignment of premises, by membership of
// tuples of small terms.
#include "checker/relations/tuple.hpp"

#include "checker/automata/combine.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/pair_ops.hpp"
#include "tests/checker/automata/lift_maybe_reference.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorlin::zep::test {
namespace {

using TRule = Ta_rule<Nat, List_symbol>;
// The list symbol with one present track: track("f") is [f], the label a one-tuple puts on a node
// whose symbol is f.
List_symbol track(const char* f) { return List_symbol{Opt_symbol(sym(f))}; }

TEST(AllTuples, NoTracksAndOneTrack) {
  // With no tracks the signature plays no part. Both the full and the empty one must give a single
  // rule that reads the empty list into state 0, which is final.
  for (const Brute_signature& s : {small_sig(), Brute_signature{}}) {
    const auto [fin, ta] = reg_of_ta_helper(signature_of(s), Nat(0));
    EXPECT_EQ(fin, nats({0}));
    EXPECT_EQ(ta.rules, FSet<TRule>::singleton(TA_rule(List_symbol{}, std::vector<Nat>{}, Nat(0))));
    EXPECT_TRUE(ta.eps.empty());
  }
  // With one track every symbol gives one rule over state 0 alone, and the arity fixes its
  // arguments: a/0 takes none, f/1 takes one.
  const auto [fin, ta] = reg_of_ta_helper(signature_of({{"a", 0}, {"f", 1}}), Nat(1));
  EXPECT_EQ(fin, nats({0}));
  EXPECT_EQ(ta.rules,
            FSet<TRule>::from_list({TA_rule(track("a"), std::vector<Nat>{}, Nat(0)),
                                    TA_rule(track("f"), std::vector<Nat>{Nat(0)}, Nat(0))}));
  // An empty signature has no ground terms, so here even the final state must be gone, unlike the
  // zero-track case above.
  const auto [fin0, ta0] = reg_of_ta_helper(Signature(), Nat(1));
  EXPECT_TRUE(fin0.empty());
  EXPECT_TRUE(ta0.rules.empty());
}

// Every tuple of small terms, and no list symbol of the wrong length.
TEST(AllTuples, AcceptEveryTuple) {
  const Brute_signature s = small_sig();
  const Universe u(s, 2);
  for (int n = 2; n <= 3; ++n) {
    const Tuple_reg r = all_tuples_reg(signature_of(s), Nat(n));
    for (const auto& rl : r.ta.rules)
      ASSERT_EQ(rl.sym.size(), static_cast<std::size_t>(n));
    // An odometer with one index into u.terms per track, the first turning fastest. With two
    // tracks and three terms it would run (0,0), (1,0), (2,0), (0,1) and so on.
    std::vector<std::size_t> pick(n, 0);
    for (;;) {
      std::vector<Tm<Symbol>> ts;
      for (std::size_t i : pick)
        ts.push_back(u.terms[i]);
      ASSERT_TRUE(accepts_tuple(r, ts)) << n;
      std::size_t k = 0;
      // An index that reaches u.size() goes back to 0 and carries into the next one. When all of
      // them wrap, k ends at n and the walk is complete.
      while (k < pick.size() && ++pick[k] == u.size())
        pick[k++] = 0;
      if (k == pick.size()) break;
    }
  }
  // The pair (a, f(a)): root [a, f], one argument [absent, a].
  const Tuple_reg two = all_tuples_reg(signature_of({{"a", 0}, {"f", 1}}), Nat(2));
  // The term a has no argument, so its track is nullopt in the child, while the argument of f(a)
  // fills the second track there. The child is needed as long as one track still has a node.
  const Tm<List_symbol> encoded{
      List_symbol{Opt_symbol(sym("a")), Opt_symbol(sym("f"))},
      {Tm<List_symbol>{List_symbol{std::nullopt, Opt_symbol(sym("a"))}, {}}}};
  EXPECT_TRUE(accepts(two, encoded));
}

TEST(AlignPremise, TracksFollowTheVariables) {
  const Signature sig = signature_of(small_sig());
  const Universe u(small_sig(), 2);
  // Premise on variables [0, 2]: the pairs whose first term is a; premise on [1, 2]: the pairs
  // whose second term is a.
  const Rr1_reg just_a = reg({0}, {rule("a", {}, 0)});
  // just_a accepts the single term a. This one accepts every term built from a, f and g, because
  // each rule leads back to the final state 0.
  const Rr1_reg all = reg({0}, {rule("a", {}, 0), rule("f", {0}, 0), rule("g", {0, 0}, 0)});
  // Turns each pair symbol into a list of two tracks. Arguments, targets, epsilon rules and final
  // states are carried over, so only the spelling of the symbols changes.
  auto as_tracks = [](const Rr2_reg& p) {
    std::vector<TRule> rules;
    for (const auto& r : p.ta.rules)
      rules.push_back(TA_rule(List_symbol{r.sym.first, r.sym.second}, r.args, r.target));
    return make_reg(p.fin, TA(FSet<TRule>::from_list(std::move(rules)), p.ta.eps));
  };
  const Premise first{Formula(), {{Nat(0), Nat(2)}, as_tracks(product_pair_reg(just_a, all))}};
  const Premise second{Formula(), {{Nat(1), Nat(2)}, as_tracks(product_pair_reg(all, just_a))}};
  // Variable 2 occurs in both premises but once in the union, and the automata come back in the
  // order of the premises.
  const auto [vars, regs] = reg_of_ta_helper2(sig, {first, second});
  EXPECT_EQ(vars, (std::vector<Nat>{Nat(0), Nat(1), Nat(2)}));
  ASSERT_EQ(regs.size(), 2u);
  for (const auto& s : u.terms)
    for (const auto& t : u.terms)
      for (const auto& v : u.terms) {
        const std::vector<Tm<Symbol>> tuple{s, t, v};
        // Variable 1 is not in the first premise and its second track takes any term, so
        // acceptance may depend on s alone. The second automaton likewise depends on v alone.
        ASSERT_EQ(accepts_tuple(regs[0], tuple), show(s) == "a") << show(s) << show(t) << show(v);
        ASSERT_EQ(accepts_tuple(regs[1], tuple), show(v) == "a") << show(s) << show(t) << show(v);
      }
  // Already over the union: rebuilt with no added tracks, same language.
  const Tuple_reg same = align_premise(sig, {Nat(0), Nat(2)}, first);
  for (const auto& s : u.terms)
    for (const auto& t : u.terms)
      ASSERT_EQ(accepts_tuple(same, {s, t}), show(s) == "a");
  // Without premises the union of variables is empty and there is nothing to align.
  const auto [no_vars, no_regs] = reg_of_ta_helper2(sig, {});
  EXPECT_TRUE(no_vars.empty());
  EXPECT_TRUE(no_regs.empty());
}

} // namespace
} // namespace quorlin::zep::test

namespace quorlin::zep::test {
namespace {

// The pair automaton over pairs of optional states, as the construction is defined: the
// reference the encoded construction must equal exactly.
template <class Fn>
Tuple_reg reference_lift(const Tuple_reg& left, const Tuple_reg& right, const Fn& to_tracks) {
  // The symbols here are pairs of optional track lists: a side is absent at nodes that only the
  // other side's tuple has.
  const auto p = lift_ta_maybe(left, right);
  using State = typename decltype(p.fin)::value_type;
  std::vector<Ta_rule<State, List_symbol>> rules;
  for (const auto& r : p.ta.rules)
    rules.push_back(TA_rule(to_tracks(r.sym), r.args, r.target));
  // Trimming comes before relabelling because the callers compare with ==, state numbers included,
  // and the numbers depend on which states are left.
  return relabel_ta(trim_reg(make_reg(
      p.fin, TA(FSet<Ta_rule<State, List_symbol>>::from_list(std::move(rules)), p.ta.eps))));
}

TEST(AllTuples, SameAutomataAsOverPairStates) {
  for (const Brute_signature& s : {small_sig(), Brute_signature{{"a", 0}, {"b", 0}}}) {
    const Signature sig = signature_of(s);
    // Grown by one track per round: the reference for n puts a new single track in front of the
    // reference for n - 1, so each round builds on the last.
    Tuple_reg want = all_tuples_reg(sig, Nat(1));
    for (int n = 2; n <= 4; ++n) {
      want = reference_lift(all_tuples_reg(sig, Nat(1)), want,
                            [n](const std::pair<Opt_list_symbol, Opt_list_symbol>& x) {
                              // An absent side becomes as many absent tracks as its width. For n =
                              // 3, an absent left side and [a, f] on the right give [absent, a,
                              // f].
                              return pad_symbol_lists(Nat(1), Nat(n - 1), x.first, x.second);
                            });
      EXPECT_EQ(all_tuples_reg(sig, Nat(n)), want) << n;
    }
  }
}

// Random one- and two-track automata (with epsilon pairs and unmentioned final states) aligned
// over three variables.
TEST(AlignPremise, SameAutomataAsOverPairStates) {
  std::mt19937 gen(5);
  const Signature sig = signature_of(small_signature());
  for (int round = 0; round < 20; ++round) {
    const Rr1_reg x = random_reg(gen, 4, 2, round % 2 == 0);
    Tuple_reg one = single_track(x);
    one.fin = sup_set(one.fin, nats({9}));
    // Over the rounds the premise's variable takes the first, middle and last place in turn.
    const std::vector<Nat> vs{Nat(round % 3)};
    const std::vector<Nat> vars{Nat(0), Nat(1), Nat(2)};
    // The two remaining variables in ascending order, which decides where each free track goes
    // below.
    std::vector<Nat> missing;
    for (const Nat& v : vars)
      if (!(v == vs[0])) missing.push_back(v);
    const Tuple_reg want =
        reference_lift(one, all_tuples_reg(sig, Nat(2)),
                       [&](const std::pair<Opt_list_symbol, Opt_list_symbol>& s) {
                         const List_symbol p = pad_symbol_lists(Nat(1), Nat(2), s.first, s.second);
                         List_symbol out(3);
                         // The padded list has the premise's track first and the free ones after
                         // it, so it must be spread to the variables' places. In round 1 vs is [1]
                         // and missing is [0, 2]: p[0] goes to place 1, p[1] to place 0 and p[2]
                         // to place 2.
                         out[vs[0].to_size()] = p[0];
                         out[missing[0].to_size()] = p[1];
                         out[missing[1].to_size()] = p[2];
                         return out;
                       });
    EXPECT_EQ(align_premise(sig, vars, Premise{Formula(), {vs, one}}), want) << round;
  }
}

} // namespace
} // namespace quorlin::zep::test
