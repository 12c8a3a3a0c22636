// Compositions of relations in the dense replay. The operands are built when the step is checked
// (an invalid reference fails the step there, as the value construction would); the composition
// waits until it is read, in whichever form is asked (see `Lazy_pair`).
#include "checker/certificate/dense_compositions.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace quorlin::zep {

namespace {

// An operand of a composition: its relation's dense automaton, built now, and the form with
// epsilon pairs of its transducer where it is a transducer relation with one (see
// `Check_env::gtt_parallel_pair`). Null for an invalid reference.
std::shared_ptr<Lazy_pair> operand(Check_env& env, const Rr2_rel& x) {
  std::shared_ptr<const Dense_ta> forwards = dense_relation(env, x, false);
  if (!forwards) return nullptr;
  std::shared_ptr<Lazy_pair> with_epsilons;
  if (const std::optional<Gtt_rel> g = gtt_parallel_form(x))
    if (const std::shared_ptr<Lazy_pair> pair = env.gtt_parallel_pair(*g))
      with_epsilons = pair->with_epsilons();
  return std::make_shared<Lazy_pair>(env.sig(), env.shared_systems(),
                                     Lazy_pair::Built{std::move(forwards)},
                                     std::move(with_epsilons));
}

} // namespace

std::optional<std::shared_ptr<Lazy_pair>> dense_composed_pair(Check_env& env, const Rr2_rel& r) {
  if (r.alt() != Rr2_alt::R2Comp) return std::nullopt;
  if (const std::shared_ptr<Lazy_pair>& known = env.pair_slot(r)) return known;
  std::shared_ptr<Lazy_pair> first = operand(env, r.left());
  std::shared_ptr<Lazy_pair> second = operand(env, r.right());
  if (!first || !second) return std::shared_ptr<Lazy_pair>{};
  std::shared_ptr<Lazy_pair>& pair = env.pair_slot(r);
  pair = std::make_shared<Lazy_pair>(env.sig(), env.shared_systems(),
                                     Lazy_pair::Composition{std::move(first), std::move(second)});
  return pair;
}

} // namespace quorlin::zep
