// A transducer with fewer states and the same relation, for the replay's step automata.
//
// A transducer (A, B) relates s to t at the root when some state q is reached by s in A and by t
// in B: the relation is the union over q of L_A(q) x L_B(q), and every step relation is built
// from it. Two states that are backward bisimilar in A and in B at once (A's rules and B's read
// as rules over distinct symbols of one automaton) have the same languages on both sides, so the
// quotient keeps every L_A(q) x L_B(q) and with it every step relation. Closures copy states of
// equal languages, and the pair automaton of a transducer multiplies the rules of A into a state
// with those of B: the quotient removes the copies before that product is formed.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/relations.hpp"

#include <memory>
#include <optional>

namespace quorlin::zep {

// The quotient of an epsilon-free transducer by the coarsest backward bisimulation of its two
// sides together, states numbered 0 .. n-1 in the order of their least members; the transducer
// itself when it has epsilon pairs or no two states are bisimilar.
Gtt reduced_gtt(const Gtt& g);

} // namespace quorlin::zep
