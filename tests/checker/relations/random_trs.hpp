// Random small rewrite systems over {a, b, f/1, g/2} for the step-automaton tests.
#pragma once

#include "tests/checker/relations/brute.hpp"

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {

// A random linear term over {a, b, f/1, g/2} of depth at most `depth`, fresh variables.
inline Term<> random_step_term(std::mt19937& rng, int depth, int& fresh, bool allow_var) {
  const int pick = static_cast<int>(rng() % 10);
  if (allow_var && (depth == 0 || pick < 3)) return tvar(("x" + std::to_string(fresh++)).c_str());
  if (depth == 0 || pick < 5) return tfun(rng() % 2 ? "a" : "b");
  if (pick < 8) return tfun("f", {random_step_term(rng, depth - 1, fresh, true)});
  return tfun("g", {random_step_term(rng, depth - 1, fresh, true),
                    random_step_term(rng, depth - 1, fresh, true)});
}

// 1 to 3 random rules with sides of depth at most `depth`, with variables or ground.
inline std::vector<Trs_rule> random_step_rules(std::mt19937& rng, int depth, bool vars) {
  std::vector<Trs_rule> rs;
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < n; ++k) {
    int fresh = 0;
    rs.push_back(trs_rule(random_step_term(rng, depth, fresh, vars),
                          random_step_term(rng, depth, fresh, vars)));
  }
  return rs;
}

} // namespace quorlin::zep::test
