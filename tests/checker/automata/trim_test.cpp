#include "checker/automata/trim.hpp"

#include "checker/automata/reach.hpp"
#include "checker/automata/restrict_named.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

struct Trim_case {
  std::string name;
  Reg<Nat, Symbol> input;
  FSet<NRule> kept_rules;
  FSet<std::pair<Nat, Nat>> kept_eps;
};

TEST(TrimReg, KeepsExactlyTheUsefulRulesAndPairs) {
  const std::vector<Trim_case> cases = {
      {"no final states", reg({}, {rule("a", {}, 1), rule("f", {1}, 2)}, {{1, 2}}), rules({}),
       eps({})},
      {"no constant rule", reg({2}, {rule("f", {1}, 2), rule("g", {2}, 1)}, {{1, 2}}), rules({}),
       eps({})},
      {"epsilon pair to the final state", reg({5}, {rule("a", {}, 4)}, {{4, 5}}),
       rules({rule("a", {}, 4)}), eps({{4, 5}})},
      // f(p, s) -> q goes with the unreachable s, and then a -> p leads nowhere.
      {"rule with an unreached argument", reg({3}, {rule("a", {}, 1), rule("f", {1, 2}, 3)}),
       rules({}), eps({})},
      {"repeated argument state", reg({2}, {rule("a", {}, 1), rule("f", {1, 1}, 2)}),
       rules({rule("a", {}, 1), rule("f", {1, 1}, 2)}), eps({})},
      // 4 is reached but leads to no final state; 6 leads to one but is not reached.
      {"useless and unreached branches",
       reg({3},
           {rule("a", {}, 1), rule("b", {}, 2), rule("f", {1, 2}, 3), rule("g", {1}, 4),
            rule("h", {6}, 3)},
           {{4, 5}, {6, 3}, {2, 2}}),
       rules({rule("a", {}, 1), rule("b", {}, 2), rule("f", {1, 2}, 3)}), eps({{2, 2}})},
      // The rule fires only after both arguments are reached, in either order of discovery.
      {"rule waiting for its last argument",
       reg({4}, {rule("a", {}, 1), rule("b", {}, 2), rule("f", {1}, 3), rule("g", {3, 2}, 4)}),
       rules({rule("a", {}, 1), rule("b", {}, 2), rule("f", {1}, 3), rule("g", {3, 2}, 4)}),
       eps({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reg<Nat, Symbol> out = trim_reg(c.input);
    EXPECT_EQ(out.ta.rules, c.kept_rules);
    EXPECT_EQ(out.ta.eps, c.kept_eps);
    EXPECT_EQ(out.fin, c.input.fin); // final states pass through unchanged
    EXPECT_EQ(trim_reg(out), out);   // trimming is idempotent
  }
}

TEST(TrimReg, WideRulesCountEachArgumentStateOnce) {
  std::vector<int> wide(50000, 1);
  wide.back() = 2;
  const auto out = trim_reg(reg({3}, {rule("a", {}, 1), rule("b", {}, 2), rule("f", wide, 3)}));
  EXPECT_EQ(out.ta.rules.size(), 3u);
  wide.back() = 4; // never reached
  EXPECT_TRUE(trim_reg(reg({3}, {rule("a", {}, 1), rule("f", wide, 3)})).ta.rules.empty());
}

TEST(TrimReg, KeepsFinalStatesThatNothingReaches) {
  const Reg<Nat, Symbol> out = trim_reg(reg({1, 9}, {rule("a", {}, 1)}));
  EXPECT_EQ(out.fin, nats({1, 9}));
  EXPECT_EQ(out.ta.rules, rules({rule("a", {}, 1)}));
}

TEST(TrimReg, ProductivityIsJudgedAfterRemovingUnreachedStates) {
  // 1 reaches the final 3 only through f(1, 2) with 2 unreached, so a -> 1 is dropped although
  // 1 is productive in the untrimmed automaton.
  const auto in = reg({3}, {rule("a", {}, 1), rule("f", {1, 2}, 3)});
  EXPECT_TRUE(ta_productive_states(in.fin, in.ta).contains(Nat(1)));
  EXPECT_TRUE(trim_reg(in).ta.rules.empty());
}

TEST(TaProductiveStates, FollowsRulesAndEpsilonPairsBackwards) {
  const auto a =
      TA(rules({rule("a", {}, 1), rule("f", {1, 2}, 3), rule("g", {4}, 5)}), eps({{6, 3}, {3, 7}}));
  // 7 is not a predecessor of 3 (the pair points the other way); 8 is no state but final.
  EXPECT_EQ(ta_productive_states(nats({3, 8}), a), nats({1, 2, 3, 6, 8}));
  EXPECT_EQ(ta_productive_states(nats({}), a), nats({}));
}

// Trimming written directly as its definition: restriction to the reachable states, then to the
// states from which a final state is reached in that restricted automaton (a naive fixpoint).
Reg<Nat, Symbol> trim_by_definition(const Reg<Nat, Symbol>& in) {
  const Ta<Nat, Symbol> a1 = restrict_ta(in.ta, ta_reachable_states(in.ta));
  std::vector<Nat> productive(in.fin.begin(), in.fin.end());
  for (bool grew = true; grew;) {
    grew = false;
    const FSet<Nat> now = FSet<Nat>::from_list(productive);
    for (const auto& r : a1.rules)
      if (now.contains(r.target))
        for (const Nat& q : r.args)
          if (!now.contains(q)) productive.push_back(q), grew = true;
    for (const auto& [p, q] : a1.eps)
      if (now.contains(q) && !now.contains(p)) productive.push_back(p), grew = true;
  }
  return make_reg(in.fin, restrict_ta(a1, FSet<Nat>::from_list(productive)));
}

// Over random automata, trimming agrees with its definition and keeps the language: every small
// term is accepted by the trimmed automaton exactly when it is accepted by the original.
TEST(TrimReg, KeepsTheLanguageOfRandomAutomata) {
  std::mt19937 gen(20261216);
  const std::vector<std::pair<const char*, int>> sig = {{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  const auto terms = terms_up_to(sig, 3);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<int> state(0, 5);
    std::vector<NRule> rs;
    for (int k = 0; k < 8; ++k) {
      const auto& [f, n] = sig[static_cast<std::size_t>(gen() % sig.size())];
      std::vector<int> args;
      for (int i = 0; i < n; ++i)
        args.push_back(state(gen));
      rs.push_back(rule(f, args, state(gen)));
    }
    std::vector<std::pair<int, int>> ps;
    for (int k = 0; k < 2; ++k)
      ps.emplace_back(state(gen), state(gen));
    const auto in = reg({state(gen)}, rs, ps);
    const auto out = trim_reg(in);
    ASSERT_EQ(out, trim_by_definition(in)) << "round " << round;
    for (const auto& t : terms)
      ASSERT_EQ(accepts(out, t), accepts(in, t)) << "round " << round;
  }
}

TEST(TrimReg, WorksOverCompositeStates) {
  using Q = std::pair<Opt<Nat>, Opt<Nat>>;
  using F = Pair_symbol;
  const Q p{Nat(0), std::nullopt}, q{Nat(0), Nat(1)}, dead{std::nullopt, Nat(7)};
  const F fa{Opt_symbol(sym("a")), std::nullopt};
  const F ff{Opt_symbol(sym("f")), Opt_symbol(sym("b"))};
  const auto in =
      make_reg(FSet<Q>::singleton(q),
               TA(FSet<Ta_rule<Q, F>>::from_list({TA_rule(fa, std::vector<Q>{}, p),
                                                  TA_rule(ff, std::vector<Q>{p}, q),
                                                  TA_rule(ff, std::vector<Q>{p}, dead)}),
                  FSet<std::pair<Q, Q>>()));
  const auto out = trim_reg(in);
  EXPECT_EQ(out.ta.rules.size(), 2u);
  EXPECT_FALSE(out.ta.rules.contains(TA_rule(ff, std::vector<Q>{p}, dead)));
}

} // namespace
} // namespace quorlin::zep::test
