// Terms with bottom: term patterns whose variables have been forgotten.
//
// `Bot` stands for any subterm. Two patterns are compatible when some term matches both; their
// join (`bot_term_sup`) is the least pattern that both lie below. The term-set automata use the
// joins of the proper subterms of left-hand sides as states.
//
// Every operation here walks terms with an explicit stack: a term nested a million deep is
// converted, compared and joined without deep recursion.
#pragma once

#include "checker/values/terms.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

using Bot_term_opt = std::optional<Bot_term<>>;

// Var becomes Bot, Fun f ts becomes BFun f (converted ts).
Bot_term<> term_to_bot_term(const Term<>& t);
std::pair<Bot_term<>, Bot_term<>> term_pair_to_bot_terms(const std::pair<Term<>, Term<>>& rule);

// For each term in order, its proper subterms in pre-order, converted; repeats stay.
std::vector<Bot_term<>> proper_subterms_bot(const std::vector<Term<>>& ts);
inline std::vector<Bot_term<>> proper_subterm_bot_terms(const std::vector<Term<>>& ts) {
  return proper_subterms_bot(ts);
}

// Whether a and b have a least upper bound.
bool bot_term_compatible(const Bot_term<>& a, const Bot_term<>& b);

// The least upper bound; fatal error "undefined" when a and b are not compatible. The whole
// result is checked at once (no part of an incompatible join is ever handed out).
Bot_term<> bot_term_sup(const Bot_term<>& a, const Bot_term<>& b);

// Nothing when either side is Nothing or the two are not compatible.
Bot_term_opt bot_term_sup_opt(const Bot_term_opt& x, const Bot_term_opt& y);

// All joins of non-empty sub-lists, built from the back (see the .cpp for the exact order).
std::vector<Bot_term_opt> bot_term_sup_saturate(const std::vector<Bot_term_opt>& xs);

// The states of the normal-form automaton of left-hand sides ts: Bot and every join of
// compatible proper subterms, each once.
std::vector<Bot_term<>> bot_term_list_helper(const std::vector<Term<>>& ts);

// The instance order: s <= t when every term matching t also matches s (Bot below everything;
// BFun f ss <= BFun f ts position by position).
bool bot_term_instance_le(const Bot_term<>& s, const Bot_term<>& t);

// The join, from Bot, of the members p of ps with p <= c. All such p lie below c and so are
// pairwise compatible: the join always exists. (Filtering by mere compatibility with c would
// join patterns such as f(a) and f(b), which are each compatible with f(Bot) but not with each
// other.)
Bot_term<> bot_term_sup_below(const std::vector<Bot_term<>>& ps, const Bot_term<>& c);

// Removes repeats, keeping the last occurrence of each value; the kept elements stay in order.
std::vector<Bot_term_opt> remove_repeats_keep_last(const std::vector<Bot_term_opt>& xs);
std::vector<Bot_term<>> remove_repeats_keep_last(const std::vector<Bot_term<>>& xs);

} // namespace quorlin::zep

#include <cstdint>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace quorlin::zep {

// Patterns hash-consed into a DAG: one number per distinct pattern, `bot()` = 0, each node's
// arguments created before it. Every node also carries an order label, assigned when it is
// created by comparing its symbol and its arguments' labels with the nodes already present, so
// `label(x) < label(y)` exactly when x comes before y in the `Bot_term` order; nothing here
// compares patterns deeply. The nodes live as long as the DAG: numbers are never reused.
class Pattern_dag {
public:
  using Id = std::uint32_t;

  Pattern_dag();
  Pattern_dag(const Pattern_dag&) = delete;
  Pattern_dag& operator=(const Pattern_dag&) = delete;

  static constexpr Id bot() noexcept { return 0; }
  std::size_t size() const noexcept { return sym_.size(); }
  bool is_bot(Id x) const noexcept { return x == 0; }
  const Symbol& sym(Id x) const { return syms_[sym_[x]]; }
  std::uint32_t sym_id(Id x) const { return sym_[x]; }
  std::span<const Id> args(Id x) const {
    return {args_.data() + arg_begin_[x], arg_begin_[x + 1] - arg_begin_[x]};
  }
  std::size_t arity(Id x) const { return arg_begin_[x + 1] - arg_begin_[x]; }
  std::uint64_t label(Id x) const { return label_[x]; }

  // The node f(args), created when new.
  Id node(const Symbol& f, std::span<const Id> args);
  // The pattern of a term (variables become Bot). When `positions` is given, the number of every
  // function position is appended to it in pre-order (repeats stay).
  Id of_term(const Term<>& t, std::vector<Id>* positions = nullptr);
  // The least upper bound of two compatible patterns; fatal error "undefined" otherwise.
  // Memoised by pair.
  Id sup(Id x, Id y);
  // The pattern as a tree value (shared subpatterns stay shared).
  Bot_term<> to_bot_term(Id x);
  // Sorts numbers by the pattern order.
  void sort_by_order(std::vector<Id>& xs) const;
  // The number of a symbol among the DAG's symbols, or -1 when no node has it.
  std::int64_t symbol_index(const Symbol& f) const;

private:
  std::uint32_t symbol_id(const Symbol& f);
  bool node_less(Id a, Id b) const;
  void place(Id x);

  struct Key_hash {
    const Pattern_dag* dag;
    std::size_t operator()(Id x) const noexcept;
  };
  struct Key_eq {
    const Pattern_dag* dag;
    bool operator()(Id x, Id y) const noexcept;
  };
  struct Order_less {
    const Pattern_dag* dag;
    bool operator()(Id x, Id y) const { return dag->node_less(x, y); }
  };

  std::vector<Symbol> syms_;
  std::unordered_map<Symbol, std::uint32_t> sym_ids_;
  std::vector<std::uint32_t> sym_;
  std::vector<std::size_t> arg_begin_;
  std::vector<Id> args_;
  std::vector<std::uint64_t> label_;
  std::unordered_set<Id, Key_hash, Key_eq> nodes_;
  std::set<Id, Order_less> order_;
  std::unordered_map<std::uint64_t, Id> sup_memo_;
  std::vector<Bot_term<>> trees_; // to_bot_term results, Bot where not built yet
};

} // namespace quorlin::zep
