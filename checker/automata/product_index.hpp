// The indexes the product searches share: operands' rules over dense state numbers (symbols kept
// as pointers into their rule sets, so any symbol type works), numbers of state pairs, and the
// symbol runs that match the two operands' rules.
#pragma once

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/lists.hpp"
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

// Numbers of pairs of states, by key i * width + j: a direct table when the pair space is small,
// an open-addressing hash table otherwise (one probe sequence in a flat array, no node per
// pair: a node-based map paid an allocation per pair and a chain of cache misses per lookup).
// A caller that only asks whether a pair is known (`numbered` false) gets one bit per pair
// when the pair space allows: the set then stays small enough for the caches, and the numbers
// it answers are meaningless (`none` or not is all that counts).
class Pair_numbers {
public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint64_t table_limit = std::uint64_t{1} << 24;
  static constexpr std::uint64_t bit_limit = std::uint64_t{1} << 29;

  // A caller that expects to meet few of the pairs sets `dense_limit`: a space above it gets
  // the hash table, whose memory follows the pairs met instead of the space.
  explicit Pair_numbers(std::uint64_t space, bool numbered = true,
                        std::uint64_t dense_limit = std::numeric_limits<std::uint64_t>::max())
      : mode_(!numbered && space <= std::min(bit_limit, dense_limit) ? Mode::bits
              : space <= std::min(table_limit, dense_limit)          ? Mode::table
                                                                     : Mode::hash) {
    if (mode_ == Mode::bits)
      bits_.assign(static_cast<std::size_t>((space + 63) / 64), 0);
    else if (mode_ == Mode::table)
      table_.assign(static_cast<std::size_t>(space), none);
    else
      rehash(std::size_t{1} << 16);
  }

  std::uint32_t find(std::uint64_t key) const {
    if (mode_ == Mode::bits) return (bits_[key / 64] >> (key % 64)) & 1 ? 0 : none;
    if (mode_ == Mode::table) return table_[static_cast<std::size_t>(key)];
    for (std::size_t h = slot(key);; h = (h + 1) & mask_) {
      if (slots_[h].id == none) return none;
      if (slots_[h].key == key) return slots_[h].id;
    }
  }
  // Gives `key` the number `next` unless it has one; returns its number and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint64_t key, std::uint32_t next) {
    if (mode_ == Mode::bits) {
      std::uint64_t& word = bits_[key / 64];
      const std::uint64_t bit = std::uint64_t{1} << (key % 64);
      if (word & bit) return {0, false};
      word |= bit;
      return {next, true};
    }
    if (mode_ == Mode::table) {
      std::uint32_t& id = table_[static_cast<std::size_t>(key)];
      if (id != none) return {id, false};
      id = next;
      return {next, true};
    }
    if (2 * (used_ + 1) > slots_.size()) rehash(2 * slots_.size());
    std::size_t h = slot(key);
    for (; slots_[h].id != none; h = (h + 1) & mask_)
      if (slots_[h].key == key) return {slots_[h].id, false};
    slots_[h] = Slot{key, next};
    ++used_;
    return {next, true};
  }

private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t id;
  };
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{0, none});
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (const Slot& s : old)
      if (s.id != none) {
        std::size_t h = slot(s.key);
        while (slots_[h].id != none)
          h = (h + 1) & mask_;
        slots_[h] = s;
      }
  }

  enum class Mode { bits, table, hash };
  Mode mode_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> table_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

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
