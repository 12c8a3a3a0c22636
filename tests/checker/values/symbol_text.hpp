// Symbols as UTF-8 text, for test expectations and failure messages; the checker never prints a
// symbol.
#pragma once

#include "checker/values/symbol.hpp"

#include <cstdint>
#include <ostream>
#include <string>

namespace quorlin::zep {

// Encodes a symbol's code points one after another as UTF-8 bytes, and the stream operator below
// writes that text.
inline std::string to_utf8(const Symbol& s) {
  std::string out;
  for (char32_t c : s.code_points()) {
    auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      // The lead byte takes the high bits, and each following byte takes six more under the 0x80
      // mark: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (u >> 18)));
      out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Streaming a symbol needs this overload; inline lets several test files include the header.
inline std::ostream& operator<<(std::ostream& out, const Symbol& s) { return out << to_utf8(s); }

} // namespace quorlin::zep
