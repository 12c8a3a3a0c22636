// The automaton of a negated step: the tuples of the universe that the premise rejects.
#include "checker/certificate/check.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/tuple.hpp"

namespace quorlin::zep {

Tuple_reg negated_reg(const Signature& sig, const Nat& n, const Tuple_reg& a) {
  return reg_difference(all_tuples_reg(sig, n), a);
}

} // namespace quorlin::zep
