// The conversions to and from the dense form: round trips, folded epsilon pairs, pair symbols in
// both orders, and chosen rules read back through a renumbering.
#include "checker/automata/dense/convert.hpp"
#include "tests/checker/automata/dense/fixture.hpp"
#include "tests/checker/automata/dense_convert.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

TEST(DenseKernels, ConversionsRoundTripAndFoldEpsilonsWithoutChangingTheLanguage) {
  std::mt19937 gen(7);
  for (const auto& a : random_regs()) {
    const auto table = fresh_table();
    const Dense_ta folded = dense::of_term_reg(a, table);
    EXPECT_TRUE(folded.eps().empty());
    const Reg<Nat, Symbol> dense_numbers =
        dense::term_reg_of(dense::of_term_reg(a, table, dense::Epsilons::keep));
    EXPECT_EQ(dense::term_reg_of(dense::of_term_reg(dense_numbers, table, dense::Epsilons::keep)),
              dense_numbers);
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts(dense::term_reg_of(folded), t), accepts(a, t));
    // Pair symbols: some second tracks absent; swapping exchanges the two entries.
    std::vector<Ta_rule<Nat, Pair_symbol>> prs;
    for (const auto& r : dense_numbers.ta.rules.elements())
      prs.push_back(TA_rule(Pair_symbol(r.sym, gen() % 2 ? Opt_symbol(r.sym) : std::nullopt),
                            r.args, r.target));
    const Reg<Nat, Pair_symbol> p =
        make_reg(dense_numbers.fin, TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_list(std::move(prs)),
                                       dense_numbers.ta.eps));
    for (bool swapped : {false, true}) {
      const Dense_ta d = dense::of_pair_reg(p, swapped, table, dense::Epsilons::keep);
      EXPECT_EQ(dense::pair_reg_of(d, swapped), p) << swapped;
      for (std::size_t r = 0; r < d.rule_count(); ++r)
        ASSERT_EQ(d.sym(r)[swapped ? 1 : 0], table->entry(*p.ta.rules.elements()[r].sym.first));
    }
    const Reg<Nat, List_symbol> one = single_track(dense_numbers);
    EXPECT_EQ(dense::tuple_reg_of(dense::of_tuple_reg(one, 1, table, dense::Epsilons::keep)), one);
  }
}

// Chosen rules in a given order through a renumbering: what a dropped state carries (a final,
// an epsilon pair) goes, the symbols come from the rule ids, and a list given in value order
// taken as it is gives what the sort gives.
TEST(DenseKernels, ReadingBackChosenRulesThroughARenumbering) {
  const auto table = fresh_table();
  const dense::Sym a = table->entry(sym("a")), f = table->entry(sym("f")),
                   g = table->entry(sym("g"));
  Dense_ta d(table, 1);
  d.add_states(4);
  d.add_rule(std::vector<dense::Sym>{a}, std::vector<dense::State>{}, 0);
  d.add_rule(std::vector<dense::Sym>{f}, std::vector<dense::State>{0}, 1);
  d.add_rule(std::vector<dense::Sym>{g}, std::vector<dense::State>{1, 0}, 3);
  d.add_rule(std::vector<dense::Sym>{f}, std::vector<dense::State>{2}, 2);
  d.set_finals({1, 2, 3});
  d.add_eps(0, 3);
  d.add_eps(2, 1);
  d.add_eps(3, 0);
  const std::vector<dense::State> number{1, 0, dense::kNone, 2};
  auto symbol = [&d](std::uint32_t r) { return d.table()->symbol(d.sym(r)[0]); };
  using R = Ta_rule<Nat, Symbol>;
  const Reg<Nat, Symbol> want =
      make_reg(FSet<Nat>::from_list({Nat(0), Nat(2)}),
               TA(FSet<R>::from_list({TA_rule(sym("a"), std::vector<Nat>{}, Nat(1)),
                                      TA_rule(sym("f"), std::vector<Nat>{Nat(1)}, Nat(0)),
                                      TA_rule(sym("g"), std::vector<Nat>{Nat(0), Nat(1)}, Nat(2))}),
                  FSet<std::pair<Nat, Nat>>::from_list({{Nat(1), Nat(2)}, {Nat(2), Nat(1)}})));
  const std::vector<std::uint32_t> shuffled{2, 0, 1}, in_order{0, 1, 2};
  EXPECT_EQ(dense::reg_of_dense<Symbol>(d, symbol, {.rules = &shuffled, .number = &number}), want);
  EXPECT_EQ(dense::reg_of_dense<Symbol>(d, symbol,
                                        {.rules = &in_order, .number = &number, .sorted = true}),
            want);
}

} // namespace
} // namespace quorlin::zep::test
