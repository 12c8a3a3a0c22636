// Conjunctions of the dense replay: IAnd, planned over everything it conjoins, and the test of
// a conjunction's emptiness that eliminates tracks before it joins.
#pragma once

#include "checker/certificate/dense_replay.hpp"

#include <vector>

namespace quorlin::zep {

// At least one premise.
Step_result dense_iand(Check_env& env, const Formula& stated, const Premise_steps& ps);

// The conjunction of `conjuncts` over `tracks` (the ascending union of theirs), planned over all
// of them and built when read; the record keeps the conjuncts.
Record conjunction_record(const Dense_env& env, std::vector<Record> conjuncts,
                          std::vector<Nat> tracks);

} // namespace quorlin::zep
