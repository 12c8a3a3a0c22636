// Checker symbols: function-symbol and variable names as lists of code points.
//
// Invariants:
// - A `Symbol` is immutable; its code points live in one shared buffer, so copying a symbol is a
//   reference-count increment and the empty symbol allocates nothing.
// - Equality is list equality of the code points; the order (`comparator_symbol`) is
//   lexicographic over the code points compared as numbers, the empty list first and a proper
//   prefix before every longer list that begins with it. Both take a constant-time shortcut when
//   the two symbols share their buffer.
// - Code points are held as `char32_t` (every Unicode code point fits); unbounded integers are
//   never needed for names read from text.
#pragma once

#include "base/compare.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::zep {

class Symbol {
public:
  Symbol() noexcept = default;
  explicit Symbol(std::u32string_view code_points);
  explicit Symbol(const std::vector<char32_t>& code_points);
  // From UTF-8 text, one element per character (invalid bytes are taken as code points 0-255).
  static Symbol from_utf8(std::string_view text);

  std::u32string_view code_points() const noexcept {
    return rep_ ? std::u32string_view(*rep_) : std::u32string_view();
  }
  std::size_t size() const noexcept { return rep_ ? rep_->size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::size_t hash() const noexcept;

  friend bool operator==(const Symbol& a, const Symbol& b) noexcept {
    return a.rep_ == b.rep_ || a.code_points() == b.code_points();
  }

  friend Ordera comparator_symbol(const Symbol& a, const Symbol& b) noexcept {
    if (a.rep_ == b.rep_) return Ordera::Eqa;
    return compare_code_points(a.code_points(), b.code_points());
  }

  // Lexicographic order of code-point lists, numerically; skips a long common prefix in blocks.
  static Ordera compare_code_points(std::u32string_view x, std::u32string_view y) noexcept;

private:
  std::shared_ptr<const std::u32string> rep_;
};

} // namespace quorlin::zep

template <>
struct quorlin::Compare<quorlin::zep::Symbol> {
  Ordera operator()(const zep::Symbol& a, const zep::Symbol& b) const noexcept {
    return comparator_symbol(a, b);
  }
};

template <>
struct std::hash<quorlin::zep::Symbol> {
  std::size_t operator()(const quorlin::zep::Symbol& s) const noexcept { return s.hash(); }
};
