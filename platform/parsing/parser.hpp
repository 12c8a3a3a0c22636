// Parser combinators over Unicode text, with four outcomes and mergeable error values.
//
// Writing a grammar
// -----------------
//   namespace P = quorlin::parsing;
//   using P::Parser; using P::Unit;
//
//   // token: a parser followed by the white space behind it.
//   template <class T> Parser<T> lexeme(Parser<T> p) { return p << P::spaces(); }
//   const Parser<Unit> open = lexeme(P::skip(P::char_(U'(')));
//
//   // Sequencing reads like do-notation: every `s(p)` runs p after what ran before and
//   // answers std::nullopt once the sequence has failed (then just return {}).
//   Parser<Pair> pair = P::sequence<Pair>([=](P::Seq& s) -> std::optional<Pair> {
//     if (!s(open)) return {};
//     auto a = s(ident);
//     if (!a) return {};
//     auto b = s(ident);
//     if (!b || !s(close)) return {};
//     return Pair{*a, *b};
//   });
//
//   // Alternatives: `p | q` tries q only when p failed without consuming input;
//   // P::try_(p) makes a failure after consuming count as one without; P::label names p.
//   Parser<std::u32string> kw =
//       P::try_(P::string("forall")) | P::label(P::string("exists"), "quantifier");
//
//   // Recursion: P::fix ties the knot; every pass through `self` counts one nesting level, and
//   // too deep an input stops the parse with a clear error instead of exhausting the stack.
//   Parser<Expr> expr =
//       P::fix<Expr>([&](Parser<Expr> self) { return atom | P::between(open, close, self); });
//
//   // Running: the text, its source name and an optional environment that P::askEnv<E>() reads.
//   P::Result<Expr> r = P::runParser(expr, P::makeInput("<formula>", U"(x)"), std::any(env));
//   if (!r) quorlin::fatal(P::renderParseError(r.error()));
//
// Semantics (all combinators keep them)
// -------------------------------------
// - A run ends as success or failure, each after consuming input or without. A success carries
//   the error gathered where it stopped (expectations); a following step that fails, or succeeds
//   without consuming, at that position merges it in.
// - Merge of two errors: one without messages yields to the other; otherwise the later position
//   wins; at the same position the message lists are joined, the first one's first.
// - A label replaces the expected items of a failure without consuming input (and of a success
//   without consuming input that carries messages) by its own text.
// - Positions: a line feed starts the next line at column 1; a tab moves column c to
//   c + 8 - ((c - 1) mod 8); every other character adds 1.
// - Message texts are built lazily: a failed character or keyword test stores the code point or
//   the keyword, and quoting happens only when an error reaches the caller.
#pragma once

#include "base/compare.hpp"
#include "base/fatal.hpp"
#include "base/sanitizer.hpp"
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

// ---------------------------------------------------------------------------------------------
// Basic parsers

// Succeeds with x, consuming nothing.
template <class T>
Parser<T> pure(T x) {
  return Parser<T>::make(
      [x = std::move(x)](Context& c) { return Reply<T>::success(false, x, c.unknownError()); });
}

// Fails without consuming input, with no message.
template <class T>
Parser<T> zero() {
  return Parser<T>::make([](Context& c) { return Reply<T>::failure(false, c.unknownError()); });
}

namespace detail {
inline Msg textMsg(MessageKind k, std::shared_ptr<const std::string> t) {
  return Msg{k, TextForm::Text, 0, std::move(t)};
}
inline std::shared_ptr<const std::string> shareText(std::string t) {
  return std::make_shared<const std::string>(std::move(t));
}
// What a character test finds at the current position: the next character, or the end of
// input, as a system-unexpected item.
inline Msg foundHere(const Context& c) {
  if (c.atEnd()) return Msg{MessageKind::SysUnexpected, TextForm::EndOfInput, 0, {}};
  return Msg{MessageKind::SysUnexpected, TextForm::QuotedChar, c.peek(), {}};
}
// The error of a failed test for one item at the current position: the item as expected, and
// what was found there.
inline Error expectedHere(const Context& c, const std::shared_ptr<const std::string>& expected) {
  if (c.quiet()) return c.unknownError();
  return Error{c.pos(),
               Msgs::pair(textMsg(MessageKind::Expected, std::move(expected)), foundHere(c))};
}
} // namespace detail

// Fails without consuming input with a plain message.
template <class T>
Parser<T> fail(std::string message) {
  auto m = detail::shareText(std::move(message));
  return Parser<T>::make([m](Context& c) {
    if (c.quiet()) return Reply<T>::failure(false, c.unknownError());
    return Reply<T>::failure(false, c.errorHere(detail::textMsg(MessageKind::Plain, m)));
  });
}

// Fails without consuming input with an unexpected message.
template <class T>
Parser<T> unexpected(std::string message) {
  auto m = detail::shareText(std::move(message));
  return Parser<T>::make([m](Context& c) {
    if (c.quiet()) return Reply<T>::failure(false, c.unknownError());
    return Reply<T>::failure(false, c.errorHere(detail::textMsg(MessageKind::Unexpected, m)));
  });
}

// Fails at once, at the given position, as a failure after consuming input (so no alternative
// is tried and no earlier error is merged in), with one message of the given kind. It consumes
// nothing and does not look at the input.
template <class T>
Parser<T> failAt(SourcePos pos, MessageKind kind, std::string text) {
  auto m = detail::shareText(std::move(text));
  return Parser<T>::make([pos = std::move(pos), kind, m](Context& c) {
    detail::Pos p{pos.line, pos.column, c.intern(pos.name)};
    if (c.quiet()) return Reply<T>::failure(true, Error{p, {}});
    detail::Msg msg = detail::textMsg(kind, m);
    if (kind == MessageKind::SysUnexpected && m->empty()) msg.form = detail::TextForm::EndOfInput;
    return Reply<T>::failure(true, Error{p, detail::Msgs::single(std::move(msg))});
  });
}

// Stops the whole parse at once with a parse error at `pos` holding the plain message `text`;
// no alternative is tried and no backtracking hides it. For input that no reading can accept.
template <class T>
Parser<T> abortAt(SourcePos pos, std::string text) {
  return Parser<T>::make([pos = std::move(pos), text = std::move(text)](Context&) -> Reply<T> {
    throw ParseAbort{pos, text};
  });
}

// The current position (source name, line, column), consuming nothing.
Parser<SourcePos> getPosition();

// The environment of the run, as an E (a fatal internal error if the run's environment holds
// another type). Consumes nothing and never fails.
template <class E>
Parser<E> askEnv() {
  return Parser<E>::make([](Context& c) {
    const E* e = std::any_cast<E>(&c.env());
    if (e == nullptr) fatal("internal error: the parser environment has an unexpected type");
    return Reply<E>::success(false, *e, c.unknownError());
  });
}

// ---------------------------------------------------------------------------------------------
// Characters

// One character passing the test. At the end of input it fails with the system-unexpected
// end of input; on another character with that character (as a string literal). No label.
template <class Pred>
Parser<char32_t> satisfy(Pred pred) {
  return Parser<char32_t>::make([pred = std::move(pred)](Context& c) -> Reply<char32_t> {
    if (c.atEnd() || !pred(c.peek()))
      return Reply<char32_t>::failure(false, c.errorHere(detail::foundHere(c)));
    char32_t ch = c.peek();
    advance(c.state, ch);
    return Reply<char32_t>::success(true, ch, c.unknownError());
  });
}

// Labels (see `label`); defined here because the character parsers use them.
template <class T>
Parser<T> label(Parser<T> p, std::string text);

Parser<char32_t> char_(char32_t ch); // that character, labelled with it as a string literal
Parser<char32_t> anyChar();          // any character, no label
Parser<char32_t> oneOf(std::u32string chars);
Parser<char32_t> noneOf(std::u32string chars);
Parser<char32_t> space();    // one white-space character, label "space"
Parser<Unit> spaces();       // skips white space, label "white space"
Parser<char32_t> letter();   // label "letter"
Parser<char32_t> digit();    // ASCII digit, label "digit"
Parser<char32_t> alphaNum(); // label "letter or digit"

// Exact match of a word (UTF-8 given, compared by code point). A difference at the first
// character fails without consuming input, a later one after consuming; either way the error
// lies where the word began, with the differing character (or the end of input) as
// system-unexpected item and the word as a string literal as expected item. Wrap it in
// `try_` for a match that gives back what it read.
Parser<std::u32string> string(std::string_view word);
// `skip(string(word))`, without building the word's value.
Parser<Unit> literal(std::string_view word);

// End of input: succeeds without consuming at the end; otherwise fails without consuming with
// the next character as an unexpected character literal; label "end of input".
Parser<Unit> eof();

// ---------------------------------------------------------------------------------------------
// Combinators

// Backtracking unit: a failure after consuming input becomes one without, back where p began
// (the error keeps its position).
template <class T>
Parser<T> try_(Parser<T> p) {
  return Parser<T>::make([p = std::move(p)](Context& c) {
    State start = c.state;
    Reply<T> r = p.run(c);
    if (!r.ok) {
      r.consumed = false;
      c.state = start;
    }
    return r;
  });
}

template <class T>
Parser<T> label(Parser<T> p, std::string text) {
  auto t = detail::shareText(std::move(text));
  return Parser<T>::make([p = std::move(p), t](Context& c) {
    Reply<T> r = p.run(c);
    if (!r.consumed && !c.quiet() && (!r.ok || !r.error.unknown()))
      r.error = setExpected(r.error, t);
    return r;
  });
}

// Ordered choice: q runs only when p failed without consuming input; their errors merge.
template <class T>
Parser<T> operator|(Parser<T> p, Parser<T> q) {
  return Parser<T>::make([p = std::move(p), q = std::move(q)](Context& c) {
    State start = c.state;
    Reply<T> r = p.run(c);
    if (r.ok || r.consumed) return r;
    c.state = start;
    Reply<T> r2 = q.run(c);
    if (!r2.consumed) r2.error = mergeError(r.error, r2.error);
    return r2;
  });
}

// The alternatives in order, as nested choices ending in `zero`.
template <class T>
Parser<T> choice(std::vector<Parser<T>> ps) {
  return Parser<T>::make([ps = std::move(ps)](Context& c) {
    State start = c.state;
    Error err;
    bool first = true;
    for (const Parser<T>& p : ps) {
      Reply<T> r = p.run(c);
      if (r.ok || r.consumed) {
        if (!r.consumed && !first) r.error = mergeError(err, r.error);
        return r;
      }
      c.state = start;
      err = first ? std::move(r.error) : mergeError(err, r.error);
      first = false;
    }
    Error z = c.unknownError();
    return Reply<T>::failure(false, first ? z : mergeError(err, z));
  });
}

template <class T, class F>
auto map(Parser<T> p, F f) -> Parser<std::invoke_result_t<const F&, T>> {
  using U = std::invoke_result_t<const F&, T>;
  return Parser<U>::make([p = std::move(p), f = std::move(f)](Context& c) {
    Reply<T> r = p.run(c);
    if (!r.ok) return Reply<U>::failure(r.consumed, std::move(r.error));
    return Reply<U>::success(r.consumed, f(std::move(*r.value)), std::move(r.error));
  });
}

template <class A, class B>
Parser<B> operator>>(Parser<A> p, Parser<B> q) { // run both, keep the right value
  return sequence<B>([p = std::move(p), q = std::move(q)](Seq& s) -> std::optional<B> {
    if (!s(p)) return std::nullopt;
    return s(q);
  });
}

template <class A, class B>
Parser<A> operator<<(Parser<A> p, Parser<B> q) { // run both, keep the left value
  return sequence<A>([p = std::move(p), q = std::move(q)](Seq& s) -> std::optional<A> {
    std::optional<A> a = s(p);
    if (!a || !s(q)) return std::nullopt;
    return a;
  });
}

// p, ignoring its value.
template <class T>
Parser<Unit> skip(Parser<T> p) {
  return map(std::move(p), [](T&&) { return Unit{}; });
}

namespace detail {
// Runs p as long as it succeeds, handing each value to keep; the outcome of a repetition (see
// `many`), without its values.
template <class T, class Keep>
Reply<Unit> repeat(Context& c, const Parser<T>& p, Keep keep) {
  bool consumed = false;
  for (;;) {
    State before = c.state;
    Reply<T> r = p.run(c);
    if (r.ok) {
      if (!r.consumed) fatal("internal error: a repetition of a parser that consumes nothing");
      consumed = true;
      keep(std::move(*r.value));
      continue;
    }
    if (r.consumed) return Reply<Unit>::failure(true, std::move(r.error));
    c.state = before;
    return Reply<Unit>::success(consumed, Unit{}, std::move(r.error));
  }
}

// p, then rest: p's value in front of rest's values.
template <class T>
Parser<std::vector<T>> prepend(Parser<T> p, Parser<std::vector<T>> rest) {
  return sequence<std::vector<T>>(
      [p = std::move(p), rest = std::move(rest)](Seq& s) -> std::optional<std::vector<T>> {
        std::optional<T> x = s(p);
        if (!x) return std::nullopt;
        std::optional<std::vector<T>> xs = s(rest);
        if (!xs) return std::nullopt;
        xs->insert(xs->begin(), std::move(*x));
        return xs;
      });
}
} // namespace detail

// Zero or more p, values in order. Stops at the first failure of p without consuming input
// (its error stays as the success's error); a failure after consuming input fails the whole.
// p must consume input whenever it succeeds.
template <class T>
Parser<std::vector<T>> many(Parser<T> p) {
  return Parser<std::vector<T>>::make([p = std::move(p)](Context& c) {
    std::vector<T> xs;
    Reply<Unit> r = detail::repeat(c, p, [&xs](T&& x) { xs.push_back(std::move(x)); });
    if (!r.ok) return Reply<std::vector<T>>::failure(true, std::move(r.error));
    return Reply<std::vector<T>>::success(r.consumed, std::move(xs), std::move(r.error));
  });
}

template <class T>
Parser<Unit> skipMany(Parser<T> p) {
  return Parser<Unit>::make(
      [p = std::move(p)](Context& c) { return detail::repeat(c, p, [](T&&) {}); });
}

// One or more p. The outcomes of p followed by `many(p)` as one sequence, with the values
// gathered in one vector.
template <class T>
Parser<std::vector<T>> many1(Parser<T> p) {
  using R = Reply<std::vector<T>>;
  return Parser<std::vector<T>>::make([p = std::move(p)](Context& c) -> R {
    const State start = c.state;
    Reply<T> first = p.run(c);
    if (!first.ok) {
      if (!first.consumed) c.state = start;
      return R::failure(first.consumed, std::move(first.error));
    }
    std::vector<T> xs;
    xs.push_back(std::move(*first.value));
    Reply<Unit> rest = detail::repeat(c, p, [&xs](T&& x) { xs.push_back(std::move(x)); });
    const bool consumed = first.consumed || rest.consumed;
    Error error = rest.consumed ? std::move(rest.error) : mergeSeq(first.error, rest.error);
    if (!rest.ok) return R::failure(consumed, std::move(error));
    return R::success(consumed, std::move(xs), std::move(error));
  });
}

template <class T>
Parser<Unit> skipMany1(Parser<T> p) {
  return skip(p) >> skipMany(p);
}

// p, or x without consuming input when p fails without consuming input.
template <class T>
Parser<T> option(T x, Parser<T> p) {
  return std::move(p) | pure(std::move(x));
}

// p's value, or nothing (without consuming input) when p fails without consuming input.
// Written out rather than as `option`, so that no empty value is ever copied.
template <class T>
Parser<std::optional<T>> optionMaybe(Parser<T> p) {
  using R = Reply<std::optional<T>>;
  return Parser<std::optional<T>>::make([p = std::move(p)](Context& c) -> R {
    State start = c.state;
    Reply<T> r = p.run(c);
    if (r.ok)
      return R{true, r.consumed, std::optional<std::optional<T>>(std::move(r.value)),
               std::move(r.error)};
    if (r.consumed) return R::failure(true, std::move(r.error));
    c.state = start;
    return R{true, false, std::optional<std::optional<T>>(std::in_place),
             mergeError(r.error, c.unknownError())};
  });
}

template <class T>
Parser<Unit> optional(Parser<T> p) {
  return skip(std::move(p)) | pure(Unit{});
}

template <class O, class C, class T>
Parser<T> between(Parser<O> open, Parser<C> close, Parser<T> p) {
  return sequence<T>([open = std::move(open), close = std::move(close),
                      p = std::move(p)](Seq& s) -> std::optional<T> {
    if (!s(open)) return std::nullopt;
    std::optional<T> x = s(p);
    if (!x || !s(close)) return std::nullopt;
    return x;
  });
}

// One or more p separated by sep.
template <class T, class S>
Parser<std::vector<T>> sepBy1(Parser<T> p, Parser<S> sep) {
  return detail::prepend(p, many(std::move(sep) >> p));
}

template <class T, class S>
Parser<std::vector<T>> sepBy(Parser<T> p, Parser<S> sep) {
  return sepBy1(std::move(p), std::move(sep)) | pure(std::vector<T>());
}

// Operands separated by operators, folded to the left or to the right; the operator parser
// yields the binary function. Iterative: long chains use no stack.
template <class T>
using BinaryOp = std::function<T(T, T)>;

namespace detail {
template <class T>
Parser<std::pair<T, std::vector<std::pair<BinaryOp<T>, T>>>> chain(Parser<T> p,
                                                                   Parser<BinaryOp<T>> op) {
  using Link = std::pair<BinaryOp<T>, T>;
  Parser<Link> link = sequence<Link>([p, op](Seq& s) -> std::optional<Link> {
    std::optional<BinaryOp<T>> f = s(op);
    if (!f) return std::nullopt;
    std::optional<T> y = s(p);
    if (!y) return std::nullopt;
    return Link{std::move(*f), std::move(*y)};
  });
  Parser<std::optional<Link>> next = optionMaybe(link);
  using Out = std::pair<T, std::vector<Link>>;
  return sequence<Out>([p, next](Seq& s) -> std::optional<Out> {
    std::optional<T> x = s(p);
    if (!x) return std::nullopt;
    Out out{std::move(*x), {}};
    for (;;) {
      std::optional<std::optional<Link>> l = s(next);
      if (!l) return std::nullopt;
      if (!*l) return out;
      out.second.push_back(std::move(**l));
    }
  });
}
} // namespace detail

template <class T>
Parser<T> chainl1(Parser<T> p, Parser<BinaryOp<T>> op) {
  return map(detail::chain(std::move(p), std::move(op)), [](auto&& ch) {
    T acc = std::move(ch.first);
    for (auto& [f, y] : ch.second)
      acc = f(std::move(acc), std::move(y));
    return acc;
  });
}

template <class T>
Parser<T> chainr1(Parser<T> p, Parser<BinaryOp<T>> op) {
  return map(detail::chain(std::move(p), std::move(op)), [](auto&& ch) {
    if (ch.second.empty()) return std::move(ch.first);
    T acc = std::move(ch.second.back().second);
    for (std::size_t i = ch.second.size() - 1; i > 0; --i)
      acc = ch.second[i].first(std::move(ch.second[i - 1].second), std::move(acc));
    return ch.second[0].first(std::move(ch.first), std::move(acc));
  });
}

// Runs p and, on success, returns to where it began (consuming nothing, with no message). A
// failure is p's, unchanged.
template <class T>
Parser<T> lookAhead(Parser<T> p) {
  return Parser<T>::make([p = std::move(p)](Context& c) {
    State start = c.state;
    Reply<T> r = p.run(c);
    if (!r.ok) return r;
    c.state = start;
    return Reply<T>::success(false, std::move(*r.value), c.unknownError());
  });
}

// Succeeds without consuming input when p fails; when p succeeds after consuming input, fails
// without consuming with show(value) as unexpected item (where p stopped).
template <class T, class Show>
Parser<Unit> notFollowedBy(Parser<T> p, Show show) {
  return Parser<Unit>::make([p = std::move(p), show = std::move(show)](Context& c) {
    State start = c.state;
    Reply<T> r = p.run(c);
    Error err;
    bool failed;
    if (r.ok) {
      Error u = c.quiet()
                    ? c.unknownError()
                    : c.errorHere(detail::textMsg(MessageKind::Unexpected,
                                                  detail::shareText(std::string(show(*r.value)))));
      err = mergeSeq(r.error, u);
      failed = r.consumed;
    } else {
      err = std::move(r.error);
      failed = false;
    }
    c.state = start;
    if (failed) return Reply<Unit>::failure(false, std::move(err));
    return Reply<Unit>::success(false, Unit{}, mergeError(err, c.unknownError()));
  });
}

// Recursion. f receives the parser being defined; every run through it counts one nesting
// level (see `nested`). Keep the returned parser alive while the grammar is in use.
template <class T, class F>
Parser<T> fix(F f);

// Counts one nesting level around p: beyond the run's limit (defaultNestingLimit unless the run
// says otherwise), or when the stack runs low, the whole parse stops with a parse error
// "input nested too deeply" at the current position, which no alternative can hide.
template <class T>
Parser<T> nested(Parser<T> p) {
  return Parser<T>::make([p = std::move(p)](Context& c) {
    c.enterNesting();
    struct Leave {
      Context& c;
      ~Leave() { c.leaveNesting(); }
    } leave{c};
    return p.run(c);
  });
}

template <class T, class F>
Parser<T> fix(F f) {
  auto cell = std::make_shared<Parser<T>>();
  std::weak_ptr<Parser<T>> weak = cell;
  Parser<T> self = nested(Parser<T>::make([weak](Context& c) {
    std::shared_ptr<Parser<T>> target = weak.lock();
    if (!target) fatal("internal error: a recursive parser outlived its grammar");
    return target->run(c);
  }));
  *cell = f(self);
  return Parser<T>::make([cell](Context& c) { return cell->run(c); });
}

// Monadic bind: runs p, then the parser that f builds from its value. Prefer `sequence` where
// the next parser does not depend on a value (it builds no parser while parsing).
template <class T, class F>
requires std::is_invocable_v<const F&, T>
auto bind(Parser<T> p, F f) {
  using Q = std::invoke_result_t<const F&, T>;
  using U = ParserValue<Q>;
  return sequence<U>([p = std::move(p), f = std::move(f)](Seq& s) -> std::optional<U> {
    std::optional<T> x = s(p);
    if (!x) return std::nullopt;
    return s(f(std::move(*x)));
  });
}

// ---------------------------------------------------------------------------------------------
// Running

template <class T>
class Result {
public:
  Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  Result(ParseError e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const ParseError& error() const { return std::get<1>(v_); }

private:
  std::variant<T, ParseError> v_;
};

// Parses run on a worker thread whose stack is sized for the text: a fixed part plus
// `stackPerLevel` bytes for every nesting level the text can reach (at most `levelsPerByte`
// levels per byte of text, and at most the run's limit), rounded up to a power of two, at most
// `maxWorkerStack`. So the nesting a text may have is decided by the limits, not by the
// address space: a small text gets a small stack, and a limited address space only decides
// whether the stack can be had at all (when not, the run is out of memory).
inline constexpr std::size_t baseWorkerStack = std::size_t{4} << 20;
inline constexpr std::size_t maxWorkerStack = std::size_t{256} << 20;
// 2 KB per byte of text bounds what release builds use (checked with formulas and certificates
// nested to the boundaries of each size); sanitizer builds have far larger frames.
inline constexpr std::size_t stackPerLevel = addressSanitized ? 8192 : 2048;
inline constexpr std::size_t levelsPerByte = 1;

// The worker stack for a text of `textBytes` bytes parsed under `nestingLimit`.
std::size_t stackForNesting(std::size_t textBytes, std::size_t nestingLimit) noexcept;

// Runs `body` on a worker thread with a stack of at least `stackBytes` (clamped to the range
// above), waiting for it; an exception escaping `body` is raised again in the caller. On a
// worker already, `body` runs in place. A worker that cannot be started throws
// std::bad_alloc.
void runWithStack(std::size_t stackBytes, const std::function<void()>& body);

// runWithStack with the largest stack.
void runWithLargeStack(const std::function<void()>& body);

struct RunOptions {
  std::size_t nestingLimit = defaultNestingLimit;
};

namespace detail {
// Where a pass of a run ended.
struct PassEnd {
  bool ok = false;
  bool consumed = false;
  std::size_t offset = 0;
};
// A normal pass must end where the quiet pass before it ended; anything else is an internal
// error (a parser that decides by the contents of an error).
void checkSamePass(const PassEnd& quiet, const PassEnd& normal);
// Whether every run repeats a successful quiet pass normally, to check that both agree (a
// testing aid; off unless switched on).
bool verifyingQuietPasses() noexcept;
} // namespace detail

// Switches the check above on or off for the whole program (for tests).
void setVerifyQuietPasses(bool on) noexcept;

// Runs p on the whole input from line 1, column 1 (it need not consume everything: end the
// grammar with `eof()` for that). The environment is what `askEnv` reads.
//
// The parse runs quietly first (no message is built); only when it fails is it repeated
// normally, to build the error it reports. A parse stopped by `ParseAbort` reports that at
// once: the stop does not depend on messages.
template <class T>
Result<T> runParser(const Parser<T>& p, const Input& input, std::any env = {},
                    RunOptions options = {}) {
  std::optional<T> value;
  ParseError error;
  const std::size_t textBytes = input.text ? input.text->size() : 0;
  runWithStack(stackForNesting(textBytes, options.nestingLimit), [&] {
    detail::PassEnd quietEnd;
    try {
      Context c(input, env, options.nestingLimit, /*quiet=*/true);
      Reply<T> r = p.run(c);
      quietEnd = {r.ok, r.consumed, c.state.offset};
      if (r.ok) {
        value.swap(r.value);
        if (!detail::verifyingQuietPasses()) return;
      }
    } catch (const ParseAbort& a) {
      error = ParseError{a.pos, {ParseMessage{MessageKind::Plain, a.message}}};
      return;
    }
    Context c(input, std::move(env), options.nestingLimit);
    try {
      Reply<T> r = p.run(c);
      detail::checkSamePass(quietEnd, {r.ok, r.consumed, c.state.offset});
      if (!r.ok) error = c.toParseError(r.error);
    } catch (const ParseAbort&) {
      fatal("internal error: a parse stopped only when it built its messages");
    }
  });
  if (value) return Result<T>(std::move(*value));
  return Result<T>(std::move(error));
}

// Convenience for tests and small texts.
template <class T>
Result<T> parseText(const Parser<T>& p, std::string sourceName, std::u32string_view text,
                    std::any env = {}) {
  return runParser(p, makeInput(std::move(sourceName), text), std::move(env));
}

} // namespace quorlin::parsing
