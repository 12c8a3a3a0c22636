// The step automata over dense numbers.
//
// R is the trimmed root-step automaton over its positions 0 .. n-1 (`dense_root_step`, whose
// ranked table includes the signature's symbols). Each construction numbers its states so that
// the numbers order as the literal construction's states (the tests' literal steps): Opt<Q> as
// absent = 0, q = q + 1; the context Sum<Q, Cl_states> as Inl q = q, Inr c = n + c; Sum<Sum<Q,
// Cl_states>, Cl_states> likewise with Inr Fin_clstate = n + 3; Sum<Q, bool> as Inl q = q, false =
// n, true = n + 1. The epsilon pairs, followed one step, become copies of rules to further targets;
// `expand_trim` trims and `sorted_rules` relabels, so the results are the literal ones, numbering
// included. R has no epsilon pairs and every final state of R is one of its states (it is trimmed).
#include "checker/relations/steps.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/relations/dense_steps.hpp"
#include "checker/relations/gtt_reduce.hpp"
#include "checker/relations/root_step.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

namespace ds = dense_steps;
using std::uint32_t;
using Eps_pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The step constructions' precondition, checked where debug checks are compiled in.
void require_epsilon_free([[maybe_unused]] const Gtt& g) {
#ifndef NDEBUG
  if (!g.first.eps.empty() || !g.second.eps.empty())
    fatal("step automata: the transducer has epsilon pairs (take the literal constructions)");
#endif
}

// The most argument entries a construction reserves room for at once (256 MB).
constexpr std::size_t kReservedArguments = std::size_t{1} << 26;

// A signature entry as the rank of (f, f) and the arity.
struct Diagonal {
  dense::Sym rank;
  uint32_t arity;
};

class Dense_builder {
public:
  // `merge_sinks`: see `dense_root_step`.
  Dense_builder(const Signature& sig, const Gtt& g, bool merge_sinks)
      : root_(timed_root(g, sig, merge_sinks)), root_fin_(root_.finals()), n_(root_.states()),
        r_rules_(root_.rule_count()) {
    for (const auto& [f, k] : sig.elements()) {
      entries_.push_back(
          Diagonal{ds::rank_of(*root_.table(), f), static_cast<uint32_t>(k.to_size())});
      if (!k.is_zero()) positions_ = true;
    }
  }

  // The automaton of one position and extension, its rules sorted; a builder makes one.
  dense::Dense_ta build(Pos_step pos, Ext_step ext) {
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
  static dense::Dense_ta timed_root(const Gtt& g, const Signature& sig, bool merge_sinks) {
    stats::Scope scope("relations.steps.root_automaton");
    dense::Dense_ta r = ds::dense_root_step(g, &sig, merge_sinks);
    scope.size(r.states(), r.rule_count());
    return r;
  }

  // `known_reached`: R's rules, the first of `base`, whose arguments R alone reaches (it is
  // trimmed).
  static dense::Dense_ta done(dense::Dense_ta base, const Eps_pairs& eps, std::vector<uint32_t> fin,
                              std::size_t known_reached) {
    std::sort(fin.begin(), fin.end());
    fin.erase(std::unique(fin.begin(), fin.end()), fin.end());
    base.set_finals(std::move(fin));
    dense::debug_check(base);
    ds::Selection kept;
    {
      stats::Scope scope("relations.steps.expand_trim");
      kept = ds::expand_trim(base, ds::copies_of(base.states(), eps), known_reached);
      scope.size(base.states(), kept.rule.size());
    }
    stats::Scope scope("relations.steps.sort_rules");
    return ds::sorted_rules(std::move(base), std::move(kept));
  }

  // R with every state shifted by `by`, in an automaton of `states` states, taken out of the
  // builder (one construction per builder).
  dense::Dense_ta shifted_root(uint32_t states, uint32_t by) {
    dense::Dense_ta t = std::move(root_);
    t.add_states(states - t.states());
    if (by != 0) t.shift_rules(by);
    return t;
  }

  // f(q, ..., q) -> q for every (f, k) of the signature.
  void add_identity(dense::Dense_ta& t, uint32_t q) const {
    std::vector<uint32_t> args;
    for (const Diagonal& e : entries_) {
      const dense::Sym sym[2] = {e.rank, e.rank};
      args.assign(e.arity, q);
      t.add_rule(sym, args.data(), e.arity, q);
    }
  }

  // f(a, ..., a, x, a, ..., a) -> c for every position of every (f, k) and x in {b, c} (one
  // rule when b = c: the sorting drops repeats, and a wide symbol's rules are large).
  void add_positions(dense::Dense_ta& t, uint32_t a, uint32_t b, uint32_t c) const {
    std::vector<uint32_t> args;
    std::size_t rules = 0, arguments = 0;
    const std::size_t per_position = b == c ? 1 : 2;
    for (const Diagonal& e : entries_) {
      rules += per_position * e.arity;
      arguments += per_position * std::size_t{e.arity} * e.arity;
    }
    // Room at once while that stays moderate; past it the rules grow as they come (and the
    // work budget, charged per argument, may end the construction first).
    if (arguments <= kReservedArguments) t.reserve(rules, arguments);
    for (const Diagonal& e : entries_) {
      const dense::Sym sym[2] = {e.rank, e.rank};
      args.assign(e.arity, a);
      for (uint32_t i = 0; i < e.arity; ++i) {
        args[i] = c;
        t.add_rule(sym, args.data(), e.arity, c);
        if (b != c) {
          args[i] = b;
          t.add_rule(sym, args.data(), e.arity, c);
        }
        args[i] = a;
      }
    }
  }

  dense::Dense_ta root() { return done(std::move(root_), {}, root_fin_, r_rules_); }

  // Root (anywhere = false): R's finals and equality (absent = 0) are final. Anywhere: R's
  // finals lead to equality, the only final state.
  dense::Dense_ta parallel(bool anywhere) {
    dense::Dense_ta t = shifted_root(n_ + 1, 1);
    add_identity(t, 0);
    Eps_pairs eps;
    std::vector<uint32_t> fin{0};
    for (uint32_t q : root_fin_) {
      if (anywhere)
        eps.emplace_back(q + 1, 0);
      else
        fin.push_back(q + 1);
    }
    return done(std::move(t), eps, std::move(fin), r_rules_);
  }

  // Cl = n, Tr = n + 1, Fin = n + 2.
  dense::Dense_ta nonroot_step() {
    if (!positions_) return dense::Dense_ta(root_.table(), 2);
    const uint32_t cl = n_, tr = n_ + 1, fin = n_ + 2;
    dense::Dense_ta t = shifted_root(n_ + 3, 0);
    add_positions(t, cl, tr, fin);
    add_identity(t, cl);
    Eps_pairs eps;
    for (uint32_t q : root_fin_)
      eps.emplace_back(q, tr);
    return done(std::move(t), eps, {fin}, r_rules_);
  }

  // Strict: the context automaton (Cl = n, Tr = n + 1, Fin = n + 2) with R's finals and Tr also
  // leading to the filler. Not strict: besides, equality Inr Fin_clstate = n + 3 is final.
  dense::Dense_ta nonroot_parallel(bool with_equality) {
    const uint32_t cl = n_, tr = n_ + 1, fin = n_ + 2, eq = n_ + 3;
    dense::Dense_ta t = shifted_root(n_ + 4, 0);
    Eps_pairs eps;
    std::vector<uint32_t> finals;
    std::size_t known_reached = r_rules_;
    if (positions_) {
      add_positions(t, cl, tr, fin);
      add_identity(t, cl);
      for (uint32_t q : root_fin_) {
        eps.emplace_back(q, tr);
        eps.emplace_back(q, cl);
      }
      eps.emplace_back(tr, cl);
      finals.push_back(fin);
    } else {
      t = dense::Dense_ta(t.table(), 2);
      t.add_states(n_ + 4);
      known_reached = 0;
    }
    if (with_equality) {
      add_identity(t, eq);
      if (!entries_.empty()) finals.push_back(eq);
    }
    return done(std::move(t), eps, std::move(finals), known_reached);
  }

  // No = n (false), yes = n + 1 (true); strict: R's finals and yes also lead to no.
  dense::Dense_ta any_step(bool strict) {
    if (!positions_) return root();
    const uint32_t no = n_, yes = n_ + 1;
    dense::Dense_ta t = shifted_root(n_ + 2, 0);
    add_positions(t, no, yes, yes);
    add_identity(t, no);
    Eps_pairs eps;
    for (uint32_t q : root_fin_) {
      eps.emplace_back(q, yes);
      if (strict) eps.emplace_back(q, no);
    }
    if (strict) eps.emplace_back(yes, no);
    return done(std::move(t), eps, {yes}, r_rules_);
  }

  dense::Dense_ta root_;
  std::vector<uint32_t> root_fin_;
  std::vector<Diagonal> entries_;
  uint32_t n_;
  std::size_t r_rules_ = 0; // R's rules
  bool positions_ = false;
};

// The statistics name of a position and an extension, in the order of the enumerations.
const char* step_name(Pos_step pos, Ext_step ext) {
  static constexpr const char* names[3][3] = {
      {"relations.steps.root", "relations.steps.root_parallel",
       "relations.steps.root_strict_parallel"},
      {"relations.steps.nonroot", "relations.steps.nonroot_parallel",
       "relations.steps.nonroot_strict_par"},
      {"relations.steps.any", "relations.steps.any_parallel",
       "relations.steps.any_strict_parallel"}};
  return names[pos][ext];
}

// Whether R's final states are final states of the construction: the root step and the root
// parallel step, and the steps anywhere but parallel ones over constants alone (which are R).
bool keeps_root_finals(const Signature& sig, Pos_step pos, Ext_step ext) {
  if (pos == PRoot) return true;
  if (pos == PNonRoot || ext == EParallel) return false;
  for (const auto& [f, k] : sig.elements())
    if (!k.is_zero()) return false;
  return true;
}

// A step construction timed and sized under its name in statistics builds, its rules sorted.
// `exact`: the literal automaton; otherwise one of the same language, whose sinks of R are
// merged (`dense_root_step`) also where R's final states stay final.
dense::Dense_ta counted_dense(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext,
                              bool exact) {
  require_epsilon_free(g);
  stats::Scope scope(step_name(pos, ext));
  const bool merge = !exact || !keeps_root_finals(sig, pos, ext);
  dense::Dense_ta out = Dense_builder(sig, g, merge).build(pos, ext);
  scope.size(out.states(), out.rule_count());
  return out;
}

} // namespace

Rr2_reg root_step_reg(const Gtt& g) {
  require_epsilon_free(g);
  stats::Scope scope("relations.steps.root");
  dense::Dense_ta r = ds::dense_root_step(g, nullptr);
  const std::size_t rules = r.rule_count();
  ds::Selection kept = ds::expand_trim(r, dense::Lists{}, rules);
  const dense::Dense_ta sorted = ds::sorted_rules(std::move(r), std::move(kept));
  scope.size(sorted.states(), sorted.rule_count());
  return ds::to_reg(sorted);
}
Rr2_reg root_parallel_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PRoot, EParallel);
}
Rr2_reg nonroot_step_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PNonRoot, ESingle);
}
Rr2_reg nonroot_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PNonRoot, EStrictParallel);
}
Rr2_reg nonroot_parallel_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PNonRoot, EParallel);
}
Rr2_reg any_step_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PAny, ESingle);
}
Rr2_reg any_strict_parallel_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PAny, EStrictParallel);
}
Rr2_reg any_parallel_reg(const Signature& sig, const Gtt& g) {
  return gtt_step_reg(sig, g, PAny, EParallel);
}

Rr2_reg gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext) {
  const dense::Dense_ta sorted = counted_dense(sig, g, pos, ext, true);
  stats::Scope scope("relations.steps.to_reg");
  return ds::to_reg(sorted);
}

std::optional<std::pair<Rr2_rel, bool>> gtt_step_below_inverses(const Rr2_rel& r) {
  Rr2_rel e = r;
  bool inverted = false;
  while (e.alt() == Rr2_alt::R2Inv) {
    inverted = !inverted;
    e = e.arg();
  }
  if (e.alt() != Rr2_alt::R2GTT_Rel) return std::nullopt;
  return std::make_pair(e, inverted);
}

std::optional<dense::Dense_ta> build_rr2_dense(const Signature& sig, const Rule_sets& rs,
                                               const Rr2_rel& r,
                                               const std::shared_ptr<dense::Symbol_table>& table,
                                               bool swapped, Step_transducer transducer) {
  const auto step = gtt_step_below_inverses(r);
  if (!step) return std::nullopt;
  const auto& [e, inverted] = *step;
  const std::optional<Gtt> g = build_gtt_pair(sig, rs, e.gtt());
  if (!g) return std::nullopt;
  return gtt_step_dense(sig, transducer == Step_transducer::reduced ? reduced_gtt(*g) : *g, e.pos(),
                        e.ext(), table, swapped != inverted);
}

dense::Dense_ta gtt_step_dense(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext,
                               const std::shared_ptr<dense::Symbol_table>& table, bool swapped) {
  return ds::to_dense(counted_dense(sig, g, pos, ext, false), table, swapped);
}

} // namespace quorlin::zep
