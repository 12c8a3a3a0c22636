// Running the certificate reader's parsers on small texts in tests.
#pragma once

#include "platform/parsing/error.hpp"
#include "platform/parsing/parser.hpp"
#include "src/certificate/certificate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace quorlin::readers::cert::test {

// Runs p over the UTF-8 text under the source name "Certificate". p need not read it all.
template <class T>
parsing::Result<T> read(const Parser<T>& p, std::string_view text) {
  return parsing::runParser(p, parsing::decodeInput("Certificate", text));
}

// The rendered error of running p over the text, or a note that it succeeded.
template <class T>
std::string errorOf(const Parser<T>& p, std::string_view text) {
  parsing::Result<T> r = read(p, text);
  if (r) return "<no error>";
  return parsing::renderParseError(r.error());
}

// A value's text form, for failure messages.
template <class T>
std::string show(const T& x) {
  if constexpr (std::is_integral_v<T>)
    return std::to_string(x);
  else
    return model::render(x);
}

// Checks that p reads the text as `expected` (structural equality of model values).
template <class T>
void expectValue(const Parser<T>& p, std::string_view text, const T& expected) {
  parsing::Result<T> r = read(p, text);
  ASSERT_TRUE(r.ok()) << text << "\n" << parsing::renderParseError(r.error());
  EXPECT_TRUE(r.value() == expected)
      << text << "\n  read as:  " << show(r.value()) << "\n  expected: " << show(expected);
}

// The rendered error header and lines for a position in the certificate.
inline std::string at(int line, int column, std::string_view rest) {
  return "\"Certificate\" (line " + std::to_string(line) + ", column " + std::to_string(column) +
         "):\n" + std::string(rest);
}

// The expected items of every keyword of a table, quoted, in trial order, joined as the
// renderer joins expected items after `first`.
template <class T>
std::string expectingAfter(std::string_view first, const KeywordTable<T>& table) {
  std::string out = "expecting " + std::string(first);
  for (std::size_t i = 0; i < table.size(); ++i)
    out += (i + 1 == table.size() ? " or \"" : ", \"") + table[i].keyword + "\"";
  return out;
}

} // namespace quorlin::readers::cert::test
