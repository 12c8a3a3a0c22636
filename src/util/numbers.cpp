#include "src/util/numbers.hpp"

#include "platform/parsing/error.hpp"

#include <limits>

namespace quorlin::readers {

std::optional<std::int64_t> decimalValue(std::u32string_view digits) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (char32_t d : digits) {
    const auto digit = static_cast<std::int64_t>(d - U'0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string numberTooLargeMessage(std::u32string_view digits) {
  constexpr std::size_t shown = 24;
  std::string text = parsing::encodeUtf8(digits.substr(0, shown));
  if (digits.size() > shown) text += "... (" + std::to_string(digits.size()) + " digits)";
  return "number too large: " + text + " (the largest number allowed is " +
         std::to_string(std::numeric_limits<std::int64_t>::max()) + ")";
}

} // namespace quorlin::readers
