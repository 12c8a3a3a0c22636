// Reading terms from text, given a reader of function symbols and a reader of variables.
//
// A term is read as follows:
// 1. The variable reader runs with backtracking: on success the term is that variable; on any
//    failure the reader returns to where the term began.
// 2. Otherwise the symbol reader runs (no backtracking). If "(" follows, the arguments are read:
//    "(" and white space, zero or more terms separated by "," (each followed by white space),
//    then ")" and white space. Once "(" is read, every failure is one after consuming input.
//    Without "(", the term is a constant.
// `termReader` carries the label "term" (replacing the expected items of a failure without
// consuming input); the terms inside argument lists are read without it.
//
// The reader keeps its own stack of open argument lists, so the depth of nesting costs heap,
// not native stack. The stack is a deque: it grows without copying and gives its blocks back as
// lists close, so a deep term's frames and the term built from them never hold twice the
// memory at once. Its errors are exactly those of the combinator grammar
//   term  = try_(Var <$> var) | do { f <- sym; args <- option [] (between open close
//                                                                 (sepBy term comma)) }
// with open, close and comma a character followed by `spaces()`.
// Both readers must consume input whenever they succeed.
#pragma once

#include "platform/parsing/parser.hpp"
#include "platform/terms/term.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::terms {

namespace detail {

namespace P = quorlin::parsing;

template <class F, class V>
class TermMachine {
public:
  using T = BasicTerm<F, V>;

  TermMachine(P::Parser<F> sym, P::Parser<V> var)
      : sym_(std::move(sym)), var_(std::move(var)), spaces_(P::spaces()),
        open_(P::detail::shareText(P::quoteString(U"("))),
        close_(P::detail::shareText(P::quoteString(U")"))),
        comma_(P::detail::shareText(P::quoteString(U","))) {}

  P::Reply<T> run(P::Context& c) const {
    P::State start = c.state;
    std::deque<Frame> stack;
    Step s = startTerm(c);
    for (;;) {
      switch (s.kind) {
      case Step::Failed:
        if (stack.empty()) {
          if (!s.consumed) c.state = start;
          return P::Reply<T>::failure(s.consumed, std::move(s.error));
        }
        if (s.consumed) return P::Reply<T>::failure(true, std::move(s.error));
        // An argument failed without consuming input.
        if (stack.back().afterComma)
          return P::Reply<T>::failure(true, P::mergeSeq(stack.back().pending, s.error));
        // No first argument: the list may be empty (`sepBy` falls back to no terms).
        stack.back().pending =
            P::mergeSeq(stack.back().pending, P::mergeError(s.error, c.unknownError()));
        s = closeList(c, stack);
        break;
      case Step::Opened:
        stack.push_back(Frame{std::move(*s.symbol), {}, std::move(s.error), false, false});
        s = startTerm(c);
        break;
      case Step::Done:
        if (stack.empty())
          return P::Reply<T>::success(true, std::move(*s.term), std::move(s.error));
        s = afterArgument(c, stack, std::move(s));
        break;
      }
    }
  }

private:
  struct Step {
    enum Kind { Done, Failed, Opened } kind;
    bool consumed = true;
    P::Error error;
    std::optional<T> term;   // Done
    std::optional<F> symbol; // Opened: "(" and its white space have been read
  };

  // An argument list whose "(" has been read.
  struct Frame {
    F symbol;
    std::vector<T> args;
    P::Error pending; // the error carried by the last step inside the list
    bool afterComma;  // a "," has just been read: a term must follow
    bool sawComma;    // at least one "," in this list
  };

  // Runs a token's trailing white space; answers the token's error.
  P::Error skipSpaces(P::Context& c) const {
    P::Reply<P::Unit> r = spaces_.run(c);
    return std::move(r.error);
  }

  Step startTerm(P::Context& c) const {
    P::State start = c.state;
    P::Reply<V> v = var_.run(c);
    if (v.ok) {
      if (!v.consumed) fatal("internal error: a variable reader that consumes nothing");
      return Step{Step::Done, true, std::move(v.error), T::Var(std::move(*v.value)), {}};
    }
    c.state = start;
    P::Reply<F> f = sym_.run(c);
    if (!f.ok) {
      if (f.consumed) return Step{Step::Failed, true, std::move(f.error), {}, {}};
      return Step{Step::Failed, false, P::mergeError(v.error, f.error), {}, {}};
    }
    if (!f.consumed) fatal("internal error: a symbol reader that consumes nothing");
    if (!c.atEnd() && c.peek() == U'(') {
      P::advance(c.state, U'(');
      return Step{Step::Opened, true, skipSpaces(c), {}, std::move(*f.value)};
    }
    // No argument list: `option` keeps the failed "(" as expectation.
    P::Error noParen = P::detail::expectedHere(c, open_);
    return Step{Step::Done, true, P::mergeSeq(f.error, noParen), T::Fun(std::move(*f.value)), {}};
  }

  Step afterArgument(P::Context& c, std::deque<Frame>& stack, Step&& done) const {
    Frame& fr = stack.back();
    fr.args.push_back(std::move(*done.term));
    fr.afterComma = false;
    if (!c.atEnd() && c.peek() == U',') {
      P::advance(c.state, U',');
      fr.pending = skipSpaces(c);
      fr.afterComma = true;
      fr.sawComma = true;
      return startTerm(c);
    }
    // The repetition of ", term" ends here; it forgets the error of the argument before it,
    // except after the first argument, where the sequence merges both.
    P::Error noComma = P::detail::expectedHere(c, comma_);
    fr.pending = fr.sawComma ? noComma : P::mergeSeq(done.error, noComma);
    return closeList(c, stack);
  }

  Step closeList(P::Context& c, std::deque<Frame>& stack) const {
    Frame& fr = stack.back();
    if (c.atEnd() || c.peek() != U')') {
      P::Error noClose = P::detail::expectedHere(c, close_);
      return Step{Step::Failed, true, P::mergeSeq(fr.pending, noClose), {}, {}};
    }
    P::advance(c.state, U')');
    P::Error after = skipSpaces(c);
    T t = T::Fun(std::move(fr.symbol), std::move(fr.args));
    stack.pop_back();
    return Step{Step::Done, true, std::move(after), std::move(t), {}};
  }

  P::Parser<F> sym_;
  P::Parser<V> var_;
  P::Parser<P::Unit> spaces_;
  std::shared_ptr<const std::string> open_, close_, comma_;
};

} // namespace detail

// The term reader without its label (as used inside argument lists).
template <class F, class V>
quorlin::parsing::Parser<BasicTerm<F, V>>
unlabelledTermReader(quorlin::parsing::Parser<F> symbol, quorlin::parsing::Parser<V> variable) {
  auto m =
      std::make_shared<const detail::TermMachine<F, V>>(std::move(symbol), std::move(variable));
  return quorlin::parsing::Parser<BasicTerm<F, V>>::make(
      [m](quorlin::parsing::Context& c) { return m->run(c); });
}

// The term reader as callers use it: labelled "term".
template <class F, class V>
quorlin::parsing::Parser<BasicTerm<F, V>> termReader(quorlin::parsing::Parser<F> symbol,
                                                     quorlin::parsing::Parser<V> variable) {
  return quorlin::parsing::label(unlabelledTermReader(std::move(symbol), std::move(variable)),
                                 "term");
}

} // namespace quorlin::terms
