// Term-set automata in the replay's dense form: one track, no epsilon pairs, symbols interned in
// the caller's table. Each has the language of its named construction in term_sets.hpp (not its
// automaton: the kernels number and trim as they go); `build_rr1_dense` (relations.hpp) puts
// them together.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/term_sets.hpp"

#include <cstddef>
#include <memory>

namespace quorlin::zep {

// The language of `nf_reg_expanding(sig, rules, expand_limit)`: its states and rules, with each
// rule into a pattern state also going into that state's class states (its epsilon pairs
// folded). Every state final.
dense::Dense_ta nf_dense(const Signature& sig, const FSet<Trs_rule>& rules,
                         const std::shared_ptr<dense::Symbol_table>& table,
                         std::size_t expand_limit = kNfExpandLimit);

// Whether `nf_reg(sig, rules)` is empty, asked of the constants alone: every ground term has a
// constant below it, so every term is reducible exactly when every constant of `sig` is (a left
// side is that constant or a variable), and a constant no left side matches is a normal form.
bool normal_forms_empty(const Signature& sig, const FSet<Trs_rule>& rules);

// The language of `proj_reg(k, pairs)` for a two-track automaton over (s, t) (no epsilon pairs,
// well-formed pairs only): the first components (k = 0) or the second (any other k). Trimmed.
dense::Dense_ta proj_dense(const Nat& k, const dense::Dense_ta& pairs);

// The language of `inf_reg(pairs)` for a two-track automaton over (s, t) (no epsilon pairs,
// well-formed pairs only): the terms s related to infinitely many terms t. Trimmed.
dense::Dense_ta inf_dense(const dense::Dense_ta& pairs);

} // namespace quorlin::zep
