// Compositions of dense pair automata, for the dense replay: the composition as a dense automaton
// (no value rules on the way), and whether the composition minus another relation is empty,
// decided while the composition is explored, so that a pair in the difference ends the work.
//
// Both run the search of the composition (composition_search.hpp) on the operands as they are;
// only what follows it differs from `rr2_composition`. There the productive product is erased,
// trimmed and relabelled in key order to give a pinned automaton; here every rule that fired is
// erased as it stands (its middle-only arguments dropped), and only the language is kept.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/composition.hpp"

#include <cstdint>
#include <optional>

namespace quorlin::zep {

// The pairs (s, u) with (s, t) accepted by R and (t, u) by S for some term t, s and u over the
// signature's terms: the language of `rr2_composition` on the pair automata R and S read as
// (two tracks over one symbol table). Trimmed, states numbered in the order the search reached
// them; epsilon pairs only when an operand has some.
dense::Dense_ta
dense_composition(const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s,
                  composition_detail::Schedule schedule = composition_detail::kDovetailed);

// Whether the composition of R and S, read (u, s) when `reversed`, minus N is empty: N a pair
// automaton over the same table, epsilon pairs allowed. The difference is searched bottom-up
// beside the composition's own search, over the rules that search has fired so far, at each of
// its checkpoints; a pair of the composition that N rejects ends both. Only a difference that
// turns out empty costs the whole composition.
bool dense_composition_difference_empty(
    const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s,
    const dense::Dense_ta& n, bool reversed,
    composition_detail::Schedule schedule = composition_detail::kDovetailed);
// The same, absent once the search's work (tuples formed and the sets of N they reach, counted by
// their elements) passes `limit`: the subset construction of an N with epsilon pairs can meet
// sets that grow with every state of a long epsilon chain.
std::optional<bool> dense_composition_difference_empty_within(
    const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s,
    const dense::Dense_ta& n, bool reversed, std::uint64_t limit,
    composition_detail::Schedule schedule = composition_detail::kDovetailed);

} // namespace quorlin::zep
