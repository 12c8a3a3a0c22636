#include "checker/automata/dense/reduce.hpp"

#include "checker/automata/dense/bisim_items.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep::dense {

Dense_ta quotient(const Dense_ta& a, const Bisimulation& b) {
  const Items items(a);
  Dense_ta out(a.table, a.tracks);
  out.states = b.count;
  // Rules ordered by (target block, symbol key, argument blocks); equal neighbours are one rule.
  // They are bucketed by target block first, so that each sort is short and reads few rules.
  const std::size_t rules = a.rule_count();
  std::vector<std::uint32_t> start(b.count + std::size_t{1}, 0);
  for (std::size_t r = 0; r < rules; ++r)
    ++start[b.block[a.targets[r]] + 1];
  for (State x = 0; x < b.count; ++x)
    start[x + 1] += start[x];
  std::vector<std::uint32_t> order(rules);
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t r = 0; r < rules; ++r)
      order[fill[b.block[a.targets[r]]]++] = static_cast<std::uint32_t>(r);
  }
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    return compare_items(items, b.block, x, y) == Ordera::Lt;
  };
  for (State x = 0; x < b.count; ++x)
    if (start[x + 1] - start[x] > 1)
      std::sort(order.begin() + start[x], order.begin() + start[x + 1], less);
  auto cmp = [&](std::uint32_t x, std::uint32_t y) {
    if (b.block[a.targets[x]] != b.block[a.targets[y]])
      return b.block[a.targets[x]] < b.block[a.targets[y]] ? Ordera::Lt : Ordera::Gt;
    return compare_items(items, b.block, x, y);
  };
  std::size_t arguments = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    arguments += a.arity(r);
  out.reserve(a.rule_count(), arguments);
  std::vector<State> args;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::uint32_t r = order[k];
    if (k > 0 && cmp(order[k - 1], r) == Ordera::Eqa) continue;
    args.clear();
    for (std::size_t i = 0; i < a.arity(r); ++i)
      args.push_back(b.block[a.args_of(r)[i]]);
    out.add_rule(a.sym(r), args.data(), args.size(), b.block[a.targets[r]]);
  }
  for (const auto& [p, q] : a.eps)
    if (b.block[p] != b.block[q]) out.eps.emplace_back(b.block[p], b.block[q]);
  std::sort(out.eps.begin(), out.eps.end());
  out.eps.erase(std::unique(out.eps.begin(), out.eps.end()), out.eps.end());
  for (State f : a.finals)
    out.finals.push_back(b.block[f]);
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  debug_check(out);
  return out;
}

Dense_ta reduce_bisimilar(const Dense_ta& a) { return quotient(a, backward_bisimulation(a)); }

Dense_ta reduced(Dense_ta a) {
  const Bisimulation b = backward_bisimulation(a);
  if (b.count == a.states) return a;
  return quotient(a, b);
}

} // namespace quorlin::zep::dense
