// Term-set automata straight into the replay's dense form (their dispatch: dense_dispatch.cpp).
#include "checker/relations/term_sets_dense.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/drop_track.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/relations/nf_builder.hpp"
#include "checker/relations/pumpable.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

using dense::Dense_ta;
using dense::State;
using dense::Sym;

Dense_ta nf_dense(const Signature& sig, const FSet<Trs_rule>& rules,
                  const std::shared_ptr<dense::Symbol_table>& table, std::size_t expand_limit) {
  return nf::Nf_builder(sig, rules, expand_limit).build_dense(table);
}

bool normal_forms_empty(const Signature& sig, const FSet<Trs_rule>& rules) {
  std::vector<Symbol> redexes;
  for (const Trs_rule& r : rules.elements()) {
    if (r.first.is_var()) return true;
    if (r.first.args().empty()) redexes.push_back(r.first.sym());
  }
  std::sort(redexes.begin(), redexes.end(), LessBy<Symbol>{});
  for (const auto& [f, k] : sig.elements())
    if (k.is_zero() && !std::binary_search(redexes.begin(), redexes.end(), f, LessBy<Symbol>{}))
      return false;
  return true;
}

Dense_ta proj_dense(const Nat& k, const Dense_ta& pairs) {
  stats::Scope scope("relations.proj_dense");
  // Dropping the other component is dropping the first track once it stands first.
  Dense_ta out = k.is_zero() ? dense::drop_first_track(dense::swapped_tracks(pairs))
                             : dense::drop_first_track(pairs);
  scope.size(out.states(), out.rule_count());
  return out;
}

Dense_ta inf_dense(const Dense_ta& pairs) {
  stats::Scope scope("relations.inf_dense");
  const Dense_ta x = dense::trim(pairs);
  const State n = x.states();
  // p < q when a rule building a node of t alone has p among its arguments and targets q.
  std::vector<std::vector<std::uint32_t>> succ(n);
  auto t_alone = [&x](std::size_t r) {
    return x.sym(r)[0] == dense::kAbsent && x.sym(r)[1] != dense::kAbsent;
  };
  for (std::size_t r = 0; r < x.rule_count(); ++r)
    if (t_alone(r))
      for (std::size_t i = 0; i < x.arity(r); ++i)
        succ[x.args_of(r)[i]].push_back(x.targets()[r]);
  const std::vector<std::uint8_t> pumpable = pumpable_of(succ);
  // The marked copy of q is q + n: a run reaches a marked state when below it some node of t
  // alone sits in a pumpable state. Built with t's track first, so that dropping the first
  // track leaves s.
  Dense_ta m(x.table(), 2);
  m.add_states(2 * n);
  std::vector<State> args;
  for (std::size_t r = 0; r < x.rule_count(); ++r) {
    const Sym sym[2] = {x.sym(r)[1], x.sym(r)[0]};
    args.assign(x.args_of(r).begin(), x.args_of(r).end());
    const State t = x.targets()[r];
    m.add_rule(sym, args.data(), args.size(), t);
    for (std::size_t i = 0; i < args.size(); ++i) {
      args[i] += n;
      m.add_rule(sym, args.data(), args.size(), t + n);
      args[i] -= n;
    }
    if (x.sym(r)[0] == dense::kAbsent && pumpable[t])
      m.add_rule(sym, args.data(), args.size(), t + n);
  }
  for (State f : x.finals())
    m.add_final(f + n);
  Dense_ta out = dense::drop_first_track(m);
  scope.size(out.states(), out.rule_count());
  return out;
}

} // namespace quorlin::zep
