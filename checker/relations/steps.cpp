#include "checker/relations/steps.hpp"

#include "checker/automata/eps_free.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/trim.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using RS = Opt_pair_state<Nat>; // a state of the root-step automaton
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

// The final states of R that are states of R.
FSet<RS> live_finals(const Root_step_reg& r) { return inf_set(r.fin, ta_states(r.ta)); }

// The root-step automaton's rules and epsilon pairs under a state map.
template <class G>
auto mapped(const G& g, const Root_step_reg& r) {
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
using Ctx = Sum<RS, Cl_states>;
Reg<Ctx, PS> nonroot_context(const Pair_signature& s, const Root_step_reg& r) {
  const Ctx cl = Ctx::Inr(Cl_state), tr = Ctx::Inr(Tr_state), fin = Ctx::Inr(Fin_state);
  if (!has_positions(s)) return Reg<Ctx, PS>{};
  const Ta<Ctx, PS> inner = mapped([](const RS& q) { return Ctx::Inl(q); }, r);
  std::vector<std::pair<Ctx, Ctx>> eps(inner.eps.begin(), inner.eps.end());
  for (const RS& q : live_finals(r).elements())
    eps.emplace_back(Ctx::Inl(q), tr);
  return make_reg(FSet<Ctx>::singleton(fin),
                  TA(unite<Ctx>({arg_position_rules<Ctx, PS>(s, cl, tr, fin), identity_rules(s, cl),
                                 inner.rules}),
                     Pairs<Ctx>::from_list(std::move(eps))));
}

// The context automaton of the steps anywhere: markers false (equal, or parallel steps) and
// true (a step at or below here) under Inr, R's states under Inl.
using Any = Sum<RS, bool>;
Reg<Any, PS> any_context(const Pair_signature& s, const Root_step_reg& r, bool strict) {
  const Ta<Any, PS> inner = mapped([](const RS& q) { return Any::Inl(q); }, r);
  std::vector<Any> fin_inner;
  for (const RS& q : live_finals(r).elements())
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

} // namespace

Pair_signature pair_signature(const Signature& sig) {
  return image([](const Signature_entry& e) { return diagonal_signature_entry(e); }, sig);
}

Root_step_reg root_step_automaton(const Gtt& g) { return build_ta_from_images(g); }

// ---- At the root --------------------------------------------------------------------------------

Rr2_reg root_step_reg(const Gtt& g) {
  const Root_step_reg r = root_step_automaton(g);
  return finish(r.fin, r.ta);
}

Rr2_reg root_parallel_reg(const Signature& sig, const Gtt& g) {
  using Q = Opt<RS>;
  const Root_step_reg r = root_step_automaton(g);
  const Ta<Q, PS> present = mapped([](const RS& q) { return Q(q); }, r);
  std::vector<Q> fin{Q()};
  for (const RS& q : r.fin.elements())
    fin.emplace_back(q);
  return finish(FSet<Q>::from_list(std::move(fin)),
                TA(sup_set(present.rules, identity_rules(pair_signature(sig), Q())), present.eps));
}

// ---- Below the root -----------------------------------------------------------------------------

Rr2_reg nonroot_step_reg(const Signature& sig, const Gtt& g) {
  const Reg<Ctx, PS> x = nonroot_context(pair_signature(sig), root_step_automaton(g));
  return finish(x.fin, eps_free_ta(x.ta.eps, x.ta));
}

Rr2_reg nonroot_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  const Root_step_reg r = root_step_automaton(g);
  const auto [fin, i] = inl_ta(pair_signature(sig), r);
  return finish(fin, eps_free_ta(close_to_marker(i.eps, Ctx::Inr(Cl_state)), i));
}

Rr2_reg nonroot_parallel_reg(const Signature& sig, const Gtt& g) {
  using U = Sum<Ctx, Cl_states>;
  const Pair_signature s = pair_signature(sig);
  const Root_step_reg r = root_step_automaton(g);
  const auto [fin_i, i] = inl_ta(s, r);
  const Ta<U, PS> left = map_ta([](const Ctx& q) { return U::Inl(q); }, i);
  const FSet<Ta_rule<U, PS>> equal = identity_rules(s, U::Inr(Fin_clstate));
  std::vector<U> fin;
  for (const Ctx& q : inf_set(fin_i, ta_states(i)).elements())
    fin.push_back(U::Inl(q));
  if (!equal.empty()) fin.push_back(U::Inr(Fin_clstate));
  const Pairs<U> e = close_to_marker(left.eps, U::Inl(Ctx::Inr(Cl_state)));
  return finish(FSet<U>::from_list(std::move(fin)),
                eps_free_ta(e, TA(sup_set(left.rules, equal), Pairs<U>())));
}

// ---- Anywhere -----------------------------------------------------------------------------------

Rr2_reg any_step_reg(const Signature& sig, const Gtt& g) {
  const Reg<Any, PS> x = any_context(pair_signature(sig), root_step_automaton(g), false);
  return finish(x.fin, eps_free_ta(x.ta.eps, x.ta));
}

Rr2_reg any_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  const Reg<Any, PS> x = any_context(pair_signature(sig), root_step_automaton(g), true);
  return finish(x.fin, eps_free_ta(close_to_marker(x.ta.eps, Any::Inr(false)), x.ta));
}

Rr2_reg any_parallel_reg(const Signature& sig, const Gtt& g) {
  using Q = Opt<RS>;
  const Root_step_reg r = root_step_automaton(g);
  const Ta<Q, PS> present = mapped([](const RS& q) { return Q(q); }, r);
  std::vector<std::pair<Q, Q>> e(present.eps.begin(), present.eps.end());
  for (const RS& q : live_finals(r).elements())
    e.emplace_back(Q(q), Q());
  return finish(FSet<Q>::singleton(Q()),
                eps_free_ta(Pairs<Q>::from_list(std::move(e)),
                            TA(sup_set(present.rules, identity_rules(pair_signature(sig), Q())),
                               Pairs<Q>())));
}

Rr2_reg gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext) {
  switch (pos) {
  case PRoot:
    return ext == EParallel ? root_parallel_reg(sig, g) : root_step_reg(g);
  case PNonRoot:
    if (ext == ESingle) return nonroot_step_reg(sig, g);
    if (ext == EParallel) return nonroot_parallel_reg(sig, g);
    return nonroot_strict_parallel_reg(sig, g);
  case PAny:
    break;
  }
  if (ext == ESingle) return any_step_reg(sig, g);
  if (ext == EParallel) return any_parallel_reg(sig, g);
  return any_strict_parallel_reg(sig, g);
}

} // namespace quorlin::zep
