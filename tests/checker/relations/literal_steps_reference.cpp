#include "tests/checker/relations/literal_steps_reference.hpp"

#include "base/stats.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/pair_automaton.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/context_reference.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

// A signature over pair symbols.
using Pair_signature = Signature_of<Pair_symbol>;

// pair_signature(F): every (f, k) as ((present f, present f), k).
Pair_signature pair_signature(const Signature& sig) {
  return image([](const Signature_entry& e) { return diagonal_signature_entry(e); }, sig);
}

// identity_rules(S, q): g(q, ..., q) -> q for every (g, k) of S.
template <class Q, class F>
FSet<Ta_rule<Q, F>> identity_rules(const Signature_of<F>& sig, const Q& q) {
  std::vector<Ta_rule<Q, F>> out;
  out.reserve(sig.size());
  for (const auto& [f, k] : sig.elements())
    out.push_back(TA_rule(f, std::vector<Q>(k.to_size(), q), q));
  return FSet<Ta_rule<Q, F>>::from_list(std::move(out));
}

// close_to_marker(E, m): E united with (p, m) for every source p of a pair of E.
template <class Q>
FSet<std::pair<Q, Q>> close_to_marker(const FSet<std::pair<Q, Q>>& rel, const Q& m) {
  std::vector<std::pair<Q, Q>> out(rel.begin(), rel.end());
  for (const auto& e : rel.elements())
    out.emplace_back(e.first, m);
  return FSet<std::pair<Q, Q>>::from_list(std::move(out));
}

using PS = Pair_symbol;

template <class Q>
using Pair_rules = FSet<Ta_rule<Q, PS>>;
template <class Q>
using Pairs = FSet<std::pair<Q, Q>>;

// The end of every construction: trimmed, then relabelled to 0 .. n-1.
template <class Q>
Rr2_reg finish(FSet<Q> fin, Ta<Q, PS> ta) {
  return relabel_ta(trim_reg(make_reg(std::move(fin), std::move(ta))));
}

bool has_positions(const Pair_signature& s) {
  return bex(s, [](const std::pair<PS, Nat>& e) { return !e.second.is_zero(); });
}

// The root-step automaton R, over its own pair states or over their positions in ascending
// order (an order-preserving renaming: every construction below gives the same result on both,
// and the positions are far cheaper to compare and copy).
template <class Q>
using Root = Reg<Q, PS>;

// The final states of R that are states of R.
template <class Q>
FSet<Q> live_finals(const Root<Q>& r) {
  return inf_set(r.fin, ta_states(r.ta));
}

// The root-step automaton's rules and epsilon pairs under a state map.
template <class G, class Q>
auto mapped(const G& g, const Root<Q>& r) {
  return map_ta(g, r.ta);
}

template <class Q>
FSet<Ta_rule<Q, PS>> unite(std::initializer_list<FSet<Ta_rule<Q, PS>>> parts) {
  FSet<Ta_rule<Q, PS>> out;
  for (const auto& p : parts)
    out = sup_set(out, p);
  return out;
}

// The context automaton of the steps strictly below the root: markers Cl (equal, or parallel
// steps), Tr (a root step here) and Fin (a step below here) under Inr, R's states under Inl.
template <class Q>
using Ctx_of = Sum<Q, Cl_states>;
template <class Q>
Reg<Ctx_of<Q>, PS> nonroot_context(const Pair_signature& s, const Root<Q>& r) {
  using Ctx = Ctx_of<Q>;
  const Ctx cl = Ctx::Inr(Cl_state), tr = Ctx::Inr(Tr_state), fin = Ctx::Inr(Fin_state);
  if (!has_positions(s)) return Reg<Ctx, PS>{};
  const Ta<Ctx, PS> inner = mapped([](const Q& q) { return Ctx::Inl(q); }, r);
  std::vector<std::pair<Ctx, Ctx>> eps(inner.eps.begin(), inner.eps.end());
  for (const Q& q : live_finals(r))
    eps.emplace_back(Ctx::Inl(q), tr);
  return make_reg(FSet<Ctx>::singleton(fin),
                  TA(unite<Ctx>({arg_position_rules<Ctx, PS>(s, cl, tr, fin), identity_rules(s, cl),
                                 inner.rules}),
                     Pairs<Ctx>::from_list(std::move(eps))));
}

// The context automaton of the steps anywhere: markers false (equal, or parallel steps) and
// true (a step at or below here) under Inr, R's states under Inl.
template <class Q>
using Any_of = Sum<Q, bool>;
template <class Q>
Reg<Any_of<Q>, PS> any_context(const Pair_signature& s, const Root<Q>& r, bool strict) {
  using Any = Any_of<Q>;
  const Ta<Any, PS> inner = mapped([](const Q& q) { return Any::Inl(q); }, r);
  std::vector<Any> fin_inner;
  for (const Q& q : live_finals(r))
    fin_inner.push_back(Any::Inl(q));
  if (!has_positions(s))
    return make_reg(FSet<Any>::from_sorted_unique(std::move(fin_inner)), inner);
  const Any no = Any::Inr(false), yes = Any::Inr(true);
  std::vector<std::pair<Any, Any>> eps(inner.eps.begin(), inner.eps.end());
  for (const Any& q : fin_inner)
    eps.emplace_back(q, yes);
  if (strict) eps.emplace_back(yes, no);
  return make_reg(FSet<Any>::singleton(yes),
                  TA(unite<Any>({arg_position_rules<Any, PS>(s, no, yes, yes),
                                 identity_rules(s, no), inner.rules}),
                     Pairs<Any>::from_list(std::move(eps))));
}

// ---- At the root --------------------------------------------------------------------------------

template <class Q>
Rr2_reg root_step_of(const Root<Q>& r) {
  return finish(r.fin, r.ta);
}

template <class Q0>
Rr2_reg root_parallel_of(const Signature& sig, const Root<Q0>& r) {
  using Q = Opt<Q0>;
  const Ta<Q, PS> present = mapped([](const Q0& q) { return Q(q); }, r);
  std::vector<Q> fin{Q()};
  for (const Q0& q : r.fin.elements())
    fin.emplace_back(q);
  return finish(FSet<Q>::from_list(std::move(fin)),
                TA(sup_set(present.rules, identity_rules(pair_signature(sig), Q())), present.eps));
}

// ---- Below the root -----------------------------------------------------------------------------

template <class Q>
Rr2_reg nonroot_step_of(const Signature& sig, const Root<Q>& r) {
  const Reg<Ctx_of<Q>, PS> x = nonroot_context(pair_signature(sig), r);
  return finish(x.fin, eps_free_ta(x.ta.eps, x.ta));
}

template <class Q>
Rr2_reg nonroot_strict_parallel_of(const Signature& sig, const Root<Q>& r) {
  const auto [fin, i] = inl_ta(pair_signature(sig), r);
  return finish(fin, eps_free_ta(close_to_marker(i.eps, Ctx_of<Q>::Inr(Cl_state)), i));
}

template <class Q>
Rr2_reg nonroot_parallel_of(const Signature& sig, const Root<Q>& r) {
  using Ctx = Ctx_of<Q>;
  using U = Sum<Ctx, Cl_states>;
  const Pair_signature s = pair_signature(sig);
  const auto [fin_i, i] = inl_ta(s, r);
  const Ta<U, PS> left = map_ta([](const Ctx& q) { return U::Inl(q); }, i);
  const FSet<Ta_rule<U, PS>> equal = identity_rules(s, U::Inr(Fin_clstate));
  std::vector<U> fin;
  for (const Ctx& q : inf_set(fin_i, ta_states(i)))
    fin.push_back(U::Inl(q));
  if (!equal.empty()) fin.push_back(U::Inr(Fin_clstate));
  const Pairs<U> e = close_to_marker(left.eps, U::Inl(Ctx::Inr(Cl_state)));
  return finish(FSet<U>::from_list(std::move(fin)),
                eps_free_ta(e, TA(sup_set(left.rules, equal), Pairs<U>())));
}

// ---- Anywhere -----------------------------------------------------------------------------------

template <class Q>
Rr2_reg any_step_of(const Signature& sig, const Root<Q>& r) {
  const Reg<Any_of<Q>, PS> x = any_context(pair_signature(sig), r, false);
  return finish(x.fin, eps_free_ta(x.ta.eps, x.ta));
}

template <class Q>
Rr2_reg any_strict_parallel_of(const Signature& sig, const Root<Q>& r) {
  const Reg<Any_of<Q>, PS> x = any_context(pair_signature(sig), r, true);
  return finish(x.fin, eps_free_ta(close_to_marker(x.ta.eps, Any_of<Q>::Inr(false)), x.ta));
}

template <class Q0>
Rr2_reg any_parallel_of(const Signature& sig, const Root<Q0>& r) {
  using Q = Opt<Q0>;
  const Ta<Q, PS> present = mapped([](const Q0& q) { return Q(q); }, r);
  std::vector<std::pair<Q, Q>> e(present.eps.begin(), present.eps.end());
  for (const Q0& q : live_finals(r))
    e.emplace_back(Q(q), Q());
  return finish(FSet<Q>::singleton(Q()),
                eps_free_ta(Pairs<Q>::from_list(std::move(e)),
                            TA(sup_set(present.rules, identity_rules(pair_signature(sig), Q())),
                               Pairs<Q>())));
}

// The full root-step automaton, its states renamed to their positions (`relabel_ta`, which keeps
// the order). Not the trimmed one: with epsilon pairs in R, the parallel constructions lead every
// source of one to their filler marker, final state or not, so R's unproductive states can
// matter there.
Root<Nat> literal_root(const Gtt& g) {
  stats::Scope scope("relations.steps.root_automaton");
  Root<Nat> r = relabel_ta(root_step_automaton(g));
  scope.size(r.fin.size(), r.ta.rules.size());
  return r;
}

template <class Q>
Rr2_reg step_reg_of(const Signature& sig, const Root<Q>& r, Pos_step pos, Ext_step ext) {
  switch (pos) {
  case PRoot:
    return ext == EParallel ? root_parallel_of(sig, r) : root_step_of(r);
  case PNonRoot:
    if (ext == ESingle) return nonroot_step_of(sig, r);
    if (ext == EParallel) return nonroot_parallel_of(sig, r);
    return nonroot_strict_parallel_of(sig, r);
  case PAny:
    break;
  }
  if (ext == ESingle) return any_step_of(sig, r);
  if (ext == EParallel) return any_parallel_of(sig, r);
  return any_strict_parallel_of(sig, r);
}

} // namespace

Root_step_reg root_step_automaton(const Gtt& g) { return build_ta_from_images(g); }

Rr2_reg literal_step_reg_of_root(const Signature& sig, const Root_step_reg& r, Pos_step pos,
                                 Ext_step ext) {
  return step_reg_of(sig, r, pos, ext);
}

Rr2_reg literal_gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext) {
  return step_reg_of(sig, literal_root(g), pos, ext);
}

} // namespace quorlin::zep
