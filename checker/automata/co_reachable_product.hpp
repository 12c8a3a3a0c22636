// The top-down half of the product search: the pairs a final pair is reached from.
#pragma once

#include "checker/automata/product_index.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// The pairs from which a final pair is reached in the product of A and B, marked top-down: the
// argument pairs of every rule pair whose target pair is marked, the first pair of every epsilon
// move (of either side) whose second pair is marked. One bit per pair (a hash set when the pair
// space is too large for bits). The bottom-up search of the product needs to enter no other
// pair: a pair outside this set is either never reached or trimmed away as useless. The marking
// runs in slices of bounded work, so that it can alternate with the bottom-up search.
template <class F>
class Co_reachable_marking {
public:
  using Eps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

  Co_reachable_marking(const Dense_rules<F>& ra, std::size_t na, const Eps& ea,
                       const Dense_rules<F>& rb, std::size_t nb, const Eps& eb,
                       const Symbol_runs& runs, const Eps& fin)
      : ra_(ra), rb_(rb), width_(nb),
        marked_(static_cast<std::uint64_t>(na) * nb, false, std::uint64_t{1} << 26) {
    a_index_ = index(ra, runs.a, na, a_first_);
    b_index_ = index(rb, runs.b, nb, b_first_);
    eps_a_back_ = dense::Lists::of_edges(na, reversed(ea));
    eps_b_back_ = dense::Lists::of_edges(nb, reversed(eb));
    charge_work(a_index_.size() + b_index_.size() + ea.size() + eb.size());
    for (const auto& [i, j] : fin)
      mark(i, j);
  }

  // Marks for about `slice` units of work at most; whether the marking has ended.
  bool run(std::size_t slice) {
    std::size_t budget = slice;
    auto spend = [&budget] { budget -= budget > 0; };
    while (!work_.empty()) {
      if (budget == 0) return false;
      spend();
      const std::uint64_t key = work_.back();
      work_.pop_back();
      const auto i = static_cast<std::uint32_t>(key / width_);
      const auto j = static_cast<std::uint32_t>(key % width_);
      // Rule pairs into (i, j): each rule of the shorter list is looked up in the longer one.
      const Entry* a0 = a_index_.data() + a_first_[i];
      const Entry* a1 = a_index_.data() + a_first_[i + 1];
      const Entry* b0 = b_index_.data() + b_first_[j];
      const Entry* b1 = b_index_.data() + b_first_[j + 1];
      auto mark_args = [&](std::uint32_t r, std::uint32_t s) {
        spend();
        for (std::uint32_t m = 0; m < ra_.arity(r); ++m)
          mark(ra_.args_of(r)[m], rb_.args_of(s)[m]);
      };
      auto same = [](const Entry& x, const Entry& y) {
        return x.run == y.run && x.arity == y.arity;
      };
      auto key_less = [](const Entry& x, const Entry& y) {
        return x.run != y.run ? x.run < y.run : x.arity < y.arity;
      };
      if (a1 - a0 <= b1 - b0) {
        for (const Entry* x = a0; x != a1; ++x)
          for (const Entry* y = std::lower_bound(b0, b1, *x, key_less); y != b1 && same(*x, *y);
               ++y)
            mark_args(x->rule, y->rule);
      } else {
        for (const Entry* y = b0; y != b1; ++y)
          for (const Entry* x = std::lower_bound(a0, a1, *y, key_less); x != a1 && same(*x, *y);
               ++x)
            mark_args(x->rule, y->rule);
      }
      for (const std::uint32_t* p = eps_a_back_.first(i); p != eps_a_back_.last(i); ++p)
        mark(*p, j);
      for (const std::uint32_t* q = eps_b_back_.first(j); q != eps_b_back_.last(j); ++q)
        mark(i, *q);
    }
    return true;
  }

  const Pair_numbers& marked() const noexcept { return marked_; }
  Pair_numbers take() && { return std::move(marked_); }
  std::size_t count() const noexcept { return count_; }

private:
  // The rules of each side with a partner symbol, by (target, run of the symbol, arity).
  struct Entry {
    std::uint32_t target, run, arity, rule;
  };
  static std::vector<Entry> index(const Dense_rules<F>& rs, const std::vector<std::uint32_t>& run,
                                  std::size_t n, std::vector<std::uint32_t>& first) {
    auto less = [](const Entry& x, const Entry& y) {
      if (x.target != y.target) return x.target < y.target;
      if (x.run != y.run) return x.run < y.run;
      return x.arity < y.arity;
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
  static Eps reversed(const Eps& eps) {
    Eps out;
    out.reserve(eps.size());
    for (const auto& [p, q] : eps)
      out.emplace_back(q, p);
    return out;
  }
  void mark(std::uint32_t i, std::uint32_t j) {
    const std::uint64_t key = static_cast<std::uint64_t>(i) * width_ + j;
    if (marked_.insert(key, 0).second) {
      work_.push_back(key);
      if ((++count_ & 1023) == 0) charge_work(1024);
    }
  }

  const Dense_rules<F>& ra_;
  const Dense_rules<F>& rb_;
  std::uint64_t width_;
  Pair_numbers marked_;
  std::vector<Entry> a_index_, b_index_;
  std::vector<std::uint32_t> a_first_, b_first_;
  dense::Lists eps_a_back_, eps_b_back_;
  std::vector<std::uint64_t> work_;
  std::size_t count_ = 0;
};

template <class F>
Pair_numbers co_reachable_pairs(const Dense_rules<F>& ra, std::size_t na,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ea,
                                const Dense_rules<F>& rb, std::size_t nb,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eb,
                                const Symbol_runs& runs,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fin) {
  Co_reachable_marking<F> m(ra, na, ea, rb, nb, eb, runs, fin);
  m.run(std::numeric_limits<std::size_t>::max());
  stats::intermediate("automata.product.co_reachable_pairs", m.count(), m.count());
  return std::move(m).take();
}

} // namespace automata_detail

} // namespace quorlin::zep
