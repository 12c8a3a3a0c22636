// The difference P minus N over track lists: the subset engine (subset.hpp) with P's rules keyed
// by their symbols on N's tracks, sets pruned to what P can ask.
#include "checker/automata/dense/difference.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"

#include <utility>

namespace quorlin::zep::dense {

namespace {

// The engine for P minus N (both trimmed): a rule's key is its symbol on N's tracks, the key of
// the all-absent symbol marking P's rules that read none of N's tracks; P's keys that N has no
// rule of are kNone.
struct Keyed_difference {
  std::vector<std::uint32_t> p_keys, n_keys;
  Subset_options options;

  Keyed_difference(const Dense_ta& p, const std::vector<std::uint32_t>& proj, const Dense_ta& n) {
    Vec_ids keys;
    options.absent_key = keys.intern(std::vector<std::uint32_t>(n.tracks(), 0));
    options.relevant_only = true;
    n_keys.reserve(n.rule_count());
    for (std::size_t r = 0; r < n.rule_count(); ++r)
      n_keys.push_back(keys.intern(std::vector<std::uint32_t>(n.sym(r).begin(), n.sym(r).end())));
    p_keys.resize(p.rule_count());
    std::vector<std::uint32_t> k(n.tracks());
    for (std::size_t r = 0; r < p.rule_count(); ++r) {
      for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = p.sym(r)[proj[i]];
      p_keys[r] = keys.find(k);
    }
  }
};

} // namespace

Dense_ta difference(const Dense_ta& p0, const std::vector<Nat>& tp, const Dense_ta& n0,
                    const std::vector<Nat>& tn) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference");
  if (tn.empty()) return empty(n0) ? trim(p0) : empty_dense(p0.table(), tp.size());
  Dense_ta p_storage, n_storage;
  const Dense_ta& p = trim_unless_trimmed(p0, p_storage);
  const Dense_ta& n = trim_unless_trimmed(n0, n_storage);
  Keyed_difference k(p, positions_in(tp, tn), n);
  Subset_engine engine(p, std::move(k.p_keys), n, std::move(k.n_keys), k.options);
  const Subset_product prod = engine.useful();
  stats::intermediate("automata.difference.cover", prod.first_pairs, prod.first_rules);
  if (prod.second_pass)
    stats::intermediate("automata.difference", prod.pairs.size(), prod.out.rule_count());
  Dense_ta out = trim(prod.out);
  scope.size(out.states(), out.rule_count());
  debug_check(out);
  return out;
}

bool difference_empty(const Dense_ta& p0, const std::vector<Nat>& tp, const Dense_ta& n0,
                      const std::vector<Nat>& tn) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference");
  if (tn.empty()) return empty(n0) ? empty(p0) : true;
  // P is often a product of automata, already trimmed and large: not copied then.
  Dense_ta p_storage, n_storage;
  const Dense_ta& p = trim_unless_trimmed(p0, p_storage);
  const Dense_ta& n = trim_unless_trimmed(n0, n_storage);
  Keyed_difference k(p, positions_in(tp, tn), n);
  Subset_engine engine(p, std::move(k.p_keys), n, std::move(k.n_keys), k.options);
  return *engine.empty();
}

} // namespace quorlin::zep::dense
