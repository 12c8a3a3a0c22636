// Trimming and relabelling over every kind of state the constructions produce: the numbers
// follow each state type's own order.
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"

#include "checker/values/lex_set.hpp"
#include "checker/values/small.hpp"
#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <array>

namespace quorlin::zep::test {
namespace {

using OP = Opt_pair_state<Nat>;
// Plain ints stand in for Nat here; std::nullopt gives an absent component.
OP op(std::optional<int> a, std::optional<int> b) {
  return {a ? Opt<Nat>(Nat(*a)) : std::nullopt, b ? Opt<Nat>(Nat(*b)) : std::nullopt};
}
using SetState = FSet_Lex_Wrapper<Sum<Unit, Nat>>;
SetState set_state(std::vector<Sum<Unit, Nat>> xs) {
  return Wrapp(FSet<Sum<Unit, Nat>>::from_list(std::move(xs)));
}

// Three states of each type, in ascending order.
template <class Q>
struct Ascending;
template <>
struct Ascending<std::pair<Nat, Nat>> {
  static std::array<std::pair<Nat, Nat>, 3> get() {
    // The first component decides, so (0, 9) precedes (1, 0) despite its larger second one.
    return {{{Nat(0), Nat(9)}, {Nat(1), Nat(0)}, {Nat(1), Nat(3)}}};
  }
};
template <>
struct Ascending<OP> {
  // An absent component sorts before a present one: the first entry wins on its absent first half,
  // and the last two tie on 2 and are split by absent against 0.
  static std::array<OP, 3> get() { return {op(std::nullopt, 4), op(2, std::nullopt), op(2, 0)}; }
};
template <>
struct Ascending<Sum<OP, Cl_states>> {
  using S = Sum<OP, Cl_states>;
  static std::array<S, 3> get() { return {S::Inl(op(1, 1)), S::Inr(Cl_state), S::Inr(Fin_state)}; }
};
template <>
struct Ascending<Sum<OP, bool>> {
  using S = Sum<OP, bool>;
  static std::array<S, 3> get() {
    return {S::Inl(op(std::nullopt, 0)), S::Inr(false), S::Inr(true)};
  }
};
template <>
struct Ascending<Opt<OP>> {
  // The absent outer option comes first, even before op(0, 0).
  static std::array<Opt<OP>, 3> get() { return {std::nullopt, op(0, 0), op(0, 1)}; }
};
template <>
struct Ascending<std::pair<OP, OP>> {
  static std::array<std::pair<OP, OP>, 3> get() {
    // The last two entries tie on op(0, 1), so the order falls to their second halves, where the
    // absent component of op(std::nullopt, 0) puts it ahead of op(0, 0).
    return {{{op(0, 0), op(5, 5)}, {op(0, 1), op(std::nullopt, 0)}, {op(0, 1), op(0, 0)}}};
  }
};
template <>
struct Ascending<Sum<Nat, Nat>> {
  using S = Sum<Nat, Nat>;
  // The tag outranks the number: Inl 7 still precedes Inr 0.
  static std::array<S, 3> get() { return {S::Inl(Nat(7)), S::Inr(Nat(0)), S::Inr(Nat(2))}; }
};
template <>
struct Ascending<SetState> {
  using U = Sum<Unit, Nat>;
  // Lexicographic over the element lists: {Inl ()} < {Inl (), Inr 0} < {Inr 0}.
  static std::array<SetState, 3> get() {
    return {set_state({U::Inl(Unit{})}), set_state({U::Inl(Unit{}), U::Inr(Nat(0))}),
            set_state({U::Inr(Nat(0))})};
  }
};
template <>
struct Ascending<std::pair<Nat, SetState>> {
  using U = Sum<Unit, Nat>;
  static std::array<std::pair<Nat, SetState>, 3> get() {
    // The Nat is compared first, so {Inr 4} may lead here; the sets only order the two entries
    // that share 1.
    return {{{Nat(0), set_state({U::Inr(Nat(4))})},
             {Nat(1), set_state({U::Inl(Unit{})})},
             {Nat(1), set_state({U::Inr(Nat(0))})}}};
  }
};

// Empty fixture: it exists so that the typed suite can run the same test body once per state type.
// A type added to the list also needs an Ascending specialization.
template <class Q>
class TrimRelabelInstances : public ::testing::Test {};
using State_types =
    ::testing::Types<std::pair<Nat, Nat>, OP, Sum<OP, Cl_states>, Sum<OP, bool>, Opt<OP>,
                     std::pair<OP, OP>, Sum<Nat, Nat>, SetState, std::pair<Nat, SetState>>;
TYPED_TEST_SUITE(TrimRelabelInstances, State_types);

// The expected numbers are the same for each type because only the relative order of the three
// states matters.
TYPED_TEST(TrimRelabelInstances, TrimsAndNumbersInTheStateOrder) {
  using Q = TypeParam;
  const auto s = Ascending<Q>::get();
  // The numbers expected below hold only if the states are strictly ascending, so a wrong
  // Ascending entry stops the test here instead of showing up as a relabelling error.
  ASSERT_EQ(compare(s[0], s[1]), Lt);
  ASSERT_EQ(compare(s[1], s[2]), Lt);
  using R = Ta_rule<Q, Symbol>;
  // a -> s2, f(s2) -> s0 with s0 final; g(s1) -> s0 waits for the unreached s1.
  const auto in = make_reg(FSet<Q>::singleton(s[0]),
                           TA(FSet<R>::from_list({TA_rule(sym("a"), std::vector<Q>{}, s[2]),
                                                  TA_rule(sym("f"), std::vector<Q>{s[2]}, s[0]),
                                                  TA_rule(sym("g"), std::vector<Q>{s[1]}, s[0])}),
                              FSet<std::pair<Q, Q>>()));
  // Trimming drops the g rule and with it s1, so the remaining s0 and s2 become 0 and 1 with no
  // gap.
  const auto out = relabel_ta(trim_reg(in));
  EXPECT_EQ(out, reg({0}, {rule("a", {}, 1), rule("f", {1}, 0)}));
  // Without trimming, s1 keeps its place between the other two.
  EXPECT_EQ(relabel_ta(in), reg({0}, {rule("a", {}, 2), rule("f", {2}, 0), rule("g", {1}, 0)}));
}

} // namespace
} // namespace quorlin::zep::test
