// Quantifiers of the dense replay: IExists, which removes the first track of its premise's
// automaton or, over a conjunction not built yet, eliminates the track from the conjuncts that
// mention it.
#pragma once

#include "checker/certificate/dense_replay.hpp"

#include <cstddef>

namespace quorlin::zep {

// A premise with at least one track.
Step_result dense_iexists(Check_env& env, const Formula& stated, const Record& src);

// The record of `t` with every track variable one less (none is 0): the same automaton and
// relation, and the records it names (negated step, conjuncts) shifted alike one level deep;
// below that only the automata are kept (what a record names deeper only guides planning).
Record shifted_record(const Tracked_reg& t, int depth = 1);
// A's tuples with the track at position i removed (A has at least two tracks), every rule once.
Dense_ta dense_drop_track(const Dense_ta& a, std::size_t i);

} // namespace quorlin::zep
