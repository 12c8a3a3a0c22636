// The root-step pair built over `Bot_term` pattern states (sorted and compared deeply), which
// `root_step_gtt` replaced; kept as the reference its tests compare against.
#pragma once

#include "checker/automata/bot_term.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_named.hpp"

#include <vector>

namespace quorlin::zep::gtt_reference {

using Rule = Ta_rule<Nat, Symbol>;
using Eps = FSet<Nat_pair>;

// The states are numbered as the joint relabelling of Inl-tagged left patterns and Inr-tagged
// right patterns would number them: left patterns first, each side in pattern order.
inline Gtt root_step_gtt_reference(const Signature& sig, const FSet<Trs_rule>& rules) {
  using B = Bot_term<>;
  std::vector<Term<>> lefts, rights;
  for (const auto& [l, r] : rules.elements()) {
    lefts.push_back(l);
    rights.push_back(r);
  }
  const Ta<B, Symbol> pa = pattern_automaton(sig, lefts);
  const Ta<B, Symbol> pb = pattern_automaton(sig, rights);
  const State_numbering<B> na = number_states(pa);
  const State_numbering<B> nb = number_states(pb);
  const std::size_t off = na.size();
  // Root pairs: left pattern number -> right pattern numbers (shifted).
  std::vector<std::vector<std::size_t>> root_targets(na.size());
  for (const auto& [l, r] : rules.elements()) {
    const std::size_t i = na.find(term_to_bot_term(l));
    const std::size_t j = nb.find(term_to_bot_term(r));
    if (i != na.size() && j != nb.size()) root_targets[i].push_back(off + j);
  }
  std::vector<Rule> ra;
  for (const auto& r : pa.rules.elements()) {
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (const B& q : r.args)
      args.emplace_back(na.index(q));
    const std::size_t t = na.index(r.target);
    for (std::size_t u : root_targets[t])
      ra.push_back(TA_rule(r.sym, args, Nat(u)));
    ra.push_back(TA_rule(r.sym, std::move(args), Nat(t)));
  }
  std::vector<Rule> rb;
  for (const auto& r : pb.rules.elements()) {
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (const B& q : r.args)
      args.emplace_back(off + nb.index(q));
    rb.push_back(TA_rule(r.sym, std::move(args), Nat(off + nb.index(r.target))));
  }
  return {TA(FSet<Rule>::from_list(std::move(ra)), Eps()),
          TA(FSet<Rule>::from_sorted_unique(std::move(rb)), Eps())};
}

} // namespace quorlin::zep::gtt_reference
