// A relation that pairs constants only, minus a transducer relation: each pair is tested against
// the constants' reached transducer states, so the subtracted relation's pair automaton (every
// pair of related constants is one of its rules) is never built.
#pragma once

#include "checker/certificate/dense_replay.hpp"
#include "checker/relations/relations.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep {

// Whether every pair accepted by `pairs` (two tracks) is in the any-parallel relation of `g`,
// read backwards when `reversed`: whether a pair's constants are equal or reach a common state,
// the first in g's first automaton and the second in its second. Absent unless every rule of
// `pairs` reads one constant on each track and it has no epsilon pairs, or when the reached
// states would take more than `max_bits` bits.
std::optional<bool> constant_pairs_within(const Dense_ta& pairs, const Gtt& g, bool reversed,
                                          std::uint64_t max_bits);

// The same for the composition of g1's relation with g2's, when g1's second automaton or g2's
// first has no rule with arguments (absent otherwise).
std::optional<bool> constant_pairs_within(const Dense_ta& pairs, const Gtt& g1, const Gtt& g2,
                                          bool reversed, std::uint64_t max_bits);

// Whether the one positive relation minus the one negative on the same two tracks is empty,
// where the negative is a transducer relation kept without a form with epsilon pairs and the
// positive relation pairs constants only. Absent for any other shape.
std::optional<bool> constant_pairs_difference_empty(const Dense_env& env,
                                                    const std::vector<Record>& pos,
                                                    const std::vector<Record>& neg);

} // namespace quorlin::zep
