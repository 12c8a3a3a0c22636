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
      : r_(r), s_(s), space_{static_cast<std::uint64_t>(s.states) + 1} {}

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
    for (std::uint32_t a = f.arg_start[k]; a < f.arg_start[k + 1]; ++a)
      if (kept(m, f.args[a])) args_.push_back(f.args[a]);
    out(sym, args_.data(), args_.size(), f.targets[k]);
  }

private:
  const dense::Dense_ta& r_;
  const dense::Dense_ta& s_;
  Key_space space_;
  std::vector<std::uint32_t> args_;
};

// The subset construction of N on demand: the set of N's states that a pair term reaches, from
// its symbols and the sets of its children. Sets are interned ascending vectors; each question is
// answered once.
class Subsets {
public:
  explicit Subsets(const dense::Dense_ta& n) : n_(n), fin_(n.states, 0), met_(n.states, 0) {
    for (std::uint32_t f : n.finals)
      fin_[f] = 1;
    for (std::uint32_t x = 0; x < n.rule_count(); ++x) {
      const std::uint32_t g = groups_.intern(group_key(n.sym(x), n.arity(x)));
      if (g == rules_.size()) rules_.emplace_back();
      rules_[g].push_back(x);
    }
    eps_ = dense::Lists::build(n.states, [&n](const auto& add) {
      for (const auto& [p, q] : n.eps)
        add(p, q);
    });
    charge_work(n.rule_count() + n.eps.size());
  }

  // The set reached by a term with symbols `sym` over children reaching `sets[0 .. k-1]`.
  std::uint32_t target(const dense::Sym* sym, const std::uint32_t* sets, std::size_t k) {
    question_.assign({sym[0], sym[1]});
    question_.insert(question_.end(), sets, sets + k);
    const std::uint32_t q = questions_.intern(question_);
    if (q < answers_.size()) return answers_[q];
    std::vector<std::uint32_t> out;
    if (const std::uint32_t g = groups_.find(group_key(sym, k)); g != kNone)
      for (std::uint32_t x : rules_[g]) {
        bool fits = true;
        for (std::size_t i = 0; i < k && fits; ++i) {
          const std::vector<std::uint32_t>& in = sets_.value(sets[i]);
          fits = std::binary_search(in.begin(), in.end(), n_.args_of(x)[i]);
        }
        if (fits) out.push_back(n_.targets[x]);
      }
    close(out);
    charge_work(k + out.size() + 1);
    work_ += k + out.size() + 1;
    answers_.push_back(sets_.intern(out));
    return answers_.back();
  }
  // Whether no final state of N is in the set: N rejects the terms that reach it.
  bool rejecting(std::uint32_t set) {
    if (set >= rejecting_.size()) rejecting_.resize(set + 1, 0);
    if (rejecting_[set] == 0) {
      const std::vector<std::uint32_t>& v = sets_.value(set);
      rejecting_[set] =
          std::none_of(v.begin(), v.end(), [this](std::uint32_t q) { return fin_[q]; }) ? 2 : 1;
    }
    return rejecting_[set] == 2;
  }
  // The elements of the sets formed so far, each counted once per question that formed it.
  std::uint64_t work() const noexcept { return work_; }

private:
  static std::vector<std::uint32_t> group_key(const dense::Sym* sym, std::size_t arity) {
    return {sym[0], sym[1], static_cast<std::uint32_t>(arity)};
  }
  // The set closed under N's epsilon pairs, ascending and without repeats. A state is marked
  // with the number of the closure that met it, so that a long epsilon chain costs its length.
  void close(std::vector<std::uint32_t>& set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (n_.eps.empty()) return;
    ++closure_;
    for (std::uint32_t q : set)
      met_[q] = closure_;
    const std::size_t before = set.size();
    for (std::size_t i = 0; i < set.size(); ++i)
      for (const std::uint32_t* q = eps_.first(set[i]); q != eps_.last(set[i]); ++q)
        if (met_[*q] != closure_) {
          met_[*q] = closure_;
          set.push_back(*q);
        }
    if (set.size() > before) std::sort(set.begin(), set.end());
    charge_work(set.size() - before);
    work_ += set.size() - before;
  }

  const dense::Dense_ta& n_;
  std::vector<std::uint8_t> fin_;
  dense::Vec_ids groups_; // (symbols, arity) of N's rules
  std::vector<std::vector<std::uint32_t>> rules_;
  dense::Lists eps_;
  dense::Vec_ids sets_, questions_;
  std::vector<std::uint32_t> answers_, question_;
  std::vector<std::uint8_t> rejecting_; // per set: 0 unknown, 1 no, 2 yes
  std::vector<std::uint32_t> met_;      // per state of N: the last closure that met it
  std::uint32_t closure_ = 0;
  std::uint64_t work_ = 0;
};

// The product of the erased composition with the subset construction of N, bottom-up, fed the
// composition's rules as they fire: pairs (key number, set of N) that some pair term reaches in
// both. Rules, epsilon pairs and pairs are taken one at a time; a tuple of argument pairs is
// formed with a rule when the last of them (the rule or one of the pairs) is taken, so each
// once. A final key met with a set that N rejects is a pair of the difference.
class Difference_search {
public:
  Difference_search(const dense::Dense_ta& r, const dense::Dense_ta& s, const dense::Dense_ta& n,
                    bool reversed, std::uint64_t limit)
      : erasure_(r, s), subsets_(n), space_{static_cast<std::uint64_t>(s.states) + 1},
        reversed_(reversed), limit_(limit), fin_r_(r.states, 0), fin_s_(s.states, 0) {
    for (std::uint32_t f : r.finals)
      fin_r_[f] = 1;
    for (std::uint32_t f : s.finals)
      fin_s_[f] = 1;
  }

  // Takes what fired since the last call; whether the search ends: a pair of the difference has
  // been found, or the work passed the limit.
  bool advance(const Fired_product& m) {
    if (done_by_key_.size() < m.keys.size()) {
      done_by_key_.resize(m.keys.size());
      rules_at_.resize(m.keys.size());
      eps_at_.resize(m.keys.size());
    }
    for (; rules_taken_ < m.fired.rule_count() && !stopped(); ++rules_taken_)
      erasure_.rule(m, static_cast<std::uint32_t>(rules_taken_),
                    [&](const dense::Sym* sym, const std::uint32_t* args, std::size_t n,
                        std::uint32_t target) { take_rule(m, sym, args, n, target); });
    for (; eps_taken_ < m.fired.eps.size() && !stopped(); ++eps_taken_) {
      const auto [p, q] = m.fired.eps[eps_taken_];
      if (!erasure_.kept(m, p)) continue;
      for (std::size_t i = 0; i < done_by_key_[p].size() && !stopped(); ++i)
        reach(m, q, pairs_.pair(done_by_key_[p][i]).second);
      eps_at_[p].push_back(q);
    }
    drain(m);
    return found_ || over_;
  }
  bool found() const noexcept { return found_; }
  bool over_budget() const noexcept { return over_; }

private:
  // A rule's symbols in the order the relation is read, its arguments and its target.
  struct Rule {
    dense::Sym sym[2];
    std::uint32_t target;
    std::vector<std::uint32_t> args;
  };

  bool stopped() {
    if (!over_ && spent_ + subsets_.work() > limit_) over_ = true;
    return found_ || over_;
  }
  bool final_key(std::uint64_t key) const {
    const std::uint32_t p = space_.r(key), q = space_.s(key);
    return space_.t1(key) && space_.t3(key) && p > 0 && q > 0 && fin_r_[p - 1] && fin_s_[q - 1];
  }
  void reach(const Fired_product& m, std::uint32_t key, std::uint32_t set) {
    const auto [id, fresh] = pairs_.insert(key, set);
    if (!fresh) return;
    work_.push_back(id);
    if (final_key(m.keys[key]) && subsets_.rejecting(set)) found_ = true;
  }
  void take_rule(const Fired_product& m, const dense::Sym* sym, const std::uint32_t* args,
                 std::size_t n, std::uint32_t target) {
    Rule rule{{reversed_ ? sym[1] : sym[0], reversed_ ? sym[0] : sym[1]},
              target,
              std::vector<std::uint32_t>(args, args + n)};
    // With every pair taken so far.
    choices_.assign(n, nullptr);
    limits_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      choices_[i] = &done_by_key_[args[i]];
      limits_[i] = choices_[i]->size();
    }
    tuples(m, rule);
    const auto k = static_cast<std::uint32_t>(rules_.size());
    for (std::size_t i = 0; i < n; ++i)
      rules_at_[args[i]].emplace_back(k, static_cast<std::uint32_t>(i));
    rules_.push_back(std::move(rule));
  }
  // Forms every tuple of `choices_` (the first `limits_` pairs of each position) with `rule`.
  void tuples(const Fired_product& m, const Rule& rule) {
    const std::size_t n = rule.args.size();
    for (std::size_t i = 0; i < n; ++i)
      if (limits_[i] == 0) return;
    pick_.assign(n, 0);
    sets_.resize(n);
    for (bool more = true; more && !stopped();) {
      for (std::size_t i = 0; i < n; ++i)
        sets_[i] = pairs_.pair((*choices_[i])[pick_[i]]).second;
      charge_work(n + 1);
      spent_ += n + 1;
      reach(m, rule.target, subsets_.target(rule.sym, sets_.data(), n));
      more = false;
      for (std::size_t i = n; i-- > 0;) {
        if (pick_[i] + 1 < limits_[i]) {
          ++pick_[i];
          more = true;
          break;
        }
        pick_[i] = 0;
      }
    }
  }
  // Takes the pairs found and not yet taken.
  void drain(const Fired_product& m) {
    while (!work_.empty() && !stopped()) {
      const std::uint32_t p = work_.back();
      work_.pop_back();
      const auto [key, set] = pairs_.pair(p);
      done_by_key_[key].push_back(p);
      for (std::size_t e = 0; e < eps_at_[key].size() && !stopped(); ++e)
        reach(m, eps_at_[key][e], set);
      for (std::size_t e = 0; e < rules_at_[key].size() && !stopped(); ++e) {
        const auto [k, pos] = rules_at_[key][e];
        const Rule& rule = rules_[k];
        // p at `pos`; before it, pairs taken before p; after it, any taken (p included). The
        // first position with nothing to take ends it: a wide rule meets p at each position
        // its key stands, and all but the first of them usually have nothing before p.
        const std::size_t n = rule.args.size();
        spent_ += n; // a wide rule's positions are set up once per position of the pair's key
        choices_.resize(n);
        limits_.resize(n);
        bool none = false;
        for (std::size_t i = 0; i < n && !none; ++i) {
          if (i == pos) {
            choices_[i] = &single_;
            limits_[i] = 1;
            continue;
          }
          choices_[i] = &done_by_key_[rule.args[i]];
          limits_[i] = choices_[i]->size() - (i < pos && rule.args[i] == key ? 1 : 0);
          none = limits_[i] == 0;
        }
        if (none) continue;
        single_[0] = p;
        tuples(m, rule);
      }
    }
  }

  Erasure erasure_;
  Subsets subsets_;
  Key_space space_;
  bool reversed_;
  std::uint64_t limit_, spent_ = 0; // the tuples formed, counted by their arguments
  bool over_ = false;
  std::vector<std::uint8_t> fin_r_, fin_s_;
  std::size_t rules_taken_ = 0, eps_taken_ = 0;
  std::vector<Rule> rules_;
  dense::Pair_ids pairs_; // (key number, set)
  std::vector<std::uint32_t> work_;
  std::vector<std::vector<std::uint32_t>> done_by_key_, eps_at_;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rules_at_; // (rule, position)
  std::vector<const std::vector<std::uint32_t>*> choices_;
  std::vector<std::size_t> limits_, pick_;
  std::vector<std::uint32_t> sets_;
  std::vector<std::uint32_t> single_ = std::vector<std::uint32_t>(1);
  bool found_ = false;
};

} // namespace

dense::Dense_ta dense_composition(const Signature& sig, const dense::Dense_ta& r,
                                  const dense::Dense_ta& s, composition_detail::Schedule schedule) {
  stats::Scope scope("relations.dense_composition");
  const Fired_product m = composition_detail::fire_product(sig, r, s, schedule);
  Erasure erasure(r, s);
  dense::Dense_ta out(r.table, 2);
  out.states = static_cast<dense::State>(m.keys.size());
  for (std::uint32_t k = 0; k < m.fired.rule_count(); ++k)
    erasure.rule(m, k,
                 [&out](const dense::Sym* sym, const std::uint32_t* args, std::size_t n,
                        std::uint32_t target) { out.add_rule(sym, args, n, target); });
  for (const auto& [p, q] : m.fired.eps)
    if (erasure.kept(m, p)) out.eps.emplace_back(p, q);
  out.finals = m.fin;
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  dense::debug_check(out);
  dense::Dense_ta trimmed = dense::trim(out);
  scope.size(trimmed.states, trimmed.rule_count());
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
