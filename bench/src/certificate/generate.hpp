// The generated certificates of the certificate benchmarks (fixed seed).
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace quorlin::bench {

// A certificate of n steps mixing every kind of form, with size forms on most steps.
inline std::string generateCertificate(std::size_t n) {
  std::mt19937 rng(20261216);
  // Draws from 0 to bound - 1. A bound of 0 counts as 1, so `num(i)` at step 0 gives "0" instead
  // of dividing by zero.
  auto num = [&](std::size_t bound) { return std::to_string(rng() % (bound == 0 ? 1 : bound)); };
  std::string text;
  text.reserve(n * 120);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string idx = std::to_string(i);
    // Each case leaves the step's outer parenthesis open, so that the optional size form can still
    // go inside it.
    switch (rng() % 5) {
    case 0: {
      // Built once and used twice, so both halves of the step carry the same random numbers.
      const std::string rel = "(comp (inverse (step (" + num(4) + "))) (join (0 " + num(4) + "-)))";
      text += "(" + idx + " (rr2 " + rel + " 0 1)\n  (rr2 " + rel + " 0 1)";
      break;
    }
    case 1:
      // `num(i)` stays below i, so from step 1 on the references point to earlier steps.
      text += "(" + idx + " (and (" + num(i) + " " + num(i) + "))\n  (and ((rr1 (nf (" + num(3) +
              ")) 0) (not (rr2 (gtt (gtc (root-step (0 1-))) non-root strictparallel) 0 1))))";
      break;
    case 2:
      text += "(" + idx + " (not " + num(i) +
              ")\n  (not (exists (rr1 (proj 2 (product (terms) (nf (0 1)))) 0)))";
      break;
    case 3:
      text += "(" + idx + " (replace distrib-and-or (0 1) " + num(i) +
              ")\n  (or ((true) (false) (extend-sig 2 (true))))";
      break;
    default:
      text += "(" + idx + " (rename " + num(i) +
              " (1 0))\n  (forall (restrict (rr2 (step* (0)) 0 1) (0 1)))";
      break;
    }
    if (rng() % 4 != 0) text += " (size " + num(1000) + " " + num(1000) + " " + num(100) + ")";
    text += ")\n";
  }
  // The last index is n - 1; n == 0 is caught because the unsigned subtraction would wrap.
  text += "(empty " + std::to_string(n == 0 ? 0 : n - 1) + ")\n";
  return text;
}

} // namespace quorlin::bench
