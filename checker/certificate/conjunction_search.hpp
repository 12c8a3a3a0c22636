// The emptiness of a conjunction with one subtracted operand, searched for a tuple without building
// its last join or its difference.
#pragma once

#include "checker/automata/dense/witness_tuple.hpp"
#include "checker/certificate/conjunction.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep {

// Whether the conjunction of at least two positive operands minus one negative is empty, found by
// a search for one of its tuples that builds neither the last join nor the difference. Absent
// when the search would do more than `work` steps, or the operands are of no shape it takes.
// Where it answers "nonempty" and `witness` is given, the tuple it found is written there, over
// the ascending union of the positive operands' tracks.
std::optional<bool> conjunction_minus_one_empty_within(const std::vector<Conjunct>& pos,
                                                       const Conjunct& neg, std::uint64_t work,
                                                       dense::Witness_tuple* witness = nullptr);

} // namespace quorlin::zep
