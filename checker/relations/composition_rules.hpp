// The rules of the composition's product, formed on demand: the two searches of the composition
// (composition_search.cpp) read them here.
//
// The three-track automata of the composition (R beside all terms, all terms beside S) are never
// built: a rule of their product is one rule of R or none, one rule of S or none, and an arity of
// the outer symbols in the signature; the automaton of all terms has one state, so it contributes
// only a presence bit per outer track. The product's states are keys (Key_space).
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/composition_search.hpp"
#include "checker/relations/relations.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep::composition_detail {

// An index entry: (state or symbol, position, middle symbol, rule), ordered field by field.
struct Rule_index_entry {
  std::uint32_t a, b, c, rule;
  friend bool operator<(const Rule_index_entry& x, const Rule_index_entry& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.c != y.c) return x.c < y.c;
    return x.rule < y.rule;
  }
};

// The entries of a sorted `index` whose first fields equal (a, b, c), or (a, b) when c is
// dense::kNone.
inline std::pair<const Rule_index_entry*, const Rule_index_entry*>
entry_range(const std::vector<Rule_index_entry>& index, std::uint32_t a, std::uint32_t b,
            std::uint32_t c) {
  const Rule_index_entry lo{a, b, c == dense::kNone ? 0 : c, 0};
  const Rule_index_entry hi =
      c == dense::kNone ? Rule_index_entry{a, b + 1, 0, 0} : Rule_index_entry{a, b, c + 1, 0};
  const Rule_index_entry* first = std::lower_bound(index.data(), index.data() + index.size(), lo);
  const Rule_index_entry* last = std::lower_bound(first, index.data() + index.size(), hi);
  return {first, last};
}

inline std::uint32_t arity32(const dense::Dense_ta& t, std::uint32_t rule) {
  return static_cast<std::uint32_t>(t.arity(rule));
}

// The product's rules of R and S, two-track automata over one symbol table: R's middle symbol is
// on its second track, S's on its first.
class Product_rules {
public:
  Product_rules(const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s);

  const dense::Dense_ta& r() const noexcept { return r_; }
  const dense::Dense_ta& s() const noexcept { return s_; }
  const Key_space& space() const noexcept { return space_; }
  // The number of keys.
  std::uint64_t size() const noexcept {
    return space_.key(static_cast<std::uint32_t>(r_.states()), true, true,
                      static_cast<std::uint32_t>(s_.states())) +
           1;
  }
  // The most arities one symbol has in the signature, rounded up to a power of two (choices of
  // one outer arity are numbered in `choice_bits()` bits), and the largest arity of a product
  // rule.
  std::uint32_t choices() const noexcept { return std::uint32_t{1} << choice_bits_; }
  std::uint32_t choice_bits() const noexcept { return choice_bits_; }
  std::uint32_t max_arity() const noexcept { return max_arity_; }
  // An empty signature has no terms: the product has no final keys.
  bool sig_empty() const noexcept { return sig_empty_; }

  std::uint32_t mid_r(std::uint32_t rr) const { return rr == dense::kNone ? 0 : r_.sym(rr)[1]; }
  std::uint32_t mid_s(std::uint32_t sr) const { return sr == dense::kNone ? 0 : s_.sym(sr)[0]; }

  // Calls emit(k1, k3, n, c) for every rule of the product joining rr and sr (either may be
  // none): k1 and k3 the arities of the outer symbols (0 when absent), n the rule's arity, c the
  // number of the choice of (k1, k3) among the outer symbols' arities, c1 * choices() + c3.
  template <class Emit>
  void for_each_arity(std::uint32_t rr, std::uint32_t sr, const Emit& emit) const {
    if (rr == dense::kNone && sr == dense::kNone) return;
    if (mid_r(rr) != mid_s(sr)) return;
    const std::uint32_t f1 = rr == dense::kNone ? 0 : r_.sym(rr)[0]; // outer symbol of track 1
    const std::uint32_t f3 = sr == dense::kNone ? 0 : s_.sym(sr)[1]; // outer symbol of track 3
    // The side of R needs all terms on track 3 when it has no rule, the side of S on track 1.
    if ((rr == dense::kNone && f3 == 0) || (sr == dense::kNone && f1 == 0)) return;
    const std::uint32_t nr = rr == dense::kNone ? 0 : arity32(r_, rr);
    const std::uint32_t ns = sr == dense::kNone ? 0 : arity32(s_, sr);
    static const std::vector<std::uint32_t> absent{0};
    const std::vector<std::uint32_t>& ks1 = f1 ? arities_[f1] : absent;
    const std::vector<std::uint32_t>& ks3 = f3 ? arities_[f3] : absent;
    for (std::uint32_t c1 = 0; c1 < ks1.size(); ++c1)
      for (std::uint32_t c3 = 0; c3 < ks3.size(); ++c3) {
        const std::uint32_t n = std::max(nr, ks3[c3]);
        if (n == std::max(ks1[c1], ns)) emit(ks1[c1], ks3[c3], n, c1 << choice_bits_ | c3);
      }
  }
  // The arities (k1, k3) of the choice c of a rule for_each_arity gave for rr and sr.
  std::pair<std::uint32_t, std::uint32_t> outer_arities(std::uint32_t rr, std::uint32_t sr,
                                                        std::uint32_t c) const {
    const std::uint32_t f1 = rr == dense::kNone ? 0 : r_.sym(rr)[0];
    const std::uint32_t f3 = sr == dense::kNone ? 0 : s_.sym(sr)[1];
    return {f1 ? arities_[f1][c >> choice_bits_] : 0, f3 ? arities_[f3][c & (choices() - 1)] : 0};
  }
  std::uint64_t target_key(std::uint32_t rr, std::uint32_t sr) const {
    return space_.key(
        rr == dense::kNone ? 0 : r_.targets()[rr] + 1, sr != dense::kNone && s_.sym(sr)[1] != 0,
        rr != dense::kNone && r_.sym(rr)[0] != 0, sr == dense::kNone ? 0 : s_.targets()[sr] + 1);
  }
  std::uint64_t arg_key(std::uint32_t rr, std::uint32_t sr, std::uint32_t k1, std::uint32_t k3,
                        std::uint32_t i) const {
    const std::uint32_t a = rr != dense::kNone && i < r_.arity(rr) ? r_.args_of(rr)[i] + 1 : 0;
    const std::uint32_t b = sr != dense::kNone && i < s_.arity(sr) ? s_.args_of(sr)[i] + 1 : 0;
    return space_.key(a, i < k3, i < k1, b);
  }
  // arg_key as the halves of a pair state (Key_space::halves).
  std::pair<std::uint32_t, std::uint32_t> arg_halves(std::uint32_t rr, std::uint32_t sr,
                                                     std::uint32_t k1, std::uint32_t k3,
                                                     std::uint32_t i) const {
    const std::uint32_t a = rr != dense::kNone && i < r_.arity(rr) ? r_.args_of(rr)[i] + 1 : 0;
    const std::uint32_t b = sr != dense::kNone && i < s_.arity(sr) ? s_.args_of(sr)[i] + 1 : 0;
    return {space_.x_half(a, i < k3), space_.y_half(i < k1, b)};
  }

private:
  const dense::Dense_ta& r_;
  const dense::Dense_ta& s_;
  Key_space space_;
  std::vector<std::vector<std::uint32_t>> arities_; // by symbol entry
  std::uint32_t max_arity_ = 0, choice_bits_ = 0;
  bool sig_empty_ = true;
};

} // namespace quorlin::zep::composition_detail
