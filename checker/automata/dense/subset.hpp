// The one subset construction of the checker: the product of a driving automaton P with the
// subset construction of an automaton N, over the pairs (state of P, set of N's states) that
// some term reaches in both. A set's successors are computed only for the tuples that a rule of
// P forms, so N is determinised only where P asks.
//
// Rules match by keys the caller chooses: a rule of P and a rule of N match when their keys are
// equal (the symbol and arity for automata over values; the symbol on N's tracks for track
// automata, where a position whose tracks N does not read has the absent set). N may carry
// epsilon pairs (targets are closed under them); P's epsilon pairs lead from a pair to the pair
// of their second state with the same set.
//
// Every caller shares the same three runs:
// - `explore`: every pair and every rule of the product (with P the automaton of all terms over
//   N's signature, the plain subset construction);
// - `useful`: the pairs from which an accepting pair is reached, found in two passes. The first
//   enters a pair only if no entered pair of its P state has a set inside its set: answers grow
//   with the child sets and rejection by N is kept by smaller sets, so every pair has an entered
//   pair below it that accepts whenever it does. The entered pairs an accepting pair is reached
//   from are marked; the second pass enters only pairs above a marked one (the others reach no
//   accepting pair), and the rest are trimmed by the caller. When the first pass set nothing
//   aside it is the whole product.
// - `empty`: the first pass alone, stopped at the first accepting pair entered.
//
// P is a rule source: a built automaton, or one read lazily, whose states, rules and epsilon
// pairs its caller adds as its own search reaches them (the join of two operands in
// join_difference.cpp, the fired composition in composition_dense.cpp). A rule added later is
// fired over the pairs taken so far, so each tuple is still formed once, whenever the last of its
// rule and argument pairs arrives. Every search charges the work budget per tuple formed.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/witness_tuple.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// The "set" of a pair whose rule reads none of N's tracks.
inline constexpr std::uint32_t kAbsentSet = kNone;

struct Subset_options {
  // The key of P's rules that read none of N's tracks: over children whose sets are all absent
  // such a rule gives the absent set, over others no pair at all. kNone: every rule reads them.
  std::uint32_t absent_key = kNone;
  // Keep of a set only the part that can matter above its P state: N's states at an argument
  // position where a rule of P takes that state, and N's finals where it is final. Answers
  // depend only on that part, so fewer pairs are built; the sets are then no longer the
  // reachable sets. Ignored when P has epsilon pairs (a pair's set would have to serve every
  // state they lead to).
  bool relevant_only = false;
  // Whether `useful` and `empty` set aside pairs above an entered pair of their P state (the
  // first pass above). Searching for the pair below costs a look at the sets of that state; where
  // sets grow along long epsilon chains, so that few are set aside, that search is the whole
  // cost, and a caller that expects such sets turns it off: `empty` is then the plain search and
  // `useful` one pass over the whole product.
  bool prune = true;
  // Whether pairs with the empty set are built (a difference needs them: nothing of N is
  // reached there; the plain subset construction does not).
  bool empty_sets = true;
  // `empty` gives up once the tuples formed, the pairs found and the states gathered into
  // targets together pass this (a search that finds its witness at that step answers).
  std::uint64_t work_limit = std::numeric_limits<std::uint64_t>::max();
  // A lazy search keeps, per pair, the rule and argument pairs that reached it first, so that
  // `witness` can read off the tuple it found.
  bool record_witness = false;
};

// A run's product: pairs numbered in the order reached, rules over pair numbers with P's
// symbols, P's epsilon pairs between pairs, and as finals the accepting pairs (a final state of
// P with a set that holds no final state of N). Targets that were reached but not entered are
// pairs too (nothing uses them; they are not final).
struct Subset_product {
  Pair_ids pairs;                    // (state of P, set number or kAbsentSet)
  std::vector<char> entered;         // per pair
  Dense_ta out;                      // states: one per pair
  std::vector<std::uint32_t> p_rule; // per rule of `out`: the rule of P it combines
  // The first pass's pairs and rules, and whether a second pass ran, for statistics.
  std::size_t first_pairs = 0, first_rules = 0;
  bool second_pass = false;
};

class Subset_engine {
public:
  // `p_keys` and `n_keys` hold one key per rule (kNone: a rule of N that nothing matches).
  // Both automata must outlive the engine.
  Subset_engine(const Dense_ta& p, std::vector<std::uint32_t> p_keys, const Dense_ta& n,
                std::vector<std::uint32_t> n_keys, const Subset_options& options = {});
  // P read lazily over `tracks` tracks of `table`: states, rules and epsilon pairs come from
  // `add_state`, `add_rule`, `add_epsilon`. `first_taken(q)` runs when the first pair at P state q
  // is taken, before q's rules fire with it: a source adds there the rules whose arguments q
  // completes. `relevant_only` is ignored. N must outlive the engine.
  Subset_engine(std::shared_ptr<Symbol_table> table, std::uint32_t tracks, const Dense_ta& n,
                std::vector<std::uint32_t> n_keys, const Subset_options& options,
                std::function<void(std::uint32_t)> first_taken = {});
  ~Subset_engine();
  Subset_engine(const Subset_engine&) = delete;
  Subset_engine& operator=(const Subset_engine&) = delete;

  Subset_product explore();
  Subset_product useful();
  // Whether no accepting pair is reached; absent when the work limit was passed first.
  std::optional<bool> empty();

  // P read lazily (the second constructor). A new state's number, counted from 0.
  std::uint32_t add_state(bool final);
  // A rule of P with N's key `key` (kNone: no rule of N matches), fired at once over every tuple
  // of pairs taken so far.
  void add_rule(std::uint32_t key, const Sym* sym, const std::uint32_t* args, std::size_t n,
                std::uint32_t target);
  void add_epsilon(std::uint32_t from, std::uint32_t to);
  // Takes the pairs not taken yet, as `empty` does: false once an accepting pair is entered,
  // true when none is left (more rules may still come), absent past the work limit. `empty` is
  // this over a built P.
  std::optional<bool> search();
  // The tuple of the accepting pair found (`record_witness`), over P's tracks.
  Witness_tuple witness() const;
  // Pairs reached so far, for statistics.
  std::size_t pairs() const;

  // A set's states, ascending (not for kAbsentSet).
  const std::vector<std::uint32_t>& set(std::uint32_t s) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quorlin::zep::dense
