// The plain replay's constructions, one per inference that builds an automaton.
#include "checker/certificate/plain_replay.hpp"

#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/product.hpp"
#include "checker/certificate/track_automata.hpp"
#include "checker/relations/tuple.hpp"

#include <utility>

namespace quorlin::zep {

namespace {

// The automata of the premises aligned over their common tracks, combined by `combine` (built
// when first read).
using Combine = std::function<Tuple_reg(std::vector<Tuple_reg>)>;
// Nothing is combined here. The closure reads each premise with built() rather than get(), so
// every automaton it reads must also be listed in the dependencies.
std::shared_ptr<Lazy_reg> aligned_combination(const Signature& sig, const Premise_steps& ps,
                                              Combine combine) {
  Lazy_reg::Deps deps;
  // The sources own a copy of each formula and a share of each tracked automaton, because the
  // closure may run after the pointers in `ps` have ceased to be valid.
  std::vector<std::pair<Formula, std::shared_ptr<const Tracked_reg>>> sources;
  for (const Step_result* p : ps) {
    deps.push_back(p->tracked->reg);
    sources.emplace_back(p->step_formula, p->tracked);
  }
  return std::make_shared<Lazy_reg>(
      std::move(deps), [sig, sources = std::move(sources), combine = std::move(combine)]() {
        std::vector<Premise> prem;
        prem.reserve(sources.size());
        for (const auto& [f, t] : sources)
          prem.emplace_back(f, std::make_pair(t->track_vars, t->reg->built()));
        return combine(reg_of_ta_helper2(sig, prem).second);
      });
}

} // namespace

Check_result plain_irr1(Check_env& env, const Formula& stated, const Rr1_rel& s, const Nat& x) {
  const std::optional<Rr1_reg>& a = env.rr1_reg(s);
  if (!a) return std::nullopt;
  return built_step(stated, {x}, lift_rr1_reg(*a));
}

Check_result plain_irr2(Check_env& env, const Formula& stated, const Rr2_rel& r, const Nat& x,
                        const Nat& y) {
  const std::optional<Rr2_reg>& a = env.rr2_reg(r);
  if (!a) return std::nullopt;
  // Tracks must ascend, so the order of x and y decides the order of the symbol components. With x
  // = 3 and y = 1 the tracks are {1, 3} and a symbol (a, b) becomes [b, a], which keeps b on the
  // track of y.
  if (x < y) return built_step(stated, {x, y}, lift_rr2_reg(*a));
  if (y < x) return built_step(stated, {y, x}, lift_rr2_reg_swapped(*a));
  // Here x equals y, so a single track remains and it must hold the terms that the relation pairs
  // with themselves.
  const std::optional<Rr2_reg>& d = env.identity_reg();
  if (!d) return std::nullopt;
  return built_step(stated, {x}, track_diagonal_reg(*a, *d));
}

Step_result plain_iand(Check_env& env, const Formula& stated, const Premise_steps& ps) {
  return step_of(stated, common_tracks(ps),
                 aligned_combination(env.sig(), ps, [](std::vector<Tuple_reg> ext) {
                   // The element just taken is the first operand, the product so far the second.
                   Tuple_reg first = std::move(ext.front());
                   // The moved-from front must go, or it would enter the product as an operand. A
                   // single premise leaves `ext` empty.
                   ext.erase(ext.begin());
                   return product_reg(first, ext);
                 }));
}

Step_result plain_ior(Check_env& env, const Formula& stated, const Premise_steps& ps) {
  return step_of(stated, common_tracks(ps),
                 aligned_combination(env.sig(), ps, [](std::vector<Tuple_reg> ext) {
                   // The empty automaton accepts no tuple, so starting from it adds nothing to the
                   // union.
                   return union_reg(empty_tuple_reg(), ext);
                 }));
}

Step_result plain_inot(Check_env& env, const Formula& stated,
                       const std::shared_ptr<const Tracked_reg>& src) {
  // The complement is taken among tuples of exactly this many tracks, so the track variables carry
  // over unchanged.
  const Nat n(src->track_vars.size());
  auto reg = std::make_shared<Lazy_reg>(Lazy_reg::Deps{src->reg}, [sig = env.sig(), n, src]() {
    return negated_reg(sig, n, src->reg->built());
  });
  return step_of(stated, src->track_vars, std::move(reg));
}

Step_result plain_iexists(Check_env& env, const Formula& stated,
                          const std::shared_ptr<const Tracked_reg>& src) {
  const std::vector<Nat>& vs = src->track_vars;
  // Emptiness decides which result is returned, so the premise is built now instead of on first
  // read.
  src->reg->get();
  if (src->reg->built_empty()) return built_step(stated, {}, empty_tuple_reg());
  // Tracks ascend, so a nonzero front means variable 0 has no track and the automaton can be
  // shared as it is. Tracks {2, 5} become {1, 4}.
  if (!vs.front().is_zero()) return step_of(stated, shifted_tracks(vs.begin(), vs.end()), src->reg);
  // The premise is known to be nonempty, so some term fits track 0 and the empty tuple is
  // accepted.
  if (vs.size() == 1) return Step_result{stated, env.zero_track_result()};
  auto reg = std::make_shared<Lazy_reg>(Lazy_reg::Deps{src->reg},
                                        [src]() { return drop_first_track(src->reg->built()); });
  return step_of(stated, shifted_tracks(vs.begin() + 1, vs.end()), std::move(reg));
}

} // namespace quorlin::zep
