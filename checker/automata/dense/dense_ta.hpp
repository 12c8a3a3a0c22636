// The dense automaton: the one flat encoding of tree automata that the fast constructions share.
//
// A `Dense_ta` reads `tracks` terms in parallel: one track for automata over terms, two for
// automata over pairs of terms, n for automata over n-tuples, none for a truth value (its
// language is empty or holds the empty tuple). Every rule has one symbol entry per track, its
// argument states in one shared array, and its target; final states and epsilon pairs are
// plain arrays beside them.
//
// Invariants (checked by `check_well_formed` in debug and sanitizer builds):
// - States are 0 .. states-1; every argument, target, final state and epsilon state is below
//   `states`. Finals are ascending and duplicate-free.
// - A symbol entry is `kAbsent` (0) for an absent track and 1 + the table's number of the symbol
//   otherwise; `syms` holds `tracks` entries per rule.
// - `arg_start` has one entry per rule and one past the last, ascending from 0.
// - Constructions that do not take epsilon pairs say so; they are handed automata whose `eps`
//   is empty (the check above states it where it matters).
#pragma once

#include "base/pages.hpp"
#include "checker/values/symbol.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// State numbers and symbol ids inside dense automata.
using State = std::uint32_t;
using Sym = std::uint32_t;
// "No state", "no rule", "no id": the one sentinel every dense kernel uses.
inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// The symbol entry of an absent track.
inline constexpr Sym kAbsent = 0;

// Symbols as small integers: 0 stands for an absent track, i + 1 for the i-th symbol interned.
// A table is shared by every automaton of one computation, so their symbol ids agree.
class Symbol_table {
public:
  // The symbol's number (from 0); its entry in a rule is that number + 1.
  std::uint32_t intern(const Symbol& f);
  Sym entry(const Symbol& f) { return intern(f) + 1; }
  // The symbol of a present entry.
  const Symbol& symbol(Sym id) const { return syms_[id - 1]; }
  // The number of symbols interned; ids run 1 .. size().
  std::size_t size() const noexcept { return syms_.size(); }

private:
  std::unordered_map<Symbol, Sym> ids_;
  std::vector<Symbol> syms_;
};

using Epsilon = std::pair<State, State>;

struct Dense_ta {
  std::shared_ptr<Symbol_table> table;
  std::uint32_t tracks = 0;
  std::uint32_t states = 0;
  std::vector<Sym> syms;                // `tracks` entries per rule
  std::vector<std::uint32_t> arg_start; // one entry per rule and one past the last
  std::vector<State> args;
  std::vector<State> targets;
  std::vector<State> finals;
  std::vector<Epsilon> eps; // (from, to): what reaches `from` also reaches `to`

  Dense_ta() : arg_start{0} {}
  Dense_ta(std::shared_ptr<Symbol_table> t, std::uint32_t n) : table(std::move(t)), tracks(n) {
    arg_start.push_back(0);
  }

  std::size_t rule_count() const noexcept { return targets.size(); }
  const Sym* sym(std::size_t r) const { return syms.data() + r * tracks; }
  const State* args_of(std::size_t r) const { return args.data() + arg_start[r]; }
  std::size_t arity(std::size_t r) const { return arg_start[r + 1] - arg_start[r]; }

  // Adds a rule, charging the work budget for its entries.
  void add_rule(const Sym* sym, const State* as, std::size_t n, State target);
  // Room for `rules` more rules with `arguments` more argument states, the pages of large
  // buffers made resident at once.
  void reserve(std::size_t rules, std::size_t arguments);
};

// Whether `a` keeps the invariants above; a fatal error names the first one broken. Meant for
// the boundaries where automata change hands (`QUORLIN_DENSE_CHECK`).
void check_well_formed(const Dense_ta& a);

// Checks `a` in debug and sanitizer builds; compiled out of the optimised build.
inline void debug_check(const Dense_ta& a) {
#ifndef NDEBUG
  check_well_formed(a);
#else
  (void)a;
#endif
}

// An empty automaton over `tracks` tracks.
inline Dense_ta empty_dense(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks) {
  return Dense_ta(table, tracks);
}

} // namespace quorlin::zep::dense
