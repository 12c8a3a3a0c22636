// The pieces of the dense composition shared by its files: the search over the keys of the
// product's states and what it records, and the result built from that record.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::composition_detail {

// The entries of the table's symbols in ascending symbol order.
std::vector<dense::Sym> symbols_in_order(const dense::Symbol_table& table);

// Keys of product states: (R state + 1 or 0, track 3 present, track 1 present, S state + 1 or 0),
// lexicographic, so key order is the order of the product's pair states.
struct Key_space {
  std::uint64_t ns1; // number of S states + 1

  std::uint64_t key(std::uint32_t r, bool t3, bool t1, std::uint32_t s) const {
    return ((static_cast<std::uint64_t>(r) * 2 + t3) * 2 + t1) * ns1 + s;
  }
  std::uint32_t r(std::uint64_t k) const { return static_cast<std::uint32_t>(k / ns1 / 4); }
  bool t3(std::uint64_t k) const { return (k / ns1 / 2) % 2 == 1; }
  bool t1(std::uint64_t k) const { return (k / ns1) % 2 == 1; }
  std::uint32_t s(std::uint64_t k) const { return static_cast<std::uint32_t>(k % ns1); }

  // A key as a pair state of two halves, x for (R state, track 3) and y for (track 1, S state)
  // (r and s as in `key`: a state + 1, or 0 when absent), each numbered from 0 with the half
  // where both are absent as dense::kNone: the key is then the pair state's place in the order
  // of pairs, (x + 1) * (y's count + 1) + (y + 1). `x_halves` and `y_halves` count the halves
  // besides kNone.
  std::uint32_t x_half(std::uint32_t r, bool t3) const { return r * 2 + t3 - 1; }
  std::uint32_t y_half(bool t1, std::uint32_t s) const {
    return static_cast<std::uint32_t>(t1 * ns1 + s - 1);
  }
  std::uint64_t x_halves(std::uint64_t r_states) const { return 2 * r_states + 1; }
  std::uint64_t y_halves() const { return 2 * ns1 - 1; }
  std::pair<std::uint32_t, std::uint32_t> halves(std::uint64_t k) const {
    return {static_cast<std::uint32_t>(k / (2 * ns1)) - 1,
            static_cast<std::uint32_t>(k % (2 * ns1)) - 1};
  }
  std::uint64_t of_halves(std::uint32_t x, std::uint32_t y) const {
    return static_cast<std::uint64_t>(x + 1) * (2 * ns1) + static_cast<std::uint32_t>(y + 1);
  }
};

// The rules of the product that fired bottom-up: per rule the R rule and S rule it joins
// (dense::kNone for none), and in `fired` (no tracks: the symbols of these rules are rule
// references, not symbols of a table) its target and argument keys as numbers of reached keys,
// with the epsilon pairs between them. Rules equal up to the middle symbol are recorded once.
struct Fired_product {
  std::vector<std::uint64_t> keys; // number -> key, reached keys only
  std::vector<std::uint32_t> rule_r, rule_s;
  dense::Dense_ta fired;          // states: the reached keys; no finals (those are `fin`)
  std::vector<std::uint32_t> fin; // numbers of the final keys
  std::size_t marked = 0;         // keys marked top-down
  bool stopped = false;           // a checkpoint ended the search: `fin` is not filled in
};

// Asked between turns of the bottom-up search, with what has fired so far (every rule recorded
// is a rule of the product whose arguments are reached); true ends the search there.
using Checkpoint = std::function<bool(const Fired_product&)>;

// The search of the product of R beside all terms and all terms beside S (both over one symbol
// table): the rules that fire bottom-up from the keys from which a final key is reached.
Fired_product fire_product(const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s,
                           Schedule schedule, const Checkpoint& checkpoint = {});

// The result from what fired: the productive part, the middle track erased, trimmed, states
// numbered in key order, rules sorted; `product_rules` gets the size of the productive part.
Rr2_reg composition_result(const dense::Dense_ta& r, const dense::Dense_ta& s,
                           const Fired_product& m, std::size_t& product_rules);

} // namespace quorlin::zep::composition_detail
