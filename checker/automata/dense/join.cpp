// The join: the product search over the two operands' rules, matched on the symbols of their
// shared tracks. Top-down from the final pairs first (only pairs a final pair is reached from are
// entered, with their candidate rule pairs), then bottom-up over the candidates and back.
#include "checker/automata/dense/join.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// The rules of an automaton by target, each keyed by the number of its symbol restricted to
// the shared tracks.
Keyed_rules shared_keys(const Dense_ta& a, const std::vector<std::uint32_t>& shared,
                        Vec_ids& keys) {
  std::vector<std::uint32_t> key(a.rule_count());
  std::vector<std::uint32_t> k(shared.size());
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    for (std::size_t i = 0; i < shared.size(); ++i)
      k[i] = a.sym(r)[shared[i]];
    // Most rules repeat a key already seen: look it up before interning a copy.
    const std::uint32_t seen = keys.find(k);
    key[r] = seen != kNone ? seen : keys.intern(k);
  }
  return Keyed_rules(a.states(), a.targets(), std::move(key), keys.size());
}

// The join of operands without shared tracks, built directly: every pair of rules is a rule (the
// symbols rule none out), and below the leaves of one side the other runs alone. States: (p, q)
// as p * |B| + q, then A's states alone, then B's. Both operands are trimmed first (linear in
// them, where the output is their product); the result is not trimmed. Nothing when the states
// would not fit the state numbers.
std::optional<Dense_ta> disjoint_product(const Dense_ta& a0, const std::vector<std::uint32_t>& pa,
                                         const Dense_ta& b0, const std::vector<std::uint32_t>& pb,
                                         std::uint32_t nu) {
  const Dense_ta a = trim(a0), b = trim(b0);
  const std::uint64_t states = std::uint64_t{a.states()} * b.states() + a.states() + b.states();
  if (states >= kNone) return std::nullopt;
  Dense_ta out(a.table(), nu);
  out.add_states(static_cast<std::uint32_t>(states));
  const std::uint32_t a_alone = a.states() * b.states(), b_alone = a_alone + a.states();
  charge_work(a.rule_count() * b.rule_count());
  out.reserve(a.rule_count() * b.rule_count() + a.rule_count() + b.rule_count(), 0);
  std::vector<std::uint32_t> sym(nu, 0), as;
  auto alone = [&](const Dense_ta& x, const std::vector<std::uint32_t>& px, std::uint32_t base) {
    std::fill(sym.begin(), sym.end(), 0);
    for (std::size_t r = 0; r < x.rule_count(); ++r) {
      for (std::size_t i = 0; i < px.size(); ++i)
        sym[px[i]] = x.sym(r)[i];
      as.clear();
      for (std::size_t i = 0; i < x.arity(r); ++i)
        as.push_back(base + x.args_of(r)[i]);
      out.add_rule(sym.data(), as.data(), as.size(), base + x.targets()[r]);
    }
  };
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    for (std::size_t i = 0; i < pa.size(); ++i)
      sym[pa[i]] = a.sym(r)[i];
    const std::size_t na = a.arity(r);
    const std::span<const State> xa = a.args_of(r);
    for (std::size_t s = 0; s < b.rule_count(); ++s) {
      for (std::size_t i = 0; i < pb.size(); ++i)
        sym[pb[i]] = b.sym(s)[i];
      const std::size_t nb = b.arity(s);
      const std::span<const State> xb = b.args_of(s);
      as.clear();
      for (std::size_t i = 0; i < std::max(na, nb); ++i)
        as.push_back(i < na && i < nb ? xa[i] * b.states() + xb[i]
                     : i < na         ? a_alone + xa[i]
                                      : b_alone + xb[i]);
      out.add_rule(sym.data(), as.data(), as.size(), a.targets()[r] * b.states() + b.targets()[s]);
    }
  }
  alone(a, pa, a_alone);
  alone(b, pb, b_alone);
  for (std::uint32_t fa : a.finals())
    for (std::uint32_t fb : b.finals())
      out.add_final(fa * b.states() + fb);
  return out;
}

// The kept candidates as an automaton: pair states numbered in the order they were met. The
// candidates' shape is kept first, then the kept rules get their symbols.
Dense_ta kept_join(const Dense_ta& a, const std::vector<std::uint32_t>& pa, const Dense_ta& b,
                   const std::vector<std::uint32_t>& pb, std::uint32_t nu, Product_candidates& j) {
  Dense_ta shape = candidate_shape(j);
  shape.set_finals(j.finals);
  Kept kept = keep(std::move(shape), j.marks, Order::dense());
  Dense_ta out = std::move(kept.ta);
  out.set_symbols(a.table(), nu, [&](std::size_t i, std::span<Sym> sym) {
    const Candidate& k = j.cands[kept.rule_of[i]];
    if (k.rb != kNone)
      for (std::size_t t = 0; t < pb.size(); ++t)
        sym[pb[t]] = b.sym(k.rb)[t];
    if (k.ra != kNone)
      for (std::size_t t = 0; t < pa.size(); ++t)
        sym[pa[t]] = a.sym(k.ra)[t];
  });
  charge_work(out.all_syms().size());
  return out;
}

} // namespace

Dense_ta join(const Dense_ta& a0, const std::vector<Nat>& ta, const Dense_ta& b0,
              const std::vector<Nat>& tb) {
  debug_check(a0);
  debug_check(b0);
  stats::Scope scope("automata.join");
  const std::vector<Nat> tu = track_union(ta, tb);
  const auto nu = static_cast<std::uint32_t>(tu.size());
  // A zero-track operand is a truth value.
  if (ta.empty()) return empty(a0) ? empty_dense(b0.table(), nu) : trim(b0);
  if (tb.empty()) return empty(b0) ? empty_dense(a0.table(), nu) : trim(a0);
  // The operands are not trimmed first: only pairs a final pair is reached from are entered,
  // and the search keeps only those reached and useful; trimming a large
  // operand (a product of two normal-form automata) cost more than the join itself.
  const Dense_ta& a = a0;
  const Dense_ta& b = b0;
  const std::vector<std::uint32_t> pa = positions_in(tu, ta), pb = positions_in(tu, tb);
  // Shared tracks as positions in each operand.
  const std::vector<std::uint32_t> sa = shared_positions(ta, tb), sb = shared_positions(tb, ta);
  if (sa.empty())
    if (std::optional<Dense_ta> out = disjoint_product(a, pa, b, pb, nu)) {
      scope.size(out->states(), out->rule_count());
      return std::move(*out);
    }
  Vec_ids keys;
  const std::uint32_t absent_key = keys.intern(std::vector<std::uint32_t>(sa.size(), 0));
  const Keyed_rules ka = shared_keys(a, sa, keys), kb = shared_keys(b, sb, keys);
  // Rules agree on the shared tracks; a side is absent under rules with no symbol there.
  const Equal_keys<Dense_ta, Dense_ta> match(a, ka, b, kb, absent_key);
  Product_search<Equal_keys<Dense_ta, Dense_ta>> search(match, a.states(), b.states(), nullptr,
                                                        nullptr);
  for (std::uint32_t fa : a.finals())
    for (std::uint32_t fb : b.finals())
      search.start(fa, fb);
  search.run(std::numeric_limits<std::size_t>::max());
  Product_candidates j = std::move(search).take();
  stats::intermediate("automata.join", j.pairs.size(), j.cands.size());
  j.marks = trim_marks(j);
  Dense_ta result = kept_join(a, pa, b, pb, nu, j);
  debug_check(result);
  scope.size(result.states(), result.rule_count());
  return result;
}

} // namespace quorlin::zep::dense
