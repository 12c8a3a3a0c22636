#include "checker/automata/dense/reduce.hpp"

#include "checker/automata/dense/bisim_items.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// The rules of an automaton bucketed by target block, each as a record of words [rule, symbol
// key, arity, argument blocks...]: the sort and the merge of equal rules read each bucket from
// one stretch of memory instead of reaching rules all over the automaton.
class Block_rules {
public:
  Block_rules(const Dense_ta& a, const Bisimulation& b) : start_(b.count + std::size_t{1}, 0) {
    const Items items(a);
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      start_[b.block[a.targets()[r]] + 1] += static_cast<std::uint32_t>(3 + a.arity(r));
    for (State x = 0; x < b.count; ++x)
      start_[x + 1] += start_[x];
    words_.resize(start_[b.count]);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      const std::size_t n = a.arity(r);
      std::uint32_t* w = words_.data() + fill[b.block[a.targets()[r]]];
      fill[b.block[a.targets()[r]]] += static_cast<std::uint32_t>(3 + n);
      w[0] = static_cast<std::uint32_t>(r);
      w[1] = items.key(r);
      w[2] = static_cast<std::uint32_t>(n);
      for (std::size_t k = 0; k < n; ++k)
        w[3 + k] = b.block[a.args_of(r)[k]];
    }
  }

  // The records of bucket x ordered by (symbol key, arity, argument blocks), as offsets.
  void sorted(State x, std::vector<std::uint32_t>& out) const {
    out.clear();
    for (std::uint32_t o = start_[x]; o != start_[x + 1]; o += 3 + words_[o + 2])
      out.push_back(o);
    std::sort(out.begin(), out.end(),
              [this](std::uint32_t p, std::uint32_t q) { return compare(p, q) == Ordera::Lt; });
  }
  Ordera compare(std::uint32_t p, std::uint32_t q) const {
    // Key and arity first, then as many argument blocks as the arity says.
    const std::uint32_t* x = words_.data() + p + 1;
    const std::uint32_t* y = words_.data() + q + 1;
    const std::size_t n = 2 + std::min(x[1], y[1]);
    for (std::size_t k = 0; k < n; ++k)
      if (x[k] != y[k]) return x[k] < y[k] ? Ordera::Lt : Ordera::Gt;
    return Ordera::Eqa;
  }
  std::uint32_t rule(std::uint32_t o) const { return words_[o]; }
  std::size_t arity(std::uint32_t o) const { return words_[o + 2]; }
  const State* args(std::uint32_t o) const { return words_.data() + o + 3; }

private:
  std::vector<std::uint32_t> start_; // of the records of each bucket
  std::vector<std::uint32_t> words_;
};

} // namespace

Dense_ta quotient(const Dense_ta& a, const Bisimulation& b) {
  Dense_ta out(a.table(), a.tracks());
  out.add_states(b.count);
  // Rules ordered by (target block, symbol key, argument blocks); equal neighbours are one rule.
  const Block_rules rules(a, b);
  std::size_t arguments = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    arguments += a.arity(r);
  out.reserve(a.rule_count(), arguments);
  std::vector<std::uint32_t> order;
  for (State x = 0; x < b.count; ++x) {
    rules.sorted(x, order);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::uint32_t o = order[k];
      if (k > 0 && rules.compare(order[k - 1], o) == Ordera::Eqa) continue;
      out.add_rule(a.sym(rules.rule(o)).data(), rules.args(o), rules.arity(o), x);
    }
  }
  std::vector<Epsilon> eps;
  for (const auto& [p, q] : a.eps())
    if (b.block[p] != b.block[q]) eps.emplace_back(b.block[p], b.block[q]);
  std::sort(eps.begin(), eps.end());
  eps.erase(std::unique(eps.begin(), eps.end()), eps.end());
  out.set_eps(std::move(eps));
  std::vector<State> finals;
  for (State f : a.finals())
    finals.push_back(b.block[f]);
  out.set_finals(std::move(finals));
  out.finish();
  return out;
}

Dense_ta reduced(Dense_ta a, State most_states) {
  const std::optional<Bisimulation> b = backward_bisimulation_within(a, most_states);
  if (!b || b->count == a.states()) return a;
  return quotient(a, *b);
}

Dense_ta reduced(Dense_ta a) {
  if (a.states() == 0) return a;
  const State most = a.states() - 1;
  return reduced(std::move(a), most);
}

} // namespace quorlin::zep::dense
