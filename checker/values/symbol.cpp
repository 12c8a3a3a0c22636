/*
 * Builds symbols from code points or UTF-8 text, and orders and hashes them by content. Decoding
 * fills a temporary string, which the view constructor copies into the shared buffer.
 */
#include "checker/values/symbol.hpp"

#include <cstring>

namespace quorlin::zep {

Symbol::Symbol(std::u32string_view code_points) {
  if (!code_points.empty()) rep_ = std::make_shared<const std::u32string>(code_points);
}

Symbol::Symbol(const std::vector<char32_t>& code_points)
    : Symbol(std::u32string_view(code_points.data(), code_points.size())) {}

Symbol Symbol::from_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = 0;
    bool ok = len != 0 && i + len <= text.size();
    if (ok) {
      cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(text[i + k]);
        if ((c >> 6) != 0x2) {
          ok = false;
          break;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233.
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    if (!ok) {
      // Only one byte is consumed, so the following bytes are decoded afresh: C3 41 yields 0xC3,
      // then 0x41.
      out.push_back(b);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return Symbol(std::u32string_view(out));
}

Ordera Symbol::compare_code_points(std::u32string_view x, std::u32string_view y) noexcept {
  std::size_t n = x.size() < y.size() ? x.size() : y.size();
  std::size_t i = 0;
  // Equal blocks are skipped with memcmp (vectorised); the first differing block is then
  // scanned element by element, comparing code points as numbers.
  constexpr std::size_t kBlock = 64;
  // memcmp serves only as an equality test, because its byte order disagrees with numeric order on
  // little-endian machines.
  while (i + kBlock <= n && std::memcmp(x.data() + i, y.data() + i, kBlock * sizeof(char32_t)) == 0)
    i += kBlock;
  for (; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? Ordera::Lt : Ordera::Gt;
  return x.size() < y.size() ? Ordera::Lt : x.size() == y.size() ? Ordera::Eqa : Ordera::Gt;
}

std::size_t Symbol::hash() const noexcept { return std::hash<std::u32string_view>{}(code_points()); }

} // namespace quorlin::zep
