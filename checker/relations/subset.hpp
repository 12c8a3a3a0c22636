// The subset construction of tree automata over values, and the operations around it: rule
// signatures, the one-state automaton of all terms over a signature, and the deterministic
// automaton over the nonempty state sets that some ground term reaches.
//
// The construction itself is the checker's one subset engine (checker/automata/dense/subset.hpp);
// here rule sets over any state and symbol type become the engine's dense shapes, their rules
// keyed by (symbol, arity), and the engine's sets and rules become values again.
#pragma once

#include "checker/automata/dense/subset.hpp"
#include "checker/automata/keyed_shape.hpp"
#include "checker/automata/lists_of_length.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/subset_target.hpp"
#include "checker/automata/ta.hpp"
#include "checker/values/lex_set.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace subset_detail {

// The (symbol, arity) pairs of a rule set in ascending order, as the keys by which the engine
// matches rules: a rule's key is the position of its pair (kNone for a pair not among them).
template <class F>
class Signature_keys {
public:
  template <class Q>
  explicit Signature_keys(const Keyed_shape<Q, F>& s) {
    for (std::size_t r = 0; r < s.sym.size(); ++r)
      sig_.emplace_back(s.sym[r], s.ta.arity(r));
    std::sort(sig_.begin(), sig_.end(), [](const Entry& x, const Entry& y) { return less(x, y); });
    sig_.erase(
        std::unique(sig_.begin(), sig_.end(),
                    [](const Entry& x, const Entry& y) { return !less(x, y) && !less(y, x); }),
        sig_.end());
  }
  std::size_t size() const noexcept { return sig_.size(); }
  const F& sym(std::uint32_t k) const { return *sig_[k].first; }
  std::size_t arity(std::uint32_t k) const { return sig_[k].second; }
  // Each rule's key.
  template <class Q>
  std::vector<std::uint32_t> keys(const Keyed_shape<Q, F>& s) const {
    std::vector<std::uint32_t> out(s.sym.size(), dense::kNone);
    for (std::size_t r = 0; r < s.sym.size(); ++r) {
      const Entry e(s.sym[r], s.ta.arity(r));
      auto it = std::lower_bound(sig_.begin(), sig_.end(), e, less);
      if (it != sig_.end() && !less(e, *it)) out[r] = static_cast<std::uint32_t>(it - sig_.begin());
    }
    return out;
  }

private:
  using Entry = std::pair<const F*, std::size_t>;
  static bool less(const Entry& x, const Entry& y) {
    const Ordera c = Compare<F>{}(*x.first, *y.first);
    return c == Ordera::Lt || (c == Ordera::Eqa && x.second < y.second);
  }
  std::vector<Entry> sig_;
};

} // namespace subset_detail

// ---- The subset construction on values
// -----------------------------------------------------------

// A reachable state set of the subset construction, ordered by its ascending element list.
template <class Q>
using Subset_state = FSet_Lex_Wrapper<Q>;

// subset_automaton(rules, E): the nonempty state sets that some ground term reaches, and the rules
// of the deterministic automaton over them (a rule for every (symbol, arity) of the rules and
// every tuple of reachable sets with a nonempty target). It has no epsilon pairs. The engine's
// product with the one-state automaton of all terms over the rules' signature.
template <class Q, class F>
std::pair<FSet<Subset_state<Q>>, FSet<Ta_rule<Subset_state<Q>, F>>>
subset_automaton(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps) {
  using S = Subset_state<Q>;
  const Keyed_shape<Q, F> n = keyed_shape(Ta<Q, F>{rules, eps});
  const subset_detail::Signature_keys<F> sig(n);
  dense::Dense_ta all;
  all.add_states(1);
  std::vector<std::uint32_t> all_keys;
  for (std::uint32_t k = 0; k < sig.size(); ++k) {
    const std::vector<dense::State> zeros(sig.arity(k), 0);
    all.add_rule(nullptr, zeros.data(), zeros.size(), 0);
    all_keys.push_back(k);
  }
  dense::Subset_options options;
  options.empty_sets = false;
  dense::Subset_engine engine(all, std::move(all_keys), n.ta, sig.keys(n), options);
  const dense::Subset_product prod = engine.explore();
  std::vector<S> sets;
  sets.reserve(prod.pairs.size());
  for (std::uint32_t x = 0; x < prod.pairs.size(); ++x) {
    std::vector<Q> xs;
    for (dense::State i : engine.set(prod.pairs.pair(x).second))
      xs.push_back(n.states.state(i));
    sets.push_back(S{FSet<Q>::from_sorted_unique(std::move(xs))});
  }
  std::vector<Ta_rule<S, F>> out;
  out.reserve(prod.out.rule_count());
  for (std::size_t r = 0; r < prod.out.rule_count(); ++r) {
    std::vector<S> args;
    args.reserve(prod.out.arity(r));
    for (std::size_t i = 0; i < prod.out.arity(r); ++i)
      args.push_back(sets[prod.out.args_of(r)[i]]);
    out.push_back(TA_rule(sig.sym(prod.p_rule[r]), std::move(args), sets[prod.out.targets()[r]]));
  }
  return {FSet<S>::from_list(std::move(sets)), FSet<Ta_rule<S, F>>::from_list(std::move(out))};
}

// subset_successors(rules, E)(S, V): the nonempty targets of every tuple over V and S in which S
// occurs, for every (symbol, arity >= 1) of the rules in ascending order and the tuples in
// ascending order; the step of the search for the reachable sets.
template <class Q, class F>
std::vector<Subset_state<Q>>
subset_successors(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps,
                  const Subset_state<Q>& s, const FSet<Subset_state<Q>>& visited) {
  using S = Subset_state<Q>;
  const State_pair_filter<Q, F> delta(rules, eps);
  const FSet<S> w = insert(s, visited);
  std::vector<S> out;
  const FSet<std::pair<F, Nat>> sig = rule_signature(rules);
  for (const auto& [f, n] : sig.elements()) {
    if (n.is_zero()) continue;
    std::vector<std::vector<S>> tuples;
    const FSet<std::vector<S>> shorter_lists = lists_of_length(w, Nat(n.to_size() - 1));
    for (const std::vector<S>& shorter : shorter_lists.elements()) {
      const FSet<std::vector<S>> ins = insertions_at_all_positions(s, shorter);
      tuples.insert(tuples.end(), ins.begin(), ins.end());
    }
    const FSet<std::vector<S>> all = FSet<std::vector<S>>::from_list(std::move(tuples));
    for (const std::vector<S>& t : all.elements()) {
      FSet<Q> target = delta(f, t);
      if (!target.empty()) out.push_back(S{std::move(target)});
    }
  }
  return out;
}

} // namespace quorlin::zep
