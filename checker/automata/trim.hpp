// Trimming: removing every rule and epsilon pair of a regular set that cannot take part in
// accepting a term.
//
// A state survives when it is reached bottom-up (from the rules without arguments, through rules
// whose argument states are all reached and through epsilon pairs from first to second state) and
// when a final state is reached from it in the automaton that keeps only reached states.
//
// The states are numbered once (`keyed_shape`) and the two passes are the dense kernels
// (dense/reach.hpp, dense/trim.hpp), linear in the automaton. Rule and epsilon sets keep their
// order when filtered, so the result sets need no sorting.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/keyed_shape.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace trim_detail {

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
  const Keyed_shape<Q, F> t = keyed_shape(a, fin);
  const std::vector<std::uint8_t> productive =
      dense::trim_marks(t.ta,
                        {.passes = dense::Trim_options::Passes::useful, .starts = &t.ta.finals()})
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
  Keyed_shape<Q, F> t = keyed_shape(reg.ta, reg.fin);
  const dense::Trim_marks marks = dense::trim_marks(t.ta);
  const dense::Kept kept = dense::keep(std::move(t.ta), marks, dense::Order::kept());
  return make_reg(reg.fin, TA(trim_detail::elements_at(reg.ta.rules, kept.rule_of),
                              trim_detail::elements_at(reg.ta.eps, kept.eps_of)));
}

} // namespace quorlin::zep
