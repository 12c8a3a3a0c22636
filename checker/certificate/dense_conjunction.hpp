// Conjunctions of the dense replay: IAnd, planned over everything it conjoins, and the test of
// a conjunction's emptiness that eliminates tracks before it joins.
#pragma once

#include "checker/certificate/dense_replay.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep {

// At least one premise.
Step_result dense_iand(Check_env& env, const Formula& stated, const Premise_steps& ps);

// The conjunction of `conjuncts` over `tracks` (the ascending union of theirs), planned over all
// of them and built when read; the record keeps the conjuncts.
Record conjunction_record(const Dense_env& env, std::vector<Record> conjuncts,
                          std::vector<Nat> tracks);

// A conjunction's emptiness test that answers "nonempty" from tuples its searches found first
// checks them against every conjunct it was asked about; one that fails falls back to the
// conjunction built in full (and stops debug, sanitizer and fuzzing builds: it reveals a fault).
// How many failed in this process since it started (every thread), for harnesses of the
// optimised build: a harness that runs one check at a time reads the count before and after.
std::uint64_t failed_witness_confirmations();

// For tests, on the calling thread: while on, the emptiness test's independent parts leave out
// their subtracted conjuncts (a planning fault the confirmation must catch), and a failed
// confirmation falls back without stopping debug builds.
void drop_subtracted_in_parts_for_testing(bool on);

} // namespace quorlin::zep
