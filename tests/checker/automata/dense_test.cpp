// The dense kernels against their value-level twins on random automata: trimming, emptiness and
// the conversions by language and, where a kernel stands in for one value construction, rule for
// rule; join, difference and complement by membership of every tuple up to a small depth.
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

std::shared_ptr<dense::Symbol_table> fresh_table() {
  return std::make_shared<dense::Symbol_table>();
}

std::vector<Nat> tracks(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

// Random automata over the small signature, with and without epsilon pairs, small and larger.
std::vector<Reg<Nat, Symbol>> random_regs() {
  std::mt19937 gen(20261217);
  std::vector<Reg<Nat, Symbol>> out;
  for (int k = 0; k < 60; ++k)
    out.push_back(random_reg(gen, 2 + k % 5, 1 + k % 3, k % 2 == 0));
  return out;
}

// The terms up to depth 2 (pairs of them stay few).
const std::vector<Tm<Symbol>>& shallow_terms() {
  static const std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  return ts;
}

TEST(DenseKernels, TrimAndEmptinessAgreeWithTheValueLevel) {
  for (const auto& a : random_regs()) {
    const auto table = fresh_table();
    const Dense_ta kept = dense::of_term_reg(a, table, dense::Epsilons::keep);
    EXPECT_EQ(dense::empty(kept), reg_language_empty(a));
    EXPECT_EQ(dense::empty(dense::of_term_reg(a, table)), reg_language_empty(a));
    // Keeping the numbers, trimming is trim_reg rule for rule and pair for pair.
    const Reg<Nat, Symbol> twin = trim_reg(dense::term_reg_of(kept));
    const Reg<Nat, Symbol> got = dense::term_reg_of(dense::trim(kept, dense::Order::kept()));
    EXPECT_EQ(got.ta.rules, twin.ta.rules);
    EXPECT_EQ(got.ta.eps, twin.ta.eps);
    // Renumbered densely, the language stays and every state is useful.
    const Dense_ta trimmed = dense::trim(kept);
    EXPECT_EQ(trimmed.rule_count(), twin.ta.rules.size());
    const auto reached =
        dense::trim_marks(trimmed, {.passes = dense::Trim_options::Passes::reached}).states;
    for (dense::State q = 0; q < trimmed.states(); ++q)
      EXPECT_TRUE(reached[q]) << q;
    const Reg<Nat, Symbol> back = dense::term_reg_of(trimmed);
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts(back, t), accepts(a, t));
  }
}

// The fixpoint's marks by plain iteration to a fixed point, over `a`'s rules each also copied
// to the states `copies` lists for its target: reached bottom-up, then (over the rules whose
// arguments are reached) the states a reached final state is reached from.
dense::Trim_marks naive_marks(const Dense_ta& a,
                              const std::vector<std::vector<dense::State>>& copies) {
  auto targets = [&](std::size_t r) {
    std::vector<dense::State> ts{a.targets()[r]};
    if (!copies.empty())
      ts.insert(ts.end(), copies[a.targets()[r]].begin(), copies[a.targets()[r]].end());
    return ts;
  };
  auto all_in = [&](std::size_t r, const std::vector<std::uint8_t>& m) {
    for (std::size_t i = 0; i < a.arity(r); ++i)
      if (!m[a.args_of(r)[i]]) return false;
    return true;
  };
  std::vector<std::uint8_t> reached(a.states(), 0), useful(a.states(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    auto set = [&](std::vector<std::uint8_t>& m, dense::State q) {
      changed = changed || !m[q];
      m[q] = 1;
    };
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      if (all_in(r, reached))
        for (dense::State t : targets(r))
          set(reached, t);
    for (const auto& [p, q] : a.eps())
      if (reached[p]) set(reached, q);
  }
  for (dense::State f : a.finals())
    useful[f] = reached[f];
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      bool into = false;
      for (dense::State t : targets(r))
        into = into || useful[t];
      if (into && all_in(r, reached))
        for (std::size_t i = 0; i < a.arity(r); ++i)
          if (!useful[a.args_of(r)[i]]) {
            useful[a.args_of(r)[i]] = 1;
            changed = true;
          }
    }
    for (const auto& [p, q] : a.eps())
      if (useful[q] && reached[p] && !useful[p]) {
        useful[p] = 1;
        changed = true;
      }
  }
  dense::Trim_marks m;
  m.states = useful;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    bool into = false;
    for (dense::State t : targets(r))
      into = into || useful[t];
    m.rules.push_back(into && all_in(r, reached) ? 1 : 0);
  }
  for (const auto& [p, q] : a.eps())
    m.eps.push_back(reached[p] && useful[q] ? 1 : 0);
  return m;
}

// The one fixpoint against plain iteration, with and without copies of targets, and with the
// rules of a trimmed automaton known reached; keeping in place is keeping a copy, and each order
// numbers as it says.
TEST(DenseKernels, TrimFixpointAndKeepAgreeWithPlainIteration) {
  std::mt19937 gen(11);
  for (const auto& a : random_regs()) {
    const Dense_ta d = dense::of_term_reg(a, fresh_table(), dense::Epsilons::keep);
    const dense::Trim_marks m = dense::trim_marks(d);
    const dense::Trim_marks want = naive_marks(d, {});
    EXPECT_EQ(m.states, want.states);
    EXPECT_EQ(m.rules, want.rules);
    EXPECT_EQ(m.eps, want.eps);
    // Copies: every state's rules also go to up to two random states.
    std::vector<std::vector<dense::State>> copies(d.states());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (dense::State q = 0; q < d.states(); ++q)
      for (std::uint32_t k = gen() % 3; k > 0; --k) {
        const auto c = static_cast<dense::State>(gen() % d.states());
        if (std::find(copies[q].begin(), copies[q].end(), c) != copies[q].end()) continue;
        copies[q].push_back(c);
        pairs.emplace_back(q, c);
      }
    std::sort(pairs.begin(), pairs.end());
    for (auto& cs : copies)
      std::sort(cs.begin(), cs.end());
    Dense_ta no_eps = d;
    no_eps.set_eps({});
    const dense::Lists lists = dense::Lists::of_edges(d.states(), pairs);
    const dense::Trim_marks with = dense::trim_marks(no_eps, {.copies = &lists});
    const dense::Trim_marks with_want = naive_marks(no_eps, copies);
    EXPECT_EQ(with.states, with_want.states);
    EXPECT_EQ(with.rules, with_want.rules);
    // A trimmed automaton's rules known reached change nothing.
    const Dense_ta t = dense::trim(d);
    const dense::Trim_marks known = dense::trim_marks(t, {.known_reached = t.rule_count()});
    EXPECT_EQ(known.states, dense::trim_marks(t).states);
    EXPECT_EQ(known.rules, dense::trim_marks(t).rules);

    std::vector<std::uint64_t> keys(d.states());
    for (dense::State q = 0; q < d.states(); ++q)
      keys[q] = (std::uint64_t{gen()} << 8) + q; // distinct
    for (const dense::Order order :
         {dense::Order::dense(), dense::Order::kept(), dense::Order::by_key(keys)}) {
      const dense::Kept copy = dense::keep(d, m, order);
      Dense_ta moved = d;
      const dense::Kept in_place = dense::keep(std::move(moved), m, order);
      EXPECT_EQ(copy.ta.all_syms(), in_place.ta.all_syms());
      EXPECT_EQ(copy.ta.all_args(), in_place.ta.all_args());
      EXPECT_EQ(copy.ta.arg_starts(), in_place.ta.arg_starts());
      EXPECT_EQ(copy.ta.targets(), in_place.ta.targets());
      EXPECT_EQ(copy.ta.eps(), in_place.ta.eps());
      EXPECT_EQ(copy.ta.finals(), in_place.ta.finals());
      EXPECT_EQ(copy.rule_of, in_place.rule_of);
      // Kept states numbered in the order asked for; every kept rule is itself renumbered.
      dense::State prev = dense::kNone;
      for (dense::State q = 0; q < d.states(); ++q) {
        ASSERT_EQ(copy.number[q] != dense::kNone, m.states[q] != 0);
        if (order.kind == dense::Order::Kind::kept && m.states[q]) {
          EXPECT_EQ(copy.number[q], q);
        }
        if (order.kind == dense::Order::Kind::dense && m.states[q]) {
          EXPECT_TRUE(prev == dense::kNone || copy.number[q] == prev + 1);
          prev = copy.number[q];
        }
      }
      if (order.kind == dense::Order::Kind::by_key)
        for (dense::State p = 0; p < d.states(); ++p)
          for (dense::State q = 0; q < d.states(); ++q)
            if (m.states[p] && m.states[q] && keys[p] < keys[q]) {
              EXPECT_LT(copy.number[p], copy.number[q]);
            }
      for (std::size_t i = 0; i < copy.rule_of.size(); ++i) {
        const std::uint32_t r = copy.rule_of[i];
        EXPECT_EQ(copy.ta.targets()[i], copy.number[d.targets()[r]]);
        for (std::size_t k = 0; k < d.arity(r); ++k)
          EXPECT_EQ(copy.ta.args_of(i)[k], copy.number[d.args_of(r)[k]]);
      }
      EXPECT_TRUE(std::is_sorted(copy.ta.finals().begin(), copy.ta.finals().end()));
    }
  }
}

// Trimming without a copy: the operand itself exactly when trimming keeps everything, else what
// `trim` gives, rule for rule.
TEST(DenseKernels, TrimUnlessTrimmedIsTrimWithoutACopy) {
  int kept = 0, copied = 0;
  for (const auto& a : random_regs()) {
    const auto table = fresh_table();
    const Dense_ta d = dense::of_term_reg(a, table, dense::Epsilons::keep);
    const Dense_ta trimmed_once = dense::trim(d);
    for (const Dense_ta* operand : {&d, &trimmed_once}) {
      const Dense_ta& in = *operand;
      const Dense_ta want = dense::trim(in);
      Dense_ta storage;
      const Dense_ta& got = dense::trim_unless_trimmed(in, storage);
      const bool same = want.states() == in.states() && want.rule_count() == in.rule_count() &&
                        want.eps().size() == in.eps().size();
      EXPECT_EQ(&got == &in, same);
      (same ? kept : copied) += 1;
      EXPECT_EQ(got.states(), want.states());
      EXPECT_EQ(got.all_syms(), want.all_syms());
      EXPECT_EQ(got.all_args(), want.all_args());
      EXPECT_EQ(got.arg_starts(), want.arg_starts());
      EXPECT_EQ(got.targets(), want.targets());
      EXPECT_EQ(got.eps(), want.eps());
      EXPECT_EQ(got.finals(), want.finals());
    }
  }
  EXPECT_GT(kept, 10);
  EXPECT_GT(copied, 10);
}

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

TEST(DenseKernels, JoinDifferenceAndComplementAgreeByMembership) {
  const auto regs = random_regs();
  FSet<Signature_entry> sig;
  {
    std::vector<Signature_entry> es;
    for (const auto& [f, n] : small_signature())
      es.emplace_back(sym(f), Nat(n));
    sig = FSet<Signature_entry>::from_list(std::move(es));
  }
  for (std::size_t k = 0; k + 1 < regs.size(); k += 2) {
    const auto& a = regs[k];
    const auto& b = regs[k + 1];
    const auto table = fresh_table();
    const Dense_ta da = dense::of_term_reg(a, table), db = dense::of_term_reg(b, table);
    const auto meet = dense::tuple_reg_of(dense::join(da, tracks({0}), db, tracks({0})));
    const Dense_ta dminus = dense::difference(da, tracks({0}), db, tracks({0}));
    EXPECT_EQ(dense::difference_empty(da, tracks({0}), db, tracks({0})), dense::empty(dminus));
    const auto minus = dense::tuple_reg_of(dminus);
    const auto other = dense::tuple_reg_of(dense::complement(sig, da));
    const Dense_ta both[] = {da, db};
    const auto either = dense::tuple_reg_of(dense::union_of({&both[0], &both[1]}, table, 1));
    bool minus_empty = true;
    for (const auto& t : small_terms()) {
      const bool in_a = accepts(a, t), in_b = accepts(b, t);
      ASSERT_EQ(accepts_tuple(meet, {t}), in_a && in_b);
      ASSERT_EQ(accepts_tuple(minus, {t}), in_a && !in_b);
      ASSERT_EQ(accepts_tuple(other, {t}), !in_a);
      ASSERT_EQ(accepts_tuple(either, {t}), in_a || in_b);
      minus_empty = minus_empty && !(in_a && !in_b);
    }
    EXPECT_TRUE(minus_empty || !dense::empty(dminus));
    // Trimmed operands are searched as they are, not copied: the same answers.
    const Dense_ta ta = dense::trim(da), tb = dense::trim(db);
    EXPECT_EQ(dense::difference_empty(ta, tracks({0}), tb, tracks({0})), dense::empty(dminus));
    const auto trimmed_minus =
        dense::tuple_reg_of(dense::difference(ta, tracks({0}), tb, tracks({0})));
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts_tuple(trimmed_minus, {t}), accepts(a, t) && !accepts(b, t));
    // Tracks apart: every pair of accepted terms, laid over each other.
    const auto pairs = dense::tuple_reg_of(dense::join(da, tracks({1}), db, tracks({0})));
    for (const auto& s : shallow_terms())
      for (const auto& t : shallow_terms())
        ASSERT_EQ(accepts_tuple(pairs, {s, t}), accepts(b, s) && accepts(a, t));
  }
}

// Against a subtracted automaton with rules of three arguments the difference goes by
// obligations (a state is the set of states to avoid); it must accept what the subset
// construction does: every term of P that N rejects, with and without epsilon pairs in P.
TEST(DenseKernels, DifferenceOverAWideSymbolAgreesByMembership) {
  const std::vector<std::pair<const char*, int>> wide = {{"a", 0}, {"b", 0}, {"h", 3}};
  std::vector<Tm<Symbol>> terms;
  for (int d = 1; d <= 3; ++d)
    for (auto& t : terms_up_to(wide, d))
      terms.push_back(std::move(t));
  std::mt19937 gen(20261218);
  for (int k = 0; k < 40; ++k) {
    const auto a = random_reg_over(gen, wide, 2 + k % 3, 1 + k % 2, k % 2 == 0);
    const auto b = random_reg_over(gen, wide, 2 + k % 4, 1 + k % 3, false);
    const auto table = fresh_table();
    const Dense_ta da = dense::of_term_reg(a, table), db = dense::of_term_reg(b, table);
    const auto minus = dense::tuple_reg_of(dense::difference(da, tracks({0}), db, tracks({0})));
    for (const auto& t : terms)
      ASSERT_EQ(accepts_tuple(minus, {t}), accepts(a, t) && !accepts(b, t)) << k;
  }
}

TEST(DenseKernels, TruthValuesAndEmptyAutomata) {
  const auto table = fresh_table();
  const FSet<Signature_entry> sig;
  const Dense_ta yes = dense::all_tuples(sig, table, 0);
  EXPECT_FALSE(dense::empty(yes));
  EXPECT_TRUE(dense::empty(dense::empty_dense(table, 2)));
  EXPECT_TRUE(dense::empty(dense::all_tuples(sig, table, 1))); // no symbol, no term
  EXPECT_EQ(dense::trim(dense::empty_dense(table, 1)).states(), 0u);
  // A zero-track operand filters the other as a truth value.
  const Dense_ta a = dense::of_term_reg(reg({0}, {rule("a", {}, 0)}), table);
  EXPECT_FALSE(dense::empty(dense::join(yes, {}, a, tracks({0}))));
  EXPECT_TRUE(dense::empty(dense::join(dense::empty_dense(table, 0), {}, a, tracks({0}))));
}

} // namespace
} // namespace quorlin::zep::test
