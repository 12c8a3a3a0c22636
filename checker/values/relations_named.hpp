// Named operations on relation expressions that the checker does not call, kept for tests and
// callers that want them by name.
#pragma once

#include "checker/values/relations.hpp"

namespace quorlin::zep {

inline bool equal_gtt_rel(const Gtt_rel& a, const Gtt_rel& b) { return a == b; }
inline bool not_equal_rr1_rel(const Rr1_rel& a, const Rr1_rel& b) { return !(a == b); }
inline bool not_equal_rr2_rel(const Rr2_rel& a, const Rr2_rel& b) { return !(a == b); }
// comparator_predicate: Inl before Inr, then the side's comparator.
Ordera comparator_predicate(const Predicate& x, const Predicate& y);

} // namespace quorlin::zep
