// Numbers as the readers take them: runs of ASCII digits read into a signed 64-bit integer.
//
// A run beyond 2^63 - 1 is never reduced modulo 2^64 (a file would silently mean something other
// than it says); every reader rejects it at its first digit with `numberTooLargeMessage`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorlin::readers {

// The value of a non-empty run of ASCII digits, or nothing when it exceeds 2^63 - 1. Leading
// zeros are allowed.
std::optional<std::int64_t> decimalValue(std::u32string_view digits);
// The same over the run's bytes (ASCII digits are one byte each).
std::optional<std::int64_t> decimalValue(std::string_view digits);

// The message for a digit run too large for a 64-bit signed integer. A very long run is shown
// by its beginning and its length, so that the message stays readable.
std::string numberTooLargeMessage(std::u32string_view digits);
std::string numberTooLargeMessage(std::string_view digits);

} // namespace quorlin::readers
