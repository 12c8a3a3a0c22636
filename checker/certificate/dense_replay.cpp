// What the parts of the dense replay share, and its IRR1, INot and IOr steps.
#include "checker/certificate/dense_replay.hpp"

#include "checker/automata/dense/forward_reduce.hpp"
#include "checker/automata/dense/reduce.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/relations/gtt_lookup.hpp"
#include "checker/relations/term_sets_dense.hpp"

#include "base/stats.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace quorlin::zep {

std::uint32_t track_count(const Tracked_reg& t) {
  return static_cast<std::uint32_t>(t.track_vars.size());
}

const Dense_ta& dense_of(const Dense_env& env, const Tracked_reg& t) {
  return t.reg->built_dense(env.symbols(), track_count(t));
}

std::vector<Conjunct> dense_operands(const Dense_env& env, const std::vector<Record>& ts) {
  std::vector<Conjunct> out;
  for (const auto& t : ts)
    out.push_back({&t->reg->get_dense(env.symbols(), track_count(*t)), &t->track_vars});
  return out;
}

Dense_ta reduced_operand(Dense_ta a) {
  // Below a few states the refinement costs more than the copies it could remove. It costs
  // about half a microsecond a rule: above about a million rules that is a second or more (1.1 s
  // on the 2.25M rules of a random ground NFP, 8 s on 16.5M rules of an orthogonal NFP), more
  // than the steps after it were seen to save on such automata. Automata whose states are all
  // told apart cost only the refinement, which stops once every state is a block of its own.
  constexpr std::uint32_t kSmall = 8;
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  if (a.rule_count() > kLarge) return a;
  if (a.states() >= kSmall) {
    stats::Scope scope("replay.reduce");
    a = dense::reduced(std::move(a));
    scope.size(a.states(), a.rule_count());
  }
  // Then from above, on term sets of moderate size: normal-form sets shrink by far the most there
  // (their states split within a round or two per level of the left sides). Relations were seen
  // to merge nothing (190k rules: a third of a second), and a chain of n states splits one state
  // a round: given up past a few rounds over the argument positions.
  constexpr std::uint64_t kForwardRounds = 6;
  constexpr std::size_t kForwardLarge = std::size_t{1} << 16;
  if (a.tracks() != 1 || a.states() < 3 || a.rule_count() > kForwardLarge) return a;
  stats::Scope scope("replay.reduce.forward");
  a = dense::forward_reduced(std::move(a), kForwardRounds * (a.all_args().size() + a.states()));
  scope.size(a.states(), a.rule_count());
  return a;
}

std::shared_ptr<const Dense_ta> dense_term_set(Check_env& env, const Rr1_rel& s) {
  std::optional<std::shared_ptr<const Dense_ta>>& slot = env.dense_set_slot(s);
  if (!slot)
    if (const std::shared_ptr<Lazy_reg>& lazy = env.lazy_set_slot(s))
      // Built from the step's record, and shared with it.
      slot = std::shared_ptr<const Dense_ta>(lazy, &lazy->get_dense(env.symbols(), 1));
  if (!slot) {
    stats::Scope scope("replay.irr1");
    std::optional<Dense_ta> f = build_rr1_dense(env.sig(), env.systems(), s, env.symbols());
    if (f) {
      slot = std::make_shared<const Dense_ta>(reduced_operand(std::move(*f)));
      scope.size((*slot)->states(), (*slot)->rule_count());
    } else {
      slot = std::shared_ptr<const Dense_ta>();
    }
  }
  return *slot;
}

namespace {

// An intersection of relations and products of term sets (rewriting restricted to normal forms,
// say) as the conjunction of its parts, each reduced before they are joined: the relations over
// both tracks, the sets of the products over their one track each (all terms left out). Absent
// (`invalid` false) when it has no relation part, which the dense dispatch then serves;
// `invalid` set for an invalid reference.
std::optional<Dense_ta> intersection_of_parts(Check_env& env, const Rr2_rel& r, bool& invalid) {
  static const std::vector<Nat> both{Nat(0), Nat(1)}, first{Nat(0)}, second{Nat(1)};
  std::vector<std::shared_ptr<const Dense_ta>> parts;
  std::vector<const std::vector<Nat>*> tracks;
  bool relation = false;
  std::vector<Rr2_rel> stack{r};
  while (!stack.empty() && !invalid) {
    const Rr2_rel e = stack.back();
    stack.pop_back();
    if (e.alt() == Rr2_alt::R2Inter) {
      stack.push_back(e.right());
      stack.push_back(e.left());
    } else if (e.alt() == Rr2_alt::R2Prod) {
      for (const auto& [set, on] :
           {std::make_pair(e.rr1_left(), &first), std::make_pair(e.rr1_right(), &second)}) {
        if (set == R1Terms()) continue;
        std::shared_ptr<const Dense_ta> a = dense_term_set(env, set);
        invalid = !a;
        if (invalid) break;
        parts.push_back(std::move(a));
        tracks.push_back(on);
      }
    } else {
      std::optional<Dense_ta> f =
          build_rr2_dense_any(env.sig(), env.systems(), e, env.symbols(), false);
      invalid = !f;
      if (f) parts.push_back(std::make_shared<const Dense_ta>(reduced_operand(std::move(*f))));
      tracks.push_back(&both);
      relation = true;
    }
  }
  if (invalid || !relation) return std::nullopt;
  stats::Scope scope("replay.relation.parts");
  std::vector<Conjunct> ops;
  for (std::size_t i = 0; i < parts.size(); ++i)
    ops.push_back(Conjunct{parts[i].get(), tracks[i]});
  return reduced_operand(conjunction_of(ops, {}));
}

} // namespace

std::shared_ptr<const Dense_ta> dense_relation(Check_env& env, const Rr2_rel& r, bool reversed) {
  // The inverses around the relation, peeled on a loop: a certificate's nesting is unbounded.
  Rr2_rel inner = r;
  while (inner.alt() == Rr2_alt::R2Inv) {
    inner = inner.arg();
    reversed = !reversed;
  }
  if (const std::shared_ptr<const Dense_ta>& known = env.dense_pair_slot(inner, reversed))
    return known;
  std::shared_ptr<const Dense_ta>& forwards = env.dense_pair_slot(inner, false);
  if (!forwards) {
    stats::Scope scope("replay.relation.operand");
    bool invalid = false;
    std::optional<Dense_ta> f =
        inner.alt() == Rr2_alt::R2Inter ? intersection_of_parts(env, inner, invalid) : std::nullopt;
    if (!f && !invalid)
      if (std::optional<Dense_ta> d =
              build_rr2_dense_any(env.sig(), env.systems(), inner, env.symbols(), false))
        f = reduced_operand(std::move(*d));
    if (!f) return nullptr;
    forwards = std::make_shared<const Dense_ta>(std::move(*f));
    scope.size(forwards->states(), forwards->rule_count());
  }
  if (reversed)
    env.dense_pair_slot(inner, true) =
        std::make_shared<const Dense_ta>(dense::swapped_tracks(*forwards));
  return env.dense_pair_slot(inner, reversed);
}

namespace {

// The complement of `src`'s language, built when first read; it keeps `src` as the step it
// negates. The subset construction runs on `src`'s quotient (same language): a projection keeps
// the copies of states its operands told apart by the dropped track (a two-rule system's WN:
// 681 states before, 45 after, 0.97 s of subsets before, 0.03 s after).
Record lazy_complement(Check_env& env, const Record& src) {
  auto reg =
      Lazy_reg::deferred(Lazy_reg::Deps{src->reg}, "replay.inot", [env = Dense_env(env), src]() {
        return dense::complement(env.signature(), reduced_operand(dense_of(env, *src)));
      });
  return std::make_shared<const Tracked_reg>(Tracked_reg{src->track_vars, std::move(reg), src});
}

} // namespace

namespace {

// The normal forms of a system as a step built only when read: whether they are empty needs only
// the constants (`normal_forms_empty`), and an existential over them asks nothing more.
Check_result lazy_normal_forms(Check_env& env, const Formula& stated, const Rr1_rel& s,
                               const Nat& x) {
  std::shared_ptr<Lazy_reg>& lazy = env.lazy_set_slot(s);
  if (!lazy) {
    // An invalid reference fails the step now, as building it would.
    std::optional<FSet<Trs_rule>> rules = gtt_index_lookup(env.systems(), s.refs());
    if (!rules) return std::nullopt;
    lazy = Lazy_reg::deferred({}, "replay.irr1", [env = Dense_env(env), s]() {
      return reduced_operand(*build_rr1_dense(env.sig, *env.systems, s, env.symbols()));
    });
    lazy->set_emptiness([sig = env.sig(), rules = std::move(*rules)]() {
      stats::Scope scope("replay.irr1.normal_forms_empty");
      return normal_forms_empty(sig, rules);
    });
  }
  return step_of(stated, {x}, lazy);
}

} // namespace

Check_result dense_irr1(Check_env& env, const Formula& stated, const Rr1_rel& s, const Nat& x) {
  // All terms but X is the negation of X's step, and so stays unbuilt until a step reads it: a
  // negation of it is X itself, and a conjunction subtracts X rather than build its complement
  // (the complement of a large set is a subset construction, often of most of the run).
  if (s.alt() == Rr1_alt::R1Diff && s.left() == R1Terms()) {
    stats::Scope scope("replay.irr1.all_but");
    std::shared_ptr<const Dense_ta> inner = dense_term_set(env, s.right());
    if (!inner) return std::nullopt;
    auto src = std::make_shared<const Tracked_reg>(
        Tracked_reg{{x}, std::make_shared<Lazy_reg>(std::move(inner))});
    return Step_result{stated, lazy_complement(env, src)};
  }
  if (s.alt() == Rr1_alt::R1NF && !env.dense_set_slot(s))
    return lazy_normal_forms(env, stated, s, x);
  std::shared_ptr<const Dense_ta> a = dense_term_set(env, s);
  if (!a) return std::nullopt;
  return step_of(stated, {x}, std::make_shared<Lazy_reg>(std::move(a)));
}

Step_result dense_inot(Check_env& env, const Formula& stated, const Record& src) {
  // The negation of a negation not built yet is the inner premise's language itself (every
  // track automaton accepts only tuples over the signature): it shares the inner premise's
  // record, so no complement is built twice and a conjunction not built yet stays one that a
  // later conjunction can plan with its own.
  if (src->negation_of && !src->reg->is_built()) {
    stats::Scope scope("replay.inot.double");
    return Step_result{stated, src->negation_of};
  }
  return Step_result{stated, lazy_complement(env, src)};
}

namespace {

// The premises once each (a premise named twice is used once; so is one step's automaton shared
// by two results), in their first order.
std::vector<Record> distinct_premises(const Premise_steps& ps) {
  std::vector<Record> out;
  std::unordered_set<const Tracked_reg*> seen;
  for (const Step_result* p : ps)
    if (seen.insert(p->tracked.get()).second) out.push_back(p->tracked);
  return out;
}

// The union of the premises over `tracks`, each premise taking any tuple on the tracks it misses.
Dense_ta disjunction(const Dense_env& env, const std::vector<Record>& prem,
                     const std::vector<Nat>& tracks) {
  std::vector<Dense_ta> parts;
  for (const auto& t : prem) {
    std::vector<Nat> missing;
    std::set_difference(tracks.begin(), tracks.end(), t->track_vars.begin(), t->track_vars.end(),
                        std::back_inserter(missing), LessBy<Nat>{});
    if (missing.empty()) {
      parts.push_back(dense::trim(dense_of(env, *t)));
      continue;
    }
    // That cylinder is the answer itself: nothing narrows the missing tracks.
    const Dense_ta all = dense::all_tuples(env.signature(), env.symbols(),
                                           static_cast<std::uint32_t>(missing.size()));
    parts.push_back(dense::join(dense_of(env, *t), t->track_vars, all, missing));
  }
  std::vector<const Dense_ta*> ptrs;
  for (const Dense_ta& f : parts)
    ptrs.push_back(&f);
  return dense::union_of(ptrs, env.symbols(), static_cast<std::uint32_t>(tracks.size()));
}

} // namespace

Step_result dense_ior(Check_env& env, const Formula& stated, const Premise_steps& ps) {
  std::vector<Record> prem = distinct_premises(ps);
  std::vector<Nat> tracks = common_tracks(ps);
  Lazy_reg::Deps deps;
  for (const auto& t : prem)
    deps.push_back(t->reg);
  auto reg =
      Lazy_reg::deferred(std::move(deps), "replay.ior", [env = Dense_env(env), prem, tracks]() {
        return disjunction(env, prem, tracks);
      });
  return step_of(stated, std::move(tracks), std::move(reg));
}

} // namespace quorlin::zep
