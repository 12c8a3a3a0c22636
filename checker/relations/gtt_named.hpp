// Named constructions of transducers that the checker does not call: the pattern automaton of
// a term list, and the single steps of the two closures (the closures themselves, gtt.hpp, run
// their own worklists). Kept for tests and callers that want them by name.
#pragma once

#include "checker/relations/gtt.hpp"

#include <vector>

namespace quorlin::zep {

// term_to_ta_rule(BFun f ps) = f(ps) -> BFun f ps: the pattern's arguments are the argument
// states and the pattern itself the target. `Bot` is an impossible case: fatal error
// "function term_to_ta_rule".
Ta_rule<Bot_term<>, Symbol> term_to_ta_rule(const Bot_term<>& p);

// pattern_automaton(F, P): states are the patterns of the subterms of P (variables forgotten,
// `Bot` removed) plus `Bot`, which accepts every ground term over F; a pattern state accepts the
// ground instances of its pattern over F. No epsilon pairs.
Ta<Bot_term<>, Symbol> pattern_automaton(const Signature& sig, const std::vector<Term<>>& terms);

// anchored_closure_step(S0, (a, b), V): the pairs (a, c) for (b, m) in S0 and (m, c) in V or equal
// to (a, b), and the pairs (c, b) for (c, m) in V or equal to (a, b) and (m, a) in S0; ascending.
std::vector<Nat_pair> anchored_closure_step(const Nat_pairs& s0, const Nat_pair& x,
                                            const Visited<Nat_pair>& visited);
// gtt_closure_step(A, B, (x0, x1), V): the interface-pair successors of (x0, x1) (match_rules
// over (B, A)) followed by the pairs (x0, c) for (x1, c) in V or equal to x and (c, x1) for
// (c, x0) in V; each list ascending.
std::vector<Nat_pair> gtt_closure_step(const Gtt& g, const Nat_pair& x,
                                       const Visited<Nat_pair>& visited);

} // namespace quorlin::zep
