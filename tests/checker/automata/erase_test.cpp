#include "base/fset_relations.hpp"
#include "checker/automata/erase_named.hpp"

#include "checker/automata/reach.hpp"
#include "checker/automata/restrict_named.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/lift_maybe_reference.hpp"
#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

using ORule = Ta_rule<Nat, Opt_symbol>;

ORule orule(const char* f, std::vector<int> args, int target) {
  return TA_rule(f ? Opt_symbol(sym(f)) : std::nullopt, std::vector<Nat>(args.begin(), args.end()),
                 Nat(target));
}
Reg<Nat, Opt_symbol> oreg(std::vector<int> fin, std::vector<ORule> rs,
                          std::vector<std::pair<int, int>> ps = {}) {
  return make_reg(nats(std::move(fin)),
                  TA(FSet<ORule>::from_list(std::move(rs)), eps(std::move(ps))));
}

TEST(EpsClosureStates, FollowsChainsForwardOnly) {
  const auto e = eps({{1, 2}, {2, 3}, {4, 1}, {7, 8}});
  EXPECT_EQ(eps_closure_states(e, nats({1})), nats({1, 2, 3}));
  EXPECT_EQ(eps_closure_states(e, nats({5})), nats({5}));
  EXPECT_EQ(eps_closure_states(e, nats({})), nats({}));
  EXPECT_EQ(eps_closure_states(eps({}), nats({1})), nats({1}));
  EXPECT_EQ(eps_closure_states(eps({{1, 2}, {2, 1}}), nats({2})), nats({1, 2}));
}

// The closure equals the set united with its image under the transitive closure of the whole
// relation, for the one-off form and for the indexed form used many times.
TEST(EpsClosureStates, AgreesWithTheTransitiveClosure) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> state(0, 9);
  for (int round = 0; round < 100; ++round) {
    std::vector<std::pair<int, int>> ps;
    for (int k = 0; k < 8; ++k)
      ps.emplace_back(state(gen), state(gen));
    const auto e = eps(ps);
    const Eps_closure<Nat> close(e);
    for (int k = 0; k < 5; ++k) {
      const auto from = nats({state(gen), state(gen)});
      const auto expected = sup_set(from, rel_image(trancl(e), from));
      ASSERT_EQ(eps_closure_states(e, from), expected);
      ASSERT_EQ(close(from), expected);
    }
  }
}

using Choice = std::vector<Opt<Nat>>;

TEST(ArgChoiceLists, ErasedPositionsComeFirst) {
  const Opt<Nat> none, p(Nat(1)), r(Nat(2));
  // p only absent-reachable, r only present-reachable.
  EXPECT_EQ(arg_choice_lists(nats({1}), nats({2}), {Nat(1), Nat(2)}),
            (std::vector<Choice>{{none, r}}));
  // Both in both sets: four lists, lexicographic with absent first.
  EXPECT_EQ(arg_choice_lists(nats({1, 2}), nats({1, 2}), {Nat(1), Nat(2)}),
            (std::vector<Choice>{{none, none}, {none, r}, {p, none}, {p, r}}));
  EXPECT_EQ(arg_choice_lists(nats({}), nats({}), {}), (std::vector<Choice>{{}}));
  // A position in neither set has no option, so no list exists.
  EXPECT_TRUE(arg_choice_lists(nats({1}), nats({1}), {Nat(1), Nat(3)}).empty());
}

struct Erase_case {
  std::string name;
  Reg<Nat, Opt_symbol> input;
  std::vector<NRule> expected;
};

TEST(TaOfRuleList, ErasesPositionsOnlyAbsentSymbolsFill) {
  const std::vector<Erase_case> cases = {
      {"constant", oreg({0}, {orule("a", {}, 0)}), {rule("a", {}, 0)}},
      {"one erased, one kept",
       oreg({3}, {orule(nullptr, {}, 1), orule("b", {}, 2), orule("f", {1, 2}, 3)}),
       {rule("b", {}, 2), rule("f", {2}, 3)}},
      {"both in both sets",
       oreg({3}, {orule(nullptr, {}, 1), orule("b", {}, 1), orule(nullptr, {}, 2),
                  orule("c", {}, 2), orule("f", {1, 2}, 3)}),
       {rule("b", {}, 1), rule("c", {}, 2), rule("f", {}, 3), rule("f", {2}, 3), rule("f", {1}, 3),
        rule("f", {1, 2}, 3)}},
      {"argument reached by nothing",
       oreg({3}, {orule("b", {}, 2), orule("f", {2, 9}, 3)}),
       {rule("b", {}, 2)}},
      // The absent rule's target 2 is also present-reachable; the absent rule itself goes.
      {"absent rules disappear",
       oreg({2}, {orule(nullptr, {}, 2), orule("b", {}, 2)}),
       {rule("b", {}, 2)}},
      {"absent through epsilon pairs",
       oreg({3}, {orule(nullptr, {}, 1), orule("f", {4}, 3)}, {{1, 5}, {5, 4}}),
       {rule("f", {}, 3)}},
      // Only targets count: 1 is absent-reachable although its rule's argument is reached by
      // nothing.
      {"targets decide",
       oreg({3}, {orule(nullptr, {9}, 1), orule("f", {1}, 3)}),
       {rule("f", {}, 3)}},
      {"no rules", oreg({1}, {}, {{1, 2}}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = ta_of_rule_list(c.input);
    EXPECT_EQ(out.ta.rules, rules(c.expected));
    // Final states and epsilon pairs pass through unchanged.
    EXPECT_EQ(out.fin, c.input.fin);
    EXPECT_EQ(out.ta.eps, c.input.ta.eps);
    EXPECT_EQ(collapse_absent_symbols(c.input), out);
  }
}

// The first track of a trimmed pair automaton of A and B, erased: every state of a pair automaton
// carries one pattern of present halves and, once trimmed, is reached by some pair of terms, so
// the erasure is exact and accepts the terms of A whenever B accepts some term.
TEST(TaOfRuleList, IsExactOnTheFirstTrackOfAPairAutomaton) {
  std::mt19937 gen(11);
  const std::vector<std::pair<const char*, int>> sig = {{"a", 0}, {"f", 1}, {"g", 2}};
  const auto terms = terms_up_to(sig, 3);
  using LQ = std::pair<Opt<Nat>, Opt<Nat>>;
  for (int round = 0; round < 40; ++round) {
    const auto a = random_reg(gen, sig, 1);
    const auto b = random_reg(gen, sig, 1);
    const auto pair = trim_reg(lift_ta_maybe(a, b));
    std::vector<Ta_rule<LQ, Opt_symbol>> first;
    for (const auto& r : pair.ta.rules)
      first.push_back(TA_rule(r.sym.first, r.args, r.target));
    const auto erased = ta_of_rule_list(
        make_reg(pair.fin, TA(FSet<Ta_rule<LQ, Opt_symbol>>::from_list(first), pair.ta.eps)));
    const bool b_nonempty = !reg_language_empty(b);
    for (const auto& s : terms)
      ASSERT_EQ(accepts(erased, s), accepts(a, s) && b_nonempty) << "round " << round;
  }
}

// Without trimming, a state that only an absent-symbol rule with unreachable arguments targets
// still counts as erasable: here B accepts nothing, yet the erased first track accepts a.
TEST(TaOfRuleList, ErasesStatesThatNoTermReaches) {
  const auto a = reg({0}, {rule("a", {}, 0)});
  const auto b = reg({1}, {rule("f", {1}, 1)});
  const auto pair = lift_ta_maybe(a, b);
  using LQ = std::pair<Opt<Nat>, Opt<Nat>>;
  std::vector<Ta_rule<LQ, Opt_symbol>> first;
  for (const auto& r : pair.ta.rules)
    first.push_back(TA_rule(r.sym.first, r.args, r.target));
  const auto erased = ta_of_rule_list(
      make_reg(pair.fin, TA(FSet<Ta_rule<LQ, Opt_symbol>>::from_list(first), pair.ta.eps)));
  EXPECT_TRUE(reg_language_empty(pair));
  EXPECT_TRUE(accepts(erased, tm("a")));
}

// A state reached both with and without a node mixes the two readings: here state 0 stands for
// "no node" and for a, so f is read both as a constant and as f(a).
TEST(TaOfRuleList, MixedStatesCombineBothReadings) {
  const auto out =
      ta_of_rule_list(oreg({1}, {orule(nullptr, {}, 0), orule("a", {}, 0), orule("f", {0}, 1)}));
  EXPECT_TRUE(accepts(out, tm("f")));
  EXPECT_TRUE(accepts(out, tm("f", {tm("a")})));
}

} // namespace
} // namespace quorlin::zep::test
