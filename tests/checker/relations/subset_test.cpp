#include "checker/relations/difference.hpp"
#include "checker/relations/subset_named.hpp"

#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/print.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

using S = Subset_state<Nat>;

S set_of(std::vector<int> xs) { return S{nats(std::move(xs))}; }

TEST(SubsetAutomaton, WorkedExampleOfTheCompletion) {
  // a -> 0, f(0) -> 0 completed with the sink 0 (here: a -> 1 for B's state and sink 0).
  const Reg<Nat, Symbol> c = reg({}, {rule("a", {}, 0), rule("f", {0}, 0), rule("a", {}, 1)});
  const auto [sets, rs] = subset_automaton(c.ta.rules, c.ta.eps);
  const S s1 = set_of({0, 1}), s2 = set_of({0});
  EXPECT_EQ(sets, (FSet<S>::from_list({s1, s2})));
  using R = Ta_rule<S, Symbol>;
  EXPECT_EQ(rs, (FSet<R>::from_list({TA_rule(sym("a"), std::vector<S>{}, s1),
                                     TA_rule(sym("f"), std::vector<S>{s1}, s2),
                                     TA_rule(sym("f"), std::vector<S>{s2}, s2)})));
  // {0} is a proper prefix of {0, 1}: it comes first.
  EXPECT_EQ(sets.elements().front(), s2);
  EXPECT_EQ(subset_reachable_sets(c.ta.rules, c.ta.eps), sets);
  EXPECT_EQ(subset_rules(c.ta.rules, c.ta.eps, sets), rs);
}

TEST(SubsetAutomaton, EdgeCases) {
  // No constant rule: nothing is reachable.
  const Reg<Nat, Symbol> no_const = reg({}, {rule("f", {0}, 1)});
  EXPECT_TRUE(subset_automaton(no_const.ta.rules, no_const.ta.eps).first.empty());
  EXPECT_TRUE(subset_automaton(no_const.ta.rules, no_const.ta.eps).second.empty());
  // A constant whose target has an epsilon pair leading on: the closure is in the start set.
  const Reg<Nat, Symbol> chain = reg({}, {rule("a", {}, 0)}, {{0, 1}, {1, 2}});
  EXPECT_EQ(subset_reachable_sets(chain.ta.rules, chain.ta.eps),
            FSet<S>::singleton(set_of({0, 1, 2})));
  // A rule that no tuple of reachable sets matches contributes nothing; an empty target gives
  // no rule; the same symbol with two arities matches each arity on its own.
  const Reg<Nat, Symbol> arities =
      reg({}, {rule("a", {}, 0), rule("g", {0}, 1), rule("g", {0, 0}, 2), rule("g", {3, 3}, 4)});
  using R = Ta_rule<S, Symbol>;
  const auto [sets, rs] = subset_automaton(arities.ta.rules, arities.ta.eps);
  EXPECT_EQ(sets, (FSet<S>::from_list({set_of({0}), set_of({1}), set_of({2})})));
  EXPECT_EQ(rs, (FSet<R>::from_list(
                    {TA_rule(sym("a"), std::vector<S>{}, set_of({0})),
                     TA_rule(sym("g"), std::vector<S>{set_of({0})}, set_of({1})),
                     TA_rule(sym("g"), std::vector<S>{set_of({0}), set_of({0})}, set_of({2}))})));
  // Two tuples with one target: two rules, one state.
  const Reg<Nat, Symbol> two =
      reg({}, {rule("a", {}, 0), rule("b", {}, 1), rule("f", {0}, 2), rule("f", {1}, 2)});
  const auto two_rules = subset_automaton(two.ta.rules, two.ta.eps).second;
  EXPECT_EQ(two_rules.size(), 4u);
  EXPECT_EQ(subset_reachable_sets(two.ta.rules, two.ta.eps).size(), 3u);
}

TEST(SubsetSuccessors, TuplesHoldingTheNewSet) {
  // g of arity 2 over the visited {S1} and the new S2: [S2, S1], [S1, S2], [S2, S2].
  const Reg<Nat, Symbol> c = reg({}, {rule("a", {}, 0), rule("b", {}, 1), rule("g", {0, 1}, 2),
                                      rule("g", {1, 0}, 3), rule("g", {1, 1}, 4)});
  const S s1 = set_of({0}), s2 = set_of({1});
  const auto succ = subset_successors(c.ta.rules, c.ta.eps, s2, FSet<S>::singleton(s1));
  // Tuples ascending: [S1, S2], [S2, S1], [S2, S2].
  EXPECT_EQ(succ, (std::vector<S>{set_of({2}), set_of({3}), set_of({4})}));
  // With only S1 visited as the new set, only [S1, S1] is tried, and its target is empty.
  EXPECT_TRUE(subset_successors(c.ta.rules, c.ta.eps, s1, FSet<S>()).empty());
}

// The deterministic automaton accepts, with the sets meeting the final states as final states,
// what the input accepts; every term reaches exactly one set.
TEST(SubsetAutomaton, DeterministicAndLanguagePreserving) {
  std::mt19937 gen(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Reg<Nat, Symbol> a = random_reg(gen, 4, 2, round % 2 == 0);
    const auto [sets, rs] = subset_automaton(a.ta.rules, a.ta.eps);
    std::vector<S> fin;
    for (const S& x : sets)
      if (!inf_set(x.set, a.fin).empty()) fin.push_back(x);
    const Reg<S, Symbol> d = make_reg(FSet<S>::from_list(fin), TA(rs, FSet<std::pair<S, S>>()));
    EXPECT_EQ(subset_rules(a.ta.rules, a.ta.eps, sets), rs);
    for (const auto& t : small_terms()) {
      const FSet<Nat> reached = run(a.ta, t);
      const FSet<S> in_d = run(d.ta, t);
      ASSERT_LE(in_d.size(), 1u);
      ASSERT_EQ(in_d.empty(), reached.empty());
      if (!reached.empty()) {
        ASSERT_EQ(in_d.elements()[0].set, reached);
      }
      ASSERT_EQ(accepts(d, t), accepts(a, t));
    }
  }
}

TEST(RuleSignature, UniversalRules) {
  const Reg<Nat, Symbol> a =
      reg({}, {rule("a", {}, 0), rule("f", {0}, 1), rule("f", {1}, 1), rule("f", {0, 1}, 2)});
  using E = std::pair<Symbol, Nat>;
  const auto sig = rule_signature(a.ta.rules);
  EXPECT_EQ(sig, (FSet<E>::from_list({E(sym("a"), 0), E(sym("f"), 1), E(sym("f"), 2)})));
  using U = Ta_rule<Unit, Symbol>;
  EXPECT_EQ(universal_rules(sig),
            (FSet<U>::from_list({TA_rule(sym("a"), std::vector<Unit>{}, Unit{}),
                                 TA_rule(sym("f"), std::vector<Unit>(1), Unit{}),
                                 TA_rule(sym("f"), std::vector<Unit>(2), Unit{})})));
}

// ---- Difference ---------------------------------------------------------------------------------

TEST(RegDifference, WorkedExamples) {
  struct Case {
    std::string name;
    Reg<Nat, Symbol> a, b, expected;
  };
  const Reg<Nat, Symbol> terms = reg({0}, {rule("a", {}, 0), rule("f", {0}, 0)});
  const std::vector<Case> cases = {
      // S2 = {sink} precedes S1 = {sink, 0}: (0, S2) is 0 and (0, S1) is 1.
      {"all terms but a", terms, reg({0}, {rule("a", {}, 0)}),
       reg({0}, {rule("a", {}, 1), rule("f", {1}, 0), rule("f", {0}, 0)})},
      {"all terms minus all terms", terms, terms, reg({}, {})},
      {"A without rules", reg({0}, {}), terms, reg({}, {})},
      // Every set is final; the result is not minimised.
      {"B without final states", terms, reg({}, {rule("a", {}, 0)}),
       reg({0, 1}, {rule("a", {}, 1), rule("f", {0}, 0), rule("f", {1}, 0)})},
      {"B's final state in no rule", terms, reg({7}, {rule("a", {}, 0)}),
       reg({0, 1}, {rule("a", {}, 1), rule("f", {0}, 0), rule("f", {1}, 0)})},
      {"B's final state only in an epsilon pair", terms, reg({1}, {rule("a", {}, 0)}, {{0, 1}}),
       reg({0}, {rule("a", {}, 1), rule("f", {1}, 0), rule("f", {0}, 0)})},
      // B's rules over symbols A does not use, or uses with another arity, change nothing.
      {"B's foreign rules", terms,
       reg({0}, {rule("a", {}, 0), rule("b", {}, 1), rule("f", {1, 1}, 0), rule("g", {1}, 0)}),
       reg({0}, {rule("a", {}, 1), rule("f", {1}, 0), rule("f", {0}, 0)})},
      // A's epsilon pair survives between the pairs it induces; B accepts f(a), f(f(a)), ...
      {"A's epsilon pair", reg({1}, {rule("a", {}, 0), rule("f", {1}, 1)}, {{0, 1}}),
       reg({0}, {rule("f", {0}, 0), rule("a", {}, 1), rule("f", {1}, 0)}),
       reg({1}, {rule("a", {}, 0)}, {{0, 1}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reg_difference(c.a, c.b), c.expected);
  }
}

TEST(Rr2Difference, WorkedExampleOverPairs) {
  using PRule = Ta_rule<Nat, Pair_symbol>;
  auto pr = [](const char* f, const char* g, int target) {
    return TA_rule(Pair_symbol(Opt_symbol(sym(f)), Opt_symbol(sym(g))), std::vector<Nat>{},
                   Nat(target));
  };
  const Reg<Nat, Pair_symbol> a =
      make_reg(nats({0}), TA(FSet<PRule>::from_list({pr("a", "a", 0), pr("b", "b", 0)}),
                             FSet<std::pair<Nat, Nat>>()));
  const Reg<Nat, Pair_symbol> b = make_reg(
      nats({0}), TA(FSet<PRule>::from_list({pr("a", "a", 0)}), FSet<std::pair<Nat, Nat>>()));
  const Reg<Nat, Pair_symbol> d = rr2_difference(a, b);
  EXPECT_EQ(d, make_reg(nats({0}),
                        TA(FSet<PRule>::singleton(pr("b", "b", 0)), FSet<std::pair<Nat, Nat>>())));
  EXPECT_EQ(rr2_difference(a, a).ta.rules.size(), 0u);
  EXPECT_EQ(rr2_difference(a, a).fin.size(), 0u);
}

TEST(RegDifference, AcceptsTheDifference) {
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Reg<Nat, Symbol> a = random_reg(gen, 4, 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, 4, 3, round % 3 == 0);
    const Reg<Nat, Symbol> d = reg_difference(a, b);
    const Reg<Nat, List_symbol> dl = reg_difference(single_track(a), single_track(b));
    // Trimmed: trimming changes nothing.
    EXPECT_EQ(trim_reg(d).ta, d.ta);
    for (const auto& t : small_terms()) {
      const bool expected = accepts(a, t) && !accepts(b, t);
      ASSERT_EQ(accepts(d, t), expected);
      ASSERT_EQ(accepts_tuple(dl, {t}), expected);
    }
  }
}

// The construction from the full complement, exactly as the steps of the definition run.
Reg<Nat, Symbol> full_difference(const Reg<Nat, Symbol>& a, const Reg<Nat, Symbol>& b) {
  using C = Sum<Unit, Nat>;
  const auto sig = rule_signature(a.ta.rules);
  std::vector<Ta_rule<C, Symbol>> rc;
  for (const auto& u : universal_rules(sig))
    rc.push_back(TA_rule(u.sym, std::vector<C>(u.args.size(), C::Inl(Unit{})), C::Inl(Unit{})));
  for (const auto& r : b.ta.rules)
    if (sig.contains({r.sym, Nat(r.args.size())})) {
      std::vector<C> args;
      for (const Nat& q : r.args)
        args.push_back(C::Inr(q));
      rc.push_back(TA_rule(r.sym, args, C::Inr(r.target)));
    }
  std::vector<std::pair<C, C>> ec;
  for (const auto& [p, q] : b.ta.eps)
    ec.emplace_back(C::Inr(p), C::Inr(q));
  const auto [sets, rd] = subset_automaton(FSet<Ta_rule<C, Symbol>>::from_list(rc),
                                           FSet<std::pair<C, C>>::from_list(ec));
  std::vector<Subset_state<C>> fd;
  for (const auto& x : sets)
    if (!bex(x.set, [&](const C& c) { return c.is_inr() && b.fin.contains(c.right()); }))
      fd.push_back(x);
  const auto comp = trim_reg(make_reg(FSet<Subset_state<C>>::from_list(fd),
                                      TA(rd, FSet<std::pair<Subset_state<C>, Subset_state<C>>>())));
  const auto prod = product_automaton(a.ta, comp.ta);
  using P = std::pair<Nat, Subset_state<C>>;
  std::vector<P> fp;
  for (const Nat& q : a.fin)
    for (const auto& x : fd)
      fp.emplace_back(q, x);
  return relabel_ta(trim_reg(make_reg(FSet<P>::from_list(fp), prod)));
}

// The full construction gives the very same automaton (numbering and rule order included) as
// the one that builds only the reachable part of the product. The second signature has rules
// longer than the sort's packed key and one symbol at two arities.
TEST(RegDifference, EqualsTheFullConstruction) {
  const std::vector<std::pair<const char*, int>> wide = {
      {"a", 0}, {"g", 1}, {"g", 2}, {"h", 3}, {"k", 4}};
  const struct {
    const std::vector<std::pair<const char*, int>>* sig;
    unsigned seed;
    int rounds;
  } cases[] = {{&small_signature(), 5, 40}, {&wide, 9, 25}};
  for (const auto& c : cases) {
    std::mt19937 gen(c.seed);
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(round);
      const Reg<Nat, Symbol> a = random_reg_over(gen, *c.sig, 3, 2, round % 2 == 0);
      const Reg<Nat, Symbol> b = random_reg_over(gen, *c.sig, 4, 2, round % 3 == 0);
      EXPECT_EQ(reg_difference(a, b), full_difference(a, b));
    }
  }
}

} // namespace
} // namespace quorlin::zep::test
