#include "checker/relations/steps.hpp"

#include "base/stats.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/dense_steps.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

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

} // namespace

Pair_signature pair_signature(const Signature& sig) {
  return image([](const Signature_entry& e) { return diagonal_signature_entry(e); }, sig);
}

Root_step_reg root_step_automaton(const Gtt& g) { return build_ta_from_images(g); }

// ---- At the root --------------------------------------------------------------------------------

namespace {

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

// The root-step automaton of the literal constructions, for transducers with epsilon pairs
// (the others take the dense constructions below). With epsilon pairs in R, the parallel
// constructions lead every source of one to their filler marker, final state or not, so R's
// unproductive states can matter there: the full automaton is used, its states renamed to their
// positions (`relabel_ta`, which keeps the order).
Root<Nat> literal_root(const Gtt& g) {
  stats::Scope scope("steps.root_automaton");
  Root<Nat> r = relabel_ta(root_step_automaton(g));
  scope.size(r.fin.size(), r.ta.rules.size());
  return r;
}

bool has_eps(const Gtt& g) { return !g.first.eps.empty() || !g.second.eps.empty(); }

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

// ---- The same constructions over dense numbers ------------------------------------------------
//
// R is the trimmed root-step automaton over its positions 0 .. n-1 (`dense_root_step`, whose
// ranks include the signature's symbols). Each construction numbers its states so that the
// numbers order as the literal construction's states: Opt<Q> as absent = 0, q = q + 1; the
// context Sum<Q, Cl_states> as Inl q = q, Inr c = n + c; Sum<Sum<Q, Cl_states>, Cl_states>
// likewise with Inr Fin_clstate = n + 3; Sum<Q, bool> as Inl q = q, false = n, true = n + 1. The
// epsilon pairs, followed one step, become copies of rules to further targets; `expand_trim`
// trims and `to_reg` relabels, so the results are the literal ones, numbering included. R has
// no epsilon pairs and every final state of R is one of its states (it is trimmed).

namespace ds = dense_steps;
using std::uint32_t;

// The signature's entries as (pair key of (f, f), arity).
std::vector<std::pair<std::uint64_t, uint32_t>> diagonal_entries(const Signature& sig,
                                                                 const ds::Symbol_ranks& syms) {
  std::vector<std::pair<std::uint64_t, uint32_t>> out;
  for (const auto& [f, k] : sig.elements()) {
    const uint32_t r = syms.rank(f);
    out.emplace_back(ds::Symbol_ranks::key(r, r), static_cast<uint32_t>(k.to_size()));
  }
  return out;
}

class Dense_builder {
public:
  Dense_builder(const Signature& sig, const Gtt& g)
      : root_(timed_root(g, sig)), entries_(diagonal_entries(sig, root_.syms)), n_(root_.ta.bound),
        r_rules_(root_.ta.size()) {
    for (const auto& e : entries_)
      if (e.second > 0) positions_ = true;
  }

  // The automaton of one position and extension; a builder makes one.
  Rr2_reg build(Pos_step pos, Ext_step ext) {
    switch (pos) {
    case PRoot:
      return ext == EParallel ? parallel(false) : root();
    case PNonRoot:
      if (ext == ESingle) return nonroot_step();
      return nonroot_parallel(ext == EParallel);
    case PAny:
      break;
    }
    if (ext == ESingle) return any_step(false);
    if (ext == EParallel) return parallel(true);
    return any_step(true);
  }

private:
  static ds::Dense_root timed_root(const Gtt& g, const Signature& sig) {
    stats::Scope scope("steps.root_automaton");
    ds::Dense_root r = ds::dense_root_step(g, &sig);
    scope.size(r.ta.bound, r.ta.size());
    return r;
  }

  // `known_reached`: R's rules, the first of `base`, whose arguments R alone reaches (it is
  // trimmed).
  Rr2_reg done(const ds::Dense_ta& base, const std::vector<std::pair<uint32_t, uint32_t>>& eps,
               const std::vector<uint32_t>& fin, std::size_t known_reached) const {
    ds::Selection kept;
    {
      stats::Scope scope("steps.expand_trim");
      kept = ds::expand_trim(base, ds::Copies::of(base.bound, eps), fin, known_reached);
      scope.size(base.bound, kept.rule.size());
    }
    stats::Scope scope("steps.to_reg");
    return ds::to_reg(root_.syms, base, kept, fin);
  }

  // R's rules with every state shifted by `by`, in an automaton of `bound` states, taken out of
  // the builder (one construction per builder).
  ds::Dense_ta shifted_root(uint32_t bound, uint32_t by) {
    ds::Dense_ta t = std::move(root_.ta);
    t.bound = bound;
    if (by != 0) {
      for (uint32_t& q : t.args)
        q += by;
      for (uint32_t& q : t.target)
        q += by;
    }
    return t;
  }

  // f(q, ..., q) -> q for every (f, k) of the signature.
  void add_identity(ds::Dense_ta& t, uint32_t q) const {
    for (const auto& [f, k] : entries_)
      t.add_repeated(f, k, q, q);
  }

  // f(a, ..., a, x, a, ..., a) -> c for every position of every (f, k) and x in {b, c}.
  void add_positions(ds::Dense_ta& t, uint32_t a, uint32_t b, uint32_t c) const {
    std::vector<uint32_t> args;
    for (const auto& [f, k] : entries_)
      for (uint32_t i = 0; i < k; ++i)
        for (uint32_t x : {c, b}) {
          args.assign(k, a);
          args[i] = x;
          t.add(f, args.data(), k, c);
        }
  }

  Rr2_reg root() const { return done(root_.ta, {}, root_.fin, r_rules_); }

  // Root (anywhere = false): R's finals and equality (absent = 0) are final. Anywhere: R's
  // finals lead to equality, the only final state.
  Rr2_reg parallel(bool anywhere) {
    ds::Dense_ta t = shifted_root(n_ + 1, 1);
    add_identity(t, 0);
    std::vector<std::pair<uint32_t, uint32_t>> eps;
    std::vector<uint32_t> fin{0};
    for (uint32_t q : root_.fin) {
      if (anywhere)
        eps.emplace_back(q + 1, 0);
      else
        fin.push_back(q + 1);
    }
    return done(t, eps, fin, r_rules_);
  }

  // Cl = n, Tr = n + 1, Fin = n + 2.
  Rr2_reg nonroot_step() {
    if (!positions_) return Rr2_reg{};
    const uint32_t cl = n_, tr = n_ + 1, fin = n_ + 2;
    ds::Dense_ta t = shifted_root(n_ + 3, 0);
    add_positions(t, cl, tr, fin);
    add_identity(t, cl);
    std::vector<std::pair<uint32_t, uint32_t>> eps;
    for (uint32_t q : root_.fin)
      eps.emplace_back(q, tr);
    return done(t, eps, {fin}, r_rules_);
  }

  // Strict: the context automaton (Cl = n, Tr = n + 1, Fin = n + 2) with R's finals and Tr also
  // leading to the filler. Not strict: besides, equality Inr Fin_clstate = n + 3 is final.
  Rr2_reg nonroot_parallel(bool with_equality) {
    const uint32_t cl = n_, tr = n_ + 1, fin = n_ + 2, eq = n_ + 3;
    ds::Dense_ta t = shifted_root(n_ + 4, 0);
    std::vector<std::pair<uint32_t, uint32_t>> eps;
    std::vector<uint32_t> finals;
    std::size_t known_reached = r_rules_;
    if (positions_) {
      add_positions(t, cl, tr, fin);
      add_identity(t, cl);
      for (uint32_t q : root_.fin) {
        eps.emplace_back(q, tr);
        eps.emplace_back(q, cl);
      }
      eps.emplace_back(tr, cl);
      finals.push_back(fin);
    } else {
      t = ds::Dense_ta{};
      t.bound = n_ + 4;
      known_reached = 0;
    }
    if (with_equality) {
      add_identity(t, eq);
      if (!entries_.empty()) finals.push_back(eq);
    }
    return done(t, eps, finals, known_reached);
  }

  // No = n (false), yes = n + 1 (true); strict: R's finals and yes also lead to no.
  Rr2_reg any_step(bool strict) {
    if (!positions_) return done(root_.ta, {}, root_.fin, r_rules_);
    const uint32_t no = n_, yes = n_ + 1;
    ds::Dense_ta t = shifted_root(n_ + 2, 0);
    add_positions(t, no, yes, yes);
    add_identity(t, no);
    std::vector<std::pair<uint32_t, uint32_t>> eps;
    for (uint32_t q : root_.fin) {
      eps.emplace_back(q, yes);
      if (strict) eps.emplace_back(q, no);
    }
    if (strict) eps.emplace_back(yes, no);
    return done(t, eps, {yes}, r_rules_);
  }

  ds::Dense_root root_;
  std::vector<std::pair<std::uint64_t, uint32_t>> entries_;
  uint32_t n_;
  std::size_t r_rules_ = 0; // R's rules
  bool positions_ = false;
};

Rr2_reg dense_or_literal(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext) {
  if (has_eps(g)) return step_reg_of(sig, literal_root(g), pos, ext);
  return Dense_builder(sig, g).build(pos, ext);
}

// A step construction timed and sized under `name` in statistics builds.
template <class Build>
Rr2_reg counted(const char* name, Build build) {
  stats::Scope scope(name);
  Rr2_reg out = build();
  if constexpr (QUORLIN_STATS) {
    std::size_t states = 0;
    for (const auto& rule : out.ta.rules.elements())
      states = std::max(states, rule.target.to_size() + 1);
    scope.size(states, out.ta.rules.size());
  }
  return out;
}

} // namespace

Rr2_reg root_step_reg(const Gtt& g) {
  return counted("steps.root", [&] {
    if (has_eps(g)) return root_step_of(literal_root(g));
    const ds::Dense_root r = ds::dense_root_step(g, nullptr);
    return ds::to_reg(r.syms, r.ta, ds::expand_trim(r.ta, ds::Copies{}, r.fin, r.ta.size()), r.fin);
  });
}
Rr2_reg root_parallel_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.root_parallel", [&] { return dense_or_literal(sig, g, PRoot, EParallel); });
}
Rr2_reg nonroot_step_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.nonroot", [&] { return dense_or_literal(sig, g, PNonRoot, ESingle); });
}
Rr2_reg nonroot_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.nonroot_strict_par",
                 [&] { return dense_or_literal(sig, g, PNonRoot, EStrictParallel); });
}
Rr2_reg nonroot_parallel_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.nonroot_parallel",
                 [&] { return dense_or_literal(sig, g, PNonRoot, EParallel); });
}
Rr2_reg any_step_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.any", [&] { return dense_or_literal(sig, g, PAny, ESingle); });
}
Rr2_reg any_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.any_strict_parallel",
                 [&] { return dense_or_literal(sig, g, PAny, EStrictParallel); });
}
Rr2_reg any_parallel_reg(const Signature& sig, const Gtt& g) {
  return counted("steps.any_parallel", [&] { return dense_or_literal(sig, g, PAny, EParallel); });
}

Rr2_reg gtt_step_reg_of_root(const Signature& sig, const Root_step_reg& r, Pos_step pos,
                             Ext_step ext) {
  return step_reg_of(sig, r, pos, ext);
}

Rr2_reg gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext) {
  // Named by position and extension, in the order of the enumerations.
  static constexpr const char* names[3][3] = {
      {"steps.root", "steps.root_parallel", "steps.root_strict_parallel"},
      {"steps.nonroot", "steps.nonroot_parallel", "steps.nonroot_strict_par"},
      {"steps.any", "steps.any_parallel", "steps.any_strict_parallel"}};
  return counted(names[pos][ext], [&] { return dense_or_literal(sig, g, pos, ext); });
}

} // namespace quorlin::zep
