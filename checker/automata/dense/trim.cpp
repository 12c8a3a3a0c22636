/*
 * Turns the marks of the fixpoint into a smaller automaton: number_marked picks the new state
 * numbers, and renumber_into rewrites the automaton on them. `empty` needs only the marks, so it
 * asks for just the `reached` pass and builds nothing.
 */
#include "checker/automata/dense/trim.hpp"

#include "base/work_budget.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorlin::zep::dense {

namespace {

bool keeps_everything(const Trim_marks& m) {
  auto all = [](const std::vector<std::uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x != 0; });
  };
  return all(m.states) && all(m.rules) && all(m.eps);
}

// The numbering `order` gives the marked states; returns their count.
State number_marked(const Dense_ta& in, const Trim_marks& m, Order order,
                    std::vector<State>& number) {
  number.assign(in.states(), kNone);
  State states = 0;
  if (order.kind == Order::Kind::kept) {
    for (State q = 0; q < in.states(); ++q)
      if (m.states[q]) number[q] = q;
    // The count stays the old one, since a kept state may still have the highest old number.
    return in.states();
  }
  std::vector<State> marked;
  for (State q = 0; q < in.states(); ++q)
    if (m.states[q]) marked.push_back(q);
  if (order.kind == Order::Kind::by_key)
    std::sort(marked.begin(), marked.end(),
              [&order](State x, State y) { return (*order.keys)[x] < (*order.keys)[y]; });
  // Unmarked states keep the kNone assigned above. With states 0, 2 and 3 marked and keys 9, 4 and
  // 7, by_key numbers them 2, 0 and 1; dense numbers them 0, 1 and 2.
  for (State q : marked)
    number[q] = states++;
  return states;
}

} // namespace

Kept keep(const Dense_ta& a, const Trim_marks& marks, Order order) {
  Kept out;
  const State states = number_marked(a, marks, order, out.number);
  a.renumber_into(out.ta, marks.rules, marks.eps, out.number, states, out.rule_of, out.eps_of);
  return out;
}

Kept keep(Dense_ta&& a, const Trim_marks& marks, Order order) {
  Kept out;
  const State states = number_marked(a, marks, order, out.number);
  // Source and destination are the same object here, so the numbering must be finished first and
  // `a` moved out only afterwards.
  a.renumber_into(a, marks.rules, marks.eps, out.number, states, out.rule_of, out.eps_of);
  out.ta = std::move(a);
  return out;
}

Dense_ta trim(const Dense_ta& a, Order order) { return keep(a, trim_marks(a), order).ta; }

// The result refers to `a` or to `storage`, so whichever it names must outlive its use.
const Dense_ta& trim_unless_trimmed(const Dense_ta& a, Dense_ta& storage) {
  const Trim_marks m = trim_marks(a);
  if (keeps_everything(m)) return a;
  storage = keep(a, m, Order::dense()).ta;
  return storage;
}

bool empty(const Dense_ta& a) {
  const Trim_marks m = trim_marks(a, {.passes = Trim_options::Passes::reached});
  for (State f : a.finals())
    if (m.states[f]) return false;
  return true;
}

} // namespace quorlin::zep::dense
