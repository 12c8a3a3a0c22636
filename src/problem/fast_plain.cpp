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

#include <algorithm>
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

// Names as views of the text, numbered in order of first insertion. Open addressing; a slot
// holds the upper half of the name's hash, which also picks the slot, and the name's number + 1
// (0: empty), so that probes compare names only when the hashes agree and growing never reads the
// names again.
class NameTable {
public:
  static constexpr std::uint32_t none = 0xFFFFFFFFu;

  NameTable() : slots_(64, 0), mask_(63) {}

  std::uint32_t find(std::string_view s, std::uint64_t h) const {
    const std::uint64_t tag = h & ~std::uint64_t{0xFFFFFFFF};
    for (std::size_t i = (h >> 32) & mask_;; i = (i + 1) & mask_) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return none;
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if ((slot & ~std::uint64_t{0xFFFFFFFF}) == tag && names_[id] == s) return id;
    }
  }

  // The number of the name; `fresh` tells whether it was new.
  std::uint32_t intern(std::string_view s, std::uint64_t h, bool& fresh) {
    const std::uint64_t tag = h & ~std::uint64_t{0xFFFFFFFF};
    std::size_t i = (h >> 32) & mask_;
    for (;; i = (i + 1) & mask_) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) break;
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if ((slot & ~std::uint64_t{0xFFFFFFFF}) == tag && names_[id] == s) {
        fresh = false;
        return id;
      }
    }
    fresh = true;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.push_back(s);
    slots_[i] = tag | (std::uint64_t{id} + 1);
    if (names_.size() * 4 > slots_.size() * 3) grow();
    return id;
  }

  std::string_view name(std::uint32_t id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

private:
  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask_;
      while (slots_[i] != 0)
        i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t mask_;
  std::vector<std::string_view> names_;
};

// A map from non-zero 64-bit keys to 32-bit values (open addressing).
class KeyMap {
public:
  KeyMap() : keys_(16, 0), values_(16, 0) {}

  // The value stored under the key, or stores `value` there; answers whether it was new.
  std::uint32_t& findOrAdd(std::uint64_t key, std::uint32_t value, bool& fresh) {
    std::size_t i = slotOf(key);
    fresh = keys_[i] == 0;
    if (fresh) {
      keys_[i] = key;
      values_[i] = value;
      if (++size_ * 2 > keys_.size()) {
        grow();
        i = slotOf(key);
      }
    }
    return values_[i];
  }

private:
  std::size_t slotOf(std::uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    std::size_t i = (h ^ (h >> 31)) & mask;
    while (keys_[i] != 0 && keys_[i] != key)
      i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<std::uint64_t> oldKeys(keys_.size() * 2, 0);
    std::vector<std::uint32_t> oldValues(keys_.size() * 2, 0);
    oldKeys.swap(keys_);
    oldValues.swap(values_);
    for (std::size_t j = 0; j < oldKeys.size(); ++j)
      if (oldKeys[j] != 0) {
        const std::size_t i = slotOf(oldKeys[j]);
        keys_[i] = oldKeys[j];
        values_[i] = oldValues[j];
      }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t size_ = 0;
};

// The (symbol, arity) pairs of the function applications, each with the least pre-order number
// of its applications. An application's arity is known only when its list closes (inner lists
// close first), so a pair's number may still go down after it is first seen.
class Occurrences {
public:
  static constexpr std::uint32_t none = 0xFFFFFFFFu;

  void add(std::uint32_t symbol, std::uint32_t arity, std::uint32_t order) {
    if (symbol >= first_.size()) first_.resize(symbol + 1, First{none, none});
    First& f = first_[symbol];
    if (f.arity == none) {
      // A symbol's first arity stays with the symbol (the common case: one arity).
      f = First{arity, order};
      ++size_;
    } else if (f.arity == arity) {
      f.order = std::min(f.order, order);
    } else {
      bool fresh = false;
      const std::uint64_t key = ((std::uint64_t{symbol} + 1) << 32) | arity;
      const std::uint32_t index =
          others_.findOrAdd(key, static_cast<std::uint32_t>(others_list_.size()), fresh);
      if (fresh) {
        others_list_.push_back(Pair{order, symbol, arity});
        ++size_;
      } else {
        others_list_[index].order = std::min(others_list_[index].order, order);
      }
    }
  }

  std::size_t size() const { return size_; }

  // The pairs by their first applications in pre-order.
  template <class Each>
  void inOrder(Each each) {
    std::vector<Pair> all = std::move(others_list_);
    all.reserve(size_);
    for (std::uint32_t symbol = 0; symbol < first_.size(); ++symbol)
      if (first_[symbol].arity != none)
        all.push_back(Pair{first_[symbol].order, symbol, first_[symbol].arity});
    std::vector<First>().swap(first_);
    std::sort(all.begin(), all.end(),
              [](const Pair& x, const Pair& y) { return x.order < y.order; });
    for (const Pair& p : all)
      each(p.symbol, p.arity);
  }

private:
  struct First {
    std::uint32_t arity;
    std::uint32_t order;
  };
  struct Pair {
    std::uint32_t order;
    std::uint32_t symbol;
    std::uint32_t arity;
  };
  std::vector<First> first_;      // by symbol: its first arity and least pre-order number
  KeyMap others_;                 // (symbol + 1, arity) -> index in `others_list_`
  std::vector<Pair> others_list_; // the pairs beyond each symbol's first arity
  std::size_t size_ = 0;
};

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
      const std::uint32_t v = varTable_.size() != 0 ? varTable_.find(w, h) : NameTable::none;
      if (v != NameTable::none) {
        // One node per variable, shared by all its occurrences.
        if (v >= varLeaves_.size()) varLeaves_.resize(varTable_.size());
        if (!varLeaves_[v]) varLeaves_[v] = terms::Term::Var(std::string(w));
        values_.push_back(*varLeaves_[v]);
      } else {
        bool fresh = false;
        const std::uint32_t id = symbolTable_.intern(w, h, fresh);
        if (fresh) symbols_.emplace_back(w);
        const std::uint32_t order = applications_++;
        if (at('(')) {
          ++p_;
          skipSpace();
          frames_.push_back(Frame{id, order, static_cast<std::uint32_t>(values_.size())});
          if (!at(')')) continue; // the first argument
        } else {
          if (!haveSig_) occurrences_.add(id, 0, order);
          // One node per constant, shared by all its occurrences.
          bool newConstant = false;
          const std::uint32_t c =
              constants_.findOrAdd(std::uint64_t{id} + 1,
                                   static_cast<std::uint32_t>(constantLeaves_.size()), newConstant);
          if (newConstant) constantLeaves_.push_back(terms::Term::Fun(std::string(w)));
          values_.push_back(constantLeaves_[c]);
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
        if (!haveSig_) occurrences_.add(fr.symbol, static_cast<std::uint32_t>(n), fr.order);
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
    // The tables are done with: their memory goes to the signature.
    symbolTable_ = NameTable();
    constants_ = KeyMap();
    std::vector<terms::Term>().swap(values_);
    std::vector<Frame>().swap(frames_);
    Problem p;
    p.sorts = {"0"};
    p.symbols = std::move(symbols_);
    p.vars = std::move(vars_);
    auto triple = [](std::string_view f, std::size_t n) {
      return SortDecl{std::string(f), std::vector<std::string>(n, "0"), "0"};
    };
    if (haveSig_) {
      // The declarations without repetitions, first occurrence kept.
      NameTable names;
      Occurrences decls;
      for (std::size_t i = 0; i < sig_.size(); ++i) {
        bool fresh = false;
        const std::uint32_t id = names.intern(sig_[i].first, hashName(sig_[i].first), fresh);
        decls.add(id, static_cast<std::uint32_t>(sig_[i].second), static_cast<std::uint32_t>(i));
      }
      p.signature.reserve(decls.size());
      decls.inOrder([&](std::uint32_t f, std::uint32_t n) {
        p.signature.push_back(triple(names.name(f), n));
      });
    } else {
      p.signature.reserve(occurrences_.size());
      occurrences_.inOrder([&](std::uint32_t f, std::uint32_t n) {
        p.signature.push_back(triple(p.symbols[f], n));
      });
    }
    p.rules = std::move(rules_);
    return p;
  }

  // An open argument list: its symbol, the pre-order number of its application, and where its
  // arguments start on `values_`.
  struct Frame {
    std::uint32_t symbol;
    std::uint32_t order;
    std::uint32_t base;
  };

  const char* p_;
  const char* end_;
  NameTable varTable_;
  NameTable symbolTable_;
  std::vector<std::string> vars_;
  std::vector<std::string> symbols_;
  std::vector<std::pair<std::string_view, std::int64_t>> sig_;
  bool haveSig_ = false;
  std::uint32_t applications_ = 0; // function applications so far (their pre-order numbers)
  Occurrences occurrences_;
  std::vector<Frame> frames_;
  std::vector<terms::Term> values_;
  std::vector<terms::Rule> rules_;
  std::vector<std::optional<terms::Term>> varLeaves_; // by variable number
  KeyMap constants_;                                  // symbol number + 1 -> constant leaf
  std::vector<terms::Term> constantLeaves_;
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
