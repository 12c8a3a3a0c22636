// Trimming: removing every rule and epsilon pair of a regular set that cannot take part in
// accepting a term.
//
// A state survives when it is reached bottom-up (from the rules without arguments, through rules
// whose argument states are all reached and through epsilon pairs from first to second state) and
// when a final state is reached from it in the automaton that keeps only reached states.
//
// The states are numbered once (State_index_map) and the two passes are the dense kernels
// (dense/reach.hpp, dense/trim.hpp), linear in the automaton. Rule and epsilon sets keep their
// order when filtered, so the result sets need no sorting.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/state_index_map.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace trim_detail {

// An automaton with its states numbered in ascending order, and its shape over those numbers as a
// dense automaton without symbols (zero tracks): the dense kernels decide reachability alone.
// Rules and epsilon pairs keep their order, so marks per rule or pair index the value sets.
template <class Q, class F>
struct Indexed_ta {
  State_index_map<Q> states;
  dense::Dense_ta shape;

  explicit Indexed_ta(const Ta<Q, F>& a) : states(a) {
    const std::vector<std::size_t>& numbers = states.occurrence_numbers();
    std::size_t next = 0; // cursor into the occurrence numbers, in the same walk order
    const auto& rules = a.rules.elements();
    shape.add_states(static_cast<dense::State>(states.size()));
    shape.reserve(rules.size(), numbers.size());
    for (const auto& rule : rules) {
      for (std::size_t n = rule.args.size(); n > 0; --n)
        shape.push_arg(static_cast<dense::State>(numbers[next++]));
      shape.close_rule(static_cast<dense::State>(numbers[next++]));
    }
    for (std::size_t e = 0; e < a.eps.size(); ++e, next += 2)
      shape.add_eps(static_cast<dense::State>(numbers[next]),
                    static_cast<dense::State>(numbers[next + 1]));
  }
};

// The numbers of the states of `fin` that are states of the automaton.
template <class Q, class F>
std::vector<dense::State> numbered_finals(const Indexed_ta<Q, F>& t, const FSet<Q>& fin) {
  std::vector<dense::State> out;
  for (const Q& q : fin.elements()) {
    const std::size_t i = t.states.find(q);
    if (i != t.states.size()) out.push_back(static_cast<dense::State>(i));
  }
  return out;
}

// The elements of a set at the ascending indices `ids`; the set itself when all are kept.
template <class T>
FSet<T> elements_at(const FSet<T>& s, const std::vector<std::uint32_t>& ids) {
  if (ids.size() == s.elements().size()) return s;
  const auto& xs = s.elements();
  std::vector<T> out;
  out.reserve(ids.size());
  for (std::uint32_t i : ids)
    out.push_back(xs[i]);
  return FSet<T>::from_sorted_unique(std::move(out));
}

} // namespace trim_detail

// ta_productive_states(F, A): the states from which a state of F is reached in A, following
// rules from their target to every argument state and epsilon pairs backwards. Every state of F
// belongs to the result, also one that A does not mention.
template <class Q, class F>
FSet<Q> ta_productive_states(const FSet<Q>& fin, const Ta<Q, F>& a) {
  const trim_detail::Indexed_ta<Q, F> t(a);
  const std::vector<dense::State> starts = trim_detail::numbered_finals(t, fin);
  const std::vector<std::uint8_t> productive =
      dense::trim_marks(t.shape, {.passes = dense::Trim_options::Passes::useful, .starts = &starts})
          .states;
  std::vector<Q> found;
  for (std::size_t q = 0; q < t.states.size(); ++q)
    if (productive[q]) found.push_back(t.states.state(q));
  return sup_set(fin, FSet<Q>::from_sorted_unique(std::move(found)));
}

// trim_reg(R): R with the rules and epsilon pairs that use a state that is not reached bottom-up,
// or from which no final state is reached once the unreached states are gone, removed. The final
// states stay as they are, including those that nothing reaches.
template <class Q, class F>
Reg<Q, F> trim_reg(const Reg<Q, F>& reg) {
  trim_detail::Indexed_ta<Q, F> t(reg.ta);
  // Numbers follow the state order, so the finals come out ascending.
  t.shape.set_finals(trim_detail::numbered_finals(t, reg.fin));
  const dense::Trim_marks marks = dense::trim_marks(t.shape);
  const dense::Kept kept = dense::keep(std::move(t.shape), marks, dense::Order::kept());
  return make_reg(reg.fin, TA(trim_detail::elements_at(reg.ta.rules, kept.rule_of),
                              trim_detail::elements_at(reg.ta.eps, kept.eps_of)));
}

} // namespace quorlin::zep
