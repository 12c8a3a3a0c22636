/*
 * The wide and narrow overloads share one digit loop and one message builder, so both text forms
 * give equal values and wording.
 */
#include "src/util/numbers.hpp"

#include "platform/parsing/error.hpp"

#include <limits>

namespace quorlin::readers {

namespace {

template <class Char>
std::optional<std::int64_t> valueOf(std::basic_string_view<Char> digits) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (Char d : digits) {
    const auto digit = static_cast<std::int64_t>(d - Char('0'));
    // Tested before multiplying, because signed overflow is undefined. For 9223372036854775807 the
    // last digit 7 gives the bound 922337203685477580, which the value so far just meets; a last
    // digit 8 lowers the bound to 922337203685477579 and the run is rejected.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

} // namespace

std::optional<std::int64_t> decimalValue(std::u32string_view digits) { return valueOf(digits); }
std::optional<std::int64_t> decimalValue(std::string_view digits) { return valueOf(digits); }

std::string numberTooLargeMessage(std::u32string_view digits) {
  return numberTooLargeMessage(parsing::encodeUtf8(digits));
}

std::string numberTooLargeMessage(std::string_view digits) {
  constexpr std::size_t shown = 24;
  std::string text(digits.substr(0, shown));
  if (digits.size() > shown) text += "... (" + std::to_string(digits.size()) + " digits)";
  return "number too large: " + text + " (the largest number allowed is " +
         std::to_string(std::numeric_limits<std::int64_t>::max()) + ")";
}

} // namespace quorlin::readers
