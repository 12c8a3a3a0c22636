// The bottom-up half of the product search: the pairs reached from the constants.
#pragma once

#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/product_index.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// The accessible part of the product of two dense automata, searched bottom-up in slices of
// bounded work: rule pairs are looked up through an index of B's rules by symbol, arity,
// argument position and argument state, when a pair at that position is newly reached. Only
// pairs the set `allowed` of a slice holds are entered (all of them without a set).
template <class F>
class Accessible_search {
public:
  using Eps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

  // The rule sets are kept by reference for the whole search, so ra and rb have to outlive this
  // object.
  Accessible_search(const Dense_rules<F>& ra, std::size_t na, const Eps& ea,
                    const Dense_rules<F>& rb, std::size_t nb, const Eps& eb, Product_parts parts)
      : ra_(ra), rb_(rb), nb_(nb), runs_(symbol_runs(ra, rb)),
        edges_(parts == Product_parts::with_edges) {
    out_.width = nb;
    for (std::size_t r = 0; r < rb.size(); ++r) {
      const std::uint32_t n = rb.arity(r);
      // B's constants stay in rule order and are not sorted below, yet run() finds them by binary
      // search. Their runs therefore have to ascend with the rule number.
      if (n == 0) consts_b_.emplace_back(runs_.b[r], static_cast<std::uint32_t>(r));
      for (std::uint32_t k = 0; k < n; ++k)
        index_.push_back(Entry{runs_.b[r], n, k, rb.args_of(r)[k], static_cast<std::uint32_t>(r)});
    }
    std::sort(index_.begin(), index_.end(), entry_less);
    // A's rules with a partner symbol, by argument state.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_arg_edges;
    for (std::size_t r = 0; r < ra.size(); ++r) {
      if (runs_.a[r] == none) continue;
      for (std::uint32_t k = 0; k < ra.arity(r); ++k) {
        // Each argument position takes the next slot of rule_pos_, and the edge leads from the
        // argument's state to that slot. If rule 7 with arguments (2, 5) comes first, the edges
        // are (2, 0) and (5, 1), and the slots hold (7, 0) and (7, 1).
        by_arg_edges.emplace_back(ra.args_of(r)[k], static_cast<std::uint32_t>(rule_pos_.size()));
        rule_pos_.emplace_back(static_cast<std::uint32_t>(r), k);
      }
    }
    by_arg_ = dense::Lists::of_edges(na, by_arg_edges);
    eps_a_ = dense::Lists::of_edges(na, ea);
    eps_b_ = dense::Lists::of_edges(nb, eb);
    out_.ids = Pair_numbers(static_cast<std::uint64_t>(na) * nb, edges_);
  }

  // Searches for about `slice` units of work at most; whether the search has ended.
  bool run(std::size_t slice, const dense::Pair_states* allowed) {
    // next_constant_ and work_ survive between calls, so a call after a false answer goes on where
    // the last one stopped, under the set now given. Pairs turned away earlier are not tried again
    // by themselves, so a later set may shrink but must not admit more.
    allowed_ = allowed;
    std::size_t budget = slice;
    // The budget stops at 0 instead of wrapping round. It is tested only before a constant or a
    // pair is taken, so the joins of one pair run to their end even when they cost more than is
    // left.
    auto spend = [&budget] { budget -= budget > 0; };
    for (; next_constant_ < ra_.size(); ++next_constant_) {
      const std::size_t r = next_constant_;
      if (budget == 0) return false;
      spend();
      if (runs_.a[r] == none || ra_.arity(r) != 0) continue;
      auto lo = std::lower_bound(consts_b_.begin(), consts_b_.end(),
                                 std::make_pair(runs_.a[r], std::uint32_t{0}));
      for (auto it = lo; it != consts_b_.end() && it->first == runs_.a[r]; ++it) {
        if (!admitted(ra_.target[r], rb_.target[it->second])) continue;
        reach(ra_.target[r], rb_.target[it->second]);
        if (edges_) out_.rules.emplace_back(static_cast<std::uint32_t>(r), it->second);
      }
    }
    while (!work_.empty()) {
      // Testing before the pop leaves the pair on work_ for the next slice.
      if (budget == 0) return false;
      spend();
      const std::uint32_t x = work_.back();
      work_.pop_back();
      // With nb_ = 10, key 37 is the pair (3, 7).
      const auto i = static_cast<std::uint32_t>(out_.keys[x] / nb_);
      const auto j = static_cast<std::uint32_t>(out_.keys[x] % nb_);
      if (!admitted(i, j)) continue; // reached before the set was known: never useful
      for (const std::uint32_t* e = by_arg_.first(i); e != by_arg_.last(i); ++e) {
        const auto [r, k] = rule_pos_[*e];
        const Entry key{runs_.a[r], ra_.arity(r), k, j, 0};
        auto lo = std::lower_bound(index_.begin(), index_.end(), key, entry_less);
        for (auto it = lo; it != index_.end() && !entry_less(key, *it); ++it) {
          spend();
          const std::uint32_t s = it->rule;
          // The other argument pairs count as soon as they are numbered, even while they still
          // wait in work_. If one is missing, the rule pair is met again when that pair is reached
          // and popped.
          bool all = true;
          for (std::uint32_t m = 0; m < ra_.arity(r) && all; ++m)
            all = out_.find(ra_.args_of(r)[m], rb_.args_of(s)[m]) != none;
          if (!all || !admitted(ra_.target[r], rb_.target[s])) continue;
          reach(ra_.target[r], rb_.target[s]);
          if (edges_) out_.rules.emplace_back(r, s);
        }
      }
      for (const std::uint32_t* p = eps_a_.first(i); p != eps_a_.last(i); ++p) {
        if (!admitted(*p, j)) continue;
        const std::uint32_t y = reach(*p, j);
        if (edges_) out_.eps.emplace_back(x, y);
      }
      for (const std::uint32_t* q = eps_b_.first(j); q != eps_b_.last(j); ++q) {
        if (!admitted(i, *q)) continue;
        const std::uint32_t y = reach(i, *q);
        if (edges_) out_.eps.emplace_back(x, y);
      }
    }
    return true;
  }

  Accessible_product<F> finish() && {
    // A rule pair can be met from several of its argument positions, once for each pair popped
    // after all of them are numbered. Epsilon edges repeat too: self-loops on i in A and on j in B
    // both give (x, x). Sorting puts the repeats side by side, as unique needs.
    std::sort(out_.rules.begin(), out_.rules.end());
    out_.rules.erase(std::unique(out_.rules.begin(), out_.rules.end()), out_.rules.end());
    std::sort(out_.eps.begin(), out_.eps.end());
    out_.eps.erase(std::unique(out_.eps.begin(), out_.eps.end()), out_.eps.end());
    return std::move(out_);
  }

private:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  // B's rules by (run, arity, position, argument state).
  struct Entry {
    std::uint32_t run, arity, pos, state, rule;
  };
  // The rule number is left out, so entries with the same run, arity, position and state compare
  // equal, and run() can walk them as one block from a key whose rule is a dummy 0.
  static bool entry_less(const Entry& x, const Entry& y) {
    if (x.run != y.run) return x.run < y.run;
    if (x.arity != y.arity) return x.arity < y.arity;
    if (x.pos != y.pos) return x.pos < y.pos;
    return x.state < y.state;
  }
  bool admitted(std::uint32_t i, std::uint32_t j) const {
    return !allowed_ || allowed_->contains(i, j);
  }
  std::uint32_t reach(std::uint32_t i, std::uint32_t j) {
    // Only a new pair goes on work_, so no pair is expanded twice and cycles of rules or epsilon
    // pairs come to an end.
    auto [id, fresh] = out_.insert(i, j);
    if (fresh) work_.push_back(id);
    return id;
  }

  const Dense_rules<F>& ra_;
  const Dense_rules<F>& rb_;
  std::size_t nb_;
  Symbol_runs runs_;
  bool edges_;
  std::vector<Entry> index_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> consts_b_; // (run, rule)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rule_pos_; // (rule, position)
  dense::Lists by_arg_, eps_a_, eps_b_;
  const dense::Pair_states* allowed_ = nullptr;
  std::size_t next_constant_ = 0;
  std::vector<std::uint32_t> work_;
  Accessible_product<F> out_;
};

template <class F>
Accessible_product<F> accessible_product(
    const Dense_rules<F>& ra, std::size_t na,
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ea, const Dense_rules<F>& rb,
    std::size_t nb, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eb,
    Product_parts parts = Product_parts::with_edges, const dense::Pair_states* allowed = nullptr) {
  Accessible_search<F> search(ra, na, ea, rb, nb, eb, parts);
  // The largest budget makes this one slice the whole search, so the answer is not looked at.
  search.run(std::numeric_limits<std::size_t>::max(), allowed);
  return std::move(search).finish();
}

} // namespace automata_detail

} // namespace quorlin::zep
