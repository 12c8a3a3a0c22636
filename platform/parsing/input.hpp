// Parser input: a whole text decoded into Unicode code points, with the name of its source,
// plus reading a named file whole and the Unicode character classes the grammars test.
//
// Invariants:
// - An `Input` is immutable and shares its text; copying it copies two pointers.
// - Decoding is strict UTF-8: overlong forms, surrogates, code points above U+10FFFF and
//   truncated sequences are rejected, with a fatal error naming the source.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorlin::parsing {

struct Input {
  std::string sourceName;
  std::shared_ptr<const std::u32string> text;
};

Input makeInput(std::string sourceName, std::u32string text);

// Strict UTF-8 decoding; on failure, absent, with the byte offset of the first bad sequence.
std::optional<std::u32string> decodeUtf8(std::string_view bytes, std::size_t* badOffset = nullptr);

// Decodes `bytes`; invalid UTF-8 is a fatal error
// "<sourceName>: invalid UTF-8 text (cannot decode the bytes at offset N)".
Input decodeInput(std::string sourceName, std::string_view bytes);

// Reads the named file whole, as bytes. A file that cannot be opened is a fatal error
// "<path>: openFile: <description> (<reason>)": for example "does not exist (No such file or
// directory)", "permission denied (Permission denied)", "inappropriate type (is a directory)".
// A failing read is "<path>: hGetContents: <description> (<reason>)".
std::string readTextFile(const std::string& path);

// readTextFile, then decodeInput with the path as source name.
Input readInputFile(const std::string& path);

// Character classes.
// White space: U+0020, U+0009..U+000D, U+00A0 and the other space separators (U+1680,
// U+2000..U+200A, U+202F, U+205F, U+3000).
bool isSpaceChar(char32_t c);
// Letters: the Unicode letter categories (Lu, Ll, Lt, Lm, Lo).
bool isLetterChar(char32_t c);
// Letters or numbers: the letter categories and the number categories (Nd, Nl, No).
bool isAlphaNumChar(char32_t c);
// The ASCII digits 0..9.
inline bool isDigitChar(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace quorlin::parsing
