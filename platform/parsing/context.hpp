// The core of the parser combinators (see parser.hpp for how to write a grammar and the
// semantics every combinator keeps): positions, messages and errors, the run's context, a
// parser's reply, the parser type and sequencing.
#pragma once

#include "base/compare.hpp"
#include "base/fatal.hpp"
#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::parsing {

using quorlin::Unit;

// Nesting levels a grammar may enter through `fix` or `nested` before the parse stops.
inline constexpr std::size_t defaultNestingLimit = 10000;

namespace detail {

// A position inside a run; the name points at a string owned by the run's context.
struct Pos {
  std::int64_t line = 1;
  std::int64_t column = 1;
  const std::string* name = nullptr;
};

// Negative, zero or positive: the order of positions (name, then line, then column).
int comparePos(const Pos& a, const Pos& b);

enum class TextForm : std::uint8_t {
  Text,        // `text` as it stands
  QuotedChar,  // `cp` as a one-character string literal: "x"
  CharLiteral, // `cp` as a character literal: 'x'
  EndOfInput,  // the empty text
};

struct Msg {
  MessageKind kind = MessageKind::Plain;
  TextForm form = TextForm::Text;
  char32_t cp = 0;
  std::shared_ptr<const std::string> text;

  std::string render() const;
};

class MsgNode;

// A shared, immutable list of messages; null means "no messages". Joining and relabelling are
// O(1): they build a small node over their operands, flattened only when the error is shown.
class Msgs {
public:
  // Copies, moves and destruction of an empty list (every list of a quiet run) are inline
  // branches without a call.
  Msgs() noexcept = default;
  Msgs(const Msgs& o) noexcept : node_(o.node_) {
    if (node_) retain(node_);
  }
  Msgs(Msgs&& o) noexcept : node_(o.node_) { o.node_ = nullptr; }
  Msgs& operator=(const Msgs& o) noexcept {
    if (o.node_) retain(o.node_);
    if (node_) release(node_);
    node_ = o.node_;
    return *this;
  }
  Msgs& operator=(Msgs&& o) noexcept {
    if (this != &o) {
      if (node_) release(node_);
      node_ = o.node_;
      o.node_ = nullptr;
    }
    return *this;
  }
  ~Msgs() {
    if (node_) release(node_);
  }

  static Msgs single(Msg m);
  static Msgs pair(Msg a, Msg b);
  static Msgs join(const Msgs& a, const Msgs& b);
  // The messages of `base` without its expected items, and `expected` as the one expected item.
  static Msgs relabel(const Msgs& base, Msg expected);

  bool empty() const noexcept { return node_ == nullptr; }
  // The messages in order (iteratively: no recursion over the node structure).
  std::vector<Msg> flatten() const;

private:
  friend class MsgNode;
  explicit Msgs(MsgNode* n) noexcept;
  static void retain(MsgNode* n) noexcept;
  static void release(MsgNode* n) noexcept;
  MsgNode* node_ = nullptr;
};

// A message of plain text, and a text to share between messages.
inline Msg textMsg(MessageKind k, std::shared_ptr<const std::string> t) {
  return Msg{k, TextForm::Text, 0, std::move(t)};
}
inline std::shared_ptr<const std::string> shareText(std::string t) {
  return std::make_shared<const std::string>(std::move(t));
}
} // namespace detail

// An error value inside a run. `msgs.empty()` is the "unknown" error.
struct Error {
  detail::Pos pos;
  detail::Msgs msgs;

  bool unknown() const noexcept { return msgs.empty(); }
};

// Merge of alternatives' errors (see the top of this file).
Error mergeErrorSlow(const Error& a, const Error& b);
inline Error mergeError(const Error& a, const Error& b) {
  // Two errors without messages (every error of a quiet run): the later position, without a
  // call.
  if (a.unknown() && b.unknown() && a.pos.name == b.pos.name) {
    if (a.pos.line != b.pos.line) return a.pos.line > b.pos.line ? a : b;
    return a.pos.column > b.pos.column ? a : b;
  }
  return mergeErrorSlow(a, b);
}
// Merge of a sequence: the first error is dropped when it has no messages.
inline Error mergeSeq(const Error& pending, const Error& next) {
  return pending.unknown() ? next : mergeError(pending, next);
}
// The error with its expected items replaced by `label`.
Error setExpected(const Error& e, std::shared_ptr<const std::string> label);

// Where a run stands in the text.
struct State {
  std::size_t offset = 0;
  std::int64_t line = 1;
  std::int64_t column = 1;
};

// The advance of a position over one character (the one at the position): the offset moves
// over its UTF-8 bytes.
inline void advance(State& s, char32_t c) {
  if (c < 0x80) {
    ++s.offset;
    if (c == U'\n') {
      ++s.line;
      s.column = 1;
    } else if (c == U'\t') {
      s.column = s.column + 8 - ((s.column - 1) % 8);
    } else {
      ++s.column;
    }
    return;
  }
  s.offset += c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  ++s.column;
}

// Raised inside a run to stop the whole parse (too deep a nesting, see `nested`; a hard error,
// see `abortAt`); `runParser` turns it into a parse error with one plain message, which no
// alternative or backtracking can hide.
struct ParseAbort {
  SourcePos pos;
  std::string message;
};

// One run: the text, the current state, the environment and the run's bookkeeping.
//
// A quiet run builds no messages: every error it makes is the "unknown" error at its position.
// Since no combinator decides success, failure or consumption by an error's contents, a quiet
// run takes exactly the path of a normal one; `runParser` parses quietly first and repeats the
// parse normally only to report a failure.
class Context {
public:
  Context(const Input& input, std::any env, std::size_t nestingLimit = defaultNestingLimit,
          bool quiet = false);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  State state;

  // The text as UTF-8 bytes; `state.offset` counts bytes.
  const char* bytes() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool atEnd() const noexcept { return state.offset >= size_; }
  // The character at the current position (not at the end).
  char32_t peek() const noexcept {
    auto b = static_cast<unsigned char>(data_[state.offset]);
    return b < 0x80 ? char32_t(b) : peekMultiByte();
  }
  // Whether this run builds messages.
  bool quiet() const noexcept { return quiet_; }

  detail::Pos pos() const noexcept { return {state.line, state.column, &input_.sourceName}; }
  detail::Pos posOf(const State& s) const noexcept {
    return {s.line, s.column, &input_.sourceName};
  }
  SourcePos sourcePos() const { return {input_.sourceName, state.line, state.column}; }
  const std::string& sourceName() const noexcept { return input_.sourceName; }
  // A name pointer that lives as long as the run.
  const std::string* intern(const std::string& name);

  const std::any& env() const noexcept { return env_; }

  // Error values at the current position (without messages in a quiet run).
  Error unknownError() const { return Error{pos(), {}}; }
  Error errorHere(detail::Msg m) const {
    if (quiet_) return unknownError();
    return Error{pos(), detail::Msgs::single(std::move(m))};
  }

  // Entering and leaving one nesting level (see `nested`).
  void enterNesting();
  void leaveNesting() noexcept { --depth_; }

  // Converts an internal error into the caller's value.
  ParseError toParseError(const Error& e) const;

private:
  char32_t peekMultiByte() const noexcept;

  Input input_;
  const char* data_;
  std::size_t size_;
  bool quiet_;
  std::any env_;
  std::deque<std::string> names_;
  std::size_t depth_ = 0;
  std::size_t nestingLimit_;
  std::uintptr_t stackFloor_ = 0;
};

// The outcome of running a parser: success or failure, after consuming input or without.
// On a failure without consuming input the context's state is where the parser began.
template <class T>
struct Reply {
  bool ok = false;
  bool consumed = false;
  std::optional<T> value;
  Error error;

  static Reply success(bool consumed, T v, Error e) {
    return Reply{true, consumed, std::optional<T>(std::move(v)), std::move(e)};
  }
  static Reply failure(bool consumed, Error e) {
    return Reply{false, consumed, std::nullopt, std::move(e)};
  }
};

// A parser yielding a T. Immutable and cheap to copy (one shared pointer).
template <class T>
class Parser {
  struct Impl {
    virtual ~Impl() = default;
    virtual Reply<T> run(Context& c) const = 0;
  };
  template <class F>
  struct FnImpl final : Impl {
    explicit FnImpl(F fn) : f(std::move(fn)) {}
    Reply<T> run(Context& c) const override { return f(c); }
    F f;
  };

public:
  using value_type = T;

  Parser() = default;

  // A parser from a function Context& -> Reply<T>. The function must leave the state where it
  // began when it fails without consuming input, and advance it when it consumes.
  template <class F>
  requires std::is_invocable_r_v < Reply<T>,
  const F&, Context& > static Parser make(F f) {
    Parser p;
    p.impl_ = std::make_shared<const FnImpl<F>>(std::move(f));
    return p;
  }

  Reply<T> run(Context& c) const { return impl_->run(c); }
  explicit operator bool() const noexcept { return impl_ != nullptr; }

private:
  std::shared_ptr<const Impl> impl_;
};

template <class P>
using ParserValue = typename std::remove_cvref_t<P>::value_type;

// ---------------------------------------------------------------------------------------------
// Sequencing

// The state of a sequence of parsers run one after another (the body of `sequence`).
class Seq {
public:
  explicit Seq(Context& c) : c_(c), pending_(c.unknownError()) {}

  // Runs p after what ran before. Answers its value, or std::nullopt when the sequence has
  // failed (now or earlier); after a failure nothing more runs.
  template <class U>
  std::optional<U> operator()(const Parser<U>& p) {
    if (failed_) return std::nullopt;
    Reply<U> r = p.run(c_);
    if (r.consumed) {
      consumed_ = true;
      pending_ = std::move(r.error);
    } else {
      pending_ = mergeSeq(pending_, r.error);
    }
    if (!r.ok) {
      failed_ = true;
      return std::nullopt;
    }
    return std::move(r.value);
  }

  bool failed() const noexcept { return failed_; }
  bool consumed() const noexcept { return consumed_; }
  Context& context() noexcept { return c_; }
  SourcePos position() const { return c_.sourcePos(); }

  // The reply of the whole sequence; an absent value without a failure counts as a failure
  // without a message at the current position.
  template <class T>
  Reply<T> finish(std::optional<T> v) {
    if (!failed_ && v) return Reply<T>::success(consumed_, std::move(*v), std::move(pending_));
    if (!failed_) pending_ = mergeSeq(pending_, c_.unknownError());
    return Reply<T>::failure(consumed_, std::move(pending_));
  }

private:
  Context& c_;
  Error pending_;
  bool consumed_ = false;
  bool failed_ = false;
};

// A parser from a body (Seq&) -> std::optional<T> that runs its steps through the Seq.
template <class T, class F>
Parser<T> sequence(F body) {
  return Parser<T>::make([body = std::move(body)](Context& c) -> Reply<T> {
    State start = c.state;
    Seq s(c);
    std::optional<T> v = body(s);
    Reply<T> r = s.finish<T>(std::move(v));
    if (!r.ok && !r.consumed) c.state = start;
    return r;
  });
}

} // namespace quorlin::parsing
