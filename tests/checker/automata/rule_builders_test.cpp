// Rule combination, relabelling, builders and rebuilders, and lists drawn from a set.
#include "checker/automata/combine_named.hpp"
#include "checker/automata/lists_of_length_named.hpp"
#include "checker/automata/rule_builders_named.hpp"
#include "checker/automata/rule_relabel_named.hpp"
#include "checker/values/terms.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

// A present entry of a pair or list symbol. The constant below is the absent entry, used where a
// component or track carries no symbol.
Opt_symbol js(const char* f) { return Opt_symbol(sym(f)); }
const Opt_symbol no = std::nullopt;

// Runs the body and hands back the message of the FatalError it throws, so one comparison checks
// both that it failed and why. Exceptions of other types pass through to the caller.
template <class Body>
std::string fatal_text(const Body& body) {
  try {
    body();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(CombineRulePair, EqualSymbolsAndArities) {
  // Arguments are paired by position and the targets with each other: f(1, 2) -> 3 and f(4, 5) ->
  // 6 give f((1, 4), (2, 5)) -> (3, 6).
  auto r = combine_rule_pair(rule("f", {1, 2}, 3), rule("f", {4, 5}, 6));
  using P = std::pair<Nat, Nat>;
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, TA_rule(sym("f"), std::vector<P>{P(1, 4), P(2, 5)}, P(3, 6)));
  EXPECT_FALSE(combine_rule_pair(rule("f", {1}, 3), rule("g", {4}, 6)));
  // An equal symbol is not enough, because two arguments cannot be paired with one.
  EXPECT_FALSE(combine_rule_pair(rule("f", {1, 1}, 3), rule("f", {4}, 6)));
  EXPECT_EQ(*combine_rule_pair(rule("c", {}, 1), rule("c", {}, 2)),
            TA_rule(sym("c"), std::vector<P>{}, P(1, 2)));
  // Pair and list symbols compare part by part.
  auto pr = [](Pair_symbol s) { return TA_rule(s, std::vector<Nat>{}, Nat(0)); };
  EXPECT_TRUE(combine_rule_pair(pr({no, js("a")}), pr({no, js("a")})));
  // An absent entry equals only another absent entry; it does not act as a wildcard.
  EXPECT_FALSE(combine_rule_pair(pr({no, js("a")}), pr({js("a"), js("a")})));
  EXPECT_FALSE(combine_rule_pair(pr({js("a"), no}), pr({js("b"), no})));
  auto lr = [](List_symbol s) { return TA_rule(s, std::vector<Nat>{}, Nat(0)); };
  // Lists of different length differ even when the extra entry is absent.
  EXPECT_FALSE(combine_rule_pair(lr({js("a")}), lr({js("a"), no})));
  // product_rules keeps the order of the pairs and drops what does not combine.
  std::vector<std::pair<NRule, NRule>> pairs = {{rule("g", {}, 1), rule("g", {}, 2)},
                                                {rule("f", {}, 1), rule("g", {}, 2)},
                                                {rule("a", {}, 3), rule("a", {}, 4)}};
  auto out = product_rules(pairs);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].sym, sym("g"));
  EXPECT_EQ(out[1].sym, sym("a"));
  EXPECT_TRUE(product_rules(std::vector<std::pair<NRule, NRule>>{}).empty());
  EXPECT_TRUE(constant_rule_match(std::make_pair(rule("c", {}, 1), rule("c", {}, 2))));
  EXPECT_FALSE(constant_rule_match(std::make_pair(rule("c", {1}, 1), rule("c", {}, 2))));
  // The targets are read off without comparing the symbols, here c and d.
  EXPECT_EQ(rule_pair_targets(std::make_pair(rule("c", {}, 1), rule("d", {}, 2))), P(1, 2));
}

TEST(CombineRulePair, EpsilonLiftsAndPadding) {
  using P = std::pair<int, int>;
  // One component takes the step while the other stays fixed at 7: the step from 1 to 2 becomes
  // (1, 7) to (2, 7), and the right-hand form puts the 7 in front.
  EXPECT_EQ(product_eps_left(P(1, 2), 7), std::make_pair(P(1, 7), P(2, 7)));
  EXPECT_EQ((product_eps_right<int, int>(P(1, 2), 7)), std::make_pair(P(7, 1), P(7, 2)));
  // Only the component that moves is wrapped in an option; the fixed 7 stays bare.
  auto j = product_eps_left_just(P(1, 2), 7);
  EXPECT_EQ(j.first, std::make_pair(Opt<int>(1), 7));
  // A missing list is replaced by as many absent entries as its width says, so width 2 followed by
  // the one-entry list gives three tracks.
  EXPECT_EQ(
      pad_symbol_lists(Nat(2), Nat(1), Opt_list_symbol(), Opt_list_symbol(List_symbol{js("s")})),
      (List_symbol{no, no, js("s")}));
  EXPECT_TRUE(pad_symbol_lists(Nat(0), Nat(0), Opt_list_symbol(), Opt_list_symbol()).empty());
  // The widths matter only for missing lists. Both are present here, so the two fives are ignored
  // and the result has two entries.
  EXPECT_EQ(pad_symbol_lists(Nat(5), Nat(5), Opt_list_symbol(List_symbol{js("a")}),
                             Opt_list_symbol(List_symbol{js("b")})),
            (List_symbol{js("a"), js("b")}));
}

TEST(Relabel, InstancesOnRulesAndPairs) {
  NRule c = rule("c", {}, 3);
  EXPECT_TRUE(inl_rule<Nat>(c).args.empty());
  EXPECT_EQ(inl_rule<Nat>(rule("f", {1}, 2)).target, (Sum<Nat, Nat>::Inl(Nat(2))));
  EXPECT_EQ(inr_rule<Nat>(rule("f", {1}, 2)).args[0], (Sum<Nat, Nat>::Inr(Nat(1))));
  EXPECT_EQ(just_rule(c).target, Opt<Nat>(Nat(3)));
  // Projection can merge rules.
  auto pr = [](Pair_symbol s) { return TA_rule(s, std::vector<Nat>{Nat(1)}, Nat(2)); };
  // Both symbols have a as first component, and the arguments and targets agree, so the two images
  // are the same rule and the set keeps one.
  auto merged = image([](const auto& r) { return fst_symbol_rule(r); },
                      FSet<Ta_rule<Nat, Pair_symbol>>::from_list(
                          {pr({js("a"), js("b1")}), pr({js("a"), js("b2")})}));
  EXPECT_EQ(merged.size(), 1u);
  EXPECT_EQ(snd_symbol_rule(pr({js("a"), js("b")})).sym, js("b"));
  EXPECT_EQ(swap_symbol_rule(pr({js("a"), no})).sym, Pair_symbol(no, js("a")));
  auto lst = pair_symbol_to_list_rule(pr({js("a"), no}));
  EXPECT_EQ(lst.sym, (List_symbol{js("a"), no}));
  // The absent entry survives the way through the list form and back, so the round trip gives the
  // original rule.
  EXPECT_EQ(list_symbol_to_pair_rule(lst), pr({js("a"), no}));
  EXPECT_EQ(pair_symbol_to_swapped_list_rule(pr({js("a"), no})).sym, (List_symbol{no, js("a")}));
  auto l4 = TA_rule(List_symbol{js("0"), js("1"), js("2"), js("3")}, std::vector<Nat>{}, Nat(0));
  // The result is built from positions 1, 0 and 2, so the fourth entry is dropped.
  EXPECT_EQ(swap_first_tracks_rule(l4).sym, (List_symbol{js("1"), js("0"), js("2")}));
  auto l1 = TA_rule(List_symbol{js("0")}, std::vector<Nat>{}, Nat(0));
  // A pair needs positions 0 and 1, and a one-entry list has no second entry to read.
  EXPECT_EQ(fatal_text([&] { list_symbol_to_pair_rule(l1); }), "function nth");
  auto l2 = TA_rule(List_symbol{js("0"), js("1")}, std::vector<Nat>{}, Nat(0));
  // Swapping also reads the third entry, so two entries are too few even though both swapped ones
  // exist.
  EXPECT_EQ(fatal_text([&] { swap_first_tracks_rule(l2); }), "function nth");
  EXPECT_EQ(single_track_rule(c).sym, (List_symbol{js("c")}));
  EXPECT_EQ(diagonal_symbol_rule(c).sym, Pair_symbol(js("c"), js("c")));
  using OL = Opt_list_symbol;
  auto pp = [](OL x, OL y) { return TA_rule(std::make_pair(x, y), std::vector<Nat>{}, Nat(0)); };
  // The first part is two tracks wide and the second one track. Whichever part is missing is
  // filled with absent entries, so the result has three tracks either way; the 1_2 form below
  // swaps the widths.
  EXPECT_EQ(pad_tracks_2_1_rule(pp(OL(), OL(List_symbol{js("c")}))).sym,
            (List_symbol{no, no, js("c")}));
  EXPECT_EQ(pad_tracks_2_1_rule(pp(OL(List_symbol{js("a"), js("b")}), OL())).sym,
            (List_symbol{js("a"), js("b"), no}));
  EXPECT_EQ(pad_tracks_1_2_rule(pp(OL(List_symbol{js("a")}), OL())).sym,
            (List_symbol{js("a"), no, no}));
  // The rule is placed on one side of a pair, with the other side absent in the symbol and in the
  // states alike.
  auto lt = left_track_rule(rule("f", {1}, 2));
  EXPECT_EQ(lt.sym, Pair_symbol(js("f"), no));
  EXPECT_EQ(lt.args[0], (Opt_pair_state<Nat>(Nat(1), std::nullopt)));
  EXPECT_EQ(right_track_rule(rule("f", {1}, 2)).target,
            (Opt_pair_state<Nat>(std::nullopt, Nat(2))));
  // Epsilon pairs.
  using P = std::pair<Nat, Nat>;
  EXPECT_EQ(inl_pair<Nat>(P(1, 2)).second, (Sum<Nat, Nat>::Inl(Nat(2))));
  EXPECT_EQ(inr_pair<Nat>(P(1, 2)).first, (Sum<Nat, Nat>::Inr(Nat(1))));
  EXPECT_EQ(just_pair(P(1, 2)).first, Opt<Nat>(Nat(1)));
  using PP = std::pair<P, P>;
  // The swap happens inside each state pair. The two ends of the epsilon step keep their places,
  // so its direction is unchanged.
  EXPECT_EQ(swap_state_pairs(PP(P(1, 2), P(3, 4))), PP(P(2, 1), P(4, 3)));
  EXPECT_EQ(swap_pair(std::make_pair(1, 'x')), std::make_pair('x', 1));
}

TEST(Relabel, MapTaMergesWhatBecomesEqual) {
  EXPECT_TRUE(map_ta([](const Nat& q) { return q; }, Ta<Nat, Symbol>{}).rules.empty());
  Ta<Nat, Symbol> a = TA(rules({rule("f", {1}, 3), rule("f", {2}, 3)}), eps({{1, 3}, {2, 3}}));
  // Sending 2 to 1 turns f(2) -> 3 into f(1) -> 3 and the pair (2, 3) into (1, 3), both of which
  // are already there. The tagging below is injective, so it keeps both rules.
  auto m = map_ta([](const Nat& q) { return q == Nat(2) ? Nat(1) : q; }, a);
  EXPECT_EQ(m.rules, rules({rule("f", {1}, 3)}));
  EXPECT_EQ(m.eps, eps({{1, 3}}));
  auto tagged = map_ta([](const Nat& q) { return Sum<Nat, Unit>::Inl(q); }, a);
  EXPECT_EQ(tagged.rules.size(), 2u);
}

TEST(RuleBuilders, PairingAndConstantStates) {
  EXPECT_TRUE(zip_pad(std::vector<int>{}, std::vector<int>{}).empty());
  using Z = std::pair<Opt<int>, Opt<int>>;
  // The result is as long as the longer list, and the shorter one is filled up with absent values
  // at its end.
  EXPECT_EQ(zip_pad(std::vector<int>{1}, std::vector<int>{2, 3}),
            (std::vector<Z>{Z(1, 2), Z(std::nullopt, 3)}));
  EXPECT_EQ(zip_pad(std::vector<int>{1, 2}, std::vector<int>{}),
            (std::vector<Z>{Z(1, std::nullopt), Z(2, std::nullopt)}));
  // Unlike combining, pairing accepts different symbols and arities. The constant f has no
  // arguments to match the two of g, so the first component is absent in both argument states.
  auto p = pair_rule(rule("f", {}, 1), rule("g", {2, 3}, 4));
  using S = Opt_pair_state<Nat>;
  EXPECT_EQ(p, TA_rule(Pair_symbol(js("f"), js("g")),
                       std::vector<S>{S(std::nullopt, Nat(2)), S(std::nullopt, Nat(3))},
                       S(Nat(1), Nat(4))));
  Signature_entry c0(sym("c"), Nat(0)), f2(sym("f"), Nat(2));
  // The curried form takes the state first and then the signature entry. The two-argument form
  // below does the same at once, using the state for the target and for as many arguments as the
  // arity says: f with arity 2 and state 7 gives f(7, 7) -> 7.
  EXPECT_EQ(constant_state_rule(Unit{})(c0), TA_rule(sym("c"), std::vector<Unit>{}, Unit{}));
  EXPECT_EQ(constant_state_rule(Nat(7), f2),
            TA_rule(sym("f"), std::vector<Nat>{Nat(7), Nat(7)}, Nat(7)));
  EXPECT_EQ(diagonal_signature_entry(f2), std::make_pair(Pair_symbol(js("f"), js("f")), Nat(2)));
  EXPECT_EQ(with_nothing(3), std::make_pair(3, Opt<int>()));
  using T = Sum<Nat, Nat>;
  // There is one result per argument position: that argument and the target are tagged Inr, and
  // the other arguments Inl. Two arguments give two rules, and a constant has no position to mark
  // and gives none.
  auto marked = marked_position_rules(rule("f", {0, 1}, 2));
  EXPECT_EQ(
      marked,
      (FSet<Ta_rule<T, Symbol>>::from_list(
          {TA_rule(sym("f"), std::vector<T>{T::Inr(Nat(0)), T::Inl(Nat(1))}, T::Inr(Nat(2))),
           TA_rule(sym("f"), std::vector<T>{T::Inl(Nat(0)), T::Inr(Nat(1))}, T::Inr(Nat(2)))})));
  EXPECT_TRUE(marked_position_rules(rule("c", {}, 1)).empty());
  using Item = std::pair<int, std::pair<std::vector<Nat>, int>>;
  EXPECT_TRUE(union_sorted_lists(std::vector<Item>{}).empty());
  // The lists [1, 3] and [2, 3] merge in ascending order with the shared 3 kept once. The ints
  // stored around each list do not show in the result.
  std::vector<Item> items = {Item(0, {{Nat(1), Nat(3)}, 0}), Item(0, {{Nat(2), Nat(3)}, 0})};
  EXPECT_EQ(union_sorted_lists(items), (std::vector<Nat>{Nat(1), Nat(2), Nat(3)}));
}

TEST(RuleBuilders, Rebuilders) {
  auto lr = [](List_symbol s) { return TA_rule(s, std::vector<Nat>{Nat(1)}, Nat(2)); };
  // The symbol becomes absent as a whole when nothing is left after the first track, or when only
  // absent entries are left. An absent entry followed by a present one stays, since it holds the
  // position of its track.
  EXPECT_EQ(drop_first_track_rule(lr({})).sym, Opt_list_symbol());
  EXPECT_EQ(drop_first_track_rule(lr({js("a")})).sym, Opt_list_symbol());
  EXPECT_EQ(drop_first_track_rule(lr({js("a"), no, js("b")})).sym,
            Opt_list_symbol(List_symbol{no, js("b")}));
  EXPECT_EQ(drop_first_track_rule(lr({js("a"), no})).sym, Opt_list_symbol());
  using ON = Opt<Nat>;
  // Absent arguments are removed and the others keep their order, so four arguments shrink to f(4,
  // 2). The arity of the result can therefore be smaller than that of the input, down to zero as
  // in the next check.
  auto o = TA_rule(js("f"), std::vector<ON>{ON(), ON(Nat(4)), ON(), ON(Nat(2))}, ON(Nat(9)));
  EXPECT_EQ(unwrap_option_rule(o), rule("f", {4, 2}, 9));
  EXPECT_EQ(unwrap_option_rule(TA_rule(js("f"), std::vector<ON>{ON(), ON()}, ON(Nat(9)))),
            rule("f", {}, 9));
  // An absent symbol or target cannot be skipped the way an argument can, so unwrapping it is
  // fatal.
  EXPECT_EQ(fatal_text([] { unwrap_option_rule(TA_rule(no, std::vector<ON>{}, ON(Nat(1)))); }),
            "function the");
  EXPECT_EQ(fatal_text([] { unwrap_option_rule(TA_rule(js("f"), std::vector<ON>{}, ON())); }),
            "function the");
  EXPECT_EQ(rule_signature_entry(rule("c", {}, 1)), Signature_entry(sym("c"), Nat(0)));
  EXPECT_FALSE(has_positive_arity(rule_signature_entry(rule("c", {}, 1))));
  EXPECT_TRUE(has_positive_arity(rule_signature_entry(rule("f", {1}, 1))));
  // An entry is a symbol with its arity. Both f rules give f with arity 1 whatever their states,
  // which together with c makes two entries.
  EXPECT_EQ(rule_signature(rules({rule("f", {1}, 1), rule("f", {2}, 1), rule("c", {}, 1)})).size(),
            2u);
  using T = Sum<int, char>;
  EXPECT_EQ(inl_inr_pair(std::make_pair(1, 'x')), std::make_pair(T::Inl(1), T::Inr('x')));
}

TEST(Lists, ListsOfLengthAndInsertions) {
  using L = std::vector<int>;
  FSet<int> ab = FSet<int>::from_list({1, 2});
  EXPECT_EQ(lists_of_length(ab, Nat(0)), FSet<L>::from_list({L{}}));
  // The empty list is the one list of length 0, even when there are no elements to draw from. For
  // length 2 the empty set gives no lists at all.
  EXPECT_EQ(lists_of_length(FSet<int>(), Nat(0)), FSet<L>::from_list({L{}}));
  EXPECT_TRUE(lists_of_length(FSet<int>(), Nat(2)).empty());
  EXPECT_EQ(lists_of_length(ab, Nat(1)), FSet<L>::from_list({L{1}, L{2}}));
  EXPECT_EQ(nat_count_list(ab, Nat(2)), FSet<L>::from_list({L{1, 1}, L{1, 2}, L{2, 1}, L{2, 2}}));
  // The repeated 2 adds nothing: two distinct values in three places give 2 * 2 * 2 = 8 lists.
  EXPECT_EQ(argument_lists(L{2, 1, 2}, Nat(3)).size(), 8u);
  EXPECT_EQ(insertions_into_list(7, L{}), FSet<L>::from_list({L{7}}));
  EXPECT_EQ(insertions_into_list(7, L{1}), FSet<L>::from_list({L{7, 1}, L{1, 7}}));
  // Inserting 1 before or after the existing 1 gives the same list, so the set holds one. With
  // distinct values a list of n elements gives n + 1 results, three for [1, 2].
  EXPECT_EQ(insertions_at_all_positions(1, L{1}), FSet<L>::from_list({L{1, 1}}));
  EXPECT_EQ(insertions_into_list(7, L{1, 2}).size(), 3u);
  using T = Sum<Unit, int>;
  using TP = std::pair<T, T>;
  // The call returns a function that adds one fixed pair, tagged Inr on both sides, to the set it
  // is given. Applying it again finds the pair already present and changes nothing.
  auto step = insert_inr_pair(std::make_pair(1, 2));
  FSet<TP> s = step(FSet<TP>());
  EXPECT_EQ(s, FSet<TP>::from_list({TP(T::Inr(1), T::Inr(2))}));
  EXPECT_EQ(step(s), s);
}

} // namespace
} // namespace quorlin::zep::test
