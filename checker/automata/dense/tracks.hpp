// Track lists of the tuple constructions: ascending lists of track numbers (natural numbers).
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// Positions of the tracks `sub` inside the ascending list `all` (`sub` ascending), kNone for a
// track `all` lacks.
inline std::vector<std::uint32_t> positions_in(const std::vector<Nat>& all,
                                               const std::vector<Nat>& sub) {
  std::vector<std::uint32_t> out;
  out.reserve(sub.size());
  for (const Nat& v : sub) {
    auto it = std::lower_bound(all.begin(), all.end(), v, LessBy<Nat>{});
    out.push_back(it != all.end() && *it == v ? static_cast<std::uint32_t>(it - all.begin())
                                              : kNone);
  }
  return out;
}

// The positions in `t` of the tracks that `u` has too (both ascending).
inline std::vector<std::uint32_t> shared_positions(const std::vector<Nat>& t,
                                                   const std::vector<Nat>& u) {
  std::vector<std::uint32_t> out;
  const std::vector<std::uint32_t> in_u = positions_in(u, t);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (in_u[i] != kNone) out.push_back(static_cast<std::uint32_t>(i));
  return out;
}

// The ascending union of two ascending track lists.
inline std::vector<Nat> track_union(const std::vector<Nat>& t, const std::vector<Nat>& u) {
  std::vector<Nat> out;
  std::set_union(t.begin(), t.end(), u.begin(), u.end(), std::back_inserter(out), LessBy<Nat>{});
  return out;
}

// A two-track automaton read backwards: the tracks exchanged in every rule; states, finals and
// epsilon pairs as they are.
inline Dense_ta swapped_tracks(Dense_ta a) {
  a.set_symbols(a.table(), 2, [](std::size_t, std::span<Sym> s) { std::swap(s[0], s[1]); });
  return a;
}

// The pairs (t, t) of the terms of a one-track automaton: each rule over f read over (f, f), since
// the encoding of (t, t) has a node (f, f) where t has f. States, finals and epsilon pairs as
// they are.
inline Dense_ta diagonal_tracks(const Dense_ta& a) {
  Dense_ta d = a;
  d.set_symbols(a.table(), 2, [&a](std::size_t r, std::span<Sym> s) { s[0] = s[1] = a.sym(r)[0]; });
  return d;
}

} // namespace quorlin::zep::dense
