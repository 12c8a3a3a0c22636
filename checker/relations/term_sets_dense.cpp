// Term-set automata straight into the replay's dense form, and their dispatch.
#include "checker/relations/term_sets_dense.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/drop_track.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/automata/gtt_lookup.hpp"
#include "checker/relations/gtt_reduce.hpp"
#include "checker/relations/nf_builder.hpp"
#include "checker/relations/pumpable.hpp"

#include <cstdint>
#include <unordered_map>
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

Dense_ta proj_dense(const Nat& k, const Dense_ta& pairs) {
  stats::Scope scope("relations.proj_dense");
  // Dropping the other component is dropping the first track once it stands first.
  Dense_ta out = k.is_zero() ? dense::drop_first_track(dense::swapped_tracks(pairs))
                             : dense::drop_first_track(pairs);
  scope.size(out.states, out.rule_count());
  return out;
}

Dense_ta inf_dense(const Dense_ta& pairs) {
  stats::Scope scope("relations.inf_dense");
  const Dense_ta x = dense::trim(pairs);
  const State n = x.states;
  // p < q when a rule building a node of t alone has p among its arguments and targets q.
  std::vector<std::vector<std::uint32_t>> succ(n);
  auto t_alone = [&x](std::size_t r) {
    return x.sym(r)[0] == dense::kAbsent && x.sym(r)[1] != dense::kAbsent;
  };
  for (std::size_t r = 0; r < x.rule_count(); ++r)
    if (t_alone(r))
      for (std::size_t i = 0; i < x.arity(r); ++i)
        succ[x.args_of(r)[i]].push_back(x.targets[r]);
  const std::vector<std::uint8_t> pumpable = pumpable_of(succ);
  // The marked copy of q is q + n: a run reaches a marked state when below it some node of t
  // alone sits in a pumpable state. Built with t's track first, so that dropping the first
  // track leaves s.
  Dense_ta m(x.table, 2);
  m.states = 2 * n;
  std::vector<State> args;
  for (std::size_t r = 0; r < x.rule_count(); ++r) {
    const Sym sym[2] = {x.sym(r)[1], x.sym(r)[0]};
    args.assign(x.args_of(r), x.args_of(r) + x.arity(r));
    const State t = x.targets[r];
    m.add_rule(sym, args.data(), args.size(), t);
    for (std::size_t i = 0; i < args.size(); ++i) {
      args[i] += n;
      m.add_rule(sym, args.data(), args.size(), t + n);
      args[i] -= n;
    }
    if (x.sym(r)[0] == dense::kAbsent && pumpable[t])
      m.add_rule(sym, args.data(), args.size(), t + n);
  }
  for (State f : x.finals)
    m.finals.push_back(f + n);
  Dense_ta out = dense::drop_first_track(m);
  scope.size(out.states, out.rule_count());
  return out;
}

namespace {

// A relation's pair automaton over (s, t) in dense form: straight from its transducer where
// the relation has that shape, else converted from its value automaton.
std::optional<Dense_ta> pairs_dense(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r,
                                    const std::shared_ptr<dense::Symbol_table>& table) {
  if (std::optional<Dense_ta> d = build_rr2_dense_reduced(sig, rs, r, table, false)) return d;
  const std::optional<Rr2_reg> a = build_rr2_reg(sig, rs, r);
  if (!a) return std::nullopt;
  return dense::of_pair_reg(*a, false, table);
}

} // namespace

std::optional<Dense_ta> build_rr1_dense(const Signature& sig, const Rule_sets& rs, const Rr1_rel& s,
                                        const std::shared_ptr<dense::Symbol_table>& table) {
  // Post-order over the expression on an explicit stack, each shared node once; the first
  // absent result ends the evaluation.
  struct Frame {
    Rr1_rel e;
    bool operands_pushed;
  };
  std::unordered_map<const detail::ExprNode*, Dense_ta> memo;
  std::vector<Frame> stack{{s, false}};
  auto value = [&memo](const Rr1_rel& e) -> const Dense_ta& { return memo.at(&e.node()); };
  const std::vector<Nat> one{Nat(0)};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Rr1_rel e = f.e;
    if (memo.count(&e.node())) {
      stack.pop_back();
      continue;
    }
    const Rr1_alt alt = e.alt();
    const bool binary =
        alt == Rr1_alt::R1Union || alt == Rr1_alt::R1Inter || alt == Rr1_alt::R1Diff;
    if (binary && !f.operands_pushed) {
      f.operands_pushed = true;
      stack.push_back({e.right(), false}); // the left one is built first
      stack.push_back({e.left(), false});
      continue;
    }
    stack.pop_back();
    std::optional<Dense_ta> out;
    switch (alt) {
    case Rr1_alt::R1Terms:
      out = dense::all_tuples(sig, table, 1);
      break;
    case Rr1_alt::R1NF:
      if (const auto rules = gtt_index_lookup(rs, e.refs())) out = nf_dense(sig, *rules, table);
      break;
    case Rr1_alt::R1Proj:
      if (const auto p = pairs_dense(sig, rs, e.rr2(), table)) out = proj_dense(e.component(), *p);
      break;
    case Rr1_alt::R1Inf:
      if (const auto p = pairs_dense(sig, rs, e.rr2(), table)) out = inf_dense(*p);
      break;
    case Rr1_alt::R1Union:
      out = dense::union_of({&value(e.left()), &value(e.right())}, table, 1);
      break;
    case Rr1_alt::R1Inter:
      out = dense::join(value(e.left()), one, value(e.right()), one);
      break;
    case Rr1_alt::R1Diff:
      out = dense::difference(value(e.left()), one, value(e.right()), one);
      break;
    }
    if (!out) return std::nullopt;
    memo.emplace(&e.node(), std::move(*out));
  }
  return std::move(memo.at(&s.node()));
}

} // namespace quorlin::zep
