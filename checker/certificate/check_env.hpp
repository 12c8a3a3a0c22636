// The environment of one check: what every step of one call shares.
#pragma once

#include "checker/certificate/check_options.hpp"
#include "checker/certificate/records.hpp"
#include "checker/relations/gtt_memo.hpp"
#include "checker/relations/relations.hpp"

#include <map>
#include <memory>
#include <optional>

namespace quorlin::zep {

// What every check of one call shares: the signature, the rewrite systems, the identity
// automaton (built at most once, when first needed) and the result of a closed true formula.
class Check_env {
public:
  Check_env(const Signature& sig, const Rule_sets& systems, Check_options options = {});

  const Signature& sig() const noexcept { return sig_; }
  const Rule_sets& systems() const noexcept { return systems_; }
  const Check_options& options() const noexcept { return options_; }
  // build_rr2_reg of R2Diag(R1Terms), made on the first call.
  const std::optional<Rr2_reg>& identity_reg();
  // build_rr1_reg and build_rr2_reg, each distinct expression built once per check.
  const std::optional<Rr1_reg>& rr1_reg(const Rr1_rel& s);
  const std::optional<Rr2_reg>& rr2_reg(const Rr2_rel& r);
  // The relation `gtt G any parallel` of the transducer expression G as a lazy pair that knows
  // its transducer (built here, once per distinct expression); null for an invalid reference.
  std::shared_ptr<Lazy_pair> gtt_parallel_pair(const Gtt_rel& g);
  // The lazy pair of a relation step, kept per distinct expression (null until set).
  std::shared_ptr<Lazy_pair>& pair_slot(const Rr2_rel& r) { return pair_memo_[r]; }
  // The dense two-track automaton of a relation step built straight from its transducer, kept
  // per distinct expression and orientation (null until set).
  std::shared_ptr<const Dense_ta>& dense_pair_slot(const Rr2_rel& r, bool reversed) {
    return dense_pair_memo_[{r, reversed}];
  }
  // The dense automaton of a term-set step, kept per distinct expression: unset until built,
  // then null for an invalid reference.
  std::optional<std::shared_ptr<const Dense_ta>>& dense_set_slot(const Rr1_rel& s) {
    return dense_set_memo_[s];
  }
  // The record of a normal-form step not built yet, kept per distinct expression (null until
  // set): `dense_term_set` builds from it, so that the set is built once however it is read.
  std::shared_ptr<Lazy_reg>& lazy_set_slot(const Rr1_rel& s) { return lazy_set_memo_[s]; }
  // The rewrite systems, shared by constructions that may run after this environment is gone.
  const std::shared_ptr<const Rule_sets>& shared_systems();
  const std::shared_ptr<const Tracked_reg>& zero_track_result() const noexcept { return zero_; }
  // The symbols of the dense automata of this check.
  const std::shared_ptr<Symbol_table>& symbols() const noexcept { return symbols_; }
  // Whether the replay takes the fast constructions (false: the plain replay, on the reference
  // constructions alone).
  bool fast_replay() const noexcept { return !options_.reference_constructions; }

private:
  const Signature& sig_;
  const Rule_sets& systems_;
  // Transducers compiled once per expression for the whole check.
  Gtt_memo_scope gtt_memo_;
  Check_options options_;
  std::optional<std::optional<Rr2_reg>> identity_;
  std::map<Rr1_rel, std::optional<Rr1_reg>, LessBy<Rr1_rel>> rr1_memo_;
  std::map<Rr2_rel, std::optional<Rr2_reg>, LessBy<Rr2_rel>> rr2_memo_;
  std::map<std::pair<Rr2_rel, bool>, std::shared_ptr<const Dense_ta>,
           LessBy<std::pair<Rr2_rel, bool>>>
      dense_pair_memo_;
  std::map<Rr1_rel, std::optional<std::shared_ptr<const Dense_ta>>, LessBy<Rr1_rel>>
      dense_set_memo_;
  std::map<Rr1_rel, std::shared_ptr<Lazy_reg>, LessBy<Rr1_rel>> lazy_set_memo_;
  std::map<Gtt_rel, std::shared_ptr<Lazy_pair>, LessBy<Gtt_rel>> gtt_pair_memo_;
  std::map<Rr2_rel, std::shared_ptr<Lazy_pair>, LessBy<Rr2_rel>> pair_memo_;
  std::shared_ptr<const Rule_sets> shared_systems_;
  std::shared_ptr<const Tracked_reg> zero_;
  std::shared_ptr<Symbol_table> symbols_;
};

// Whether the language of a step's automaton is empty (builds it on first read, in the form the
// check builds).
bool step_language_empty(Check_env& env, const Tracked_reg& t);

} // namespace quorlin::zep
