// The top-down half of the product search: the match policy of equal symbols, under which the
// shared product search marks the pairs a final pair is reached from.
#pragma once

#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/product_index.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// Rule pairs of A and B with equal symbols and equal arities, into a pair of present states;
// a pair's argument pairs are its rules' arguments side by side. The bottom-up search of the
// product needs to enter no pair outside what this marks: such a pair is either never reached
// or trimmed away as useless.
template <class F>
class Equal_symbols {
public:
  Equal_symbols(const Dense_rules<F>& ra, std::size_t na, const Dense_rules<F>& rb, std::size_t nb,
                const Symbol_runs& runs)
      : ra_(ra), rb_(rb) {
    a_index_ = index(ra, runs.a, na, a_first_);
    b_index_ = index(rb, runs.b, nb, b_first_);
    charge_work(a_index_.size() + b_index_.size());
  }

  // Each rule of the shorter list is looked up in the longer one.
  template <class Emit>
  void rule_pairs(std::uint32_t i, std::uint32_t j, const Emit& emit) const {
    const Entry* a0 = a_index_.data() + a_first_[i];
    const Entry* a1 = a_index_.data() + a_first_[i + 1];
    const Entry* b0 = b_index_.data() + b_first_[j];
    const Entry* b1 = b_index_.data() + b_first_[j + 1];
    auto same = [](const Entry& x, const Entry& y) { return x.run == y.run && x.arity == y.arity; };
    if (a1 - a0 <= b1 - b0) {
      for (const Entry* x = a0; x != a1; ++x)
        for (const Entry* y = std::lower_bound(b0, b1, *x, key_less); y != b1 && same(*x, *y); ++y)
          emit(x->rule, y->rule);
    } else {
      for (const Entry* y = b0; y != b1; ++y)
        for (const Entry* x = std::lower_bound(a0, a1, *y, key_less); x != a1 && same(*x, *y); ++x)
          emit(x->rule, y->rule);
    }
  }
  template <class Each>
  void children(std::uint32_t r, std::uint32_t s, const Each& each) const {
    for (std::uint32_t m = 0; m < ra_.arity(r); ++m)
      each(ra_.args_of(r)[m], rb_.args_of(s)[m]);
  }
  bool seeded(std::uint32_t, std::uint32_t) const { return false; }

private:
  // The rules of each side with a partner symbol, by (target, run of the symbol, arity).
  struct Entry {
    std::uint32_t target, run, arity, rule;
  };
  static bool key_less(const Entry& x, const Entry& y) {
    return x.run != y.run ? x.run < y.run : x.arity < y.arity;
  }
  static std::vector<Entry> index(const Dense_rules<F>& rs, const std::vector<std::uint32_t>& run,
                                  std::size_t n, std::vector<std::uint32_t>& first) {
    auto less = [](const Entry& x, const Entry& y) {
      return x.target != y.target ? x.target < y.target : key_less(x, y);
    };
    std::vector<Entry> out;
    out.reserve(rs.size());
    for (std::size_t r = 0; r < rs.size(); ++r)
      if (run[r] != Symbol_runs::none)
        out.push_back(Entry{rs.target[r], run[r], rs.arity(r), static_cast<std::uint32_t>(r)});
    std::sort(out.begin(), out.end(), less);
    first.assign(n + 1, 0); // entries of target t: [first[t], first[t + 1])
    for (const Entry& e : out)
      ++first[e.target + 1];
    for (std::size_t t = 0; t < n; ++t)
      first[t + 1] += first[t];
    return out;
  }

  const Dense_rules<F>& ra_;
  const Dense_rules<F>& rb_;
  std::vector<Entry> a_index_, b_index_;
  std::vector<std::uint32_t> a_first_, b_first_;
};

// Each state's epsilon predecessors.
inline dense::Lists epsilon_back(std::size_t n,
                                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eps) {
  return dense::Lists::build(n, [&eps](const auto& add) {
    for (const auto& [p, q] : eps)
      add(q, p);
  });
}

} // namespace automata_detail

} // namespace quorlin::zep
