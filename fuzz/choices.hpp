// What the generating harnesses share: the input bytes read as a stream of choices, and the
// random terms of their rewrite systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlin::fuzz {

// The bytes as a stream of choices; an exhausted stream answers 0.
class Choices {
public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A choice among `n` (n >= 1); a choice of one takes no byte.
  unsigned pick(unsigned n) {
    if (n <= 1) return 0;
    unsigned v = i_ < size_ ? data_[i_++] : 0;
    if (n > 256 && i_ < size_) v = v * 256 + data_[i_++];
    return v % n;
  }
  // True with probability about 1/n.
  bool oneIn(unsigned n) { return pick(n) == 0; }
  unsigned between(unsigned lo, unsigned hi) { return lo + pick(hi - lo + 1); }
  std::uint64_t word() {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
      w = w * 256 + pick(256);
    return w;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t i_ = 0;
};

// A term over the constants a and b, the unary f and the binary g, at most `depth` deep; `vars`
// are the variables it may use, each once when `linear` (taken out of the list as used). The
// depth is the generator's own bound, never the input's.
inline std::string makeTerm(Choices& c, int depth, std::vector<std::string>& vars, bool linear,
                            bool variableAllowed) {
  const unsigned k = c.pick(depth > 0 ? 6 : 3);
  if (variableAllowed && !vars.empty() && k == 2) {
    const std::size_t i = c.pick(static_cast<unsigned>(vars.size()));
    std::string v = vars[i];
    if (linear) vars.erase(vars.begin() + static_cast<std::ptrdiff_t>(i));
    return v;
  }
  switch (k) {
  case 0:
  case 2:
    return "a";
  case 1:
    return "b";
  case 3:
  case 4:
    return "f(" + makeTerm(c, depth - 1, vars, linear, true) + ")";
  default: {
    std::string l = makeTerm(c, depth - 1, vars, linear, true);
    return "g(" + l + "," + makeTerm(c, depth - 1, vars, linear, true) + ")";
  }
  }
}

} // namespace quorlin::fuzz
