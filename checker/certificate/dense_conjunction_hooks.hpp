// What tests and harnesses read or switch in the dense replay's conjunctions; the checker itself
// uses neither. Defined in dense_conjunction.cpp, beside the state they read.
#pragma once

#include <cstdint>

namespace quorlin::zep {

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
