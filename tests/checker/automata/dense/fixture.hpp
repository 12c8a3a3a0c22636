// Test support for the dense kernels: random automata over the small signature, a fresh symbol
// table for each, and the terms small enough that pairs of them stay few.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <memory>
#include <random>
#include <vector>

namespace quorlin::zep::test {

inline std::shared_ptr<dense::Symbol_table> fresh_table() {
  return std::make_shared<dense::Symbol_table>();
}

inline std::vector<Nat> tracks(std::vector<int> xs) {
  return std::vector<Nat>(xs.begin(), xs.end());
}

// Random automata over the small signature, with and without epsilon pairs, small and larger.
inline std::vector<Reg<Nat, Symbol>> random_regs() {
  std::mt19937 gen(20261217);
  std::vector<Reg<Nat, Symbol>> out;
  for (int k = 0; k < 60; ++k)
    out.push_back(random_reg(gen, 2 + k % 5, 1 + k % 3, k % 2 == 0));
  return out;
}

// The terms up to depth 2 (pairs of them stay few).
inline const std::vector<Tm<Symbol>>& shallow_terms() {
  static const std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  return ts;
}

} // namespace quorlin::zep::test
