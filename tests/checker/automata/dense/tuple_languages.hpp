// Test support for the dense kernels against the certificate layer's value automata: every tuple
// of small terms, the check that two tuple automata accept the same ones, and random operands.
#pragma once

#include "checker/certificate/track_automata.hpp"
#include "checker/relations/tuple.hpp"
#include "tests/checker/certificate/fixture.hpp"
#include "tests/checker/certificate/random_certificates.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {

// Every tuple of small terms over `n` tracks: depth 3 for up to two tracks, 2 for three.
inline std::vector<std::vector<Tm<Symbol>>> tuples(std::size_t n) {
  const std::vector<Tm<Symbol>> ts = terms_up_to(bsig(), n <= 2 ? 3 : 2);
  std::vector<std::vector<Tm<Symbol>>> out{{}};
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::vector<Tm<Symbol>>> next;
    for (const auto& t : out)
      for (const auto& x : ts) {
        next.push_back(t);
        next.back().push_back(x);
      }
    out = std::move(next);
  }
  return out;
}

// Both automata accept the same tuples of small terms; the number of tuples accepted.
inline std::size_t expect_same_language(const Tuple_reg& want, const Tuple_reg& got, std::size_t n,
                                        const std::string& what) {
  std::size_t accepted = 0, mismatches = 0;
  for (const auto& t : tuples(n)) {
    const bool w = accepts_tuple(want, t);
    accepted += w;
    if (w != accepts_tuple(got, t) && ++mismatches <= 3) ADD_FAILURE() << what;
  }
  return accepted;
}

inline Premise premise_of(std::vector<Nat> tracks, Tuple_reg a) {
  return Premise(fTrue(), std::make_pair(std::move(tracks), std::move(a)));
}

inline std::vector<Nat> tr(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

inline Tuple_reg random_operand(std::mt19937& gen, const std::vector<int>& tracks) {
  if (tracks.empty()) return gen() % 2 ? zero_track_reg() : empty_tuple_reg();
  return random_tuple_reg(gen, static_cast<int>(tracks.size()));
}

} // namespace quorlin::zep::test
