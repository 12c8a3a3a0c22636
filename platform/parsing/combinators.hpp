// The basic parsers, the character parsers and the combinators over the core in context.hpp
// (see parser.hpp for the semantics every combinator keeps).
#pragma once

#include "base/fatal.hpp"
#include "platform/parsing/context.hpp"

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

} // namespace quorlin::parsing
