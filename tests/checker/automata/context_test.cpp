#include "tests/checker/automata/context_reference.hpp"

#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorlin::zep::test {
namespace {

Signature_of<Symbol> signature(std::vector<std::pair<const char*, int>> entries) {
  std::vector<std::pair<Symbol, Nat>> out;
  for (auto [f, n] : entries)
    out.emplace_back(sym(f), Nat(n));
  return Signature_of<Symbol>::from_list(std::move(out));
}

struct Position_case {
  std::string name;
  std::vector<std::pair<const char*, int>> sig;
  int a, b, c;
  std::vector<NRule> expected;
};

TEST(ArgPositionRules, MarksOnePositionOfEverySymbol) {
  const std::vector<Position_case> cases = {
      {"binary",
       {{"f", 2}},
       0,
       1,
       2,
       {rule("f", {1, 0}, 2), rule("f", {0, 1}, 2), rule("f", {2, 0}, 2), rule("f", {0, 2}, 2)}},
      {"unary", {{"g", 1}}, 0, 1, 2, {rule("g", {1}, 2), rule("g", {2}, 2)}},
      {"inner equals result", {{"g", 1}}, 0, 2, 2, {rule("g", {2}, 2)}},
      {"constants only", {{"a", 0}, {"b", 0}}, 0, 1, 2, {}},
      {"empty signature", {}, 0, 1, 2, {}},
      {"one symbol, two arities",
       {{"f", 1}, {"f", 2}},
       0,
       1,
       2,
       {rule("f", {1}, 2), rule("f", {2}, 2), rule("f", {1, 0}, 2), rule("f", {0, 1}, 2),
        rule("f", {2, 0}, 2), rule("f", {0, 2}, 2)}},
      {"all three equal", {{"f", 2}, {"a", 0}}, 0, 0, 0, {rule("f", {0, 0}, 0)}},
      {"ternary",
       {{"h", 3}},
       0,
       1,
       2,
       {rule("h", {1, 0, 0}, 2), rule("h", {0, 1, 0}, 2), rule("h", {0, 0, 1}, 2),
        rule("h", {2, 0, 0}, 2), rule("h", {0, 2, 0}, 2), rule("h", {0, 0, 2}, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(arg_position_rules(signature(c.sig), Nat(c.a), Nat(c.b), Nat(c.c)),
              rules(c.expected));
  }
}

Reg<Context_state<Nat>, Symbol> context_of(const std::vector<std::pair<const char*, int>>& sig,
                                           const Reg<Nat, Symbol>& r) {
  auto [fin, ta] = inl_ta(signature(sig), r);
  return make_reg(std::move(fin), std::move(ta));
}

TEST(InlTa, AcceptsTermsHoldingATermOfTheSetBelowTheRoot) {
  const auto only_c = reg({0}, {rule("c", {}, 0)});
  const auto unary = context_of({{"f", 1}, {"c", 0}}, only_c);
  EXPECT_FALSE(accepts(unary, tm("c"))); // a term of R at the root is not enough
  EXPECT_TRUE(accepts(unary, tm("f", {tm("c")})));
  EXPECT_TRUE(accepts(unary, tm("f", {tm("f", {tm("f", {tm("c")})})})));

  const auto binary = context_of({{"f", 2}, {"c", 0}}, only_c);
  EXPECT_TRUE(accepts(binary, tm("f", {tm("c"), tm("c")})));
  EXPECT_TRUE(accepts(binary, tm("f", {tm("f", {tm("c"), tm("c")}), tm("c")})));
  // Only the result marker is final.
  using S = Context_state<Nat>;
  EXPECT_EQ(binary.fin, FSet<S>::singleton(S::Inr(Fin_state)));
}

TEST(InlTa, TermsOfTheSetOutsideTheSignatureAlsoFill) {
  // R accepts d, which is no symbol of the signature.
  const auto only_d = reg({0}, {rule("d", {}, 0)});
  const auto ctx = context_of({{"f", 2}, {"c", 0}}, only_d);
  EXPECT_TRUE(accepts(ctx, tm("f", {tm("d"), tm("c")})));
  // d marked at one position and filling the other.
  EXPECT_TRUE(accepts(ctx, tm("f", {tm("d"), tm("d")})));
  EXPECT_FALSE(accepts(ctx, tm("f", {tm("c"), tm("c")})));
}

TEST(InlTa, EdgeCases) {
  using S = Context_state<Nat>;
  // Only constants: no position below a root, nothing at all.
  const auto [fin0, ta0] = inl_ta(signature({{"c", 0}}), reg({0}, {rule("c", {}, 0)}));
  EXPECT_TRUE(fin0.empty() && ta0.rules.empty() && ta0.eps.empty());

  // The final state 7 occurs in no rule: it gets no pair to the inner state.
  const auto [fin1, ta1] = inl_ta(signature({{"f", 1}}), reg({0, 7}, {rule("c", {}, 0)}, {{0, 3}}));
  EXPECT_TRUE(ta1.eps.contains({S::Inl(Nat(0)), S::Inr(Tr_state)}));
  EXPECT_FALSE(ta1.eps.contains({S::Inl(Nat(7)), S::Inr(Tr_state)}));
  EXPECT_TRUE(ta1.eps.contains({S::Inl(Nat(0)), S::Inl(Nat(3))}));
  EXPECT_TRUE(ta1.eps.contains({S::Inr(Tr_state), S::Inr(Cl_state)}));

  // R without final states: the markers are all there, and nothing is accepted.
  const auto none = context_of({{"f", 1}, {"c", 0}}, reg({}, {rule("c", {}, 0)}));
  EXPECT_EQ(none.fin, FSet<S>::singleton(S::Inr(Fin_state)));
  EXPECT_FALSE(accepts(none, tm("f", {tm("c")})));
}

// As the steps below the root use it: pair states and pair symbols, a diagonal signature, and the
// result trimmed and relabelled.
TEST(InlTa, OverPairAutomata) {
  using OP = Opt_pair_state<Nat>;
  using R = Ta_rule<OP, Pair_symbol>;
  const Opt_symbol a(sym("a")), b(sym("b")), f(sym("f"));
  const OP q{Nat(0), Nat(0)};
  // R relates a to b at the root.
  const auto root =
      make_reg(FSet<OP>::singleton(q),
               TA(FSet<R>::singleton(TA_rule(Pair_symbol(a, b), std::vector<OP>{}, q)),
                  FSet<std::pair<OP, OP>>()));
  const auto sig = Signature_of<Pair_symbol>::from_list(
      {{Pair_symbol(a, a), Nat(0)}, {Pair_symbol(b, b), Nat(0)}, {Pair_symbol(f, f), Nat(2)}});
  auto [fin, ta] = inl_ta(sig, root);
  const auto below = relabel_ta(trim_reg(make_reg(std::move(fin), std::move(ta))));
  EXPECT_FALSE(accepts(below, overlay(tm("a"), tm("b"))));
  EXPECT_TRUE(accepts(below, overlay(tm("f", {tm("a"), tm("b")}), tm("f", {tm("b"), tm("b")}))));
  EXPECT_TRUE(accepts(below, overlay(tm("f", {tm("b"), tm("f", {tm("a"), tm("a")})}),
                                     tm("f", {tm("b"), tm("f", {tm("b"), tm("a")})}))));
  EXPECT_FALSE(accepts(below, overlay(tm("f", {tm("a"), tm("a")}), tm("f", {tm("a"), tm("a")}))));
}

} // namespace
} // namespace quorlin::zep::test
