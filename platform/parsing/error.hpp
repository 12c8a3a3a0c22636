// Parse errors as the user sees them: a source position and a list of messages of four kinds,
// and their rendering into the text that a fatal error prints.
//
// Invariants:
// - Lines and columns count from 1. A `ParseError` is a plain value: its message texts are final
//   (input characters and expected spellings are already quoted).
// - The order of kinds is the declaration order of `MessageKind`; the rendering sorts the
//   messages by kind and keeps their order within a kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::parsing {

// The four kinds of message, in the order the rendering shows them.
enum class MessageKind : std::uint8_t {
  SysUnexpected, // what a character or end-of-input test found ("" = end of input)
  Unexpected,    // what a grammar rule rejected
  Expected,      // an item that would have been accepted here (a label or quoted spelling)
  Plain,         // a free text
};

struct SourcePos {
  std::string name;
  std::int64_t line = 1;
  std::int64_t column = 1;

  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

struct ParseMessage {
  MessageKind kind;
  std::string text;

  friend bool operator==(const ParseMessage&, const ParseMessage&) = default;
};

struct ParseError {
  SourcePos pos;
  std::vector<ParseMessage> messages;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// The position header: "\"name\" (line L, column C)", without the name when it is empty.
std::string renderSourcePos(const SourcePos& pos);

// The full text of a parse error: the position header, ":", then either "unknown parse error"
// or one line per non-empty message group (each line preceded by a line break).
std::string renderParseError(const ParseError& error);

// Input text quoted as a string literal: "...", with \" \\ \n \t \r \a \b \v \f, other control
// codes by their ASCII names (\NUL, \SOH, ...), \DEL, and every code above 127 as \<decimal>.
std::string quoteString(std::u32string_view text);

// One character quoted as a character literal: 'x', with the escapes of `quoteString` except
// that a single quote (not a double quote) gets a backslash.
std::string quoteChar(char32_t c);

// UTF-8 encoding of code points (used for identifiers and message texts).
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

} // namespace quorlin::parsing
