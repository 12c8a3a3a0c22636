// Test support: membership of tuples of terms in automata over list symbols. A tuple is read as
// one tree laid over all its terms: at each position the list symbol holds, per track, the
// symbol of that term there or Nothing where the term has no node.
#pragma once

#include "checker/automata/ta.hpp"
#include "tests/checker/automata/term_run.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorlin::zep::test {

// The overlay of the terms of a tuple (a null entry: a term with no node here).
inline Tm<List_symbol> tuple_overlay(const std::vector<const Tm<Symbol>*>& ts) {
  Tm<List_symbol> out;
  std::size_t n = 0;
  for (const Tm<Symbol>* t : ts) {
    out.f.push_back(t ? Opt_symbol(t->f) : std::nullopt);
    if (t) n = std::max(n, t->kids.size());
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<const Tm<Symbol>*> kids;
    for (const Tm<Symbol>* t : ts)
      kids.push_back(t && i < t->kids.size() ? &t->kids[i] : nullptr);
    out.kids.push_back(tuple_overlay(kids));
  }
  return out;
}
inline Tm<List_symbol> tuple_overlay(const std::vector<Tm<Symbol>>& ts) {
  std::vector<const Tm<Symbol>*> ps;
  for (const auto& t : ts)
    ps.push_back(&t);
  return tuple_overlay(ps);
}

// Whether a regular set over list symbols accepts the tuple.
template <class Q>
bool accepts_tuple(const Reg<Q, List_symbol>& r, const std::vector<Tm<Symbol>>& ts) {
  return accepts(r, tuple_overlay(ts));
}
// Whether a regular set over pair symbols accepts the pair (s, t).
template <class Q>
bool accepts_pair(const Reg<Q, Pair_symbol>& r, const Tm<Symbol>& s, const Tm<Symbol>& t) {
  return accepts(r, overlay(s, t));
}

// A one-track list-symbol automaton from a plain one: symbol f becomes [Just f].
template <class Q>
Reg<Q, List_symbol> single_track(const Reg<Q, Symbol>& r) {
  std::vector<Ta_rule<Q, List_symbol>> out;
  for (const auto& x : r.ta.rules.elements())
    out.push_back(TA_rule(List_symbol{Opt_symbol(x.sym)}, x.args, x.target));
  return make_reg(r.fin, TA(FSet<Ta_rule<Q, List_symbol>>::from_list(std::move(out)), r.ta.eps));
}

} // namespace quorlin::zep::test
