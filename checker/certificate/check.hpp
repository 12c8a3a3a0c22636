// The pieces of the certificate checker: the record kept per accepted step, the environment of
// one check, the step loop's body and the checks of the nine inferences.
//
// Invariants:
// - A failed test is an absent result, never an error. Every check runs its tests in a fixed
//   order (premise indices, then the stated formula, then constructions) and stops at the first
//   that fails.
// - A step's automaton may be built when first read (`Lazy_reg`); every test that can fail a
//   step is made when the step is checked. Building is iterative over the chain of premises.
// - A `Step_result` shares its (track variables, automaton) pair: INNFPlus takes over its
//   premise's pair itself; nothing is copied.
// - Track automata have natural-number states and list symbols with one optional symbol per
//   track; the track variables are strictly ascending.
#pragma once

#include "base/nat.hpp"
#include "checker/certificate/checker.hpp"
#include "checker/certificate/flat_ta.hpp"
#include "checker/relations/relations.hpp"
#include "checker/values/formulas.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin::zep {

// A track automaton that is built when first read, and then kept. It is built either as a
// value automaton (the reference constructions) or in the compact form (flat_ta.hpp); each form
// is converted to the other on the first read that asks for it.
class Lazy_reg {
public:
  using Deps = std::vector<std::shared_ptr<Lazy_reg>>;
  // An automaton that is already built.
  explicit Lazy_reg(Tuple_reg reg) : value_(std::move(reg)) {}
  explicit Lazy_reg(std::shared_ptr<const Flat_ta> flat) : flat_(std::move(flat)) {}
  // An automaton built from `deps` (all built first, in order) by `build`, which reads them
  // through their `built()`.
  Lazy_reg(Deps deps, std::function<Tuple_reg()> build)
      : deps_(std::move(deps)), build_(std::move(build)) {}
  // The same with a builder of the compact form, which reads its deps through `built_flat()`.
  static std::shared_ptr<Lazy_reg> compact(Deps deps, std::function<Flat_ta()> build) {
    auto out = std::make_shared<Lazy_reg>(std::move(deps), std::function<Tuple_reg()>{});
    out->build_flat_ = std::move(build);
    return out;
  }

  // The automaton; builds it, and the automata it needs, on the first call.
  const Tuple_reg& get();
  // The compact form over `tracks` tracks; builds it on the first call.
  const Flat_ta& get_flat(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
  bool is_built() const noexcept { return value_.has_value() || flat_ != nullptr; }
  // The automaton of a built value.
  const Tuple_reg& built();
  const Flat_ta& built_flat(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
  // Whether the language of a built value is empty, on whichever form is at hand.
  bool built_empty() const;
  // Whether the language is empty. Builds nothing when a cheaper test was given (and memoises
  // its answer); otherwise builds the automaton.
  bool language_empty();
  // A test of emptiness that needs less than the whole automaton; it builds what it reads.
  void set_emptiness(std::function<bool()> test) { emptiness_ = std::move(test); }
  // This language is empty exactly when `other`'s is (a projection of it).
  void set_empty_as(std::shared_ptr<Lazy_reg> other) { empty_as_ = std::move(other); }

private:
  void build();

  std::optional<Tuple_reg> value_;
  std::shared_ptr<const Flat_ta> flat_;
  Deps deps_;
  std::function<Tuple_reg()> build_;
  std::function<Flat_ta()> build_flat_;
  std::function<bool()> emptiness_;
  std::shared_ptr<Lazy_reg> empty_as_;
  std::optional<bool> known_empty_;
};

// A relation automaton built when first read (a composition of other relations), then kept.
class Lazy_pair {
public:
  using Deps = std::vector<std::shared_ptr<Lazy_pair>>;
  explicit Lazy_pair(Rr2_reg reg) : value_(std::move(reg)) {}
  // A relation built from `deps` (all built first) by `build`, which reads them through
  // `built()`. `gtt`, when given, is a transducer expression G whose relation `gtt G any
  // parallel` this is.
  // `with_epsilons`, when given, builds the same relation keeping epsilon pairs.
  Lazy_pair(Deps deps, std::function<Rr2_reg()> build, std::optional<Gtt_rel> gtt = std::nullopt,
            std::shared_ptr<Lazy_pair> with_epsilons = nullptr)
      : deps_(std::move(deps)), build_(std::move(build)), gtt_(std::move(gtt)),
        with_epsilons_(std::move(with_epsilons)) {}

  // The transducer expression whose any-parallel relation this is, when known.
  const std::optional<Gtt_rel>& gtt() const noexcept { return gtt_; }
  // The same relation built from that transducer keeping its epsilon pairs (null when there is
  // no transducer): often far smaller, but its epsilon pairs must not be closed into rules.
  const std::shared_ptr<Lazy_pair>& with_epsilons() const noexcept { return with_epsilons_; }

  // The relation; builds it, and the relations it needs, on the first call (a chain of
  // compositions as long as the certificate makes no deep recursion).
  const Rr2_reg& get();
  bool is_built() const noexcept { return value_.has_value(); }
  const Rr2_reg& built() const { return *value_; }

private:
  std::optional<Rr2_reg> value_;
  Deps deps_;
  std::function<Rr2_reg()> build_;
  std::optional<Gtt_rel> gtt_;
  std::shared_ptr<Lazy_pair> with_epsilons_;
};

// The relation `gtt G any parallel` of a transducer expression G (valid: its references exist),
// built when read from G's transducer with its epsilon pairs kept.
std::shared_ptr<Lazy_pair> transducer_pair_with_epsilons(const Signature& sig,
                                                         std::shared_ptr<const Rule_sets> systems,
                                                         const Gtt_rel& g);

// A two-track step whose tuples are the pairs of a relation: [t1, t2] over its ascending tracks
// is accepted exactly when (t1, t2) is in the relation, or (t2, t1) when `reversed`. Existential
// quantifiers over the track two such steps share are eliminated by composing them.
struct Pair_view {
  std::shared_ptr<Lazy_pair> pair;
  bool reversed = false;
};

// The pair (track_vars, reg) of a step; a negation also keeps the step it negates, so that a
// conjunction can subtract that step's automaton instead of building the complement, and a
// compact conjunction keeps what it conjoins (premises, or what a premise that was itself such a
// conjunction conjoined), so that a conjunction naming it before it is built can plan the whole;
// so does a relation step over a product of term sets (a set on each variable).
struct Tracked_reg {
  std::vector<Nat> track_vars;
  std::shared_ptr<Lazy_reg> reg;
  std::shared_ptr<const Tracked_reg> negation_of = nullptr;
  std::vector<std::shared_ptr<const Tracked_reg>> conjuncts = {};
  // Set when the step is a relation between its two tracks (an IRR2 step or a composition).
  std::optional<Pair_view> relation = std::nullopt;
};

// The record of an accepted step.
struct Step_result {
  Formula step_formula;
  std::shared_ptr<const Tracked_reg> tracked;

  const std::vector<Nat>& track_vars() const noexcept { return tracked->track_vars; }
  // The step's automaton (built on first read).
  const Tuple_reg& reg() const { return tracked->reg->get(); }
};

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
  // The rewrite systems, shared by constructions that may run after this environment is gone.
  const std::shared_ptr<const Rule_sets>& shared_systems();
  const std::shared_ptr<const Tracked_reg>& zero_track_result() const noexcept { return zero_; }
  // The symbols of the compact automata of this check.
  const std::shared_ptr<Symbol_table>& symbols() const noexcept { return symbols_; }
  // Whether the replay builds the compact forms (false: the reference constructions).
  bool compact() const noexcept { return !options_.reference_constructions; }

private:
  const Signature& sig_;
  const Rule_sets& systems_;
  Check_options options_;
  std::optional<std::optional<Rr2_reg>> identity_;
  std::map<Rr1_rel, std::optional<Rr1_reg>, LessBy<Rr1_rel>> rr1_memo_;
  std::map<Rr2_rel, std::optional<Rr2_reg>, LessBy<Rr2_rel>> rr2_memo_;
  std::map<Gtt_rel, std::shared_ptr<Lazy_pair>, LessBy<Gtt_rel>> gtt_pair_memo_;
  std::map<Rr2_rel, std::shared_ptr<Lazy_pair>, LessBy<Rr2_rel>> pair_memo_;
  std::shared_ptr<const Rule_sets> shared_systems_;
  std::shared_ptr<const Tracked_reg> zero_;
  std::shared_ptr<Symbol_table> symbols_;
};

using Results = std::vector<Step_result>;
// Whether the language of a step's automaton is empty (builds it on first read, in the form the
// check builds).
bool step_language_empty(Check_env& env, const Tracked_reg& t);

using Check_result = std::optional<Step_result>;
// The premises of a step, in the order it names them.
using Premise_steps = std::vector<const Step_result*>;

// A step over `tracks` whose automaton is `reg`, and one whose automaton is built already.
Step_result step_of(const Formula& stated, std::vector<Nat> tracks, std::shared_ptr<Lazy_reg> reg);
Step_result built_step(const Formula& stated, std::vector<Nat> tracks, Tuple_reg reg);
// The ascending union of the premises' track variables.
std::vector<Nat> common_tracks(const Premise_steps& ps);
// The variables of [b, e), each one less (none is 0).
std::vector<Nat> shifted_tracks(std::vector<Nat>::const_iterator b,
                                std::vector<Nat>::const_iterator e);

// The automaton of the empty tuple alone (final state 0, the rule [] -> 0).
Tuple_reg zero_track_reg();
// No final states, no rules, no epsilon pairs.
Tuple_reg empty_tuple_reg();

// Frame helpers.
bool linear_separated_rule(const Term<>& l, const Term<>& r);
// The members of `sets` that are not empty, in order, followed by `tail`.
template <class S>
std::vector<S> filter_nonempty_sets(std::vector<S> tail, const std::vector<S>& sets) {
  std::vector<S> out;
  out.reserve(sets.size() + tail.size());
  for (const S& s : sets)
    if (!s.empty()) out.push_back(s);
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  return out;
}

// The loop body: the results extended by the step's record, or failure (which carries on).
std::optional<Results> check_step(Check_env& env, std::optional<Results> results, const Step& step);

// The nine inference checks; k is the step's index (the number of results so far).
Check_result check_irr1(Check_env& env, const Nat& k, const Formula& stated, const Rr1_rel& s,
                        const Nat& x);
Check_result check_irr2(Check_env& env, const Nat& k, const Formula& stated, const Rr2_rel& r,
                        const Nat& x, const Nat& y);
Check_result check_iand(Check_env& env, const Nat& k, const Formula& stated,
                        const std::vector<Nat>& ps, const Results& results);
Check_result check_ior(Check_env& env, const Nat& k, const Formula& stated,
                       const std::vector<Nat>& ps, const Results& results);
Check_result check_inot(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                        const Results& results);
Check_result check_iexists(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                           const Results& results);
Check_result check_innfplus(const Nat& k, const Formula& stated, const Nat& p,
                            const Results& results);
// Never accepted.
Check_result check_irename(const Nat& k, const Formula& stated, const Nat& p,
                           const std::vector<Nat>& vars, const Results& results);
Check_result check_irepl(const Nat& k, const Formula& stated, Equivalence e,
                         const std::vector<Nat>& nums, const Nat& p, const Results& results);

// ---- Track automata --------------------------------------------------------------------------

// f -> [some f]; (a, b) -> [a, b]; (a, b) -> [b, a]. States, epsilon pairs, finals unchanged.
Tuple_reg lift_rr1_reg(const Rr1_reg& a);
Tuple_reg lift_rr2_reg(const Rr2_reg& a);
Tuple_reg lift_rr2_reg_swapped(const Rr2_reg& a);
// The one-track automaton of the terms t with (t, t) accepted by A; D is the identity automaton.
Tuple_reg diagonal_reg(const Rr2_reg& a, const Rr2_reg& d);
// The automaton of the tuples of the tracks after the first that extend to a tuple of A
// (at least two tracks); trims before it erases the track.
Tuple_reg drop_first_track(const Tuple_reg& a);
// The tuples of n tracks over the signature that A rejects.
Tuple_reg negated_reg(const Signature& sig, const Nat& n, const Tuple_reg& a);

} // namespace quorlin::zep
