#include "checker/relations/gtt_reduce.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/reduce.hpp"
#include "checker/automata/ta.hpp"
#include "checker/relations/steps.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using dense::State;
using dense::Sym;

// Both sides as one automaton over two tracks: a rule of A reads its symbol on the first track,
// a rule of B on the second, so that no rule of one side is taken for a rule of the other.
dense::Dense_ta joint_automaton(const Gtt& g, const State_numbering<Nat>& num) {
  dense::Dense_ta out(std::make_shared<dense::Symbol_table>(), 2);
  out.states = static_cast<State>(num.size());
  std::vector<State> args;
  for (int side = 0; side < 2; ++side) {
    const Ta<Nat, Symbol>& t = side == 0 ? g.first : g.second;
    for (const auto& r : t.rules) {
      Sym syms[2] = {dense::kAbsent, dense::kAbsent};
      syms[side] = out.table->entry(r.sym);
      args.clear();
      for (const Nat& q : r.args)
        args.push_back(static_cast<State>(num.index(q)));
      out.add_rule(syms, args.data(), args.size(), static_cast<State>(num.index(r.target)));
    }
  }
  return out;
}

// One side's rules over the blocks, duplicates dropped by the set.
Ta<Nat, Symbol> quotient_side(const Ta<Nat, Symbol>& t, const State_numbering<Nat>& num,
                              const dense::Bisimulation& b) {
  auto block = [&](const Nat& q) { return Nat(static_cast<std::uint64_t>(b.block[num.index(q)])); };
  std::vector<Ta_rule<Nat, Symbol>> rules;
  rules.reserve(t.rules.size());
  for (const auto& r : t.rules) {
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (const Nat& q : r.args)
      args.push_back(block(q));
    rules.push_back(TA_rule(r.sym, std::move(args), block(r.target)));
  }
  return TA(FSet<Ta_rule<Nat, Symbol>>::from_list(std::move(rules)), FSet<std::pair<Nat, Nat>>());
}

} // namespace

Gtt reduced_gtt(const Gtt& g) {
  if (!g.first.eps.empty() || !g.second.eps.empty()) return g;
  stats::Scope scope("relations.gtt_reduce");
  std::vector<Nat> states = ta_state_list(g.first.rules, g.first.eps);
  {
    std::vector<Nat> sb = ta_state_list(g.second.rules, g.second.eps);
    states.insert(states.end(), sb.begin(), sb.end());
  }
  const State_numbering<Nat> num(std::move(states));
  const dense::Bisimulation b = dense::backward_bisimulation(joint_automaton(g, num));
  scope.size(b.count, g.first.rules.size() + g.second.rules.size());
  if (b.count == num.size()) return g;
  return Gtt(quotient_side(g.first, num, b), quotient_side(g.second, num, b));
}

std::optional<dense::Dense_ta>
build_rr2_dense_reduced(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r,
                        const std::shared_ptr<dense::Symbol_table>& table, bool swapped) {
  const auto step = gtt_step_below_inverses(r);
  if (!step) return std::nullopt;
  const auto& [e, inverted] = *step;
  const std::optional<Gtt> g = build_gtt_pair(sig, rs, e.gtt());
  if (!g) return std::nullopt;
  return gtt_step_dense(sig, reduced_gtt(*g), e.pos(), e.ext(), table, swapped != inverted);
}

} // namespace quorlin::zep
