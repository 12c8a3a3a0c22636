#include "checker/relations/gtt_reduce.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/reduce.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/ta.hpp"
#include "checker/relations/steps.hpp"

#include <algorithm>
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
  out.add_states(static_cast<State>(num.size()));
  std::vector<State> args;
  for (int side = 0; side < 2; ++side) {
    const Ta<Nat, Symbol>& t = side == 0 ? g.first : g.second;
    // Rules come ordered by symbol: each run of one symbol is interned once (a closure of a
    // chain has a rule per pair of constants).
    const Symbol* last = nullptr;
    Sym entry = dense::kAbsent;
    for (const auto& r : t.rules) {
      if (last == nullptr || !(*last == r.sym)) {
        entry = out.table()->entry(r.sym);
        last = &r.sym;
      }
      Sym syms[2] = {dense::kAbsent, dense::kAbsent};
      syms[side] = entry;
      args.clear();
      for (const Nat& q : r.args)
        args.push_back(static_cast<State>(num.index(q)));
      out.add_rule(syms, args.data(), args.size(), static_cast<State>(num.index(r.target)));
    }
  }
  return out;
}

// Whether the first refinement round already tells every state apart: states whose rules in
// carry different sets of (symbols, arity) are never bisimilar, and when no two states share
// such a set, the refinement can only confirm what is known. The closures of chains are like
// that (each state is reached from its own set of constants), with hundreds of thousands of
// rules that the refinement would index for nothing. Hash collisions only make states look
// alike, which lets the refinement run.
bool first_round_discrete(const dense::Dense_ta& a) {
  std::vector<std::pair<State, std::uint64_t>> keys;
  keys.reserve(a.rule_count());
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    const auto sym = a.sym(r);
    const std::uint64_t key = (std::uint64_t{sym[0]} << 32 | sym[1]) * 0x9E3779B97F4A7C15ull ^
                              (a.arity(r) + 1) * 0xC2B2AE3D27D4EB4Full;
    keys.emplace_back(a.targets()[r], key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::uint64_t> signature(a.states(), 0);
  for (const auto& [q, key] : keys)
    signature[q] = (signature[q] ^ key) * 0x100000001B3ull + key;
  std::sort(signature.begin(), signature.end());
  return std::adjacent_find(signature.begin(), signature.end()) == signature.end();
}

} // namespace

Gtt reduced_gtt(const Gtt& g) {
  if (!g.first.eps.empty() || !g.second.eps.empty()) return g;
  stats::Scope scope("relations.gtt_reduce");
  const State_numbering<Nat> num({&g.first, &g.second});
  const dense::Dense_ta joint = joint_automaton(g, num);
  if (first_round_discrete(joint)) return g;
  const dense::Bisimulation b = dense::backward_bisimulation(joint);
  scope.size(b.count, g.first.rules.size() + g.second.rules.size());
  if (b.count == num.size()) return g;
  // Each side's rules over the blocks, duplicates dropped by the set.
  auto block = [&](const Nat& q) { return Nat(static_cast<std::uint64_t>(b.block[num.index(q)])); };
  return Gtt(map_ta(block, g.first), map_ta(block, g.second));
}

} // namespace quorlin::zep
