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

// Writes the kept part of `in` into `out`, which is either a fresh automaton or `in` itself:
// every list is then written over itself, never ahead of where it is read (rule w <= r,
// argument wa <= k, epsilon pair and final likewise).
void keep_into(const Dense_ta& in, Dense_ta& out, const Trim_marks& m, Order order, Kept& kept) {
  debug_check(in);
  const bool fresh = &in != &out;
  std::vector<State>& number = kept.number;
  number.assign(in.states, kNone);
  State states = 0;
  if (order.kind == Order::Kind::kept) {
    for (State q = 0; q < in.states; ++q)
      if (m.states[q]) number[q] = q;
    states = in.states;
  } else {
    std::vector<State> marked;
    for (State q = 0; q < in.states; ++q)
      if (m.states[q]) marked.push_back(q);
    if (order.kind == Order::Kind::by_key)
      std::sort(marked.begin(), marked.end(),
                [&order](State x, State y) { return (*order.keys)[x] < (*order.keys)[y]; });
    for (State q : marked)
      number[q] = states++;
  }
  const std::size_t tracks = in.tracks;
  std::size_t rules = 0, arguments = 0;
  for (std::size_t r = 0; r < in.rule_count(); ++r)
    if (m.rules[r]) {
      ++rules;
      arguments += in.arity(r);
    }
  charge_work(rules * (1 + tracks) + arguments);
  if (fresh) {
    out = Dense_ta(in.table, in.tracks);
    // Sized at once: grown rule by rule, a large automaton was copied over and over as its
    // buffers doubled.
    out.syms.resize(rules * tracks);
    out.args.resize(arguments);
    out.targets.resize(rules);
    out.arg_start.resize(rules + 1);
  }
  kept.rule_of.reserve(rules);
  std::size_t w = 0, wa = 0;
  for (std::size_t r = 0; r < in.rule_count(); ++r) {
    if (!m.rules[r]) continue;
    const std::uint32_t begin = in.arg_start[r], end = in.arg_start[r + 1];
    std::copy_n(in.syms.data() + r * tracks, tracks, out.syms.data() + w * tracks);
    for (std::uint32_t k = begin; k < end; ++k)
      out.args[wa++] = number[in.args[k]];
    out.targets[w] = number[in.targets[r]];
    out.arg_start[w + 1] = static_cast<std::uint32_t>(wa);
    kept.rule_of.push_back(static_cast<std::uint32_t>(r));
    ++w;
  }
  out.syms.resize(rules * tracks);
  out.args.resize(arguments);
  out.targets.resize(rules);
  out.arg_start.resize(rules + 1);
  std::vector<Epsilon> eps;
  for (std::size_t e = 0; e < in.eps.size(); ++e)
    if (m.eps[e]) {
      eps.emplace_back(number[in.eps[e].first], number[in.eps[e].second]);
      kept.eps_of.push_back(static_cast<std::uint32_t>(e));
    }
  std::vector<State> finals;
  for (State f : in.finals)
    if (m.states[f]) finals.push_back(number[f]);
  if (order.kind == Order::Kind::by_key) std::sort(finals.begin(), finals.end());
  out.eps = std::move(eps);
  out.finals = std::move(finals);
  out.states = states;
  debug_check(out);
}

} // namespace

Kept keep(const Dense_ta& a, const Trim_marks& marks, Order order) {
  Kept out;
  keep_into(a, out.ta, marks, order, out);
  return out;
}

Kept keep(Dense_ta&& a, const Trim_marks& marks, Order order) {
  Kept out;
  keep_into(a, a, marks, order, out);
  out.ta = std::move(a);
  return out;
}

Dense_ta trim(const Dense_ta& a, Order order) { return keep(a, trim_marks(a), order).ta; }

const Dense_ta& trim_unless_trimmed(const Dense_ta& a, Dense_ta& storage) {
  const Trim_marks m = trim_marks(a);
  if (keeps_everything(m)) return a;
  storage = keep(a, m, Order::dense()).ta;
  return storage;
}

bool empty(const Dense_ta& a) {
  const Trim_marks m = trim_marks(a, {.passes = Trim_options::Passes::reached});
  for (State f : a.finals)
    if (m.states[f]) return false;
  return true;
}

} // namespace quorlin::zep::dense
