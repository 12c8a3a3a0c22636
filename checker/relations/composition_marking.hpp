// The top-down marking of the dense composition's search (composition_search.cpp): the rule
// pairs into a key of the product, found through indexes of R's and S's rules by target.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/relations/composition_rules.hpp"
#include "checker/relations/composition_search.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlin::zep::composition_detail {

// The top-down marking's match policy: the rule pairs into a key are the product's rules into
// it. The search's rule numbers are those of the two three-track automata: (R rule or none,
// choice of the track-3 arity) and (S rule or none, choice of the track-1 arity), each as
// (rule + 1 or 0) * choices + choice, the choice in the low bits.
class Marking_match {
public:
  explicit Marking_match(const Product_rules& p) : p_(p) {
    const dense::Dense_ta &r = p.r(), &s = p.s();
    // R's rules by target; S's rules by (target, middle symbol).
    r_by_target_ = dense::Lists::build(r.states(), [&r](const auto& add) {
      for (std::uint32_t x = 0; x < r.rule_count(); ++x)
        add(r.targets()[x], x);
    });
    for (std::uint32_t y = 0; y < s.rule_count(); ++y)
      s_by_target_.push_back(Rule_index_entry{s.targets()[y], 0, s.sym(y)[0], y});
    std::sort(s_by_target_.begin(), s_by_target_.end());
    // Where each target's entries start: a search for a (target, middle symbol) stays within
    // the target's few entries instead of crossing the whole index.
    s_target_begin_.assign(s.states() + 1, 0);
    for (const Rule_index_entry& e : s_by_target_)
      ++s_target_begin_[e.a + 1];
    for (std::uint32_t q = 0; q < s.states(); ++q)
      s_target_begin_[q + 1] += s_target_begin_[q];
    // The epsilon predecessors of each half: a state's, with the half's track bit unchanged.
    const Key_space& k = p.space();
    eps_back_x_ = dense::Lists::build(k.x_halves(r.states()), [&](const auto& add) {
      for (const auto& [from, to] : r.eps())
        for (bool t3 : {false, true})
          add(k.x_half(to + 1, t3), k.x_half(from + 1, t3));
    });
    eps_back_y_ = dense::Lists::build(k.y_halves(), [&](const auto& add) {
      for (const auto& [from, to] : s.eps())
        for (bool t1 : {false, true})
          add(k.y_half(t1, to + 1), k.y_half(t1, from + 1));
    });
  }

  const dense::Lists& eps_back_x() const noexcept { return eps_back_x_; }
  const dense::Lists& eps_back_y() const noexcept { return eps_back_y_; }

  // Rule pairs without arguments are left out: they enter no pair state, and `seeded` tells
  // whether there are any. Returns the rule pairs tried and not listed: a key with an absent
  // side tries every rule of the other, and a ground system lists almost only constants.
  template <class Emit>
  std::size_t rule_pairs(std::uint32_t x, std::uint32_t y, const Emit& emit) const {
    const std::uint32_t bits = p_.choice_bits(), low = p_.choices() - 1;
    std::size_t listed = 0;
    const std::size_t tried = product_rules_into(
        x, y, [&](std::uint32_t rr, std::uint32_t sr, std::uint32_t n, std::uint32_t c) {
          if (n == 0) return;
          ++listed;
          emit((rr + 1) << bits | (c & low), (sr + 1) << bits | c >> bits);
        });
    return tried - std::min(tried, listed);
  }
  template <class Each>
  void children(std::uint32_t ra, std::uint32_t rb, const Each& each) const {
    const std::uint32_t bits = p_.choice_bits(), low = p_.choices() - 1;
    const std::uint32_t rr = (ra >> bits) - 1, sr = (rb >> bits) - 1;
    const auto [k1, k3] = p_.outer_arities(rr, sr, (rb & low) << bits | (ra & low));
    const std::uint32_t n = std::max(rr == dense::kNone ? 0 : arity32(p_.r(), rr), k3);
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto [cx, cy] = p_.arg_halves(rr, sr, k1, k3, i);
      each(cx, cy);
    }
  }
  bool seeded(std::uint32_t x, std::uint32_t y) const {
    bool constant = false;
    product_rules_into(x, y, [&](std::uint32_t, std::uint32_t, std::uint32_t n, std::uint32_t) {
      constant = constant || n == 0;
    });
    return constant;
  }

private:
  // Calls f(rr, sr, n, c) for the product's rules into the key of (x, y) (for_each_arity's n
  // and c); returns the pairs of an R and an S rule tried.
  template <class F>
  std::size_t product_rules_into(std::uint32_t x, std::uint32_t y, const F& f) const {
    std::size_t tried = 0;
    const std::uint64_t key = p_.space().of_halves(x, y);
    const std::uint32_t rs = (x + 1) / 2, ss = (y + 1) % p_.space().ns1;
    auto with_r = [&](std::uint32_t rr) {
      auto join = [&](std::uint32_t sr) {
        // The marking has no give-up budget of its own (its fallback would cost more), but a
        // run's work budget sees every pair it tries.
        ++tried;
        charge_work(1);
        if (p_.target_key(rr, sr) != key) return;
        p_.for_each_arity(rr, sr,
                          [&](std::uint32_t, std::uint32_t, std::uint32_t n, std::uint32_t c) {
                            f(rr, sr, n, c);
                          });
      };
      if (ss == 0) return join(dense::kNone);
      const Rule_index_entry lo{ss - 1, 0, p_.mid_r(rr), 0};
      const auto end = s_by_target_.begin() + s_target_begin_[ss];
      for (auto it = std::lower_bound(s_by_target_.begin() + s_target_begin_[ss - 1], end, lo);
           it != end && it->c == lo.c; ++it)
        join(it->rule);
    };
    if (rs == 0) {
      with_r(dense::kNone);
    } else {
      for (const std::uint32_t* e = r_by_target_.first(rs - 1); e != r_by_target_.last(rs - 1); ++e)
        with_r(*e);
    }
    return tried;
  }

  const Product_rules& p_;
  dense::Lists r_by_target_;
  std::vector<Rule_index_entry> s_by_target_;
  std::vector<std::uint32_t> s_target_begin_;
  dense::Lists eps_back_x_, eps_back_y_;
};

} // namespace quorlin::zep::composition_detail
