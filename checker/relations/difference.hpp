// Difference of regular sets: the terms (or encoded pairs, or tuples) that A accepts and B does
// not, and the product of two tree automata.
//
// The construction is the classical one: complete B over the symbols of A's rules with a state
// that every term reaches, make it deterministic by the subset construction, take as final the
// sets without a final state of B, intersect with A, trim, renumber in the order (state of A,
// set in lexicographic order). Only the trimmed intersection is built, by the subset engine
// (checker/automata/dense/subset.hpp) driven by A: pairs (state of A, set of B's states) that
// some term reaches in both, a set's successors computed only for the tuples a rule of A forms,
// in two passes that build only pairs above those an accepting pair is reached from. A pair the
// trimmed product keeps is reached by a term and leads to a final pair, so its set is reachable
// and productive in the complement: the result is that of the full complement, trimmed,
// multiplied with A and trimmed. The completion's universal state is left out: it lies in every
// set, so a set with it orders as the set without it, and the set of the universal state alone is
// the engine's empty set.
//
// One operation over any symbol type: checker symbols (term sets), pair symbols (relations) and
// track symbols (the checker's negation) share it.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/product.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

// product_automaton(T1, T2): every pair of rules with equal symbols and arities combined into one
// rule over pairs of states, the epsilon pairs of each side paired with every state of the other.
// The raw product: nothing is trimmed.
template <class Q1, class Q2, class F>
Ta<std::pair<Q1, Q2>, F> product_automaton(const Ta<Q1, F>& a, const Ta<Q2, F>& b) {
  return product_states_ta(make_reg(FSet<Q1>(), a), make_reg(FSet<Q2>(), b)).ta;
}

namespace difference_detail {

// A and B as the subset engine reads them, their rules keyed by the (symbol, arity) pairs of A's
// rules (B's other rules could never be used).
template <class F>
struct Operands {
  Keyed_shape<Nat, F> a, b;
  std::vector<std::uint32_t> ka, kb;

  Operands(const Reg<Nat, F>& ra, const Reg<Nat, F>& rb)
      : a(keyed_shape(ra.ta, ra.fin)), b(keyed_shape(rb.ta, rb.fin)) {
    const subset_detail::Signature_keys<F> sig(a);
    ka = sig.keys(a);
    kb = sig.keys(b);
  }
};

// The kept pairs' numbers in the order (state of A, set in lexicographic order).
std::vector<dense::State> difference_numbers(const dense::Subset_product& prod,
                                             const std::vector<std::uint8_t>& kept,
                                             const dense::Subset_engine& engine);

// The kept product rules in value order: by `sym_rank` of their rule of A (equal ranks for equal
// symbols, ascending with them), then arguments and target by their new numbers.
std::vector<std::uint32_t> difference_rule_order(const std::vector<std::uint32_t>& sym_rank,
                                                 const dense::Subset_product& prod,
                                                 const std::vector<std::uint8_t>& kept,
                                                 const std::vector<dense::State>& number);

// The ranks `difference_rule_order` takes: the first rule of A with a rule's symbol ranks its
// symbol, as A's rules are ordered by symbol first.
template <class F>
std::vector<std::uint32_t> symbol_ranks(const std::vector<const F*>& sym) {
  std::vector<std::uint32_t> sym_rank(sym.size());
  const Compare<F> cf{};
  for (std::size_t r = 0; r < sym.size(); ++r)
    sym_rank[r] = r > 0 && cf(*sym[r - 1], *sym[r]) == Ordera::Eqa ? sym_rank[r - 1]
                                                                   : static_cast<std::uint32_t>(r);
  return sym_rank;
}

} // namespace difference_detail

// reg_difference(A, B): accepts what A accepts and B does not; states 0 .. n-1 numbered in the
// order of the pairs (state of A, state set of B's completion), sets compared by their ascending
// element lists. Epsilon pairs of A reappear between the pairs that survive.
template <class F>
Reg<Nat, F> reg_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  difference_detail::Operands<F> ops(a, b);
  dense::Subset_engine engine(ops.a.ta, std::move(ops.ka), ops.b.ta, std::move(ops.kb));
  const dense::Subset_product prod = engine.useful();
  const dense::Trim_marks kept = dense::trim_marks(prod.out);
  const std::vector<dense::State> number =
      difference_detail::difference_numbers(prod, kept.states, engine);
  // The kept rules come out in rule order without comparing symbols, each once: A's rule and the
  // argument pairs determine a product rule, and distinct A rules with one symbol differ in an
  // argument state or the target, which the pairs keep.
  const std::vector<std::uint32_t> order = difference_detail::difference_rule_order(
      difference_detail::symbol_ranks(ops.a.sym), prod, kept.rules, number);
  return dense::reg_of_dense<F>(
      prod.out, [&](std::uint32_t k) -> const F& { return *ops.a.sym[prod.p_rule[k]]; },
      {.rules = &order, .number = &number, .sorted = true});
}

// reg_difference_empty(A, B): whether A accepts nothing that B rejects, that is whether
// reg_difference(A, B) is empty: the engine's first pass, stopped at the first pair of a final
// state of A and a set without a final state of B (every pair it finds is reached by a term, so
// such a pair is a term of the difference). Only a search that finds none runs to the end.
// `reg_difference_empty_within` gives up (absent) once the search's work passes `limit` (see
// `Subset_options::work_limit`): a caller with another way to answer bounds what this one may
// cost.
template <class F>
std::optional<bool> reg_difference_empty_within(const Reg<Nat, F>& a, const Reg<Nat, F>& b,
                                                std::uint64_t limit) {
  if (a.fin.empty()) return true;
  difference_detail::Operands<F> ops(a, b);
  dense::Subset_options options;
  options.relevant_only = true;
  options.prune = false;
  options.work_limit = limit;
  dense::Subset_engine engine(ops.a.ta, std::move(ops.ka), ops.b.ta, std::move(ops.kb), options);
  return engine.empty();
}

template <class F>
bool reg_difference_empty(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return *reg_difference_empty_within(a, b, std::numeric_limits<std::uint64_t>::max());
}

// rr2_difference_empty(A, B): whether the difference of two automata over pairs of terms is
// empty; either may carry epsilon pairs.
template <class F>
bool rr2_difference_empty(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return reg_difference_empty(a, b);
}
// rr2_difference(A, B): the difference of two automata over pairs of terms.
template <class F>
Reg<Nat, F> rr2_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return reg_difference(a, b);
}

} // namespace quorlin::zep
