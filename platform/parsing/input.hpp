// Parser input: a whole text as checked UTF-8 bytes, with the name of its source, plus reading a
// named file whole and the Unicode character classes the grammars test.
//
// Invariants:
// - An `Input` is immutable and shares its text; copying it copies two pointers.
// - Its text is strict UTF-8, checked once when the input is made: overlong forms, surrogates,
//   code points above U+10FFFF and truncated sequences are rejected, with a fatal error naming
//   the source. Parsers read the bytes in place and decode only bytes >= 0x80.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorlin::parsing {

struct Input {
  std::string sourceName;
  std::shared_ptr<const std::string> text; // strict UTF-8
};

// An input holding the code points as UTF-8.
Input makeInput(std::string sourceName, std::u32string_view text);

// Strict UTF-8 decoding; on failure, absent, with the byte offset of the first bad sequence.
std::optional<std::u32string> decodeUtf8(std::string_view bytes, std::size_t* badOffset = nullptr);

// Whether `bytes` is strict UTF-8 (runs of ASCII are checked eight bytes at a time); on failure,
// the byte offset of the first bad sequence.
bool validUtf8(std::string_view bytes, std::size_t* badOffset = nullptr);

// The code point whose encoding starts at `p` (strict UTF-8 already checked), and its length.
char32_t decodeUtf8At(const char* p, std::size_t* length) noexcept;

// Checks `bytes`; invalid UTF-8 is a fatal error
// "<sourceName>: invalid UTF-8 text (cannot decode the bytes at offset N)". The rvalue form keeps
// the bytes without copying them.
Input decodeInput(std::string sourceName, std::string_view bytes);
Input decodeInput(std::string sourceName, std::string&& bytes);
inline Input decodeInput(std::string sourceName, const char* bytes) {
  return decodeInput(std::move(sourceName), std::string_view(bytes));
}

// A file opened for reading, whose text is read later (a run opens a file at one step and
// reads it at another). Closed when destroyed.
//
// A file that cannot be opened is a fatal error "<path>: openFile: <description> (<reason>)":
// for example "does not exist (No such file or directory)", "permission denied (Permission
// denied)", "inappropriate type (is a directory)", "inappropriate type (is a socket)",
// "symbolic link loop (Too many levels of symbolic links)"; an empty name is shown as
// "(empty file name)". A failing read is "<path>: hGetContents: <description> (<reason>)", and a
// text too large for the memory the run may use "<path>: hGetContents: resource exhausted (out of
// memory)".
class OpenFile {
public:
  explicit OpenFile(std::string path);
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&&) = delete;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const std::string& path() const noexcept { return path_; }
  // The size of a regular file when it was opened; absent for anything else (a pipe, a device).
  std::optional<std::size_t> size() const noexcept { return size_; }
  // Reads the whole text, as bytes, and closes the file.
  std::string readAll();

private:
  std::string path_;
  int fd_ = -1;
  std::optional<std::size_t> size_;
};

// Opens the named file and reads it whole, as bytes (the failures of `OpenFile`).
std::string readTextFile(const std::string& path);

// The message of a failed input/output operation on `name`: "<name>: <operation>:
// <description> (<reason>)", with the usual description of the error number.
std::string ioFailureMessage(const std::string& name, const char* operation, int errorNumber);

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
