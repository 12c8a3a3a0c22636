/*
 * Brings text into the parser as checked UTF-8 and classifies its characters. For a file, control
 * runs from `readInputFile` through opening and reading in `OpenFile` to `decodeInput`, which
 * validates the bytes once and then moves them into the shared text. The decoder does no checks of
 * its own and depends on that validation having come first. Failures to open, read or validate end
 * in `fatal` with a message naming the source, whereas `decodeUtf8` reports bad bytes to its
 * caller.
 */
#include "platform/parsing/input.hpp"

#include "base/fatal.hpp"
#include "platform/parsing/error.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::parsing {

Input makeInput(std::string sourceName, std::u32string_view text) {
  return Input{std::move(sourceName), std::make_shared<const std::string>(encodeUtf8(text))};
}

namespace {

// The length of the sequence starting at p[i] when it is a strict UTF-8 code point above 0x7F,
// else 0.
std::size_t multiByteLength(const unsigned char* p, std::size_t i, std::size_t n) {
  unsigned char b = p[i];
  std::size_t len;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; stray continuation
  // bytes and leads above 0xF4 also fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The caller guarantees i < n, so the subtraction cannot wrap; a sequence cut off by the end of
  // the text stops here before any read past it.
  if (n - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char t = p[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  // The lead byte alone does not settle validity: E0 80 80 decodes to 0, below its minimum 0x800,
  // ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

} // namespace

bool validUtf8(std::string_view bytes, std::size_t* badOffset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time.
    while (i + 8 <= n) {
      // Copying avoids an unaligned read, and byte order does not matter because the mask tests
      // the same bit in each byte.
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      // Some byte in this block is not ASCII; `i` stays put and the steps below walk up to it.
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = multiByteLength(p, i, n);
    if (len == 0) {
      // This is where the bad sequence starts, not the byte inside it that broke the rule.
      if (badOffset) *badOffset = i;
      return false;
    }
    i += len;
  }
  return true;
}

char32_t decodeUtf8At(const char* s, std::size_t* length) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  // The lead byte alone decides how many bytes are read, so on unchecked text this could run past
  // the end. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  unsigned char b = p[0];
  if (b < 0x80) {
    *length = 1;
    return b;
  }
  if (b < 0xE0) {
    *length = 2;
    return (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (b < 0xF0) {
    *length = 3;
    return (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  *length = 4;
  return (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
         (p[3] & 0x3F);
}

std::optional<std::u32string> decodeUtf8(std::string_view bytes, std::size_t* badOffset) {
  // Checked once, so that the decoding below may trust every sequence.
  if (!validUtf8(bytes, badOffset)) return std::nullopt;
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is an upper bound and the string
  // never regrows.
  out.reserve(bytes.size());
  for (std::size_t i = 0, len = 0; i < bytes.size(); i += len)
    out.push_back(decodeUtf8At(bytes.data() + i, &len));
  return out;
}

Input decodeInput(std::string sourceName, std::string&& bytes) {
  std::size_t bad = 0;
  if (!validUtf8(bytes, &bad)) {
    fatal(sourceName + ": invalid UTF-8 text (cannot decode the bytes at offset " +
          std::to_string(bad) + ")");
  }
  return Input{std::move(sourceName), std::make_shared<const std::string>(std::move(bytes))};
}

// The copy is a temporary, so this picks the rvalue overload and the check lives in one place.
Input decodeInput(std::string sourceName, std::string_view bytes) {
  return decodeInput(std::move(sourceName), std::string(bytes));
}

namespace {

// The usual description of an input/output failure, by error number.
const char* describeErrno(int e) {
  switch (e) {
  case ENOENT:
  case ENOTDIR:
  case ENXIO:
  case ENODEV:
    return "does not exist";
  case EACCES:
  case EPERM:
  case EROFS:
    return "permission denied";
  case EISDIR:
    return "inappropriate type";
  case EBUSY:
  case ETXTBSY:
    return "resource busy";
  case EMFILE:
  case ENFILE:
  case ENOMEM:
  case ENOSPC:
    return "resource exhausted";
  case EIO:
    return "hardware fault";
  case EINTR:
    return "interrupted";
  case EPIPE:
    return "resource vanished";
  case ELOOP:
    return "symbolic link loop";
  default:
    return "invalid argument";
  }
}

// The name a message shows for `path`.
std::string shownName(const std::string& path) { return path.empty() ? "(empty file name)" : path; }

[[noreturn]] void ioFailure(const std::string& path, const char* operation, int e) {
  fatal(ioFailureMessage(shownName(path), operation, e));
}

// For file types refused by our own test, where the reason comes from the caller instead of the
// system's error text.
[[noreturn]] void wrongType(const std::string& path, const char* what) {
  fatal(shownName(path) + ": openFile: inappropriate type (" + what + ")");
}

} // namespace

std::string ioFailureMessage(const std::string& name, const char* operation, int errorNumber) {
  return name + ": " + operation + ": " + describeErrno(errorNumber) + " (" +
         std::strerror(errorNumber) + ")";
}

OpenFile::OpenFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    // Saved at once, since the `stat` call below may overwrite `errno`.
    int e = errno;
    // A unix socket cannot be opened as a file; the system says "No such device or address".
    struct stat st {};
    if (e == ENXIO && ::stat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      wrongType(path_, "is a socket");
    ioFailure(path_, "openFile", e);
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // The destructor does not run for an object whose constructor has not finished, so the
    // descriptor is closed by hand, after saving `errno`.
    int e = errno;
    ::close(std::exchange(fd_, -1));
    ioFailure(path_, "openFile", e);
  }
  // Opening a directory read-only succeeds, so it has to be caught here rather than at the first
  // read.
  if (S_ISDIR(st.st_mode)) {
    ::close(std::exchange(fd_, -1));
    wrongType(path_, "is a directory");
  }
  if (S_ISREG(st.st_mode)) size_ = static_cast<std::size_t>(st.st_size);
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

std::string OpenFile::readAll() {
  // Also reached by a second call, because the first one closes the descriptor.
  if (fd_ < 0) ioFailure(path_, "hGetContents", EBADF);
  // A regular file is read straight into its buffer; anything else (or a file that grows)
  // through a chunk appended behind it.
  std::string bytes;
  // Bytes before `filled` are real data; anything between it and the buffer's size is still unread
  // space.
  std::size_t filled = 0;
  char chunk[1 << 14];
  try {
    if (size_ && *size_ > 0) bytes.resize(*size_);
    for (;;) {
      // With a size of 10, reads of 6 and 4 fill the buffer, and the next read goes to the chunk:
      // 0 bytes ends the loop, 3 more bytes make the text 13 long.
      const bool direct = filled < bytes.size();
      ssize_t got = direct ? ::read(fd_, bytes.data() + filled, bytes.size() - filled)
                           : ::read(fd_, chunk, sizeof chunk);
      if (got < 0) {
        // A signal arrived before anything was read, so nothing is lost by trying again.
        if (errno == EINTR) continue;
        int e = errno;
        ::close(std::exchange(fd_, -1));
        ioFailure(path_, "hGetContents", e);
      }
      if (got == 0) break;
      if (direct) {
        filled += static_cast<std::size_t>(got);
      } else {
        bytes.append(chunk, static_cast<std::size_t>(got));
        filled = bytes.size();
      }
    }
  } catch (const std::bad_alloc&) {
    // The text does not fit: say which file (the buffer is freed before the message is made).
    std::string().swap(bytes);
    ::close(std::exchange(fd_, -1));
    fatal(shownName(path_) + ": hGetContents: resource exhausted (out of memory)");
  }
  // Cuts the unread tail if the file shrank after opening: size 10 with only 7 bytes read leaves
  // 7.
  bytes.resize(filled);
  ::close(std::exchange(fd_, -1));
  return bytes;
}

std::string readTextFile(const std::string& path) { return OpenFile(path).readAll(); }

Input readInputFile(const std::string& path) { return decodeInput(path, readTextFile(path)); }

bool isSpaceChar(char32_t c) {
  // Codes below 0x100 are settled without a Unicode lookup; the tab and line break controls must
  // be listed since their category is control, not space separator.
  if (c < 0x100) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLetterChar(char32_t c) {
  // The macro yields a single bit for the character's category, so one AND tests all letter
  // categories together.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isAlphaNumChar(char32_t c) {
  // Wider than `isDigitChar`: U+00BD, the fraction one half, counts as a number here.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

} // namespace quorlin::parsing
