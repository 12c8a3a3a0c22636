// A direct reader for the common plain form of rewrite-system files.
//
// The grammar in parse.cpp stays the reference. This reader walks the bytes once, with explicit
// stacks, and builds the same `Problem` as the grammar would, but only for texts it can vouch
// for: leading ASCII white space, then (VAR ...)? (SIG (f n) ...)? (RULES ...) (COMMENT ...)?,
// ASCII white space, end. Whatever else it meets (a byte >= 0x80 outside a comment, a keyword
// glued to a word, an empty signature section, a number the grammar would refuse, any syntax
// error, ...) makes it decline, and the caller runs the grammar from the start.
//
// Why a declined text is the only risk: the grammar tries the commutation form first (its first
// section's word must start with "PROBLEM"), then the many-sorted form (its first word must start
// with "SIG" and its first declaration must have an arrow, which "(f n)" never has), and only then
// the plain form. Every text accepted here starts with "VAR", "RULES" or a non-empty plain "SIG",
// so both earlier forms fail on it, and the plain form reads it exactly as below.
#include "base/fatal.hpp"
#include "src/problem/parse.hpp"
#include "src/util/numbers.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace quorlin::readers::trs {

namespace {

// Thrown to give the text to the grammar.
struct Decline {};

enum ByteClass : std::uint8_t { Word, Space, Open, Close, Comma, High };

struct ByteClasses {
  ByteClass of[256];
  constexpr ByteClasses() : of() {
    for (int b = 0; b < 256; ++b)
      of[b] = b >= 0x80 ? High : Word;
    for (int b = 0x09; b <= 0x0D; ++b)
      of[b] = Space;
    of[static_cast<unsigned char>(' ')] = Space;
    of[static_cast<unsigned char>('(')] = Open;
    of[static_cast<unsigned char>(')')] = Close;
    of[static_cast<unsigned char>(',')] = Comma;
  }
};
constexpr ByteClasses byteClasses;

inline ByteClass classOf(char c) { return byteClasses.of[static_cast<unsigned char>(c)]; }

std::uint64_t hashName(std::string_view s) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = s.size() * k;
  const char* p = s.data();
  std::size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * k;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * k;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// Names as views of the text, numbered in order of first insertion (open addressing).
class NameTable {
public:
  static constexpr std::uint32_t none = 0xFFFFFFFFu;

  NameTable() : slots_(64, none), mask_(63) {}

  std::uint32_t find(std::string_view s, std::uint64_t h) const {
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const std::uint32_t id = slots_[i];
      if (id == none || names_[id] == s) return id;
    }
  }

  // The number of the name; `fresh` tells whether it was new.
  std::uint32_t intern(std::string_view s, std::uint64_t h, bool& fresh) {
    std::size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const std::uint32_t id = slots_[i];
      if (id == none) break;
      if (names_[id] == s) {
        fresh = false;
        return id;
      }
    }
    fresh = true;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.push_back(s);
    hashes_.push_back(h);
    slots_[i] = id;
    if (names_.size() * 2 > slots_.size()) grow();
    return id;
  }

  std::string_view name(std::uint32_t id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

private:
  void grow() {
    slots_.assign(slots_.size() * 2, none);
    mask_ = slots_.size() - 1;
    for (std::uint32_t id = 0; id < names_.size(); ++id) {
      std::size_t i = hashes_[id] & mask_;
      while (slots_[i] != none)
        i = (i + 1) & mask_;
      slots_[i] = id;
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t mask_;
  std::vector<std::string_view> names_;
  std::vector<std::uint64_t> hashes_;
};

// The first occurrence of each non-zero 64-bit key, in order (open addressing).
std::vector<std::uint64_t> firstOccurrences(const std::vector<std::uint64_t>& keys) {
  std::size_t cap = 64;
  while (cap < keys.size() * 2)
    cap *= 2;
  std::vector<std::uint64_t> slots(cap, 0);
  const std::size_t mask = cap - 1;
  std::vector<std::uint64_t> out;
  for (std::uint64_t key : keys) {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    for (std::size_t i = (h ^ (h >> 31)) & mask;; i = (i + 1) & mask) {
      if (slots[i] == key) break;
      if (slots[i] == 0) {
        slots[i] = key;
        out.push_back(key);
        break;
      }
    }
  }
  return out;
}

class PlainReader {
public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  Problem read() {
    skipSpace();
    std::string_view word = openSection();
    if (startsWith(word, "VAR")) {
      keywordEnd(3);
      varSection();
      word = openSection();
    }
    if (startsWith(word, "SIG")) {
      keywordEnd(3);
      sigSection();
      word = openSection();
    }
    if (!startsWith(word, "RULES")) throw Decline{};
    keywordEnd(5);
    rulesSection();
    if (p_ != end_) {
      word = openSection();
      if (!startsWith(word, "COMMENT")) throw Decline{};
      p_ += 7;
      commentBody();
      skipSpace();
      if (p_ != end_) throw Decline{};
    }
    return problem();
  }

private:
  bool at(char c) const { return p_ != end_ && *p_ == c; }

  // ASCII white space; a byte >= 0x80 might be white space to the grammar.
  void skipSpace() {
    while (p_ != end_ && classOf(*p_) == Space)
      ++p_;
    if (p_ != end_ && classOf(*p_) == High) throw Decline{};
  }

  // "(" and white space; the rest of the text as a view (for the keyword test).
  std::string_view openSection() {
    if (!at('(')) throw Decline{};
    ++p_;
    skipSpace();
    return std::string_view(p_, static_cast<std::size_t>(end_ - p_));
  }

  static bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
  }

  // After a keyword of n bytes: the grammar would take a glued word as the section's first item;
  // such texts are left to it.
  void keywordEnd(std::size_t n) {
    p_ += n;
    if (p_ != end_ && (classOf(*p_) == Word || classOf(*p_) == High)) throw Decline{};
    skipSpace();
  }

  void closeSection() {
    if (!at(')')) throw Decline{};
    ++p_;
    skipSpace();
  }

  // A word and the white space after it; never "->".
  std::string_view ident() {
    const char* begin = p_;
    while (p_ != end_ && classOf(*p_) == Word)
      ++p_;
    if (p_ == begin || (p_ != end_ && classOf(*p_) == High)) throw Decline{};
    std::string_view w(begin, static_cast<std::size_t>(p_ - begin));
    if (w == "->") throw Decline{};
    skipSpace();
    return w;
  }

  void varSection() {
    while (!at(')')) {
      std::string_view v = ident();
      bool fresh = false;
      varTable_.intern(v, hashName(v), fresh);
      vars_.emplace_back(v);
    }
    closeSection();
  }

  void sigSection() {
    std::int64_t total = 0;
    while (!at(')')) {
      if (!at('(')) throw Decline{};
      ++p_;
      skipSpace();
      std::string_view f = ident();
      const char* digits = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
      if (p_ == digits) throw Decline{};
      std::optional<std::int64_t> n =
          decimalValue(std::string_view(digits, static_cast<std::size_t>(p_ - digits)));
      // Too large a number or signature: the grammar's error.
      if (!n || *n > maxSignatureArity) throw Decline{};
      total += *n;
      if (total > maxSignatureArity) throw Decline{};
      skipSpace();
      closeSection();
      sig_.emplace_back(f, *n);
    }
    // An empty section could start a many-sorted file.
    if (sig_.empty()) throw Decline{};
    haveSig_ = true;
    closeSection();
  }

  void rulesSection() {
    while (!at(')')) {
      terms::Term l = term();
      if (end_ - p_ < 2 || p_[0] != '-' || p_[1] != '>') throw Decline{};
      p_ += 2;
      skipSpace();
      terms::Term r = term();
      rules_.push_back(terms::Rule{std::move(l), std::move(r)});
    }
    closeSection();
  }

  // Balanced text up to the ")" that closes the section, and that ")".
  void commentBody() {
    std::size_t depth = 0;
    for (;; ++p_) {
      if (p_ == end_) throw Decline{};
      if (*p_ == '(') {
        ++depth;
      } else if (*p_ == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
    ++p_;
  }

  // One term; open argument lists on `frames_`, finished arguments on `values_`.
  terms::Term term() {
    const std::size_t outer = frames_.size();
    for (;;) {
      // A term starts here.
      std::string_view w = ident();
      const std::uint64_t h = hashName(w);
      if (varTable_.size() != 0 && varTable_.find(w, h) != NameTable::none) {
        values_.push_back(terms::Term::Var(std::string(w)));
      } else {
        bool fresh = false;
        const std::uint32_t id = symbolTable_.intern(w, h, fresh);
        if (fresh) symbols_.emplace_back(w);
        const std::uint64_t key = (static_cast<std::uint64_t>(id) + 1) << 32;
        if (at('(')) {
          ++p_;
          skipSpace();
          frames_.push_back(Frame{id, occurrences_.size(), values_.size()});
          occurrences_.push_back(key);
          if (!at(')')) continue; // the first argument
        } else {
          occurrences_.push_back(key);
          values_.push_back(terms::Term::Fun(std::string(w)));
        }
      }
      // A term has ended (or an empty list is open and ")" is next).
      for (;;) {
        if (frames_.size() == outer) {
          terms::Term t = std::move(values_.back());
          values_.pop_back();
          return t;
        }
        if (at(',')) {
          ++p_;
          skipSpace();
          break; // the next argument
        }
        if (!at(')')) throw Decline{};
        ++p_;
        skipSpace();
        const Frame fr = frames_.back();
        frames_.pop_back();
        const std::size_t n = values_.size() - fr.base;
        if (n >= 0xFFFFFFFFu) throw Decline{};
        occurrences_[fr.occurrence] |= n;
        auto first = values_.begin() + static_cast<std::ptrdiff_t>(fr.base);
        terms::Term t = terms::Term::Fun(std::string(symbolTable_.name(fr.symbol)),
                                         std::make_move_iterator(first),
                                         std::make_move_iterator(values_.end()));
        values_.erase(first, values_.end());
        values_.push_back(std::move(t));
      }
    }
  }

  Problem problem() {
    Problem p;
    p.sorts = {"0"};
    p.symbols = std::move(symbols_);
    p.vars = std::move(vars_);
    auto triple = [](std::string_view f, std::size_t n) {
      return SortDecl{std::string(f), std::vector<std::string>(n, "0"), "0"};
    };
    if (haveSig_) {
      NameTable names;
      std::vector<std::uint64_t> keys;
      keys.reserve(sig_.size());
      for (const auto& [f, n] : sig_) {
        bool fresh = false;
        const std::uint64_t id = names.intern(f, hashName(f), fresh);
        keys.push_back(((id + 1) << 32) | static_cast<std::uint64_t>(n));
      }
      const std::vector<std::uint64_t> kept = firstOccurrences(keys);
      p.signature.reserve(kept.size());
      for (std::uint64_t k : kept)
        p.signature.push_back(
            triple(names.name(static_cast<std::uint32_t>((k >> 32) - 1)), k & 0xFFFFFFFFu));
    } else {
      const std::vector<std::uint64_t> kept = firstOccurrences(occurrences_);
      p.signature.reserve(kept.size());
      for (std::uint64_t k : kept)
        p.signature.push_back(
            triple(symbolTable_.name(static_cast<std::uint32_t>((k >> 32) - 1)), k & 0xFFFFFFFFu));
    }
    p.rules = std::move(rules_);
    return p;
  }

  struct Frame {
    std::uint32_t symbol;
    std::size_t occurrence;
    std::size_t base;
  };

  const char* p_;
  const char* end_;
  NameTable varTable_;
  NameTable symbolTable_;
  std::vector<std::string> vars_;
  std::vector<std::string> symbols_;
  std::vector<std::pair<std::string_view, std::int64_t>> sig_;
  bool haveSig_ = false;
  std::vector<std::uint64_t> occurrences_; // (symbol number + 1, arity) in pre-order
  std::vector<Frame> frames_;
  std::vector<terms::Term> values_;
  std::vector<terms::Rule> rules_;
};

} // namespace

std::optional<Problem> readPlainFast(std::string_view utf8) {
  // Positions and numbers below are 32-bit.
  if (utf8.size() >= 0xFFFFFFFFu) return std::nullopt;
  try {
    return PlainReader(utf8).read();
  } catch (const Decline&) {
    return std::nullopt;
  }
}

} // namespace quorlin::readers::trs
