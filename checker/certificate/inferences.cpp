// The checks of the nine inferences.
#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/certificate/check.hpp"
#include "checker/certificate/normal_forms.hpp"
#include "checker/relations/tuple.hpp"

#include <algorithm>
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

} // namespace

// ---- IRR1, IRR2
// -----------------------------------------------------------------------------------

Check_result check_irr1(Check_env& env, const Nat&, const Formula& stated, const Rr1_rel& s,
                        const Nat& x) {
  if (stated.alt() != Formula_alt::FRR1) return std::nullopt;
  if (!equal_rr1_rel(stated.rr1(), s)) return std::nullopt;
  if (!(stated.var() == x)) return std::nullopt;
  std::optional<Rr1_reg> a = build_rr1_reg(env.sig(), env.systems(), s);
  if (!a) return std::nullopt;
  return built(stated, {x}, lift_rr1_reg(*a));
}

Check_result check_irr2(Check_env& env, const Nat&, const Formula& stated, const Rr2_rel& r,
                        const Nat& x, const Nat& y) {
  if (stated.alt() != Formula_alt::FRR2) return std::nullopt;
  if (!equal_rr2_rel(stated.rr2(), r)) return std::nullopt;
  if (!(stated.var1() == x)) return std::nullopt;
  if (!(stated.var2() == y)) return std::nullopt;
  std::optional<Rr2_reg> a = build_rr2_reg(env.sig(), env.systems(), r);
  if (!a) return std::nullopt;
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
  if (reg_language_empty(src->reg->get())) return built(stated, {}, empty_tuple_reg());
  if (!vs.front().is_zero()) return result(stated, shifted(vs.begin(), vs.end()), src->reg);
  if (vs.size() == 1) return Step_result{stated, env.zero_track_result()};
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
