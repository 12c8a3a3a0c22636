// Terms with bottom: term patterns whose variables have been forgotten.
//
// `Bot` stands for any subterm. Two patterns are compatible when some term matches both; their
// join (`Pattern_dag::sup`; `bot_term_sup` in bot_term_named.hpp) is the least pattern that both
// lie below. The term-set automata use the joins of the proper subterms of left-hand sides as
// states.
//
// Every operation here walks terms with an explicit stack: a term nested a million deep is
// converted, compared and joined without deep recursion.
#pragma once

#include "checker/values/terms.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

// Var becomes Bot, Fun f ts becomes BFun f (converted ts).
Bot_term<> term_to_bot_term(const Term<>& t);

namespace bot_term_detail {
// The positions of t in pre-order (a node standing at several positions is listed at each).
std::vector<const Term<>*> preorder_positions(const Term<>& t);
} // namespace bot_term_detail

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
};

} // namespace quorlin::zep
