// Test support: readable failure output for automata and their states and symbols.
#pragma once

#include "checker/automata/ta.hpp"
#include "checker/values/lex_set.hpp"
#include "tests/checker/values/symbol_text.hpp"

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace print_detail {

// The Nat, Symbol and Unit overloads end the recursion: the templates below take a value apart
// until only these leaves remain.
inline void show(std::ostream& o, const Nat& n) { o << n; }
inline void show(std::ostream& o, const Symbol& s) { o << s; }
inline void show(std::ostream& o, const Unit&) { o << "()"; }
// Declared ahead of the bodies because they call each other for nested values. Argument-dependent
// lookup does not search print_detail for standard or outer-namespace types, so a body could not
// find an overload first declared after it.
template <class T>
void show(std::ostream& o, const std::optional<T>& x);
template <class A, class B>
void show(std::ostream& o, const std::pair<A, B>& x);
template <class T>
void show(std::ostream& o, const std::vector<T>& xs);
template <class T, class C>
void show(std::ostream& o, const FSet<T, C>& xs);
template <class T, class C>
void show(std::ostream& o, const FSet_Lex_Wrapper<T, C>& xs);
template <class A, class B>
void show(std::ostream& o, const Sum<A, B>& x);
template <class Q, class F>
void show(std::ostream& o, const Ta_rule<Q, F>& r);

template <class T>
void show(std::ostream& o, const std::optional<T>& x) {
  if (x)
    show(o, *x);
  else
    o << "_";
}
template <class A, class B>
void show(std::ostream& o, const std::pair<A, B>& x) {
  o << "(";
  show(o, x.first);
  o << ", ";
  show(o, x.second);
  o << ")";
}
template <class T>
void show(std::ostream& o, const std::vector<T>& xs) {
  o << "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // The separator goes before each element but the first, so an empty vector prints as [] and
    // one element has no comma.
    if (i) o << ", ";
    show(o, xs[i]);
  }
  o << "]";
}
template <class T, class C>
void show(std::ostream& o, const FSet<T, C>& xs) {
  o << "{";
  bool first = true;
  for (const T& x : xs.elements()) {
    if (!first) o << ", ";
    first = false;
    show(o, x);
  }
  o << "}";
}
// Prints just the inner set, so wrapped and plain sets look the same in failure output.
template <class T, class C>
void show(std::ostream& o, const FSet_Lex_Wrapper<T, C>& xs) {
  show(o, xs.set);
}
template <class A, class B>
void show(std::ostream& o, const Sum<A, B>& x) {
  if (x.is_inl()) {
    o << "Inl ";
    show(o, x.left());
  } else {
    o << "Inr ";
    show(o, x.right());
  }
}
// The argument list follows the symbol directly: symbol f, arguments 0 and 1 and target 2 give
// f[0, 1] -> 2, and a constant a keeps its empty brackets, a[] -> 0.
template <class Q, class F>
void show(std::ostream& o, const Ta_rule<Q, F>& r) {
  show(o, r.sym);
  show(o, r.args);
  o << " -> ";
  show(o, r.target);
}

} // namespace print_detail

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in a namespace associated
// with the printed type.
template <class Q, class F>
void PrintTo(const Reg<Q, F>& r, std::ostream* o) {
  *o << "Reg(fin ";
  print_detail::show(*o, r.fin);
  *o << ", rules ";
  print_detail::show(*o, r.ta.rules);
  *o << ", eps ";
  print_detail::show(*o, r.ta.eps);
  *o << ")";
}
template <class Q, class F>
void PrintTo(const Ta<Q, F>& a, std::ostream* o) {
  *o << "TA(rules ";
  print_detail::show(*o, a.rules);
  *o << ", eps ";
  print_detail::show(*o, a.eps);
  *o << ")";
}
template <class Q, class F>
void PrintTo(const Ta_rule<Q, F>& r, std::ostream* o) {
  print_detail::show(*o, r);
}
template <class T, class C>
void PrintTo(const FSet_Lex_Wrapper<T, C>& s, std::ostream* o) {
  print_detail::show(*o, s);
}

} // namespace quorlin::zep

namespace quorlin {
// Kept outside zep because argument-dependent lookup for a quorlin type does not descend into
// nested namespaces.
template <class T, class C>
void PrintTo(const FSet<T, C>& s, std::ostream* o) {
  zep::print_detail::show(*o, s);
}
} // namespace quorlin
