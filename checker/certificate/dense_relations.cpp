// The dense replay's relation steps: a relation of two distinct variables is kept as a relation
// record (a transducer relation, or a composition of two, is built only if read, since a
// quantifier may compose it with another one's transducer instead), and a product of term sets
// is split into a set on each variable.
#include "checker/certificate/dense_relations.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/certificate/dense_compositions.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/pair_ops.hpp"

#include <map>
#include <set>
#include <utility>

namespace quorlin::zep {

namespace {

// The track of a two-track relation record other than `w`.
const Nat& outer_track(const Tracked_reg& t, const Nat& w) {
  return t.track_vars[0] == w ? t.track_vars[1] : t.track_vars[0];
}

} // namespace

bool composable(const Tracked_reg& x, const Tracked_reg& y, const Nat& w) {
  return x.relation && y.relation && !(outer_track(x, w) == outer_track(y, w));
}

// Each operand is read from or towards w as the composition needs; of the two orders of
// composing, the one needing fewer inverses is taken, and the view says which way round the
// result is read.
std::pair<std::vector<Nat>, Pair_view> composed_relation(const Dense_env& env, const Tracked_reg& x,
                                                         const Tracked_reg& y, const Nat& w) {
  stats::Scope scope("replay.relation.compose_through");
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
  auto pair = std::make_shared<Lazy_pair>(
      env.sig, env.systems,
      Lazy_pair::Composition{std::move(first), std::move(second), inv_first, inv_second});
  return {tracks, Pair_view{std::move(pair), !straight}};
}

Record relation_record(const Dense_env& env, std::vector<Nat> tracks, Pair_view view) {
  auto reg = Lazy_reg::deferred_shared({}, "replay.relation", [table = env.symbols(), view]() {
    return view.pair->dense(table, view.reversed);
  });
  return std::make_shared<const Tracked_reg>(
      Tracked_reg{std::move(tracks), std::move(reg), nullptr, {}, std::move(view)});
}

// The work a difference of two relations may do, per rule and epsilon pair of its operands.
constexpr std::uint64_t kRelationDifferenceWork = 32;

namespace {

// The automaton of the subtracted relation `n` over its tracks for a difference searched beside
// the positive composition: a form keeping epsilon pairs where it has one (a transducer's, or a
// composition's whose operand is a transducer relation), else its own dense automaton; none for
// a transducer relation without such a form, whose dense automaton can be large (the planned
// difference's indexed engine does better there).
std::shared_ptr<const Dense_ta> subtracted_for_search(const Dense_env& env, const Tracked_reg& n) {
  if (n.relation) {
    Lazy_pair& pair = *n.relation->pair;
    if (pair.has_dense_with_epsilons())
      return pair.dense_with_epsilons(env.symbols(), n.relation->reversed);
    if (pair.gtt()) return nullptr;
  }
  // The step's own automaton, which the step keeps.
  return std::shared_ptr<const Dense_ta>(std::shared_ptr<const Dense_ta>{},
                                         &n.reg->get_dense(env.symbols(), 2));
}

} // namespace

// Whether one relation minus another on the same two tracks is empty, asked of the relations
// themselves: a positive composition not built yet is explored only until a pair of the
// difference turns up (against the subtracted relation keeping epsilon pairs where it can);
// otherwise, or when that search outgrows its budget, the two automata are built in the forms
// that keep epsilon pairs where they have them (composed transducers: the dense form has no
// epsilon pairs, and closing them copies rules along them). Absent for any other shape, when
// neither has such a form, or when the search outgrows its budget: the planned conjunction then
// answers.
std::optional<bool> relation_difference_empty(const Dense_env& env, const std::vector<Record>& pos,
                                              const std::vector<Record>& neg) {
  if (pos.size() != 1 || neg.size() != 1) return std::nullopt;
  const Tracked_reg& p = *pos[0];
  const Tracked_reg& n = *neg[0];
  if (!p.relation || p.track_vars.size() != 2 || p.track_vars != n.track_vars) return std::nullopt;
  if (!p.reg->is_built() && p.relation->pair->has_difference_test())
    if (const std::shared_ptr<const Dense_ta> subtracted = subtracted_for_search(env, n))
      if (const std::optional<bool> e =
              p.relation->pair->difference_empty(env.symbols(), *subtracted, p.relation->reversed))
        return e;
  if (!n.relation) return std::nullopt;
  const auto& pe = p.relation->pair->with_epsilons();
  const auto& ne = n.relation->pair->with_epsilons();
  if (!pe && !ne) return std::nullopt;
  stats::Scope scope("replay.relation.difference");
  // Both read in the order of the tracks, in their dense forms (with epsilon pairs where they
  // have them): nothing is built as a value.
  const std::shared_ptr<Symbol_table> table = env.symbols();
  const std::shared_ptr<const Dense_ta> a =
      pe ? pe->dense_with_epsilons(table, p.relation->reversed)
         : p.relation->pair->dense(table, p.relation->reversed);
  const std::shared_ptr<const Dense_ta> b =
      ne ? ne->dense_with_epsilons(table, n.relation->reversed)
         : n.relation->pair->dense(table, n.relation->reversed);
  // The subset construction of a relation with epsilon pairs can meet sets that grow with every
  // state of a long epsilon chain, where the closed form has one state for all of them: past a
  // budget proportional to the two automata, the planned conjunction answers instead (a witness
  // found first ends the search early either way).
  const std::uint64_t limit = kRelationDifferenceWork * (a->rule_count() + a->eps().size() +
                                                         b->rule_count() + b->eps().size() + 1);
  const std::optional<bool> empty = dense::same_tracks_difference_empty_within(*a, *b, limit);
  if (!empty)
    stats::Scope("replay.relation.difference.over_budget"); // counted in statistics builds
  return empty;
}

namespace {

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
  stats::Scope split("replay.irr2.split");
  // Equal parts share one automaton (and one conjunct when they lie on the same variables).
  std::map<Rr1_rel, std::shared_ptr<Lazy_reg>, LessBy<Rr1_rel>> sets;
  std::map<std::pair<Rr2_rel, bool>, std::shared_ptr<Lazy_reg>, LessBy<std::pair<Rr2_rel, bool>>>
      rels;
  std::set<std::pair<const Lazy_reg*, bool>> seen;
  std::vector<Record> conjuncts;
  Lazy_reg::Deps deps;
  bool all_sets = true;
  std::vector<Nat> both = x < y ? std::vector<Nat>{x, y} : std::vector<Nat>{y, x};
  for (const Relation_part& p : parts) {
    std::shared_ptr<Lazy_reg> reg;
    std::vector<Nat> tracks;
    if (p.is_set) {
      auto it = sets.find(p.set);
      if (it == sets.end()) {
        std::shared_ptr<const Dense_ta> a = dense_term_set(env, p.set);
        if (!a) return std::optional<Step_result>{};
        it = sets.emplace(p.set, std::make_shared<Lazy_reg>(std::move(a))).first;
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
        std::shared_ptr<const Dense_ta> a = dense_relation(env, p.rel, reversed);
        if (!a) return std::optional<Step_result>{};
        it = rels.emplace(std::make_pair(p.rel, reversed), std::make_shared<Lazy_reg>(std::move(a)))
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
  auto reg = Lazy_reg::deferred(deps, "replay.irr2.product", [env = Dense_env(env), conjuncts]() {
    const std::vector<Conjunct> ops = dense_operands(env, conjuncts);
    // Two sets are simply multiplied; the planned conjunction would also test the first for
    // emptiness and the product after it.
    return ops.size() == 2 ? dense::join(*ops[0].ta, *ops[0].tracks, *ops[1].ta, *ops[1].tracks)
                           : conjunction_of(ops, {});
  });
  // A product of one set per variable is empty exactly when one of them is; two sets on one
  // variable may be disjoint although neither is empty, so then the conjunction decides.
  const bool one_set_each = all_sets && conjuncts.size() == 2 &&
                            !(conjuncts[0]->track_vars.front() == conjuncts[1]->track_vars.front());
  reg->set_emptiness([env = Dense_env(env), conjuncts, one_set_each]() {
    stats::Scope scope("replay.irr2.split.emptiness");
    for (const auto& c : conjuncts)
      if (c->reg->language_empty()) return true;
    return one_set_each ? false : conjunction_empty(dense_operands(env, conjuncts), {});
  });
  return std::optional<Step_result>{
      Step_result{stated, std::make_shared<const Tracked_reg>(Tracked_reg{
                              std::move(both), std::move(reg), nullptr, std::move(conjuncts)})}};
}

// The pair of a composition of two transducer relations: that of the composed transducer, kept
// in its form with epsilon pairs beside the composition of the two pair automata, once per
// distinct expression. Absent when `r` is no such composition; null inside for an invalid
// reference.
std::optional<std::shared_ptr<Lazy_pair>> composed_transducer_pair(Check_env& env,
                                                                   const Rr2_rel& r) {
  if (r.alt() != Rr2_alt::R2Comp) return std::nullopt;
  const std::optional<Gtt_rel> f = gtt_parallel_form(r.left());
  const std::optional<Gtt_rel> g = gtt_parallel_form(r.right());
  if (!f || !g) return std::nullopt;
  std::shared_ptr<Lazy_pair> first = env.gtt_parallel_pair(*f);
  std::shared_ptr<Lazy_pair> second = env.gtt_parallel_pair(*g);
  if (!first || !second) return std::shared_ptr<Lazy_pair>{};
  std::shared_ptr<Lazy_pair>& pair = env.pair_slot(r);
  if (!pair)
    pair = std::make_shared<Lazy_pair>(env.sig(), env.shared_systems(),
                                       Lazy_pair::Composition{std::move(first), std::move(second)});
  return pair;
}

// The terms t with (t, t) in the relation of a two-track automaton: its rules over a symbol pair
// (f, f) as rules over f, trimmed. No other rule reads a node of the encoding of (t, t).
Dense_ta track_diagonal(const Dense_ta& a) {
  Dense_ta d(a.table(), 1);
  d.add_states(a.states());
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    const auto s = a.sym(r);
    if (s[0] != dense::kAbsent && s[0] == s[1])
      d.add_rule(s.data(), a.args_of(r).data(), a.arity(r), a.target(r));
  }
  d.set_finals(a.finals());
  return dense::trim(d);
}

// The pair of a relation step kept as its reduced dense automaton: read in that form from it, its
// value automaton built only if a step reads that. Once per distinct expression.
std::shared_ptr<Lazy_pair> dense_relation_pair(Check_env& env, const Rr2_rel& r,
                                               std::shared_ptr<const Dense_ta> forwards) {
  std::shared_ptr<Lazy_pair>& pair = env.pair_slot(r);
  if (!pair)
    pair = std::make_shared<Lazy_pair>(env.sig(), env.shared_systems(),
                                       Lazy_pair::Built{std::move(forwards)});
  return pair;
}

// x R x: the diagonal of the relation's dense automaton.
Check_result dense_diagonal(Check_env& env, const Formula& stated, const Rr2_rel& r, const Nat& x) {
  stats::Scope scope("replay.irr2.diagonal");
  const std::shared_ptr<const Dense_ta> dense = dense_relation(env, r, false);
  if (!dense) return std::nullopt;
  Dense_ta d = reduced_operand(track_diagonal(*dense));
  scope.size(d.states(), d.rule_count());
  return step_of(stated, {x},
                 std::make_shared<Lazy_reg>(std::make_shared<const Dense_ta>(std::move(d))));
}

} // namespace

Check_result dense_irr2(Check_env& env, const Formula& stated, const Rr2_rel& r, const Nat& x,
                        const Nat& y) {
  if (x == y) return dense_diagonal(env, stated, r, x);
  if (auto split = split_relation(env, stated, r, x, y)) return *split;
  std::vector<Nat> tracks = x < y ? std::vector<Nat>{x, y} : std::vector<Nat>{y, x};
  const bool reversed = y < x;
  // A transducer relation, or a composition of two: its pair automaton is built only if read,
  // since a quantifier over a track it shares may compose it with another one's transducer
  // instead.
  std::optional<std::shared_ptr<Lazy_pair>> lazy = composed_transducer_pair(env, r);
  if (!lazy)
    if (const std::optional<Gtt_rel> g = gtt_parallel_form(r)) lazy = env.gtt_parallel_pair(*g);
  if (!lazy) lazy = dense_composed_pair(env, r);
  if (lazy) {
    if (!*lazy) return std::nullopt;
    return Step_result{stated, relation_record(Dense_env(env), std::move(tracks),
                                               Pair_view{std::move(*lazy), reversed})};
  }
  // Any other relation is built straight into the dense form; its pair automaton only if a
  // composition reads it.
  stats::Scope scope("replay.irr2");
  std::shared_ptr<const Dense_ta> dense = dense_relation(env, r, reversed);
  if (!dense) return std::nullopt;
  scope.size(dense->states(), dense->rule_count());
  return Step_result{
      stated,
      std::make_shared<const Tracked_reg>(Tracked_reg{
          std::move(tracks),
          std::make_shared<Lazy_reg>(dense),
          nullptr,
          {},
          Pair_view{dense_relation_pair(env, r, dense_relation(env, r, false)), reversed}})};
}

} // namespace quorlin::zep
