#include "checker/relations/gtt_lookup.hpp"

#include <cstddef>
#include <utility>

namespace quorlin::zep {

std::optional<FSet<Trs_rule>> gtt_index_lookup(const std::vector<FSet<Trs_rule>>& rule_sets,
                                               const std::vector<Ftrs>& refs) {
  // Every reference is checked before any system is read, so an invalid reference anywhere in
  // the list makes the result absent.
  const Nat count(rule_sets.size());
  for (const Ftrs& ref : refs)
    if (!(ref.number() < count)) return std::nullopt;
  // One forward reference denotes a system as it is: share it.
  if (refs.size() == 1 && refs.front().is_fwd()) return rule_sets[refs.front().number().to_size()];
  std::vector<Trs_rule> rules;
  for (const Ftrs& ref : refs) {
    const FSet<Trs_rule>& system = rule_sets[ref.number().to_size()];
    if (ref.is_fwd()) {
      rules.insert(rules.end(), system.begin(), system.end());
    } else {
      for (const Trs_rule& rule : system)
        rules.emplace_back(rule.second, rule.first);
    }
  }
  return FSet<Trs_rule>::from_list(std::move(rules));
}

} // namespace quorlin::zep
