// The checks of the nine inferences.
#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/certificate/check.hpp"
#include "checker/certificate/normal_forms.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/tuple.hpp"

#include "base/stats.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace quorlin::zep {

namespace {

// The premise rule: p < k; then the result at position p.
const Step_result* premise(const Nat& k, const Nat& p, const Results& results) {
  if (!(p < k)) return nullptr;
  return &results[p.to_size()];
}

Step_result result(const Formula& stated, std::vector<Nat> tracks, std::shared_ptr<Lazy_reg> reg) {
  return Step_result{
      stated, std::make_shared<const Tracked_reg>(Tracked_reg{std::move(tracks), std::move(reg)})};
}

Step_result built(const Formula& stated, std::vector<Nat> tracks, Tuple_reg reg) {
  return result(stated, std::move(tracks), std::make_shared<Lazy_reg>(std::move(reg)));
}

// The premises of a list inference, after the index test of every entry in order.
std::optional<std::vector<const Step_result*>> premises(const Nat& k, const std::vector<Nat>& ps,
                                                        const Results& results) {
  std::vector<const Step_result*> out;
  out.reserve(ps.size());
  for (const Nat& p : ps) {
    const Step_result* r = premise(k, p, results);
    if (!r) return std::nullopt;
    out.push_back(r);
  }
  return out;
}

// stated is FAnd (or FOr) of the premises' formulas, in the order of ps.
bool states_list_of(const Formula& stated, Formula_alt alt,
                    const std::vector<const Step_result*>& ps) {
  if (stated.alt() != alt) return false;
  const auto list = stated.list();
  if (list.size() != ps.size()) return false;
  for (std::size_t i = 0; i < ps.size(); ++i)
    if (!detail::expr_equal(stated.node().kid(i).get(), &ps[i]->step_formula.node())) return false;
  return true;
}

// The ascending union of the premises' track variables.
std::vector<Nat> common_tracks(const std::vector<const Step_result*>& ps) {
  std::vector<Nat> all;
  for (const Step_result* p : ps)
    all.insert(all.end(), p->track_vars().begin(), p->track_vars().end());
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The automata of the premises aligned over their common tracks (built when first read).
using Combine = std::function<Tuple_reg(std::vector<Tuple_reg>)>;
std::shared_ptr<Lazy_reg> aligned_combination(const Signature& sig,
                                              const std::vector<const Step_result*>& ps,
                                              Combine combine) {
  Lazy_reg::Deps deps;
  std::vector<std::pair<Formula, std::shared_ptr<const Tracked_reg>>> sources;
  for (const Step_result* p : ps) {
    deps.push_back(p->tracked->reg);
    sources.emplace_back(p->step_formula, p->tracked);
  }
  return std::make_shared<Lazy_reg>(
      std::move(deps), [sig, sources = std::move(sources), combine = std::move(combine)]() {
        std::vector<Premise> prem;
        prem.reserve(sources.size());
        for (const auto& [f, t] : sources)
          prem.emplace_back(f, std::make_pair(t->track_vars, t->reg->built()));
        return combine(reg_of_ta_helper2(sig, prem).second);
      });
}

std::vector<Nat> shifted(std::vector<Nat>::const_iterator b, std::vector<Nat>::const_iterator e) {
  std::vector<Nat> out;
  out.reserve(static_cast<std::size_t>(e - b));
  for (; b != e; ++b)
    out.push_back(*b - Nat(1));
  return out;
}

std::uint32_t track_count(const Tracked_reg& t) {
  return static_cast<std::uint32_t>(t.track_vars.size());
}

// What a compact construction keeps of its check: builds may run after the check's environment
// is gone (a result read later), so they hold these by value.
struct Compact_env {
  Signature sig;
  std::shared_ptr<Symbol_table> table;
  std::shared_ptr<const Rule_sets> systems;
  explicit Compact_env(Check_env& env)
      : sig(env.sig()), table(env.symbols()), systems(env.shared_systems()) {}
  const Signature& signature() const noexcept { return sig; }
  const std::shared_ptr<Symbol_table>& symbols() const noexcept { return table; }
};

// The compact form of a premise's built automaton.
const Flat_ta& flat_of(const Compact_env& env, const Tracked_reg& t) {
  return t.reg->built_flat(env.symbols(), track_count(t));
}

// Conjunction operands of compact forms, built first where they are not yet.
std::vector<Flat_operand> operands(const Compact_env& env,
                                   const std::vector<std::shared_ptr<const Tracked_reg>>& ts) {
  std::vector<Flat_operand> out;
  for (const auto& t : ts)
    out.push_back({&t->reg->get_flat(env.symbols(), track_count(*t)), &t->track_vars});
  return out;
}

Step_result compact(const Formula& stated, std::vector<Nat> tracks, Flat_ta a,
                    std::optional<Pair_view> relation = std::nullopt) {
  return Step_result{stated,
                     std::make_shared<const Tracked_reg>(Tracked_reg{
                         std::move(tracks),
                         std::make_shared<Lazy_reg>(std::make_shared<const Flat_ta>(std::move(a))),
                         nullptr,
                         {},
                         std::move(relation)})};
}

// The premises once each (a premise named twice is used once; so is one step's automaton shared
// by two results), in their first order.
std::vector<std::shared_ptr<const Tracked_reg>>
distinct_premises(const std::vector<const Step_result*>& ps) {
  std::vector<std::shared_ptr<const Tracked_reg>> out;
  std::unordered_set<const Tracked_reg*> seen;
  for (const Step_result* p : ps)
    if (seen.insert(p->tracked.get()).second) out.push_back(p->tracked);
  return out;
}

// At most this many conjuncts are taken over from premises that are conjunctions themselves: a
// long chain of nested conjunctions copies bounded lists.
constexpr std::size_t kMaxConjuncts = 64;

// The conjuncts of a conjunction: each premise, or the conjuncts of a premise that is a compact
// conjunction not built yet (that premise is then built only if some step reads it itself), once
// each, in their first order.
std::vector<std::shared_ptr<const Tracked_reg>>
conjuncts_of(const std::vector<const Step_result*>& ps) {
  std::vector<std::shared_ptr<const Tracked_reg>> out;
  std::unordered_set<const Tracked_reg*> seen;
  auto add = [&](const std::shared_ptr<const Tracked_reg>& t) {
    if (seen.insert(t.get()).second) out.push_back(t);
  };
  for (const Step_result* p : ps) {
    const std::shared_ptr<const Tracked_reg>& t = p->tracked;
    if (!t->conjuncts.empty() && !t->reg->is_built() &&
        out.size() + t->conjuncts.size() <= kMaxConjuncts)
      for (const auto& c : t->conjuncts)
        add(c);
    else
      add(t);
  }
  return out;
}

// ---- Elimination of quantified tracks

using Record = std::shared_ptr<const Tracked_reg>;

// The record of `t` with every track variable one less (none is 0): the same automaton and
// relation, and the records it names (negated step, conjuncts) shifted alike one level deep;
// below that only the automata are kept (what a record names deeper only guides planning).
Record shifted_record(const Tracked_reg& t, int depth = 1) {
  Tracked_reg out{
      shifted(t.track_vars.begin(), t.track_vars.end()), t.reg, nullptr, {}, t.relation};
  if (depth > 0) {
    if (t.negation_of) out.negation_of = shifted_record(*t.negation_of, depth - 1);
    for (const Record& c : t.conjuncts)
      out.conjuncts.push_back(shifted_record(*c, depth - 1));
  }
  return std::make_shared<const Tracked_reg>(std::move(out));
}

// The track of a two-track relation record other than `w`.
const Nat& outer_track(const Tracked_reg& t, const Nat& w) {
  return t.track_vars[0] == w ? t.track_vars[1] : t.track_vars[0];
}

// Whether two relation records share exactly the track `w`, so that composing them through it
// leaves a relation between two distinct tracks.
bool composable(const Tracked_reg& x, const Tracked_reg& y, const Nat& w) {
  return x.relation && y.relation && !(outer_track(x, w) == outer_track(y, w));
}

// The composition through the track `w` of two composable relation records: the relation between
// their other tracks (returned ascending), read as exists w (x and y). Each operand is read from
// or towards w as the composition needs; of the two orders of composing, the one needing fewer
// inverses is taken, and the view says which way round the result is read.
std::pair<std::vector<Nat>, Pair_view> composed_relation(const Compact_env& env,
                                                         const Tracked_reg& x, const Tracked_reg& y,
                                                         const Nat& w) {
  const Tracked_reg* lo = &x;
  const Tracked_reg* hi = &y;
  if (outer_track(y, w) < outer_track(x, w)) std::swap(lo, hi);
  // Whether the record's relation must be inverted to read it from w to its other track.
  auto inverted_from_w = [&w](const Tracked_reg& t) {
    return t.relation->reversed != (t.track_vars[1] == w);
  };
  // lo's other track to w, then w to hi's: (lo ; hi), read straight; or (hi^-1 ; lo^-1) read
  // reversed.
  const bool inv_lo = inverted_from_w(*lo), inv_hi = inverted_from_w(*hi);
  const bool straight = static_cast<int>(!inv_lo) + static_cast<int>(inv_hi) <= 1;
  std::shared_ptr<Lazy_pair> first = (straight ? lo : hi)->relation->pair;
  std::shared_ptr<Lazy_pair> second = (straight ? hi : lo)->relation->pair;
  const bool inv_first = straight ? !inv_lo : !inv_hi;
  const bool inv_second = straight ? inv_hi : inv_lo;
  const std::vector<Nat> tracks{outer_track(*lo, w), outer_track(*hi, w)};
  // Two transducer relations compose as the relation of the composed transducer, which is
  // often far smaller built with its epsilon pairs; that form is kept beside the composition.
  std::optional<Gtt_rel> gtt;
  std::shared_ptr<Lazy_pair> with_epsilons;
  if (first->gtt() && second->gtt()) {
    auto oriented = [](const Gtt_rel& g, bool inverted) { return inverted ? GInv(g) : g; };
    gtt = GComp(oriented(*first->gtt(), inv_first), oriented(*second->gtt(), inv_second));
    if (first->with_epsilons() || second->with_epsilons())
      with_epsilons = transducer_pair_with_epsilons(env.sig, env.systems, *gtt);
  }
  auto pair = std::make_shared<Lazy_pair>(
      Lazy_pair::Deps{first, second},
      [sig = env.sig, first, second, inv_first, inv_second]() {
        const Rr2_reg& a = first->built();
        const Rr2_reg& b = second->built();
        return rr2_composition(sig, inv_first ? inverse_reg(a) : a,
                               inv_second ? inverse_reg(b) : b);
      },
      std::move(gtt), std::move(with_epsilons));
  return {tracks, Pair_view{std::move(pair), !straight}};
}

// The record of a relation over `tracks` (ascending) whose track automaton is built when read.
Record relation_record(const Compact_env& env, std::vector<Nat> tracks, Pair_view view) {
  auto reg = Lazy_reg::compact({}, [table = env.symbols(), view]() {
    stats::Scope scope("relation");
    Flat_ta out = flat_of_rr2_reg(view.pair->get(), view.reversed, table);
    scope.size(out.states, out.rule_count());
    return out;
  });
  return std::make_shared<const Tracked_reg>(
      Tracked_reg{std::move(tracks), std::move(reg), nullptr, {}, std::move(view)});
}

// A with every rule once: a projection makes many rules equal (the terms related to anything,
// once per related term), and a join with the copies multiplies them.
Flat_ta distinct_rules(const Flat_ta& a) {
  std::vector<std::uint32_t> order(a.rule_count());
  for (std::uint32_t r = 0; r < order.size(); ++r)
    order[r] = r;
  // Rules by target, then symbols, then arguments.
  auto less = [&a](std::uint32_t x, std::uint32_t y) {
    if (a.targets[x] != a.targets[y]) return a.targets[x] < a.targets[y];
    const std::uint32_t* sx = a.sym(x);
    const std::uint32_t* sy = a.sym(y);
    if (!std::equal(sx, sx + a.tracks, sy))
      return std::lexicographical_compare(sx, sx + a.tracks, sy, sy + a.tracks);
    return std::lexicographical_compare(a.args_of(x), a.args_of(x) + a.arity(x), a.args_of(y),
                                        a.args_of(y) + a.arity(y));
  };
  std::sort(order.begin(), order.end(), less);
  order.erase(
      std::unique(order.begin(), order.end(),
                  [&less](std::uint32_t x, std::uint32_t y) { return !less(x, y) && !less(y, x); }),
      order.end());
  if (order.size() == a.rule_count()) return a;
  std::sort(order.begin(), order.end());
  Flat_ta out(a.table, a.tracks);
  out.states = a.states;
  for (std::uint32_t r : order)
    out.add_rule(a.sym(r), a.args_of(r), a.arity(r), a.targets[r]);
  out.finals = a.finals;
  return out;
}

// A's tuples with the track at position i removed (A has at least two tracks), every rule once.
Flat_ta flat_drop_track(const Flat_ta& a, std::size_t i) {
  if (i == 0) return distinct_rules(flat_drop_first_track(a));
  Flat_ta moved = a;
  for (std::size_t r = 0; r < moved.rule_count(); ++r) {
    std::uint32_t* sym = moved.syms.data() + r * moved.tracks;
    std::rotate(sym, sym + i, sym + i + 1);
  }
  return distinct_rules(flat_drop_first_track(moved));
}

// How a conjunction's conjuncts mention one track: the positive ones (by index, the first two)
// and whether a subtracted one does.
struct Mention {
  Nat track;
  std::size_t count = 0;
  std::size_t first = 0, second = 0;
  bool subtracted = false;
};

std::vector<Mention> mentions(const std::vector<Record>& pos, const std::vector<Record>& neg) {
  std::vector<Mention> out;
  auto at = [&out](const Nat& x) -> Mention& {
    for (Mention& m : out)
      if (m.track == x) return m;
    out.push_back(Mention{x});
    return out.back();
  };
  for (std::size_t i = 0; i < pos.size(); ++i)
    for (const Nat& x : pos[i]->track_vars) {
      Mention& m = at(x);
      (m.count == 0 ? m.first : m.second) = i;
      ++m.count;
    }
  for (const Record& t : neg)
    for (const Nat& x : t->track_vars)
      at(x).subtracted = true;
  return out;
}

bool built_language_empty(const Compact_env& env, const Tracked_reg& t) {
  return flat_empty(t.reg->get_flat(env.symbols(), track_count(t)));
}

// The work a difference of two relations may do, per rule and epsilon pair of its operands.
constexpr std::uint64_t kRelationDifferenceWork = 32;

// Whether one relation minus another on the same two tracks is empty, asked of the relations
// themselves, in the forms that keep epsilon pairs where they have them (composed transducers:
// the compact form has no epsilon pairs, and closing them copies rules along them). Absent for
// any other shape, when neither has such a form, or when the search outgrows its budget: the
// planned conjunction then answers.
std::optional<bool> relation_difference_empty(const std::vector<Record>& pos,
                                              const std::vector<Record>& neg) {
  if (pos.size() != 1 || neg.size() != 1) return std::nullopt;
  const Tracked_reg& p = *pos[0];
  const Tracked_reg& n = *neg[0];
  if (!p.relation || !n.relation || p.track_vars.size() != 2 || p.track_vars != n.track_vars)
    return std::nullopt;
  const auto& pe = p.relation->pair->with_epsilons();
  const auto& ne = n.relation->pair->with_epsilons();
  if (!pe && !ne) return std::nullopt;
  stats::Scope scope("relation.difference");
  const Rr2_reg& a = (pe ? pe : p.relation->pair)->get();
  const Rr2_reg& b = (ne ? ne : n.relation->pair)->get();
  // Both read in the order of the tracks. The subset construction of a relation with epsilon
  // pairs can meet sets that grow with every state of a long epsilon chain, where the closed form
  // has one state for all of them: past a budget proportional to the two automata, the planned
  // conjunction answers instead (a witness found first ends the search early either way).
  const std::uint64_t limit = kRelationDifferenceWork * (a.ta.rules.size() + a.ta.eps.size() +
                                                         b.ta.rules.size() + b.ta.eps.size() + 1);
  const std::optional<bool> empty = p.relation->reversed == n.relation->reversed
                                        ? rr2_difference_empty_within(a, b, limit)
                                        : rr2_difference_empty_within(a, inverse_reg(b), limit);
  if (!empty) stats::Scope("relation.difference.over_budget"); // counted in statistics builds
  return empty;
}

// Whether the conjunction of `pos` minus `neg` is empty. That is whether its existential closure
// is false, so first, as long as one applies: a positive conjunct without tracks is a truth value;
// a track that one positive conjunct alone mentions is projected away from it; a track that
// exactly two positive relation conjuncts mention, and nothing else, is eliminated by composing
// them. The planned conjunction then runs on what is left. Conjuncts are built here, never asked
// for their own emptiness tests: those may run this again, and nesting must not recurse.
bool eliminated_conjunction_empty(const Compact_env& env, std::vector<Record> pos,
                                  const std::vector<Record>& neg) {
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < pos.size() && !changed; ++i)
      if (pos[i]->track_vars.empty()) {
        if (built_language_empty(env, *pos[i])) return true;
        pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    if (changed) continue;
    const std::vector<Mention> ms = mentions(pos, neg);
    for (const Mention& m : ms) {
      if (m.subtracted || m.count != 1) continue;
      const Record t = pos[m.first];
      const std::vector<Nat>& vs = t->track_vars;
      if (vs.size() == 1) {
        if (built_language_empty(env, *t)) return true;
        pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(m.first));
      } else {
        stats::Scope scope("iand.eliminate.project");
        const auto i =
            static_cast<std::size_t>(std::find(vs.begin(), vs.end(), m.track) - vs.begin());
        std::vector<Nat> rest = vs;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        Flat_ta out = flat_drop_track(t->reg->get_flat(env.symbols(), track_count(*t)), i);
        scope.size(out.states, out.rule_count());
        pos[m.first] = std::make_shared<const Tracked_reg>(Tracked_reg{
            std::move(rest),
            std::make_shared<Lazy_reg>(std::make_shared<const Flat_ta>(std::move(out)))});
      }
      changed = true;
      break;
    }
    if (changed) continue;
    for (const Mention& m : ms) {
      if (m.subtracted || m.count != 2 || !composable(*pos[m.first], *pos[m.second], m.track))
        continue;
      auto [tracks, view] = composed_relation(env, *pos[m.first], *pos[m.second], m.track);
      pos[m.first] = relation_record(env, std::move(tracks), std::move(view));
      pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(m.second));
      changed = true;
      break;
    }
  }
  if (const std::optional<bool> e = relation_difference_empty(pos, neg)) return *e;
  // Nothing positive is left: every subtracted conjunct was a truth value.
  if (pos.empty())
    return std::any_of(neg.begin(), neg.end(),
                       [&env](const Record& t) { return !built_language_empty(env, *t); });
  return flat_conjunction_empty(operands(env, pos), operands(env, neg));
}

// The conjunction on the compact form, planned over all its conjuncts: every negated conjunct
// whose automaton is not built yet and whose tracks the positive ones cover is subtracted (its
// complement is never built for this step); the rest are joined (flat_conjunction chooses the
// order).
std::shared_ptr<const Tracked_reg>
conjunction_record(const Compact_env& env,
                   std::vector<std::shared_ptr<const Tracked_reg>> conjuncts,
                   std::vector<Nat> tracks) {
  std::vector<std::shared_ptr<const Tracked_reg>> pos, neg;
  for (const auto& t : conjuncts)
    (t->negation_of && !t->reg->is_built() ? neg : pos).push_back(t);
  std::vector<Nat> covered;
  for (const auto& t : pos)
    covered.insert(covered.end(), t->track_vars.begin(), t->track_vars.end());
  std::sort(covered.begin(), covered.end(), LessBy<Nat>{});
  std::vector<std::shared_ptr<const Tracked_reg>> subtract;
  for (const auto& t : neg) {
    const bool inside =
        !pos.empty() && std::includes(covered.begin(), covered.end(), t->track_vars.begin(),
                                      t->track_vars.end(), LessBy<Nat>{});
    (inside ? subtract : pos).push_back(inside ? t->negation_of : t);
  }
  Lazy_reg::Deps deps;
  for (const auto& t : pos)
    deps.push_back(t->reg);
  for (const auto& t : subtract)
    deps.push_back(t->reg);
  auto reg = Lazy_reg::compact(std::move(deps), [env, pos, subtract]() {
    stats::Scope scope("iand");
    Flat_ta out = flat_conjunction(operands(env, pos), operands(env, subtract));
    scope.size(out.states, out.rule_count());
    return out;
  });
  // Often only whether the conjunction is empty is asked (a closed formula's quantifiers project
  // it away): its last difference then need not be built.
  reg->set_emptiness([env, pos = std::move(pos), subtract = std::move(subtract)]() {
    stats::Scope scope("iand.emptiness");
    return eliminated_conjunction_empty(env, pos, subtract);
  });
  return std::make_shared<const Tracked_reg>(
      Tracked_reg{std::move(tracks), std::move(reg), nullptr, std::move(conjuncts)});
}

std::shared_ptr<const Tracked_reg> compact_conjunction(Check_env& env,
                                                       const std::vector<const Step_result*>& ps) {
  return conjunction_record(Compact_env(env), conjuncts_of(ps), common_tracks(ps));
}

// ---- Track removal without building the conjunction

// Whether A accepts anything, as a zero-track automaton.
Flat_ta flat_truth(const Flat_ta& a) {
  Flat_ta out(a.table, 0);
  if (flat_empty(a)) return out;
  out.states = 1;
  out.add_rule(nullptr, nullptr, 0, 0);
  out.finals = {0};
  return out;
}

// exists x0 of a compact conjunction not built yet, as a conjunction of what does not mention
// track 0 with what replaces the conjuncts that do: the projection of the one positive conjunct
// that mentions it, or the composition of the two relation conjuncts that mention it. Null when
// neither applies. Nothing is built and no emptiness is asked here: the result answers for its
// own emptiness (its tests eliminate further), so the premise's, often the costlier question, is
// never needed.
Record eliminated_exists(Check_env& env, const Record& src) {
  if (src->conjuncts.empty() || src->reg->is_built()) return nullptr;
  const Nat zero(0);
  std::vector<Record> with0, conj;
  for (const Record& c : src->conjuncts)
    if (!c->track_vars.empty() && c->track_vars.front() == zero)
      with0.push_back(c);
    else
      conj.push_back(shifted_record(*c));
  const Compact_env cenv(env);
  if (with0.size() == 1 && !(with0[0]->negation_of && !with0[0]->reg->is_built())) {
    const Record t = with0[0];
    auto reg = Lazy_reg::compact(Lazy_reg::Deps{t->reg}, [cenv, t]() {
      stats::Scope scope("iexists");
      const Flat_ta& a = flat_of(cenv, *t);
      Flat_ta out = a.tracks == 1 ? flat_truth(a) : flat_drop_track(a, 0);
      scope.size(out.states, out.rule_count());
      return out;
    });
    conj.insert(conj.begin(),
                std::make_shared<const Tracked_reg>(Tracked_reg{
                    shifted(t->track_vars.begin() + 1, t->track_vars.end()), std::move(reg)}));
  } else if (with0.size() == 2 && composable(*with0[0], *with0[1], zero)) {
    auto [tracks, view] = composed_relation(cenv, *with0[0], *with0[1], zero);
    conj.insert(conj.begin(),
                relation_record(cenv, shifted(tracks.begin(), tracks.end()), std::move(view)));
  } else {
    return nullptr;
  }
  if (conj.size() == 1) return conj.front();
  return conjunction_record(cenv, std::move(conj),
                            shifted(src->track_vars.begin() + 1, src->track_vars.end()));
}

// The disjunction on the compact form: every premise over the missing tracks takes any tuple
// there (that cylinder is the answer itself), then the union.
std::shared_ptr<Lazy_reg> compact_disjunction(Check_env& env,
                                              const std::vector<const Step_result*>& ps,
                                              std::vector<Nat> tracks) {
  const std::vector<std::shared_ptr<const Tracked_reg>> prem = distinct_premises(ps);
  Lazy_reg::Deps deps;
  for (const auto& t : prem)
    deps.push_back(t->reg);
  return Lazy_reg::compact(
      std::move(deps), [env = Compact_env(env), prem, tracks = std::move(tracks)]() {
        stats::Scope scope("ior");
        std::vector<Flat_ta> parts;
        for (const auto& t : prem) {
          std::vector<Nat> missing;
          std::set_difference(tracks.begin(), tracks.end(), t->track_vars.begin(),
                              t->track_vars.end(), std::back_inserter(missing), LessBy<Nat>{});
          if (missing.empty()) {
            parts.push_back(flat_trim(flat_of(env, *t)));
            continue;
          }
          const Flat_ta all = flat_all_tuples(env.signature(), env.symbols(),
                                              static_cast<std::uint32_t>(missing.size()));
          parts.push_back(flat_join(flat_of(env, *t), t->track_vars, all, missing));
        }
        std::vector<const Flat_ta*> ptrs;
        for (const Flat_ta& f : parts)
          ptrs.push_back(&f);
        Flat_ta out = flat_union(ptrs, env.symbols(), static_cast<std::uint32_t>(tracks.size()));
        scope.size(out.states, out.rule_count());
        return out;
      });
}

// A conjunct of a binary relation over the step's variables x and y: a term set on one of them,
// or a relation over both (`swapped`: the relation holds of (y, x)).
struct Relation_part {
  bool is_set;
  Rr1_rel set;
  Rr2_rel rel;
  bool swapped;
};

// The relation as a conjunction of parts: a product of two term sets is a set on each variable,
// an inverse swaps the variables, an intersection conjoins its operands' parts. Empty when the
// relation holds no product below inverses and intersections (then nothing is gained).
std::vector<Relation_part> relation_parts(const Rr2_rel& r) {
  std::vector<Relation_part> out;
  bool product = false;
  std::vector<std::pair<Rr2_rel, bool>> stack{{r, false}};
  while (!stack.empty()) {
    const auto [e, swapped] = stack.back();
    stack.pop_back();
    switch (e.alt()) {
    case Rr2_alt::R2Prod:
      product = true;
      out.push_back({true, e.rr1_left(), e, swapped});
      out.push_back({true, e.rr1_right(), e, !swapped});
      break;
    case Rr2_alt::R2Inv:
      stack.emplace_back(e.arg(), !swapped);
      break;
    case Rr2_alt::R2Inter:
      stack.emplace_back(e.right(), swapped);
      stack.emplace_back(e.left(), swapped);
      break;
    default:
      out.push_back({false, Rr1_rel(), e, swapped});
    }
  }
  if (!product) out.clear();
  return out;
}

// An IRR2 step whose relation is a product of term sets (possibly under inverses and
// intersections), for distinct variables: its record keeps the parts as the conjuncts of a
// conjunction not built yet, so that a conjunction naming the step joins each set with what
// shares its variable (a set on x with a relation over x and y, never with a set on y alone).
// The step's own automaton is the conjunction of the parts, built if a step reads it. No value
// when some part's construction fails (the step has no result); nullopt inside when the relation
// is not of that form.
std::optional<std::optional<Step_result>> split_relation(Check_env& env, const Formula& stated,
                                                         const Rr2_rel& r, const Nat& x,
                                                         const Nat& y) {
  const std::vector<Relation_part> parts = relation_parts(r);
  if (parts.empty()) return std::nullopt;
  // Equal parts share one automaton (and one conjunct when they lie on the same variables).
  std::map<Rr1_rel, std::shared_ptr<Lazy_reg>, LessBy<Rr1_rel>> sets;
  std::map<std::pair<Rr2_rel, bool>, std::shared_ptr<Lazy_reg>, LessBy<std::pair<Rr2_rel, bool>>>
      rels;
  std::set<std::pair<const Lazy_reg*, bool>> seen;
  std::vector<std::shared_ptr<const Tracked_reg>> conjuncts;
  Lazy_reg::Deps deps;
  bool all_sets = true;
  std::vector<Nat> both = x < y ? std::vector<Nat>{x, y} : std::vector<Nat>{y, x};
  for (const Relation_part& p : parts) {
    std::shared_ptr<Lazy_reg> reg;
    std::vector<Nat> tracks;
    if (p.is_set) {
      auto it = sets.find(p.set);
      if (it == sets.end()) {
        const std::optional<Rr1_reg>& a = env.rr1_reg(p.set);
        if (!a) return std::optional<Step_result>{};
        stats::Scope scope("irr2.set");
        Flat_ta f = flat_of_rr1_reg(*a, env.symbols());
        scope.size(f.states, f.rule_count());
        it = sets.emplace(p.set,
                          std::make_shared<Lazy_reg>(std::make_shared<const Flat_ta>(std::move(f))))
                 .first;
      }
      reg = it->second;
      tracks = {p.swapped ? y : x};
    } else {
      all_sets = false;
      // Over the ascending tracks (x, y) or (y, x): the pair is reversed when exactly one of
      // the part's swap and the variables' order does it.
      const bool reversed = p.swapped != (y < x);
      auto it = rels.find({p.rel, reversed});
      if (it == rels.end()) {
        const std::optional<Rr2_reg>& a = env.rr2_reg(p.rel);
        if (!a) return std::optional<Step_result>{};
        stats::Scope scope("irr2");
        Flat_ta f = flat_of_rr2_reg(*a, reversed, env.symbols());
        scope.size(f.states, f.rule_count());
        it = rels.emplace(std::make_pair(p.rel, reversed),
                          std::make_shared<Lazy_reg>(std::make_shared<const Flat_ta>(std::move(f))))
                 .first;
      }
      reg = it->second;
      tracks = both;
    }
    if (!seen.insert({reg.get(), tracks.front() == y}).second) continue;
    deps.push_back(reg);
    conjuncts.push_back(
        std::make_shared<const Tracked_reg>(Tracked_reg{std::move(tracks), std::move(reg)}));
  }
  auto reg = Lazy_reg::compact(deps, [env = Compact_env(env), conjuncts]() {
    stats::Scope scope("irr2.product");
    const std::vector<Flat_operand> ops = operands(env, conjuncts);
    // Two sets are simply multiplied; the planned conjunction would also test the first for
    // emptiness and the product after it.
    Flat_ta out = ops.size() == 2
                      ? flat_join(*ops[0].ta, *ops[0].tracks, *ops[1].ta, *ops[1].tracks)
                      : flat_conjunction(ops, {});
    scope.size(out.states, out.rule_count());
    return out;
  });
  // A product of one set per variable is empty exactly when one of them is; two sets on one
  // variable may be disjoint although neither is empty, so then the conjunction decides.
  const bool one_set_each = all_sets && conjuncts.size() == 2 &&
                            !(conjuncts[0]->track_vars.front() == conjuncts[1]->track_vars.front());
  reg->set_emptiness([env = Compact_env(env), conjuncts, one_set_each]() {
    for (const auto& c : conjuncts)
      if (c->reg->language_empty()) return true;
    return one_set_each ? false : flat_conjunction_empty(operands(env, conjuncts), {});
  });
  return std::optional<Step_result>{
      Step_result{stated, std::make_shared<const Tracked_reg>(Tracked_reg{
                              std::move(both), std::move(reg), nullptr, std::move(conjuncts)})}};
}

} // namespace

// ---- IRR1, IRR2
// -----------------------------------------------------------------------------------

Check_result check_irr1(Check_env& env, const Nat&, const Formula& stated, const Rr1_rel& s,
                        const Nat& x) {
  if (stated.alt() != Formula_alt::FRR1) return std::nullopt;
  if (!equal_rr1_rel(stated.rr1(), s)) return std::nullopt;
  if (!(stated.var() == x)) return std::nullopt;
  const std::optional<Rr1_reg>& a = env.rr1_reg(s);
  if (!a) return std::nullopt;
  if (env.compact()) {
    stats::Scope scope("irr1");
    Flat_ta f = flat_of_rr1_reg(*a, env.symbols());
    scope.size(f.states, f.rule_count());
    return compact(stated, {x}, std::move(f));
  }
  return built(stated, {x}, lift_rr1_reg(*a));
}

Check_result check_irr2(Check_env& env, const Nat&, const Formula& stated, const Rr2_rel& r,
                        const Nat& x, const Nat& y) {
  if (stated.alt() != Formula_alt::FRR2) return std::nullopt;
  if (!equal_rr2_rel(stated.rr2(), r)) return std::nullopt;
  if (!(stated.var1() == x)) return std::nullopt;
  if (!(stated.var2() == y)) return std::nullopt;
  if (env.compact() && !(x == y))
    if (auto split = split_relation(env, stated, r, x, y)) return *split;
  // The step of a relation whose pair automaton is built when read.
  auto relation_step = [&](std::shared_ptr<Lazy_pair> pair) {
    return Step_result{stated,
                       relation_record(Compact_env(env),
                                       x < y ? std::vector<Nat>{x, y} : std::vector<Nat>{y, x},
                                       Pair_view{std::move(pair), y < x})};
  };
  if (env.compact() && !(x == y) && r.alt() == Rr2_alt::R2Comp) {
    const std::optional<Gtt_rel> f = gtt_parallel_form(r.left());
    const std::optional<Gtt_rel> g = gtt_parallel_form(r.right());
    if (f && g) {
      // A composition of two transducer relations: that of the composed transducer, kept in
      // its form with epsilon pairs beside the composition of the two pair automata.
      std::shared_ptr<Lazy_pair> first = env.gtt_parallel_pair(*f);
      std::shared_ptr<Lazy_pair> second = env.gtt_parallel_pair(*g);
      if (!first || !second) return std::nullopt;
      const Gtt_rel c = GComp(*f, *g);
      std::shared_ptr<Lazy_pair>& pair = env.pair_slot(r);
      if (!pair)
        pair = std::make_shared<Lazy_pair>(
            Lazy_pair::Deps{first, second},
            [sig = env.sig(), first, second]() {
              return rr2_composition(sig, first->built(), second->built());
            },
            c,
            first->with_epsilons() || second->with_epsilons()
                ? transducer_pair_with_epsilons(env.sig(), env.shared_systems(), c)
                : nullptr);
      return relation_step(pair);
    }
  }
  if (env.compact() && !(x == y))
    if (const std::optional<Gtt_rel> g = gtt_parallel_form(r)) {
      // A transducer relation: its pair automaton is built only if read, since a quantifier over
      // a track it shares may compose it with another one's transducer instead.
      std::shared_ptr<Lazy_pair> pair = env.gtt_parallel_pair(*g);
      if (!pair) return std::nullopt;
      return relation_step(std::move(pair));
    }
  const std::optional<Rr2_reg>& a = env.rr2_reg(r);
  if (!a) return std::nullopt;
  if (env.compact() && !(x == y)) {
    stats::Scope scope("irr2");
    Flat_ta f = flat_of_rr2_reg(*a, y < x, env.symbols());
    scope.size(f.states, f.rule_count());
    return compact(stated, x < y ? std::vector<Nat>{x, y} : std::vector<Nat>{y, x}, std::move(f),
                   Pair_view{std::make_shared<Lazy_pair>(*a), y < x});
  }
  if (x < y) return built(stated, {x, y}, lift_rr2_reg(*a));
  if (y < x) return built(stated, {y, x}, lift_rr2_reg_swapped(*a));
  const std::optional<Rr2_reg>& d = env.identity_reg();
  if (!d) return std::nullopt;
  return built(stated, {x}, diagonal_reg(*a, *d));
}

// ---- IAnd, IOr
// --------------------------------------------------------------------------------------

Check_result check_iand(Check_env& env, const Nat& k, const Formula& stated,
                        const std::vector<Nat>& ps, const Results& results) {
  auto prem = premises(k, ps, results);
  if (!prem) return std::nullopt;
  if (!states_list_of(stated, Formula_alt::FAnd, *prem)) return std::nullopt;
  if (prem->empty()) return Step_result{stated, env.zero_track_result()};
  if (env.compact()) return Step_result{stated, compact_conjunction(env, *prem)};
  return result(stated, common_tracks(*prem),
                aligned_combination(env.sig(), *prem, [](std::vector<Tuple_reg> ext) {
                  // The element just taken is the first operand, the product so far the second.
                  Tuple_reg first = std::move(ext.front());
                  ext.erase(ext.begin());
                  return product_reg(first, ext);
                }));
}

Check_result check_ior(Check_env& env, const Nat& k, const Formula& stated,
                       const std::vector<Nat>& ps, const Results& results) {
  auto prem = premises(k, ps, results);
  if (!prem) return std::nullopt;
  if (!states_list_of(stated, Formula_alt::FOr, *prem)) return std::nullopt;
  if (prem->empty()) return built(stated, {}, empty_tuple_reg());
  if (env.compact())
    return result(stated, common_tracks(*prem),
                  compact_disjunction(env, *prem, common_tracks(*prem)));
  return result(stated, common_tracks(*prem),
                aligned_combination(env.sig(), *prem, [](std::vector<Tuple_reg> ext) {
                  return union_reg(empty_tuple_reg(), ext);
                }));
}

// ---- INot
// -----------------------------------------------------------------------------------------

Check_result check_inot(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                        const Results& results) {
  const Step_result* pr = premise(k, p, results);
  if (!pr) return std::nullopt;
  if (stated.alt() != Formula_alt::FNot || !(stated.body() == pr->step_formula))
    return std::nullopt;
  const std::shared_ptr<const Tracked_reg> src = pr->tracked;
  const Nat n(src->track_vars.size());
  if (env.compact()) {
    // The negation of a negation not built yet is the inner premise's language itself (every
    // track automaton accepts only tuples over the signature): it shares the inner premise's
    // record, so no complement is built twice and a conjunction not built yet stays one that a
    // later conjunction can plan with its own.
    if (src->negation_of && !src->reg->is_built()) return Step_result{stated, src->negation_of};
    auto reg = Lazy_reg::compact(Lazy_reg::Deps{src->reg}, [env = Compact_env(env), src]() {
      stats::Scope scope("inot");
      Flat_ta out = flat_complement(env.signature(), flat_of(env, *src));
      scope.size(out.states, out.rule_count());
      return out;
    });
    return Step_result{stated, std::make_shared<const Tracked_reg>(
                                   Tracked_reg{src->track_vars, std::move(reg), src})};
  }
  auto reg = std::make_shared<Lazy_reg>(Lazy_reg::Deps{src->reg}, [sig = env.sig(), n, src]() {
    return negated_reg(sig, n, src->reg->built());
  });
  return result(stated, src->track_vars, std::move(reg));
}

// ---- IExists
// --------------------------------------------------------------------------------------

Check_result check_iexists(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                           const Results& results) {
  const Step_result* pr = premise(k, p, results);
  if (!pr) return std::nullopt;
  if (stated.alt() != Formula_alt::FExists || !(stated.body() == pr->step_formula))
    return std::nullopt;
  const std::shared_ptr<const Tracked_reg>& src = pr->tracked;
  const std::vector<Nat>& vs = src->track_vars;
  if (vs.empty()) return Step_result{stated, src};
  // Over a conjunction not built yet, the track is eliminated first: the premise's emptiness is
  // then never asked (an empty premise gives an empty result over the remaining tracks, which
  // stands for the same formula as the empty result without tracks).
  if (env.compact() && vs.front().is_zero() && vs.size() > 1)
    if (Record r = eliminated_exists(env, src)) return Step_result{stated, std::move(r)};
  if (step_language_empty(env, *src)) return built(stated, {}, empty_tuple_reg());
  if (!vs.front().is_zero()) {
    if (env.compact()) return Step_result{stated, shifted_record(*src)};
    return result(stated, shifted(vs.begin(), vs.end()), src->reg);
  }
  if (vs.size() == 1) return Step_result{stated, env.zero_track_result()};
  if (env.compact()) {
    auto reg = Lazy_reg::compact(Lazy_reg::Deps{src->reg}, [env = Compact_env(env), src]() {
      stats::Scope scope("iexists");
      Flat_ta out = flat_drop_first_track(flat_of(env, *src));
      scope.size(out.states, out.rule_count());
      return out;
    });
    reg->set_empty_as(src->reg);
    return result(stated, shifted(vs.begin() + 1, vs.end()), std::move(reg));
  }
  auto reg = std::make_shared<Lazy_reg>(Lazy_reg::Deps{src->reg},
                                        [src]() { return drop_first_track(src->reg->built()); });
  return result(stated, shifted(vs.begin() + 1, vs.end()), std::move(reg));
}

// ---- INNFPlus, IRename, IRepl
// ---------------------------------------------------------------------

Check_result check_innfplus(const Nat& k, const Formula& stated, const Nat& p,
                            const Results& results) {
  const Step_result* pr = premise(k, p, results);
  if (!pr) return std::nullopt;
  const Form_list_aci mine = formula_normal_form(stated);
  const Form_list_aci theirs = formula_normal_form(pr->step_formula);
  if (!equal_form_list_aci(mine, theirs)) return std::nullopt;
  return Step_result{stated, pr->tracked};
}

Check_result check_irename(const Nat&, const Formula&, const Nat&, const std::vector<Nat>&,
                           const Results&) {
  return std::nullopt;
}

Check_result check_irepl(const Nat&, const Formula&, Equivalence, const std::vector<Nat>&,
                         const Nat&, const Results&) {
  return std::nullopt;
}

} // namespace quorlin::zep
