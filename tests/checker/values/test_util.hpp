// Helpers shared by the checker-values tests.
#pragma once

#include "checker/values/values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Wraps a (possibly overloaded) binary function name as a function object.
#define QUORLIN_FN(f) [](const auto& a_, const auto& b_) { return f(a_, b_); }

namespace quorlin::zep::testing {

inline Symbol sym(const char* name) { return Symbol::from_utf8(name); }

// Expects `body` to end the run with `message`.
template <class Body>
void expect_fatal(Body&& body, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "no fatal error; expected: " << message;
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// Checks that `cmp` is antisymmetric on (a, b) and answers `expected`.
template <class Cmp, class T>
void expect_order(const Cmp& cmp, const T& a, const T& b, Ordera expected, const char* name) {
  EXPECT_EQ(cmp(a, b), expected) << name;
  EXPECT_EQ(cmp(b, a), invert(expected)) << name << " (swapped)";
}

inline std::vector<Nat> nats(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

} // namespace quorlin::zep::testing
