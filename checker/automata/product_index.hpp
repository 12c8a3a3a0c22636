// The indexes the product searches share: operands' rules over dense state numbers (symbols kept
// as pointers into their rule sets, so any symbol type works), numbers of state pairs, and the
// symbol runs that match the two operands' rules.
#pragma once

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/pair_numbers.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// A rule set over dense state numbers; symbols stay in the rule set they come from.
template <class F>
struct Dense_rules {
  std::vector<const F*> sym;
  std::vector<std::uint32_t> arg_begin{0}; // the arguments of rule r: args[arg_begin[r] ..]
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::size_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
  const std::uint32_t* args_of(std::size_t r) const { return args.data() + arg_begin[r]; }
};

template <class Q, class F>
Dense_rules<F> dense_rules(const FSet<Ta_rule<Q, F>>& rules, const State_numbering<Q>& num) {
  Dense_rules<F> d;
  for (const auto& r : rules.elements()) {
    d.sym.push_back(&r.sym);
    for (const Q& q : r.args)
      d.args.push_back(static_cast<std::uint32_t>(num.index(q)));
    d.arg_begin.push_back(static_cast<std::uint32_t>(d.args.size()));
    d.target.push_back(static_cast<std::uint32_t>(num.index(r.target)));
  }
  return d;
}

template <class Q>
std::vector<std::pair<std::uint32_t, std::uint32_t>> dense_pairs(const FSet<std::pair<Q, Q>>& eps,
                                                                 const State_numbering<Q>& num) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(eps.size());
  for (const auto& e : eps.elements())
    out.emplace_back(static_cast<std::uint32_t>(num.index(e.first)),
                     static_cast<std::uint32_t>(num.index(e.second)));
  return out;
}

using Pair_numbers = dense::Pair_numbers;

// The accessible part of the product of two dense automata, built from the pairs reached
// bottom-up only: rule pairs are looked up through an index of B's rules by symbol, arity,
// argument position and argument state, when a pair at that position is newly reached.
template <class F>
struct Accessible_product {
  std::vector<std::uint64_t> keys;                            // pair number -> i * width + j
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rules; // (rule of A, rule of B)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;   // pair numbers
  Pair_numbers ids{0};
  std::uint64_t width = 0;

  static constexpr std::uint32_t none = Pair_numbers::none;

  std::uint32_t find(std::uint32_t i, std::uint32_t j) const {
    return ids.find(static_cast<std::uint64_t>(i) * width + j);
  }
  // The number of the pair, and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint32_t i, std::uint32_t j) {
    const std::uint64_t key = static_cast<std::uint64_t>(i) * width + j;
    auto r = ids.insert(key, static_cast<std::uint32_t>(keys.size()));
    if (r.second) keys.push_back(key);
    return r;
  }
};

// Whether `accessible_product` lists the product's rules and epsilon pairs, or only its pairs.
enum class Product_parts { pairs_only, with_edges };

// The symbol runs of two dense rule sets (each ordered by symbol first): `b` numbers B's rules
// by their run, `a` gives each rule of A the run of B with its symbol (`none` when B has none).
struct Symbol_runs {
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> a, b;
};

template <class F>
Symbol_runs symbol_runs(const Dense_rules<F>& ra, const Dense_rules<F>& rb) {
  const Compare<F> cf{};
  Symbol_runs runs;
  std::vector<std::uint32_t> run_first; // first rule of each run of B
  runs.b.resize(rb.size());
  for (std::size_t r = 0; r < rb.size(); ++r) {
    if (r == 0 || cf(*rb.sym[r - 1], *rb.sym[r]) != Ordera::Eqa)
      run_first.push_back(static_cast<std::uint32_t>(r));
    runs.b[r] = static_cast<std::uint32_t>(run_first.size() - 1);
  }
  runs.a.assign(ra.size(), Symbol_runs::none);
  for (std::size_t r = 0; r < ra.size(); ++r) {
    if (r > 0 && cf(*ra.sym[r - 1], *ra.sym[r]) == Ordera::Eqa) {
      runs.a[r] = runs.a[r - 1];
      continue;
    }
    auto it = std::lower_bound(
        run_first.begin(), run_first.end(), ra.sym[r],
        [&](std::uint32_t b, const F* f) { return cf(*rb.sym[b], *f) == Ordera::Lt; });
    if (it != run_first.end() && cf(*rb.sym[*it], *ra.sym[r]) == Ordera::Eqa)
      runs.a[r] = static_cast<std::uint32_t>(it - run_first.begin());
  }
  return runs;
}

} // namespace automata_detail

} // namespace quorlin::zep
