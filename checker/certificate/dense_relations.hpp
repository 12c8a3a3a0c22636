// Relation steps of the dense replay: IRR2, the records of relations between two tracks, their
// composition through a shared track, and the difference of two relations on the same tracks.
#pragma once

#include "checker/certificate/dense_replay.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

Check_result dense_irr2(Check_env& env, const Formula& stated, const Rr2_rel& r, const Nat& x,
                        const Nat& y);

// Whether two relation records share exactly the track `w`, so that composing them through it
// leaves a relation between two distinct tracks.
bool composable(const Tracked_reg& x, const Tracked_reg& y, const Nat& w);
// The composition through the track `w` of two composable relation records: the relation between
// their other tracks (returned ascending), read as exists w (x and y).
std::pair<std::vector<Nat>, Pair_view> composed_relation(const Dense_env& env, const Tracked_reg& x,
                                                         const Tracked_reg& y, const Nat& w);
// The record of a relation over `tracks` (ascending) whose track automaton is built when read.
Record relation_record(const Dense_env& env, std::vector<Nat> tracks, Pair_view view);
// Whether the one positive relation minus the one negative conjunct on the same two tracks is
// empty, asked of the relations themselves: a composition not built yet is explored only until a
// pair of the difference turns up; otherwise where one keeps epsilon pairs. Absent for any other
// shape, or when the search outgrows its budget.
std::optional<bool> relation_difference_empty(const Dense_env& env, const std::vector<Record>& pos,
                                              const std::vector<Record>& neg);

} // namespace quorlin::zep
