// Compositions of dense pair automata: the fired product erased into a dense automaton, and the
// difference with another relation searched beside the composition's search.
//
// A key of the product says which outer tracks its terms have (composition_search.hpp): a key
// without either holds terms of the middle track alone, which the erasure drops. A rule of the
// product whose outer symbols are both absent therefore disappears, and every other rule keeps
// exactly the arguments whose keys have an outer track. Every rule that fired has reached
// arguments, so the erased rules reach exactly what the erasure of the reached product reaches;
// trimming then leaves the language of the composition.
#include "checker/relations/composition_dense.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/relations/composition_search.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using composition_detail::Fired_product;
using composition_detail::Key_space;
using dense::kNone;

// The erasure of the middle track from the rules of the product.
class Erasure {
public:
  Erasure(const dense::Dense_ta& r, const dense::Dense_ta& s)
      : r_(r), s_(s), space_{static_cast<std::uint64_t>(s.states()) + 1} {}

  // Whether the reached key numbered `id` has a symbol on an outer track.
  bool kept(const Fired_product& m, std::uint32_t id) const {
    return space_.t1(m.keys[id]) || space_.t3(m.keys[id]);
  }
  // Calls out(outer symbols, kept arguments, their count, target) for the fired rule k, unless
  // both its outer symbols are absent.
  template <class Out>
  void rule(const Fired_product& m, std::uint32_t k, const Out& out) {
    const std::uint32_t rr = m.rule_r[k], sr = m.rule_s[k];
    const dense::Sym sym[2] = {rr == kNone ? dense::kAbsent : r_.sym(rr)[0],
                               sr == kNone ? dense::kAbsent : s_.sym(sr)[1]};
    if (sym[0] == dense::kAbsent && sym[1] == dense::kAbsent) return;
    args_.clear();
    const dense::Dense_ta& f = m.fired;
    for (const std::uint32_t a : f.args_of(k))
      if (kept(m, a)) args_.push_back(a);
    out(sym, args_.data(), args_.size(), f.targets()[k]);
  }

private:
  const dense::Dense_ta& r_;
  const dense::Dense_ta& s_;
  Key_space space_;
  std::vector<std::uint32_t> args_;
};

// The erased composition as a rule source of the subset engine, fed the composition's rules as
// they fire: its states are the product's key numbers, final where both outer tracks are present
// over final states of R and S; its rules are the erased rules with their symbols in the order
// the relation is read. A final key met with a set that N rejects is a pair of the difference.
class Difference_search {
public:
  Difference_search(const dense::Dense_ta& r, const dense::Dense_ta& s, const dense::Dense_ta& n,
                    bool reversed, std::uint64_t limit)
      : erasure_(r, s), space_{static_cast<std::uint64_t>(s.states()) + 1}, reversed_(reversed),
        fin_r_(r.states(), 0), fin_s_(s.states(), 0) {
    for (std::uint32_t f : r.finals())
      fin_r_[f] = 1;
    for (std::uint32_t f : s.finals())
      fin_s_[f] = 1;
    std::vector<std::uint32_t> n_keys(n.rule_count());
    for (std::size_t x = 0; x < n.rule_count(); ++x)
      n_keys[x] = n_keys_.intern({n.sym(x)[0], n.sym(x)[1]});
    dense::Subset_options options;
    options.prune = false;
    options.work_limit = limit;
    engine_.emplace(r.table(), 2, n, std::move(n_keys), options);
  }

  // Takes what fired since the last call; whether the search ends: a pair of the difference has
  // been found, or the work passed the limit.
  bool advance(const Fired_product& m) {
    stats::Scope scope("automata.subset.composition");
    for (; states_ < m.keys.size(); ++states_)
      engine_->add_state(final_key(m.keys[states_]));
    for (; rules_taken_ < m.fired.rule_count(); ++rules_taken_)
      erasure_.rule(
          m, static_cast<std::uint32_t>(rules_taken_),
          [&](const dense::Sym* sym, const std::uint32_t* args, std::size_t n,
              std::uint32_t target) {
            const dense::Sym read[2] = {reversed_ ? sym[1] : sym[0], reversed_ ? sym[0] : sym[1]};
            engine_->add_rule(n_keys_.find({read[0], read[1]}), read, args, n, target);
          });
    for (; eps_taken_ < m.fired.eps().size(); ++eps_taken_) {
      const auto [p, q] = m.fired.eps()[eps_taken_];
      if (erasure_.kept(m, p)) engine_->add_epsilon(p, q);
    }
    result_ = engine_->search();
    return result_ != true;
  }
  bool found() const noexcept { return result_ == false; }
  bool over_budget() const noexcept { return !result_; }

private:
  bool final_key(std::uint64_t key) const {
    const std::uint32_t p = space_.r(key), q = space_.s(key);
    return space_.t1(key) && space_.t3(key) && p > 0 && q > 0 && fin_r_[p - 1] && fin_s_[q - 1];
  }

  Erasure erasure_;
  Key_space space_;
  bool reversed_;
  std::vector<std::uint8_t> fin_r_, fin_s_;
  dense::Vec_ids n_keys_; // N's symbols, in the order the relation is read
  std::size_t states_ = 0, rules_taken_ = 0, eps_taken_ = 0;
  std::optional<bool> result_ = true;
  std::optional<dense::Subset_engine> engine_;
};

} // namespace

dense::Dense_ta dense_composition(const Signature& sig, const dense::Dense_ta& r,
                                  const dense::Dense_ta& s, composition_detail::Schedule schedule) {
  stats::Scope scope("relations.dense_composition");
  const Fired_product m = composition_detail::fire_product(sig, r, s, schedule);
  Erasure erasure(r, s);
  dense::Dense_ta out(r.table(), 2);
  out.add_states(static_cast<dense::State>(m.keys.size()));
  for (std::uint32_t k = 0; k < m.fired.rule_count(); ++k)
    erasure.rule(m, k,
                 [&out](const dense::Sym* sym, const std::uint32_t* args, std::size_t n,
                        std::uint32_t target) { out.add_rule(sym, args, n, target); });
  for (const auto& [p, q] : m.fired.eps())
    if (erasure.kept(m, p)) out.add_eps(p, q);
  out.set_finals(m.fin);
  out.finish();
  dense::Dense_ta trimmed = dense::trim(out);
  scope.size(trimmed.states(), trimmed.rule_count());
  return trimmed;
}

std::optional<bool>
dense_composition_difference_empty_within(const Signature& sig, const dense::Dense_ta& r,
                                          const dense::Dense_ta& s, const dense::Dense_ta& n,
                                          bool reversed, std::uint64_t limit,
                                          composition_detail::Schedule schedule) {
  stats::Scope scope("relations.dense_composition.difference");
  Difference_search search(r, s, n, reversed, limit);
  const Fired_product m =
      composition_detail::fire_product(sig, r, s, schedule, [&search](const Fired_product& so_far) {
        return search.advance(so_far);
      });
  if (!m.stopped) search.advance(m);
  if (search.found()) return false;
  if (search.over_budget()) return std::nullopt;
  return true;
}

bool dense_composition_difference_empty(const Signature& sig, const dense::Dense_ta& r,
                                        const dense::Dense_ta& s, const dense::Dense_ta& n,
                                        bool reversed, composition_detail::Schedule schedule) {
  return *dense_composition_difference_empty_within(
      sig, r, s, n, reversed, std::numeric_limits<std::uint64_t>::max(), schedule);
}

} // namespace quorlin::zep
