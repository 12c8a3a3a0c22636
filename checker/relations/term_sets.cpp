#include "checker/relations/term_sets.hpp"

#include "base/stats.hpp"

#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/eps_closure.hpp"
#include "checker/automata/erase.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/nf_builder.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/pumpable.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using Id = std::uint32_t;
using Rule = Ta_rule<Nat, Symbol>;
using Nat_pairs = FSet<std::pair<Nat, Nat>>;

// ---- Symbols of one track ---------------------------------------------------------------------

// The automaton with every pair symbol replaced by one of its components.
Reg<Nat, Opt_symbol> component_reg(const Rr2_reg& r, bool first) {
  return map_symbols<Opt_symbol>(
      r, [first](const Pair_symbol& s) { return first ? s.first : s.second; });
}

// ---- Pumpable states --------------------------------------------------------------------------

// The states c with q <+ q and q <+ c for some q, where p < q' when a rule that builds a node of
// the second term alone has p among its at least one arguments and its target reaches q' through
// zero or more epsilon pairs. A state on a cycle of < reaches itself in one or more steps, so
// these are exactly the states reached in zero or more steps from a state on a cycle.
std::vector<std::uint8_t> pumpable_states(const Rr2_reg& x, const State_numbering<Nat>& num) {
  const std::size_t n = num.size();
  const Eps_closure<Nat> close(x.ta.eps);
  std::vector<std::vector<Id>> succ(n);
  for (const auto& r : x.ta.rules.elements()) {
    if (r.sym.first || !r.sym.second || r.args.empty()) continue;
    const FSet<Nat> targets = close(FSet<Nat>::singleton(r.target));
    for (const Nat& p : r.args)
      for (const Nat& q : targets.elements())
        succ[num.index(p)].push_back(static_cast<Id>(num.index(q)));
  }
  return pumpable_of(succ);
}

} // namespace

// ---- Constructions ------------------------------------------------------------------------------

Rr1_reg terms_reg(const Signature& sig) {
  if (sig.empty()) return Rr1_reg{};
  std::vector<Rule> out;
  out.reserve(sig.size());
  for (const auto& [f, n] : sig.elements())
    out.push_back(TA_rule(f, std::vector<Nat>(n.to_size(), Nat(0)), Nat(0)));
  return make_reg(FSet<Nat>::singleton(Nat(0)),
                  TA(FSet<Rule>::from_list(std::move(out)), Nat_pairs()));
}

Rr1_reg nf_reg(const Signature& sig, const FSet<Trs_rule>& rules) {
  return nf::Nf_builder(sig, rules, kNfExpandLimit).build();
}

Rr1_reg nf_reg_expanding(const Signature& sig, const FSet<Trs_rule>& rules,
                         std::size_t expand_limit) {
  return nf::Nf_builder(sig, rules, expand_limit).build();
}

Rr1_reg proj_reg(const Nat& k, const Rr2_reg& pairs) {
  stats::Scope scope("relations.proj_reg");
  const bool first = k.is_zero();
  return trim_reg(ta_of_rule_list(component_reg(trim_reg(pairs), first)));
}

Rr1_reg inf_reg(const Rr2_reg& pairs) {
  stats::Scope scope("relations.inf_reg");
  const Rr2_reg x = trim_reg(pairs);
  const State_numbering<Nat> num = number_states(x.ta);
  const std::vector<std::uint8_t> pumpable = pumpable_states(x, num);
  // The marked copy of state q is q + offset: every unmarked state comes before every marked
  // one, each side in the order of q, as the tagged states Inl q / Inr q would.
  const Nat offset = num.size() == 0 ? Nat(0) : num.states().back() + Nat(1);
  auto marked = [&offset](const Nat& q) { return q + offset; };
  std::vector<Ta_rule<Nat, Pair_symbol>> rules;
  for (const auto& r : x.ta.rules.elements()) {
    rules.push_back(r);
    for (std::size_t i = 0; i < r.args.size(); ++i) {
      std::vector<Nat> args = r.args;
      args[i] = marked(args[i]);
      rules.push_back(TA_rule(r.sym, std::move(args), marked(r.target)));
    }
    if (!r.sym.first && pumpable[num.index(r.target)])
      rules.push_back(TA_rule(r.sym, r.args, marked(r.target)));
  }
  std::vector<std::pair<Nat, Nat>> eps;
  for (const auto& [p, q] : x.ta.eps.elements()) {
    eps.emplace_back(p, q);
    eps.emplace_back(marked(p), marked(q));
  }
  std::vector<Nat> fin;
  for (const Nat& q : x.fin.elements())
    fin.push_back(marked(q));
  const FSet<Nat> fm = FSet<Nat>::from_list(std::move(fin));
  const Rr2_reg m =
      trim_reg(make_reg(fm, TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_list(std::move(rules)),
                               Nat_pairs::from_list(eps))));
  return relabel_ta(trim_reg(ta_of_rule_list(component_reg(m, true))));
}

Rr1_reg inter_reg(const Rr1_reg& a, const Rr1_reg& b) { return product_reg_step(a, b); }

Rr1_reg rr1_union_reg(const Rr1_reg& a, const Rr1_reg& b) { return union_reg_step(a, b); }

Rr1_reg rr1_difference_reg(const Rr1_reg& a, const Rr1_reg& b) { return reg_difference(a, b); }

} // namespace quorlin::zep
