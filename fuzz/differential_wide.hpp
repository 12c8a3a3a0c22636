// The differential harness's cases over wide symbols: rules of four and five arguments, now and
// then an unused symbol of many arguments, under NFP, UNC, WN, SN, diamond(~(R)) and formulas
// with several negatives. No brute force decides them (their ground terms are infinitely many).
#pragma once

#include "fuzz/choices.hpp"

#include <string>
#include <vector>

namespace quorlin::fuzz {

struct WideCase {
  std::string shape;
  std::string formula;
  std::vector<std::string> systems;
};

WideCase generateWideCase(Choices& c);

} // namespace quorlin::fuzz
