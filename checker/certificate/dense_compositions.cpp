// Compositions of relations in the dense replay. The operands are built when the step is checked
// (an invalid reference fails the step there, as the value construction would); the composition
// waits until it is read, in whichever form is asked.
#include "checker/certificate/dense_compositions.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/relations/composition_dense.hpp"
#include "checker/relations/gtt_reduce.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

// The dense automaton of a relation that is no intersection: straight from its transducer where
// it has one, otherwise from its value automaton; reduced. Absent for an invalid reference.
std::optional<Flat_ta> direct_operand(Check_env& env, const Rr2_rel& r) {
  std::optional<Flat_ta> f =
      build_rr2_dense_reduced(env.sig(), env.systems(), r, env.symbols(), false);
  if (!f) {
    const std::optional<Rr2_reg>& a = env.rr2_reg(r);
    if (!a) return std::nullopt;
    f = flat_of_rr2_reg(*a, false, env.symbols());
  }
  return reduced_operand(std::move(*f));
}

// An intersection of relations and products of term sets (rewriting restricted to normal forms,
// say) as the conjunction of its parts, each reduced before they are joined: the relations over
// both tracks, the sets of the products over their one track each (all terms left out). Absent
// (`invalid` false) when it has no relation part, which the value automaton then serves;
// `invalid` set for an invalid reference.
std::optional<Flat_ta> intersection_operand(Check_env& env, const Rr2_rel& r, bool& invalid) {
  static const std::vector<Nat> both{Nat(0), Nat(1)}, first{Nat(0)}, second{Nat(1)};
  std::vector<Flat_ta> parts;
  std::vector<const std::vector<Nat>*> tracks;
  bool relation = false;
  std::vector<Rr2_rel> stack{r};
  while (!stack.empty() && !invalid) {
    const Rr2_rel e = stack.back();
    stack.pop_back();
    if (e.alt() == Rr2_alt::R2Inter) {
      stack.push_back(e.right());
      stack.push_back(e.left());
    } else if (e.alt() == Rr2_alt::R2Prod) {
      for (const auto& [set, on] :
           {std::make_pair(e.rr1_left(), &first), std::make_pair(e.rr1_right(), &second)}) {
        if (set == R1Terms()) continue;
        const std::optional<Rr1_reg>& a = env.rr1_reg(set);
        invalid = invalid || !a;
        if (invalid) break;
        parts.push_back(reduced_operand(flat_of_rr1_reg(*a, env.symbols())));
        tracks.push_back(on);
      }
    } else {
      std::optional<Flat_ta> f = direct_operand(env, e);
      invalid = !f;
      if (f) parts.push_back(std::move(*f));
      tracks.push_back(&both);
      relation = true;
    }
  }
  if (invalid || !relation) return std::nullopt;
  std::vector<Flat_operand> ops;
  for (std::size_t i = 0; i < parts.size(); ++i)
    ops.push_back(Flat_operand{&parts[i], tracks[i]});
  return reduced_operand(flat_conjunction(ops, {}));
}

// A relation's reduced dense automaton over the check's symbols, straight from its transducer
// where it has one, otherwise from its value automaton; an inverse is its operand's read
// backwards (the composition of a relation with its inverse builds that relation once). Kept
// per distinct expression. Null for an invalid reference.
std::shared_ptr<const Flat_ta> relation_operand(Check_env& env, const Rr2_rel& r) {
  // The inverses around the relation, peeled on a loop: a certificate's nesting is unbounded.
  Rr2_rel inner = r;
  bool backwards = false;
  while (inner.alt() == Rr2_alt::R2Inv) {
    inner = inner.arg();
    backwards = !backwards;
  }
  std::shared_ptr<const Flat_ta>& slot = env.dense_pair_slot(inner, backwards);
  if (slot) return slot;
  std::shared_ptr<const Flat_ta>& forwards = env.dense_pair_slot(inner, false);
  if (!forwards) {
    stats::Scope scope("replay.composition.operand");
    bool invalid = false;
    std::optional<Flat_ta> f =
        inner.alt() == Rr2_alt::R2Inter ? intersection_operand(env, inner, invalid) : std::nullopt;
    if (!f && !invalid) f = direct_operand(env, inner);
    if (!f) return nullptr;
    forwards = std::make_shared<const Flat_ta>(std::move(*f));
    scope.size(forwards->states, forwards->rule_count());
  }
  if (backwards)
    env.dense_pair_slot(inner, true) =
        std::make_shared<const Flat_ta>(dense::swapped_tracks(*forwards));
  return env.dense_pair_slot(inner, backwards);
}

} // namespace

std::optional<std::shared_ptr<Lazy_pair>> dense_composed_pair(Check_env& env, const Rr2_rel& r) {
  if (r.alt() != Rr2_alt::R2Comp) return std::nullopt;
  if (const std::shared_ptr<Lazy_pair>& known = env.pair_slot(r)) return known;
  std::shared_ptr<const Flat_ta> first = relation_operand(env, r.left());
  std::shared_ptr<const Flat_ta> second = relation_operand(env, r.right());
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
