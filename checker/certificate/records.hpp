// The record of an accepted step, and the helpers both replays make records with.
//
// Invariants:
// - A `Step_result` shares its (track variables, automaton) pair: INNFPlus takes over its
//   premise's pair itself; nothing is copied.
// - Track variables are strictly ascending.
#pragma once

#include "base/nat.hpp"
#include "checker/certificate/lazy.hpp"
#include "checker/values/formulas.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace quorlin::zep {

// A two-track step whose tuples are the pairs of a relation: [t1, t2] over its ascending tracks
// is accepted exactly when (t1, t2) is in the relation, or (t2, t1) when `reversed`. Existential
// quantifiers over the track two such steps share are eliminated by composing them.
struct Pair_view {
  std::shared_ptr<Lazy_pair> pair;
  bool reversed = false;
};

// The pair (track_vars, reg) of a step; a negation also keeps the step it negates, so that a
// conjunction can subtract that step's automaton instead of building the complement, and a
// dense conjunction keeps what it conjoins (premises, or what a premise that was itself such a
// conjunction conjoined), so that a conjunction naming it before it is built can plan the whole;
// so does a relation step over a product of term sets (a set on each variable).
struct Tracked_reg {
  std::vector<Nat> track_vars;
  std::shared_ptr<Lazy_reg> reg;
  std::shared_ptr<const Tracked_reg> negation_of = nullptr;
  std::vector<std::shared_ptr<const Tracked_reg>> conjuncts = {};
  // Set when the step is a relation between its two tracks (an IRR2 step or a composition).
  std::optional<Pair_view> relation = std::nullopt;
};

// The record of an accepted step.
struct Step_result {
  Formula step_formula;
  std::shared_ptr<const Tracked_reg> tracked;

  const std::vector<Nat>& track_vars() const noexcept { return tracked->track_vars; }
  // The step's automaton (built on first read).
  const Tuple_reg& reg() const { return tracked->reg->get(); }
};

using Results = std::vector<Step_result>;
using Check_result = std::optional<Step_result>;
// The premises of a step, in the order it names them.
using Premise_steps = std::vector<const Step_result*>;

// A step over `tracks` whose automaton is `reg`, and one whose automaton is built already.
Step_result step_of(const Formula& stated, std::vector<Nat> tracks, std::shared_ptr<Lazy_reg> reg);
Step_result built_step(const Formula& stated, std::vector<Nat> tracks, Tuple_reg reg);
// The ascending union of the premises' track variables.
std::vector<Nat> common_tracks(const Premise_steps& ps);
// The variables of [b, e), each one less (none is 0).
std::vector<Nat> shifted_tracks(std::vector<Nat>::const_iterator b,
                                std::vector<Nat>::const_iterator e);

} // namespace quorlin::zep
