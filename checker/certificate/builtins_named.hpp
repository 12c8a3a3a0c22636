// Named maps of relation expressions that the checker does not call (it maps whole formulas,
// builtins.hpp), kept for tests and callers that want them by name. Defined in builtins.cpp,
// beside the one structural map they share with `map_formula`.
#pragma once

#include "checker/certificate/builtins.hpp"

namespace quorlin::zep {

Rr2_rel map_rr2_rel(const Ftrs_map& f, const Rr2_rel& r);
Rr1_rel map_rr1_rel(const Ftrs_map& f, const Rr1_rel& s);
Gtt_rel map_gtt_rel(const Ftrs_map& f, const Gtt_rel& g);

} // namespace quorlin::zep
