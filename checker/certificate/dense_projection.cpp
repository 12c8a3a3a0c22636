// The dense replay's quantifiers: track removal from a built automaton, and from a conjunction
// not built yet without building it.
#include "checker/certificate/dense_projection.hpp"

#include "base/stats.hpp"
#include "checker/certificate/dense_conjunction.hpp"
#include "checker/certificate/dense_relations.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep {

Record shifted_record(const Tracked_reg& t, int depth) {
  Tracked_reg out{
      shifted_tracks(t.track_vars.begin(), t.track_vars.end()), t.reg, nullptr, {}, t.relation};
  if (depth > 0) {
    if (t.negation_of) out.negation_of = shifted_record(*t.negation_of, depth - 1);
    for (const Record& c : t.conjuncts)
      out.conjuncts.push_back(shifted_record(*c, depth - 1));
  }
  return std::make_shared<const Tracked_reg>(std::move(out));
}

namespace {

// A with every rule once: a projection makes many rules equal (the terms related to anything,
// once per related term), and a join with the copies multiplies them.
Dense_ta distinct_rules(const Dense_ta& a) {
  std::vector<std::uint32_t> order(a.rule_count());
  for (std::uint32_t r = 0; r < order.size(); ++r)
    order[r] = r;
  // Rules by target, then symbols, then arguments.
  auto less = [&a](std::uint32_t x, std::uint32_t y) {
    if (a.targets()[x] != a.targets()[y]) return a.targets()[x] < a.targets()[y];
    const auto sx = a.sym(x);
    const auto sy = a.sym(y);
    if (!std::equal(sx.begin(), sx.end(), sy.begin()))
      return std::lexicographical_compare(sx.begin(), sx.end(), sy.begin(), sy.end());
    return std::lexicographical_compare(a.args_of(x).begin(), a.args_of(x).end(),
                                        a.args_of(y).begin(), a.args_of(y).end());
  };
  std::sort(order.begin(), order.end(), less);
  order.erase(
      std::unique(order.begin(), order.end(),
                  [&less](std::uint32_t x, std::uint32_t y) { return !less(x, y) && !less(y, x); }),
      order.end());
  if (order.size() == a.rule_count()) return a;
  std::sort(order.begin(), order.end());
  Dense_ta out(a.table(), a.tracks());
  out.add_states(a.states());
  for (std::uint32_t r : order)
    out.add_rule(a.sym(r), a.args_of(r), a.targets()[r]);
  out.set_finals(a.finals());
  return out;
}

} // namespace

Dense_ta dense_drop_track(const Dense_ta& a, std::size_t i) {
  if (i == 0) return distinct_rules(dense::drop_first_track(a));
  Dense_ta moved = a;
  moved.set_symbols(a.table(), a.tracks(), [i](std::size_t, std::span<dense::Sym> sym) {
    std::rotate(sym.begin(), sym.begin() + i, sym.begin() + i + 1);
  });
  return distinct_rules(dense::drop_first_track(moved));
}

namespace {

// Whether A accepts anything, as a zero-track automaton.
Dense_ta dense_truth(const Dense_ta& a) {
  Dense_ta out(a.table(), 0);
  if (dense::empty(a)) return out;
  out.add_states(1);
  out.add_rule(nullptr, nullptr, 0, 0);
  out.set_finals({0});
  return out;
}

// Among conjuncts that all mention track 0, the one to project track 0 from: a lone positive
// conjunct, or the one with other tracks when every other is a positive set on track 0 alone
// (those only narrow it); null otherwise.
const Record* projected_conjunct(const std::vector<Record>& with0) {
  const Record* wide = nullptr;
  for (const Record& c : with0) {
    if (c->negation_of && !c->reg->is_built()) return nullptr;
    if (c->track_vars.size() == 1 && with0.size() > 1) continue;
    if (wide) return nullptr;
    wide = &c;
  }
  return wide;
}

// exists x0 of a dense conjunction not built yet, as a conjunction of what does not mention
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
  const Dense_env cenv(env);
  if (const Record* projected = projected_conjunct(with0)) {
    // With sets beside it, the projection of their join: asking the conjunction's emptiness
    // first would project the conjunct too, and then the join would be built again for the
    // result.
    stats::Scope branch("replay.iexists.eliminate.project");
    const Record t = *projected;
    Lazy_reg::Deps deps;
    for (const Record& c : with0)
      deps.push_back(c->reg);
    auto reg = Lazy_reg::deferred(std::move(deps), "replay.iexists", [cenv, with0, t]() {
      Dense_ta joined;
      if (with0.size() > 1) joined = conjunction_of(dense_operands(cenv, with0), {});
      const Dense_ta& a = with0.size() > 1 ? joined : dense_of(cenv, *t);
      return a.tracks() == 1 ? dense_truth(a) : dense_drop_track(a, 0);
    });
    conj.insert(conj.begin(), std::make_shared<const Tracked_reg>(Tracked_reg{
                                  shifted_tracks(t->track_vars.begin() + 1, t->track_vars.end()),
                                  std::move(reg)}));
  } else if (with0.size() == 2 && composable(*with0[0], *with0[1], zero)) {
    stats::Scope branch("replay.iexists.eliminate.compose");
    auto [tracks, view] = composed_relation(cenv, *with0[0], *with0[1], zero);
    conj.insert(conj.begin(), relation_record(cenv, shifted_tracks(tracks.begin(), tracks.end()),
                                              std::move(view)));
  } else {
    return nullptr;
  }
  if (conj.size() == 1) return conj.front();
  return conjunction_record(cenv, std::move(conj),
                            shifted_tracks(src->track_vars.begin() + 1, src->track_vars.end()));
}

} // namespace

Step_result dense_iexists(Check_env& env, const Formula& stated, const Record& src) {
  const std::vector<Nat>& vs = src->track_vars;
  // Over a conjunction not built yet, the track is eliminated first: the premise's emptiness is
  // then never asked (an empty premise gives an empty result over the remaining tracks, which
  // stands for the same formula as the empty result without tracks).
  if (vs.front().is_zero() && vs.size() > 1)
    if (Record r = eliminated_exists(env, src)) return Step_result{stated, std::move(r)};
  if (src->reg->language_empty()) return built_step(stated, {}, empty_tuple_reg());
  if (!vs.front().is_zero()) return Step_result{stated, shifted_record(*src)};
  if (vs.size() == 1) return Step_result{stated, env.zero_track_result()};
  auto reg =
      Lazy_reg::deferred(Lazy_reg::Deps{src->reg}, "replay.iexists", [env = Dense_env(env), src]() {
        return dense::drop_first_track(dense_of(env, *src));
      });
  reg->set_empty_as(src->reg);
  return step_of(stated, shifted_tracks(vs.begin() + 1, vs.end()), std::move(reg));
}

} // namespace quorlin::zep
