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
#include "checker/values/interner.hpp"
#include "checker/values/symbol.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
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
  std::uint32_t intern(const Symbol& f) { return symbols_.intern(f); }
  Sym entry(const Symbol& f) { return intern(f) + 1; }
  // The symbol of a present entry.
  const Symbol& symbol(Sym id) const { return symbols_.value(id - 1); }
  // The number of symbols interned; ids run 1 .. size().
  std::size_t size() const noexcept { return symbols_.size(); }

private:
  Interner<Symbol> symbols_;
};

using Epsilon = std::pair<State, State>;

// The arrays are private: automata are written through the appending operations below, which
// cannot break the argument offsets, and handed over with `finish()`; whatever rewrites a built
// automaton (its symbols, its numbering) is a named operation here. The builder lives on the type
// rather than beside it because every kernel appends into the automaton it returns: a separate
// builder would only add a move at each return.
class Dense_ta {
public:
  Dense_ta() : arg_start_{0} {}
  Dense_ta(std::shared_ptr<Symbol_table> t, std::uint32_t n) : table_(std::move(t)), tracks_(n) {
    arg_start_.push_back(0);
  }
  // A zero-track automaton over `states` states taking over the arrays of a rule list:
  // `arg_start` holds one entry per rule and one past the last.
  static Dense_ta adopt_rules(State states, std::vector<std::uint32_t> arg_start,
                              std::vector<State> args, std::vector<State> targets);

  const std::shared_ptr<Symbol_table>& table() const noexcept { return table_; }
  std::uint32_t tracks() const noexcept { return tracks_; }
  std::uint32_t states() const noexcept { return states_; }
  std::size_t rule_count() const noexcept { return targets_.size(); }
  std::span<const Sym> sym(std::size_t r) const { return {syms_.data() + r * tracks_, tracks_}; }
  std::span<const State> args_of(std::size_t r) const {
    return {args_.data() + arg_start_[r], arg_start_[r + 1] - arg_start_[r]};
  }
  std::size_t arity(std::size_t r) const { return arg_start_[r + 1] - arg_start_[r]; }
  State target(std::size_t r) const { return targets_[r]; }
  const std::vector<State>& targets() const noexcept { return targets_; }
  const std::vector<State>& finals() const noexcept { return finals_; }
  // (from, to): what reaches `from` also reaches `to`
  const std::vector<Epsilon>& eps() const noexcept { return eps_; }
  // The whole arrays, for kernels that index them directly.
  const std::vector<Sym>& all_syms() const noexcept { return syms_; } // `tracks` per rule
  const std::vector<State>& all_args() const noexcept { return args_; }
  const std::vector<std::uint32_t>& arg_starts() const noexcept { return arg_start_; }

  // Room for `rules` more rules with `arguments` more argument states, the pages of large
  // buffers made resident at once.
  void reserve(std::size_t rules, std::size_t arguments);
  // Adds a rule, charging the work budget for its entries.
  void add_rule(const Sym* sym, const State* as, std::size_t n, State target);
  void add_rule(std::span<const Sym> sym, std::span<const State> as, State target) {
    add_rule(sym.data(), as.data(), as.size(), target);
  }
  // A rule built in place: its arguments pushed one at a time, then closed with its symbol
  // entries and target. Charges nothing; the walks that build this way charge for themselves.
  void push_arg(State q) { args_.push_back(q); }
  void close_rule(const Sym* sym, State target) {
    syms_.insert(syms_.end(), sym, sym + tracks_);
    close_rule(target);
  }
  // The same without symbol entries, in a zero-track automaton.
  void close_rule(State target) {
    arg_start_.push_back(static_cast<std::uint32_t>(args_.size()));
    targets_.push_back(target);
  }
  // `n` fresh states; returns the first.
  State add_states(std::uint32_t n) {
    const State first = states_;
    states_ += n;
    return first;
  }
  void add_final(State q) { finals_.push_back(q); }
  // The final states, sorted and duplicate-free.
  void set_finals(std::vector<State> finals);
  void add_eps(State from, State to) { eps_.emplace_back(from, to); }
  void set_eps(std::vector<Epsilon> eps) { eps_ = std::move(eps); }
  // Gives every rule new symbol entries over `table` and `tracks` tracks: `fill(r, entries)`
  // writes rule r's, which hold its old ones when the tracks stay and `kAbsent` otherwise; the
  // old table stays readable until all are written.
  template <class Fill>
  void set_symbols(std::shared_ptr<Symbol_table> table, std::uint32_t tracks, Fill&& fill) {
    if (tracks != tracks_ || syms_.size() != rule_count() * tracks)
      syms_.assign(rule_count() * tracks, kAbsent);
    for (std::size_t r = 0; r < rule_count(); ++r)
      fill(r, std::span<Sym>(syms_.data() + r * tracks, tracks));
    table_ = std::move(table);
    tracks_ = tracks;
  }
  // Adds `by` to every argument and target state; finals and epsilon pairs are left to the caller.
  void shift_rules(State by) {
    for (State& q : args_)
      q += by;
    for (State& q : targets_)
      q += by;
  }
  // Every target q with from[q] set becomes `to`: merges states that are only ever targets.
  template <class Marks>
  void redirect_targets(const Marks& from, State to) {
    for (State& q : targets_)
      if (from[q]) q = to;
  }
  // Keeps the rules and epsilon pairs marked in `rules` and `eps` and the finals that `number`
  // maps, every state q renamed number[q] (below `states`; kNone for dropped states), into `out`:
  // a fresh automaton, or this one, whose lists are then written over themselves, never ahead of
  // where they are read. Appends the old indices of the kept rules and pairs to `rule_of` and
  // `eps_of`.
  void renumber_into(Dense_ta& out, const std::vector<std::uint8_t>& rules,
                     const std::vector<std::uint8_t>& eps, const std::vector<State>& number,
                     State states, std::vector<std::uint32_t>& rule_of,
                     std::vector<std::uint32_t>& eps_of) const;
  // Hands the automaton over: checks it in debug and sanitizer builds.
  void finish() const;

private:
  std::shared_ptr<Symbol_table> table_;
  std::uint32_t tracks_ = 0;
  std::uint32_t states_ = 0;
  std::vector<Sym> syms_;                // `tracks` entries per rule
  std::vector<std::uint32_t> arg_start_; // one entry per rule and one past the last
  std::vector<State> args_;
  std::vector<State> targets_;
  std::vector<State> finals_;
  std::vector<Epsilon> eps_;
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

inline void Dense_ta::finish() const { debug_check(*this); }

// The largest number of arguments of a rule of `a` (0 without rules).
inline std::size_t widest_rule(const Dense_ta& a) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    w = std::max(w, a.arity(r));
  return w;
}

// An empty automaton over `tracks` tracks.
inline Dense_ta empty_dense(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks) {
  return Dense_ta(table, tracks);
}

} // namespace quorlin::zep::dense
