// Compositions of relations in the dense replay. The operands are built when the step is checked
// (an invalid reference fails the step there, as the value construction would); the composition
// waits until it is read, in whichever form is asked.
#include "checker/certificate/dense_compositions.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/relations/composition_dense.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

std::optional<std::shared_ptr<Lazy_pair>> dense_composed_pair(Check_env& env, const Rr2_rel& r) {
  if (r.alt() != Rr2_alt::R2Comp) return std::nullopt;
  if (const std::shared_ptr<Lazy_pair>& known = env.pair_slot(r)) return known;
  std::shared_ptr<const Flat_ta> first = dense_relation(env, r.left(), false);
  std::shared_ptr<const Flat_ta> second = dense_relation(env, r.right(), false);
  if (!first || !second) return std::shared_ptr<Lazy_pair>{};
  auto pair = std::make_shared<Lazy_pair>(Lazy_pair::Deps{},
                                          [sig = env.sig(), systems = env.shared_systems(), r]() {
                                            return *build_rr2_reg(sig, *systems, r);
                                          });
  // Read backwards, (R ; S) is (S^-1 ; R^-1).
  pair->set_dense(
      [sig = env.sig(), first, second](const std::shared_ptr<Symbol_table>&, bool reversed) {
        stats::Scope scope("replay.composition");
        Flat_ta out = reversed ? dense_composition(sig, dense::swapped_tracks(*second),
                                                   dense::swapped_tracks(*first))
                               : dense_composition(sig, *first, *second);
        scope.size(out.states, out.rule_count());
        return out;
      });
  pair->set_difference_empty(
      [sig = env.sig(), table = env.symbols(), first, second](Lazy_reg& neg, bool reversed) {
        stats::Scope scope("replay.composition.difference");
        return dense_composition_difference_empty(sig, *first, *second, neg.get_dense(table, 2),
                                                  reversed);
      });
  env.pair_slot(r) = pair;
  return pair;
}

} // namespace quorlin::zep
