#include "checker/automata/dense/trim.hpp"

#include "checker/automata/dense/reach.hpp"

#include <algorithm>
#include <cstddef>

namespace quorlin::zep::dense {

Trim_marks trim_marks(const Dense_ta& a) {
  const std::vector<std::uint8_t> reached = reachable_marks(a);
  Trim_marks m;
  m.rules.assign(a.rule_count(), 0);
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    bool all = true;
    for (std::uint32_t k = a.arg_start[r]; k < a.arg_start[r + 1] && all; ++k)
      all = reached[a.args[k]] != 0;
    m.rules[r] = all ? 1 : 0;
  }
  // A reached first state carries its reach to the second.
  m.eps.assign(a.eps.size(), 0);
  for (std::size_t e = 0; e < a.eps.size(); ++e)
    m.eps[e] = reached[a.eps[e].first];
  std::vector<State> starts;
  for (State f : a.finals)
    if (reached[f]) starts.push_back(f);
  m.states = co_reachable_marks(a, starts, &m.rules, &m.eps);
  // Only reached states are marked: the walk starts at reached finals and follows rules whose
  // arguments are all reached, or epsilon pairs from reached states.
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    m.rules[r] = m.rules[r] && m.states[a.targets[r]] ? 1 : 0;
  for (std::size_t e = 0; e < a.eps.size(); ++e)
    m.eps[e] = m.eps[e] && m.states[a.eps[e].second] ? 1 : 0;
  return m;
}

namespace {

bool keeps_everything(const Trim_marks& m) {
  auto all = [](const std::vector<std::uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x != 0; });
  };
  return all(m.states) && all(m.rules) && all(m.eps);
}

Dense_ta trimmed_by(const Dense_ta& a, const Trim_marks& m, Numbering numbering) {
  std::vector<State> number(a.states, kNone);
  Dense_ta out(a.table, a.tracks);
  if (numbering == Numbering::keep) {
    for (State q = 0; q < a.states; ++q)
      number[q] = q;
    out.states = a.states;
  } else {
    for (State q = 0; q < a.states; ++q)
      if (m.states[q]) number[q] = out.states++;
  }
  // Room for the kept rules first: grown rule by rule, a large automaton was copied over and
  // over as its buffers doubled.
  std::size_t rules = 0, arguments = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (m.rules[r]) {
      ++rules;
      arguments += a.arity(r);
    }
  out.reserve(rules, arguments);
  std::vector<State> args;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    if (!m.rules[r]) continue;
    args.clear();
    for (std::uint32_t k = a.arg_start[r]; k < a.arg_start[r + 1]; ++k)
      args.push_back(number[a.args[k]]);
    out.add_rule(a.sym(r), args.data(), args.size(), number[a.targets[r]]);
  }
  for (std::size_t e = 0; e < a.eps.size(); ++e)
    if (m.eps[e]) out.eps.emplace_back(number[a.eps[e].first], number[a.eps[e].second]);
  for (State f : a.finals)
    if (m.states[f]) out.finals.push_back(number[f]);
  debug_check(out);
  return out;
}

} // namespace

Dense_ta trim(const Dense_ta& a, Numbering numbering) {
  return trimmed_by(a, trim_marks(a), numbering);
}

const Dense_ta& trim_unless_trimmed(const Dense_ta& a, Dense_ta& storage) {
  const Trim_marks m = trim_marks(a);
  if (keeps_everything(m)) return a;
  storage = trimmed_by(a, m, Numbering::dense);
  return storage;
}

bool empty(const Dense_ta& a) {
  const std::vector<std::uint8_t> reached = reachable_marks(a);
  for (State f : a.finals)
    if (reached[f]) return false;
  return true;
}

} // namespace quorlin::zep::dense
