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

#include "base/fatal.hpp"
#include "base/sanitizer.hpp"
#include "platform/parsing/combinators.hpp"
#include "platform/parsing/context.hpp"
#include "platform/parsing/input.hpp"

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorlin::parsing {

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
