/*
 * Renders parse errors and input characters as the text a user reads. A `ParseError` has its
 * messages sorted into groups by kind, each group is stripped of empty and repeated texts and
 * joined into one line, and the lines follow the position header. The two quoting functions share
 * one escaper and produce pure ASCII, while the UTF-8 functions write code points as raw bytes.
 * Nothing here keeps state between calls.
 */
#include "platform/parsing/error.hpp"

#include <algorithm>
#include <array>

namespace quorlin::parsing {

namespace {

// Indexed directly by the code, so the order must stay that of codes 0 to 31.
constexpr std::array<const char*, 32> asciiNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// The escapes shared by string and character literals; quotes are handled by the callers.
void appendEscaped(std::string& out, char32_t c) {
  // Tested first so that the cast to `char` at the end only sees codes up to 127. U+00E9 comes out
  // as \233.
  if (c > 127) {
    out += '\\';
    out += std::to_string(static_cast<std::uint32_t>(c));
    return;
  }
  switch (c) {
  case 127:
    out += "\\DEL";
    return;
  case '\\':
    out += "\\\\";
    return;
  case 7:
    out += "\\a";
    return;
  case 8:
    out += "\\b";
    return;
  case 9:
    out += "\\t";
    return;
  case 10:
    out += "\\n";
    return;
  case 11:
    out += "\\v";
    return;
  case 12:
    out += "\\f";
    return;
  case 13:
    out += "\\r";
    return;
  default:
    break;
  }
  // Codes 7 to 13 have already returned with their short escapes; code 27, for one, gets here and
  // becomes \ESC.
  if (c < 32) {
    out += '\\';
    out += asciiNames[c];
    return;
  }
  out += static_cast<char>(c);
}

// Drops empty texts and repeated texts (keeping the first), in order.
std::vector<std::string> clean(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    if (std::find(out.begin(), out.end(), t) != out.end()) continue;
    out.push_back(t);
  }
  return out;
}

// "a", "a or b", "a, b or c".
std::string commasOr(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // With three items, i = 1 puts ", " in front and i = 2, the last, puts " or ".
    if (i > 0) out += (i + 1 == texts.size()) ? " or " : ", ";
    out += texts[i];
  }
  return out;
}

std::string showMany(const std::string& prefix, const std::vector<std::string>& texts) {
  std::vector<std::string> items = clean(texts);
  // An empty result makes `renderParseError` leave the whole line out.
  if (items.empty()) return "";
  if (prefix.empty()) return commasOr(items);
  return prefix + " " + commasOr(items);
}

} // namespace

void appendUtf8(std::string& out, char32_t c) {
  auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text)
    appendUtf8(out, c);
  return out;
}

std::string quoteString(std::u32string_view text) {
  std::string out = "\"";
  for (char32_t c : text) {
    if (c == '"')
      out += "\\\"";
    else
      appendEscaped(out, c);
  }
  out += '"';
  return out;
}

std::string quoteChar(char32_t c) {
  std::string out = "'";
  if (c == '\'')
    out += "\\'";
  else
    appendEscaped(out, c);
  out += '\'';
  return out;
}

std::string renderSourcePos(const SourcePos& pos) {
  std::string out;
  if (!pos.name.empty()) out += "\"" + pos.name + "\" ";
  out += "(line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column) + ")";
  return out;
}

std::string renderParseError(const ParseError& error) {
  std::string out = renderSourcePos(error.pos) + ":";
  if (error.messages.empty()) return out + "unknown parse error";

  std::array<std::vector<std::string>, 4> groups;
  // The enum value is the array index, so the number of groups must match the kinds in
  // `MessageKind`.
  for (const ParseMessage& m : error.messages)
    groups[static_cast<std::size_t>(m.kind)].push_back(m.text);
  const auto& sysUnexpected = groups[0];
  const auto& unexpected = groups[1];

  std::string sysLine;
  // What a character test found is shown only when no grammar rule rejected something itself, and
  // then only the first such message.
  if (unexpected.empty() && !sysUnexpected.empty()) {
    sysLine = "unexpected " +
              (sysUnexpected.front().empty() ? std::string("end of input") : sysUnexpected.front());
  }
  std::vector<std::string> lines = {sysLine, showMany("unexpected", unexpected),
                                    showMany("expecting", groups[2]), showMany("", groups[3])};
  // Cleaning again drops the lines of absent groups, so no blank lines appear.
  for (const std::string& line : clean(lines))
    out += "\n" + line;
  return out;
}

} // namespace quorlin::parsing
