// The frame of a certificate: the tests made before any step is replayed.
#pragma once

#include "checker/certificate/step_source.hpp"
#include "checker/relations/relations.hpp"
#include "checker/values/formulas.hpp"
#include "checker/values/small.hpp"

#include <iterator>
#include <vector>

namespace quorlin::zep {

bool linear_separated_rule(const Term<>& l, const Term<>& r);
// The members of `sets` that are not empty, in order, followed by `tail`.
template <class S>
std::vector<S> filter_nonempty_sets(std::vector<S> tail, const std::vector<S>& sets) {
  std::vector<S> out;
  out.reserve(sets.size() + tail.size());
  for (const S& s : sets)
    if (!s.empty()) out.push_back(s);
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  return out;
}

// The concluding step exists and states the formula, the claim matches the answer, the signature
// has a constant, and every rule is linear with separated sides over the signature.
// Of the steps it reads only their number and the concluding one.
bool frame_ok(const Signature& sig, const Rule_sets& systems, bool answer, const Formula& formula,
              Step_source& steps, Claim claim, const Nat& final_step);

} // namespace quorlin::zep
