// The questions of the subset engine (subset.hpp): what N reaches under a rule of P over given
// sets of its children. Inside the engine only.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::dense::subset_detail {

// A rule of P that no well-formed tuple of N's tracks fits: it gives no pair.
inline constexpr std::uint32_t kBroken = kNone - 1;

// The state set of N (interned), `kAbsentSet` or `kBroken` for a rule of P over given sets of
// its children. N's rules are indexed by key and first argument, so a question visits only the
// rules whose first argument lies in the first child's set. Each question is answered once per
// key of P's rules.
class Subset_questions {
public:
  Subset_questions(const Dense_ta& p, std::vector<std::uint32_t> p_keys, const Dense_ta& n,
                   std::vector<std::uint32_t> n_keys, const Subset_options& options);

  const std::vector<std::uint32_t>& set(std::uint32_t s) const { return sets_.value(s); }
  std::uint32_t empty_set() const noexcept { return empty_set_; }
  // The states gathered into targets so far: with the tuples and pairs, the engine's work.
  std::uint64_t work() const noexcept { return work_; }

  // Keeps every answer, not only those of keys that two rules of P share: for an engine that
  // runs more than once, where later runs ask the questions of earlier ones again.
  void remember_every_answer() noexcept { remember_all_ = true; }
  // The key of a rule of P added to a lazily read P (which remembers every answer).
  void add_p_key(std::uint32_t key) {
    remember_all_ = true;
    p_keys_.push_back(key);
  }

  // The part of the set s that can matter above P state q (see `relevant_only`).
  std::uint32_t relevant(std::uint32_t s, std::uint32_t q);
  // The answer for P's rule r over the child sets cs.
  std::uint32_t answer(std::size_t r, const std::vector<std::uint32_t>& cs);

  // The same answers a position at a time, for a search that needs only the sets reached and
  // not the tuples (a wide rule whose positions offer a few sets each has a few partial
  // answers but m^N tuples). A partial answer is the key, whether the children so far were all
  // absent, all present, or present then absent, and N's rules of the key that fit them; it is
  // interned, and so is each step. `walk_step` gives kBroken where no encoding continues.
  std::uint32_t walk_start(std::size_t r);
  std::uint32_t walk_step(std::uint32_t partial, std::uint32_t position, std::uint32_t set);
  // The answer once all `arity` children are chosen: what `answer` gives for them.
  std::uint32_t walk_end(std::uint32_t partial, std::size_t arity);

private:
  bool member(std::uint32_t s, std::uint32_t q) const;
  // Visits N's rules of `key` whose first argument lies in the set s, or (s = kNone) N's
  // constants of `key`: a merge of the set with the rules' first arguments, each side stepping
  // by binary search over the other, so a large set meets a few rules cheaply and the reverse.
  template <class Each>
  void rules_at(std::uint32_t key, std::uint32_t s, const Each& each) const {
    if (key >= key_begin_.size() - 1) return;
    const std::uint32_t* f = first_.data();
    const std::uint32_t *lo = f + key_begin_[key], *hi = f + key_begin_[key + 1];
    const std::uint32_t* constants = std::lower_bound(lo, hi, kNone);
    if (s == kNone) {
      charge_work(static_cast<std::size_t>(hi - constants));
      for (const std::uint32_t* i = constants; i != hi; ++i)
        each(order_[i - f]);
      return;
    }
    hi = constants;
    const std::vector<std::uint32_t>& xs = sets_.value(s);
    if (static_cast<std::size_t>(hi - lo) <= xs.size()) {
      charge_work(static_cast<std::size_t>(hi - lo));
      for (const std::uint32_t* i = lo; i != hi; ++i)
        if (std::binary_search(xs.begin(), xs.end(), *i)) each(order_[i - f]);
      return;
    }
    charge_work(xs.size());
    for (std::uint32_t x : xs) {
      lo = std::lower_bound(lo, hi, x);
      if (lo == hi) return;
      for (; lo != hi && *lo == x; ++lo)
        each(order_[lo - f]);
    }
  }
  std::vector<std::uint32_t> relevance(const Dense_ta& p);
  std::uint32_t compute(std::uint32_t key, const std::vector<std::uint32_t>& cs);
  void close_under_epsilons();
  // The target gathered, closed under N's epsilon pairs, as a set.
  std::uint32_t gathered();

  const Dense_ta& n_;
  std::uint32_t absent_key_;
  std::vector<std::uint32_t> p_keys_, n_keys_;
  Lists n_eps_;                                                // N's epsilon successors
  Vec_ids relevance_;                                          // sorted lists of N states
  std::vector<std::uint32_t> relevance_of_;                    // per P state; empty: keep all
  std::unordered_map<std::uint64_t, std::uint32_t> projected_; // (set, relevance) -> set
  // N's matchable rules by (key, first argument; kNone for constants, last): the rules of key k
  // are order_[key_begin_[k] .. key_begin_[k + 1]), their first arguments in first_.
  std::vector<std::uint32_t> key_begin_, order_, first_;
  Vec_ids sets_;
  std::uint32_t empty_set_ = 0;
  // Per key of P's rules: whether two rules share it. Within one run a rule meets each tuple of
  // child sets once (its child pairs are then distinct), so only a shared key is asked a
  // question twice.
  std::vector<char> shared_;
  bool remember_all_ = false;
  // Answers of shared keys by (key, child sets): one word when that fits, a vector otherwise.
  Word_map answered_short_;
  std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, Ids_hash> answered_;
  std::vector<std::uint32_t> question_, target_;
  // Partial answers: (key, status, N's rules that fit so far); steps by (partial, position,
  // set); ends by (partial, arity).
  struct Step {
    std::uint32_t partial, position, set;
    bool operator==(const Step&) const = default;
  };
  struct Step_hash {
    std::size_t operator()(const Step& s) const noexcept {
      std::uint64_t h = (std::uint64_t(s.partial) << 32 | s.set) * 0x9E3779B97F4A7C15ULL;
      return static_cast<std::size_t>((h ^ (h >> 29)) + s.position * 0xff51afd7ed558ccdULL);
    }
  };
  Vec_ids partials_;
  std::unordered_map<Step, std::uint32_t, Step_hash> steps_;
  std::vector<std::uint32_t> walk_to_;
  Pair_ids suffixes_;                      // (0, target) or (argument + 1, the rest)
  std::vector<std::uint32_t> after_first_; // per rule of N: its suffix past its first argument
  Word_map ends_;
  std::vector<std::uint32_t> stamp_; // per N state: the question that last gathered it
  std::uint32_t clock_ = 0;
  std::uint64_t work_ = 0;
};

} // namespace quorlin::zep::dense::subset_detail
