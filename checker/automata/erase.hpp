// Erasure of absent symbols: from an automaton whose rules carry optional symbols (one track of a
// pair or tuple automaton), the automaton of that track alone.
//
// Rules with an absent symbol disappear, and an argument position that absent-symbol rules can
// fill may be erased from the remaining rules. A = the targets of absent-symbol rules and B = the
// targets of present-symbol rules, each closed under epsilon pairs, are computed once per call.
// The erasure is exact when every state carries one pattern (it lies in A or in B, not in both),
// as the states of pair and tuple automata do, and every state is reached by some term (the
// input is trimmed): A and B look only at rule targets, so a state in both sets combines the two
// readings, and a state that only an unreachable absent-symbol rule targets is still erased.
#pragma once

#include "checker/automata/eps_closure.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace erase_detail {

// The options of each argument position: absent when the state is in A, then present when it is
// in B.
template <class Q>
std::vector<std::vector<Opt<Q>>> position_options(const FSet<Q>& absent_reach,
                                                  const FSet<Q>& present_reach,
                                                  const std::vector<Q>& args) {
  std::vector<std::vector<Opt<Q>>> options(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (absent_reach.contains(args[i])) options[i].emplace_back(std::nullopt);
    if (present_reach.contains(args[i])) options[i].emplace_back(args[i]);
  }
  return options;
}

// Calls visit(choice) for every list holding one option per position, in lexicographic order of
// the option positions (the first position varies slowest). No list exists when some position
// has no option.
template <class Q, class Visit>
void for_each_choice(const std::vector<std::vector<Opt<Q>>>& options, const Visit& visit) {
  for (const auto& o : options)
    if (o.empty()) return;
  const std::size_t n = options.size();
  std::vector<std::size_t> pick(n, 0);
  std::vector<Opt<Q>> choice(n);
  for (std::size_t i = 0; i < n; ++i)
    choice[i] = options[i][0];
  for (;;) {
    visit(choice);
    // Advance the last position that has another option; reset the ones after it.
    std::size_t i = n;
    while (i > 0 && pick[i - 1] + 1 == options[i - 1].size())
      --i;
    if (i == 0) return;
    --i;
    choice[i] = options[i][++pick[i]];
    for (std::size_t j = i + 1; j < n; ++j) {
      pick[j] = 0;
      choice[j] = options[j][0];
    }
  }
}

} // namespace erase_detail

// ta_of_rule_list(R): R's automaton over the present symbols, with the argument positions that
// only absent-symbol rules fill erased. Final states and epsilon pairs stay as they are.
template <class Q, class F>
Reg<Q, F> ta_of_rule_list(const Reg<Q, Opt<F>>& reg) {
  const auto& rules = reg.ta.rules.elements();
  std::vector<Q> absent_targets, present_targets;
  for (const auto& r : rules)
    (r.sym ? present_targets : absent_targets).push_back(r.target);
  const Eps_closure<Q> close(reg.ta.eps);
  const FSet<Q> absent_reach = close(FSet<Q>::from_list(std::move(absent_targets)));
  const FSet<Q> present_reach = close(FSet<Q>::from_list(std::move(present_targets)));

  std::vector<Ta_rule<Q, F>> out;
  for (const auto& r : rules) {
    if (!r.sym) continue;
    // A position that neither set holds has no option, and for_each_choice then yields nothing:
    // the rule can never fire.
    erase_detail::for_each_choice<Q>(
        erase_detail::position_options(absent_reach, present_reach, r.args),
        [&out, &r](const std::vector<Opt<Q>>& choice) {
          std::vector<Q> kept;
          for (const Opt<Q>& c : choice)
            if (c) kept.push_back(*c);
          out.push_back(TA_rule(*r.sym, std::move(kept), r.target));
        });
  }
  return make_reg(reg.fin, TA(FSet<Ta_rule<Q, F>>::from_list(std::move(out)), reg.ta.eps));
}

// The same operation under the name the term-set and checker code use.
template <class Q, class F>
Reg<Q, F> collapse_absent_symbols(const Reg<Q, Opt<F>>& reg) {
  return ta_of_rule_list(reg);
}

} // namespace quorlin::zep
