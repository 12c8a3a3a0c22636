// Values held once and numbered in the order first met: the checker's one interner, behind the
// symbol tables of dense automata and the hash-consing of expression nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quorlin::zep {

template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
class Interner {
public:
  // The number of the held value equal to x, holding x first if none is.
  std::uint32_t intern(const T& x) {
    const auto [it, fresh] = ids_.try_emplace(x, static_cast<std::uint32_t>(values_.size()));
    if (fresh) values_.push_back(x);
    return it->second;
  }
  const T& value(std::uint32_t i) const { return values_[i]; }
  std::size_t size() const noexcept { return values_.size(); }

private:
  std::unordered_map<T, std::uint32_t, Hash, Equal> ids_;
  std::vector<T> values_;
};

} // namespace quorlin::zep
