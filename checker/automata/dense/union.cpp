/*
 * Copies the operands one after another into a single automaton, shifting each one's states past
 * those already there. Symbols are copied unchanged, so every operand must number them as `table`
 * does.
 */
#include "checker/automata/dense/union.hpp"

namespace quorlin::zep::dense {

Dense_ta union_of(const std::vector<const Dense_ta*>& as,
                  const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks) {
  Dense_ta out(table, tracks);
  std::vector<std::uint32_t> args;
  for (const Dense_ta* a : as) {
    debug_check(*a);
    // With operands of 3 and 2 states, the second one's state 1 becomes 4.
    const std::uint32_t base = out.states();
    for (std::size_t r = 0; r < a->rule_count(); ++r) {
      args.assign(a->args_of(r).begin(), a->args_of(r).end());
      for (std::uint32_t& q : args)
        q += base;
      out.add_rule(a->sym(r), args, a->targets()[r] + base);
    }
    for (const auto& [from, to] : a->eps())
      out.add_eps(from + base, to + base);
    for (std::uint32_t f : a->finals())
      out.add_final(f + base);
    out.add_states(a->states());
  }
  debug_check(out);
  return out;
}

} // namespace quorlin::zep::dense
