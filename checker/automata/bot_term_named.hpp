// Named operations on terms with bottom that the checker does not call (its normal forms and
// transducers use the pattern DAG of bot_term.hpp), kept for tests and callers that want them by
// name. Every one walks terms with an explicit stack.
#pragma once

#include "checker/automata/bot_term.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

using Bot_term_opt = std::optional<Bot_term<>>;

// Both sides of a rule converted by term_to_bot_term.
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
