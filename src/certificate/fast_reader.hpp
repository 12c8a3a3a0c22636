// The direct certificate reader of fast.hpp: the lexical layer and the reader's declaration.
// The forms are read in fast_forms.cpp, the steps and the whole certificate in fast.cpp.
#pragma once

#include "src/certificate/fast.hpp"
#include "src/formula/model/model.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::readers::cert::direct {

using model::Certificate;
using model::Formula;
using model::GTT_rel;
using model::Inference;
using model::Info;
using model::Int;
using model::List;
using model::RR1_rel;
using model::RR2_rel;
using model::Step;
using model::Trs;

// Thrown to give the text back to the grammar; caught only by `readCertificateDirect`.
struct Decline {};

[[noreturn]] inline void decline() { throw Decline{}; }

// The ASCII white space the grammar skips (the rest of its white space is not ASCII, so the
// reader declines there).
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDelimiter(unsigned char c) { return isSpace(c) || c == '(' || c == ')'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The words of one keyword table with their constructors, found by their first byte.
template <class Ctor>
class WordTable {
public:
  WordTable(std::initializer_list<std::pair<std::string_view, Ctor>> words) {
    for (const auto& w : words)
      buckets_[static_cast<unsigned char>(w.first[0])].push_back(w);
  }
  // The constructor of word `w` (printable ASCII, not empty), or nothing.
  const Ctor* find(std::string_view w) const {
    for (const auto& e : buckets_[static_cast<unsigned char>(w[0]) & 0x7F])
      if (e.first == w) return &e.second;
    return nullptr;
  }

private:
  std::array<std::vector<std::pair<std::string_view, Ctor>>, 128> buckets_;
};

// The words are those of the grammar's keyword tables (relations.cpp, formulas.cpp).
const WordTable<GTT_rel::Ctor>& gttWords();
const WordTable<RR2_rel::Ctor>& rr2Words();
const WordTable<RR1_rel::Ctor>& rr1Words();
const WordTable<Formula::Ctor>& formulaWords();
const WordTable<Inference::Ctor>& inferenceWords();

// The rewrite-step relations, by constructor: all take a list of rewrite systems.
RR2_rel stepRelation(RR2_rel::Ctor k, List<Trs> ts);

// One pass over the text. Every method reads one form of the grammar, including the white
// space behind it, exactly as the grammar's token for it does; a form that might go another
// way in the grammar declines.
class Reader {
public:
  explicit Reader(std::string_view text, std::size_t from = 0)
      : begin_(text.data()), p_(text.data() + from), end_(text.data() + text.size()) {}

  Certificate certificate();
  // The layout of the whole text, read as `certificate` reads it but building no value.
  CertificateLayout layout();
  // The step item that begins here (at its "("), as `certificate` reads it.
  Step stepItem();

private:
  // One nesting level of a recursive form, bounded by `fastNestingLimit`.
  class Level {
  public:
    explicit Level(int& depth) : depth_(depth) {
      if (++depth_ > fastNestingLimit) decline();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() { --depth_; }

  private:
    int& depth_;
  };

  // The number of parenthesised items at the top level of the text from here: exact for a
  // certificate, a bound of the step count (the last item is the claim) that keeps the
  // reservation within the text's size otherwise.
  std::size_t itemCount() const {
    std::size_t items = 0;
    std::ptrdiff_t depth = 0;
    for (const char* q = p_; q != end_; ++q) {
      if (*q == '(') {
        items += depth == 0;
        ++depth;
      } else if (*q == ')') {
        --depth;
      }
    }
    // A step item takes at least 15 bytes: "(0(or())(or()))".
    const std::size_t most = static_cast<std::size_t>(end_ - p_) / 15 + 1;
    return std::max<std::size_t>(1, std::min(items, most));
  }

  unsigned char peek() const { return static_cast<unsigned char>(*p_); }
  bool next(char c) const { return p_ != end_ && *p_ == c; }
  bool digitNext() const { return p_ != end_ && isDigit(peek()); }

  void spaces() {
    while (p_ != end_ && isSpace(peek()))
      ++p_;
  }
  void expect(char c) {
    if (!next(c)) decline();
    ++p_;
  }
  void open() {
    expect('(');
    spaces();
  }
  void close() {
    expect(')');
    closedAt_ = p_;
    spaces();
  }
  // The characters of `w` if they come next (no delimiter test), else nothing consumed.
  bool skipLiteral(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0)
      return false;
    p_ += w.size();
    return true;
  }

  // A digit run without the white space behind it.
  Int digits() {
    if (!digitNext()) decline();
    constexpr Int max = std::numeric_limits<Int>::max();
    Int value = 0;
    do {
      const Int d = peek() - '0';
      if (value > (max - d) / 10) decline(); // the grammar reports it
      value = value * 10 + d;
      ++p_;
    } while (digitNext());
    return value;
  }
  Int natural() {
    const Int v = digits();
    spaces();
    return v;
  }

  // The keyword of a table: its word, which an ASCII delimiter must follow, then white space.
  template <class Ctor>
  Ctor keyword(const WordTable<Ctor>& table) {
    const char* begin = p_;
    while (p_ != end_ && !isDelimiter(peek())) {
      if (peek() >= 0x80) decline(); // perhaps a Unicode space: the grammar decides
      ++p_;
    }
    if (p_ == end_ || p_ == begin) decline();
    const Ctor* k = table.find(std::string_view(begin, static_cast<std::size_t>(p_ - begin)));
    if (k == nullptr) decline();
    spaces();
    return *k;
  }

  // "(", numbers, ")"; at least one number when `nonEmpty`.
  List<Int> naturals(bool nonEmpty) {
    open();
    if (nonEmpty && !digitNext()) decline();
    ints_.clear();
    while (digitNext())
      ints_.push_back(natural());
    close();
    if (skimming_) return {};
    return List<Int>(ints_.begin(), ints_.end());
  }

  // "(", one or more rewrite-system references, ")".
  List<Trs> trsList() {
    open();
    if (!digitNext()) decline();
    trs_.clear();
    do {
      const Int n = digits();
      bool backward = false;
      if (next('-')) {
        ++p_;
        backward = true;
      }
      spaces();
      trs_.push_back(backward ? model::Bwd(n) : model::Fwd(n));
    } while (digitNext());
    close();
    if (skimming_) return {};
    return List<Trs>(trs_.begin(), trs_.end());
  }

  // Tried in the grammar's order; each earlier choice fails without consuming input.
  model::Pos_step posStep() {
    model::Pos_step p = model::PRoot;
    if (next('e')) {
      ++p_;
      p = model::PRoot;
    } else if (skipLiteral("root")) {
      p = model::PRoot;
    } else if (skipLiteral(">=")) {
      p = model::PAny;
    } else if (next('>')) {
      ++p_;
      p = model::PNonRoot;
    } else if (skipLiteral("non-root")) {
      p = model::PNonRoot;
    } else if (skipLiteral("any")) {
      p = model::PAny;
    } else {
      decline();
    }
    spaces();
    return p;
  }

  model::Ext_step extStep() {
    model::Ext_step e = model::ESingle;
    if (next('1')) {
      ++p_;
      e = model::ESingle;
    } else if (skipLiteral("single")) {
      e = model::ESingle;
    } else if (skipLiteral(">=")) {
      e = model::EParallel;
    } else if (skipLiteral("parallel")) {
      e = model::EParallel;
    } else if (next('>')) {
      ++p_;
      e = model::EStrictParallel;
    } else if (skipLiteral("strictparallel")) {
      e = model::EStrictParallel;
    } else {
      decline();
    }
    spaces();
    return e;
  }

  Int projIndex() {
    if (!next('1') && !next('2')) decline();
    const Int i = peek() - '0';
    ++p_;
    spaces();
    return i;
  }

  model::Equivalence equivalence() {
    model::Equivalence e = model::EDistribAndOr;
    if (skipLiteral("distrib-and-or"))
      e = model::EDistribAndOr;
    else if (skipLiteral("distrib-or-and"))
      e = model::EDistribOrAnd;
    else
      decline();
    spaces();
    return e;
  }

  // The value of constructor `ctor` over `args`; while skimming, only a placeholder of the
  // same type (a shared constant), so that reading the forms builds nothing.
  template <class R, class... P, class... A>
  R make(R (*ctor)(P...), A&&... args) {
    if (skimming_) return placeholder<R>();
    return ctor(std::forward<A>(args)...);
  }
  template <class R>
  static R placeholder() {
    if constexpr (std::is_same_v<R, GTT_rel>) {
      static const GTT_rel g = model::GSteps({});
      return g;
    } else if constexpr (std::is_same_v<R, RR2_rel>) {
      return model::R2Eq;
    } else if constexpr (std::is_same_v<R, RR1_rel>) {
      return model::R1Terms;
    } else if constexpr (std::is_same_v<R, Formula>) {
      return model::FTrue;
    } else {
      static_assert(std::is_same_v<R, Inference>);
      static const Inference i = model::INot(0);
      return i;
    }
  }

  // The forms (fast_forms.cpp).
  GTT_rel gtt();
  RR2_rel rr2();
  RR1_rel rr1();
  Formula formula();
  // "(", zero or more formulas, ")". The formulas of all open lists share one stack.
  List<Formula> formulas();
  Inference inference();

  // A relation of a step's inference, with its text. A step that infers a relation atom states
  // that atom as its formula, so the same relation text comes again at once; the same bytes
  // read to the same value, so the formula shares the inference's relation instead of holding
  // an equal copy (the value is equal to the grammar's; only the sharing differs).
  template <class R>
  struct SeenRelation {
    std::string_view text;
    std::optional<R> value;
  };

  // A relation read by `read`; remembered as the step's when `remember`, else taken from the
  // step's remembered relation when the same text stands here.
  template <class R>
  R relation(SeenRelation<R>& seen, bool remember, R (Reader::*read)()) {
    if (!remember && seen.value && static_cast<std::size_t>(end_ - p_) >= seen.text.size() &&
        std::memcmp(p_, seen.text.data(), seen.text.size()) == 0) {
      p_ += seen.text.size();
      spaces();
      return *seen.value;
    }
    const char* begin = p_;
    R r = (this->*read)();
    if (remember) {
      seen.text = std::string_view(begin, static_cast<std::size_t>(closedAt_ - begin));
      seen.value = r;
    }
    return r;
  }

  // The step's index, inference, formula and size forms; every "(" behind the formula begins
  // a size form.
  Step step();
  // The claim and the concluding index, behind the claim item's "("; nothing may follow.
  std::pair<model::Claim, Int> claimItem();

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  // Scratch lists, reused: a list of numbers or references never holds another list.
  std::vector<Int> ints_;
  std::vector<Trs> trs_;
  std::vector<Info> infos_;
  std::vector<Formula> formulaStack_;
  // Where the last form read ended, before the white space behind it.
  const char* closedAt_ = nullptr;
  SeenRelation<RR1_rel> seenRr1_;
  SeenRelation<RR2_rel> seenRr2_;
  // Reading without building (`layout`), and whether a signature extension was read.
  bool skimming_ = false;
  bool sawExtension_ = false;
};

} // namespace quorlin::readers::cert::direct
