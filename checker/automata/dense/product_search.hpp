// The product search the pair constructions share: the pair states of two automata from which
// a final pair is reached, found top-down, and the rule pairs into them.
//
// A pair state is (x, y), a state of A and a state of B, either half kNone when the product
// lets that side be absent. From the final pairs the search takes each pair state off one
// worklist, asks a match policy for the rule pairs into it (a rule of A or none, a rule of B or
// none) and enters their argument pairs; epsilon pairs of either side are followed backwards.
// The constructions differ only in which rule pairs match: equal symbols (the product of two
// regular sets), equal symbols on the shared tracks (the join of two tuple automata), or every
// pair of rules with one side possibly absent (the root step of a transducer). They pass that
// as the policy, a class with
//   template <class Emit> void rule_pairs(x, y, const Emit& emit) const
//       calls emit(ra, rb) for every rule pair listed into (x, y); a policy that tries many
//       more rule pairs than it lists returns the units of work the others cost (std::size_t),
//       so that a search of bounded slices stays bounded in time;
//   template <class Each> void children(ra, rb, const Each& each) const
//       calls each(x', y') for the argument pairs of a rule pair, in argument order;
//   bool seeded(x, y) const
//       whether an unlisted rule pair without arguments reaches (x, y): a policy may leave out
//       rule pairs of constants, which need no record of their own.
// The rule numbers ra and rb are the policy's own: the search only hands them back. A policy
// whose product rules carry more than a rule of each side (the composition: a choice of outer
// arities) numbers the rules of the product's operands as it likes.
//
// What the search records (the candidates) is then trimmed by the one trimming fixpoint
// (`trim_marks` of reach.hpp), which holds every rule pair the trimmed product keeps. A search that
// only needs the set of pair states (a bound for another search) records nothing and keeps one bit
// per pair state.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/pair_numbers.hpp"
#include "checker/automata/dense/reach.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// Pair states (x, y) of automata of na and nb states, either half kNone when absent, numbered in
// the order they are first met. A set that is `numbered` false answers only whether a pair state
// is known (`find` is kNone or not): it takes one bit per pair state where the space allows.
class Pair_states {
public:
  // A search from the final pairs meets few of the pair states of a large space (`sparse`); a
  // search from the constants meets a fair share of them, and a dense set pays for itself up to
  // the bounds of `Pair_numbers` (`dense`).
  enum class Space { sparse, dense };

  Pair_states(std::size_t na, std::size_t nb, bool numbered = true, Space space = Space::sparse)
      : width_(static_cast<std::uint64_t>(nb) + 1),
        ids_((static_cast<std::uint64_t>(na) + 1) * width_, numbered,
             space == Space::dense ? std::numeric_limits<std::uint64_t>::max()
             : numbered            ? kDenseNumbers
                                   : kDenseBits) {}

  // The id of (x, y), and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint32_t x, std::uint32_t y) {
    auto r = ids_.insert(key(x, y), static_cast<std::uint32_t>(halves_.size()));
    if (r.second) halves_.emplace_back(x, y);
    return r;
  }
  std::uint32_t find(std::uint32_t x, std::uint32_t y) const { return ids_.find(key(x, y)); }
  bool contains(std::uint32_t x, std::uint32_t y) const { return find(x, y) != kNone; }
  const std::pair<std::uint32_t, std::uint32_t>& halves(std::uint32_t id) const {
    return halves_[id];
  }
  std::size_t size() const noexcept { return halves_.size(); }

private:
  // A search meets few of the pair states of a large space, and a dense set costs its whole
  // space in memory written at once: dense sets only up to a few megabytes, hash sets above.
  static constexpr std::uint64_t kDenseNumbers = std::uint64_t{1} << 22; // 16 MB of numbers
  static constexpr std::uint64_t kDenseBits = std::uint64_t{1} << 26;    // 8 MB of bits

  // An absent half (kNone) wraps to 0, a state q to q + 1.
  std::uint64_t key(std::uint32_t x, std::uint32_t y) const {
    return static_cast<std::uint64_t>(x + 1) * width_ + static_cast<std::uint32_t>(y + 1);
  }

  std::uint64_t width_;
  Pair_numbers ids_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> halves_;
};

// A rule pair into a pair state: A's rule or kNone, B's rule or kNone, the target's id, and
// where its argument ids start.
struct Candidate {
  std::uint32_t ra, rb, target, arg_begin;
};

// What a recording search found, and once marked what the trimmed product keeps.
struct Product_candidates {
  Pair_states pairs{0, 0};
  std::vector<std::uint32_t> finals; // ids of the final pairs, in the order they were given
  std::vector<Candidate> cands;      // each pair state's candidates together
  std::vector<std::uint32_t> args;   // the candidates' argument ids, one after another
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;   // (from id, to id)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> range; // each pair state's candidates
  std::vector<std::uint8_t> seeded; // reached by a rule pair of constants not listed
  // What the trimmed product keeps, once marked (`trim_marks(found)`): per pair state, per
  // candidate and per epsilon pair.
  Trim_marks marks;

  // The end of candidate c's arguments in `args`.
  std::uint32_t args_end(std::size_t c) const {
    return c + 1 < cands.size() ? cands[c + 1].arg_begin : static_cast<std::uint32_t>(args.size());
  }
  bool kept_pair(std::uint32_t id) const { return marks.states[id] != 0; }
  bool kept(std::size_t c) const { return marks.rules[c] != 0; }
  bool kept_eps(std::size_t e) const { return marks.eps[e] != 0; }
};

// The candidates as a zero-track automaton over pair ids, their argument list taken over (the
// candidates' list and the automaton's are never held at once); finals and epsilon pairs are the
// caller's.
Dense_ta candidate_shape(Product_candidates& found);

// Whether a search records its candidates, or only marks the pair states it meets.
enum class Search_record { candidates, marks_only };

// The top-down search over the pair states, resumable in slices of bounded work so that it can
// alternate with another search that it bounds. `eps_back_a` and `eps_back_b` list each state's
// epsilon predecessors (either may be null: no epsilon pairs on that side).
template <class Match>
class Product_search {
public:
  Product_search(const Match& match, std::size_t na, std::size_t nb, const Lists* eps_back_a,
                 const Lists* eps_back_b, Search_record record = Search_record::candidates)
      : match_(match), eps_a_(eps_back_a), eps_b_(eps_back_b),
        record_(record == Search_record::candidates) {
    out_.pairs = Pair_states(na, nb, record_);
  }

  // Enters a final pair state.
  void start(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t id = enter(x, y);
    if (record_) out_.finals.push_back(id);
  }

  // Searches for about `slice` units of work at most; whether the search has ended.
  bool run(std::size_t slice) {
    std::size_t budget = slice;
    auto spend = [this, &budget](std::size_t units = 1) {
      budget -= std::min(budget, units);
      work_done_ += units;
    };
    while (!work_.empty()) {
      if (budget == 0) return false;
      spend();
      const std::uint32_t id = work_.back();
      work_.pop_back();
      const auto [x, y] = out_.pairs.halves(id);
      const std::size_t first = out_.cands.size();
      auto emit = [&](std::uint32_t ra, std::uint32_t rb) {
        spend();
        charge_work(1);
        if (record_)
          out_.cands.push_back(Candidate{ra, rb, id, static_cast<std::uint32_t>(out_.args.size())});
        match_.children(ra, rb, [&](std::uint32_t cx, std::uint32_t cy) {
          const std::uint32_t child = enter(cx, cy);
          if (record_) out_.args.push_back(child);
        });
      };
      if constexpr (std::is_void_v<decltype(match_.rule_pairs(x, y, emit))>)
        match_.rule_pairs(x, y, emit);
      else
        spend(match_.rule_pairs(x, y, emit));
      if (record_) {
        charge_work(out_.cands.size() - first);
        out_.range.resize(out_.pairs.size());
        out_.range[id] = {static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(out_.cands.size())};
        out_.seeded.resize(out_.pairs.size());
        out_.seeded[id] = match_.seeded(x, y) ? 1 : 0;
      }
      follow_eps(id, x, y);
    }
    return true;
  }

  // The pair states met so far.
  const Pair_states& pairs() const noexcept { return out_.pairs; }
  std::size_t count() const noexcept { return out_.pairs.size(); }
  // The units of work done so far, past the slices' budgets too: a search that alternates with
  // another can give it turns as long as its own.
  std::size_t work_done() const noexcept { return work_done_; }

  // The candidates (after a search that recorded them), unmarked.
  Product_candidates take() && {
    out_.range.resize(out_.pairs.size());
    out_.seeded.resize(out_.pairs.size());
    return std::move(out_);
  }

private:
  std::uint32_t enter(std::uint32_t x, std::uint32_t y) {
    auto [id, fresh] = out_.pairs.insert(x, y);
    if (fresh) {
      work_.push_back(id);
      if ((out_.pairs.size() & 1023) == 0) charge_work(1024);
    }
    return id;
  }
  // The epsilon pairs into (x, y) of either side.
  void follow_eps(std::uint32_t id, std::uint32_t x, std::uint32_t y) {
    auto edge = [&](std::uint32_t px, std::uint32_t py) {
      const std::uint32_t from = enter(px, py);
      if (record_) out_.eps.emplace_back(from, id);
    };
    if (eps_a_ && x != kNone)
      for (const std::uint32_t* p = eps_a_->first(x); p != eps_a_->last(x); ++p)
        edge(*p, y);
    if (eps_b_ && y != kNone)
      for (const std::uint32_t* q = eps_b_->first(y); q != eps_b_->last(y); ++q)
        edge(x, *q);
  }

  const Match& match_;
  const Lists* eps_a_;
  const Lists* eps_b_;
  bool record_;
  std::size_t work_done_ = 0;
  std::vector<std::uint32_t> work_;
  Product_candidates out_;
};

// The product search run the other way, upwards from the rule pairs of constants: the pair
// states some term reaches in both automata. Rule pairs match on equal keys (the keys
// `Equal_keys` takes; kNone: the rule matches nothing) and pair states are never absent. A rule
// pair is looked up when one of its argument pairs is taken off the worklist, through an index
// of B's rules by key, argument position and argument state; epsilon pairs are followed
// forwards. A search that records its candidates lists each rule pair whose argument pairs are
// all reached once (when the last of them is taken), ordered by rule pair rather than grouped by
// target (`range` and `finals` stay empty), and the epsilon pairs between reached pair states.
// `a` and `b` are the automata's shapes, their epsilon pairs kept.
class Bottom_up_search {
public:
  Bottom_up_search(const Dense_ta& a, const std::vector<std::uint32_t>& key_a, const Dense_ta& b,
                   const std::vector<std::uint32_t>& key_b, Search_record record);

  // Searches for about `slice` units of work at most, entering only the pair states `allowed`
  // holds (all of them when null); whether the search has ended. The product bounds its search
  // so by the pair states its top-down marking has found, once that has ended.
  bool run(std::size_t slice, const Pair_states* allowed);

  const Pair_states& pairs() const noexcept { return out_.pairs; }
  Product_candidates take() &&;

private:
  // B's rules by (key, argument position, argument state).
  struct Entry {
    std::uint32_t key, pos, state, rule;
  };
  static bool entry_less(const Entry& x, const Entry& y) {
    if (x.key != y.key) return x.key < y.key;
    if (x.pos != y.pos) return x.pos < y.pos;
    return x.state < y.state;
  }
  bool admitted(std::uint32_t i, std::uint32_t j) const {
    return !allowed_ || allowed_->contains(i, j);
  }
  std::uint32_t reach(std::uint32_t i, std::uint32_t j);
  // Records A's rule r with B's rule s, if its target is admitted; `args_` holds the argument
  // ids.
  void fire(std::uint32_t r, std::uint32_t s);
  // Fires A's rule r with B's rule s, found through the pair state x at position k, if every
  // argument pair is reached (taken, when recording, and x at no earlier position).
  void try_fire(std::uint32_t r, std::uint32_t s, std::uint32_t x, std::uint32_t k);

  const Dense_ta& a_;
  const Dense_ta& b_;
  const std::vector<std::uint32_t>& key_a_;
  bool record_;
  std::vector<Entry> index_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> consts_b_; // (key, rule), ascending
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rule_pos_; // (rule of A, position)
  Lists by_arg_, eps_a_, eps_b_;                                  // over A's, B's states
  const Pair_states* allowed_ = nullptr;
  std::size_t next_constant_ = 0;
  std::vector<std::uint32_t> work_;
  std::vector<std::uint8_t> taken_; // per pair state, when recording
  std::vector<std::uint32_t> args_; // the argument ids of the rule pair being fired
  Product_candidates out_;
};

// The rules of an automaton by target, each with a match key (kNone: the rule matches nothing
// and is left out), sorted by key within a target.
struct Keyed_rules {
  Lists by_target;
  std::vector<std::uint32_t> key;

  // `targets` and `keys` per rule; keys below `key_count`.
  Keyed_rules(std::size_t states, const std::vector<std::uint32_t>& targets,
              std::vector<std::uint32_t> keys, std::size_t key_count);
};

// Calls emit(r, s) for the rules r into x of `ka` and s into y of `kb` with equal keys, by key
// and then in list order. The two target lists are merged; a side behind skips ahead by binary
// search (one operand's list may be hundreds of times longer than the other's).
template <class Emit>
void matching_rules(const Keyed_rules& ka, std::uint32_t x, const Keyed_rules& kb, std::uint32_t y,
                    const Emit& emit) {
  const std::uint32_t *i = ka.by_target.first(x), *ie = ka.by_target.last(x);
  const std::uint32_t *j = kb.by_target.first(y), *je = kb.by_target.last(y);
  while (i != ie && j != je) {
    if (ka.key[*i] < kb.key[*j]) {
      i = std::lower_bound(i, ie, kb.key[*j],
                           [&ka](std::uint32_t r, std::uint32_t k) { return ka.key[r] < k; });
    } else if (kb.key[*j] < ka.key[*i]) {
      j = std::lower_bound(j, je, ka.key[*i],
                           [&kb](std::uint32_t r, std::uint32_t k) { return kb.key[r] < k; });
    } else {
      const std::uint32_t k = ka.key[*i];
      const std::uint32_t* j0 = j;
      for (; i != ie && ka.key[*i] == k; ++i)
        for (j = j0; j != je && kb.key[*j] == k; ++j)
          emit(*i, *j);
    }
  }
}

// The argument pairs of a rule pair of A's rule ra and B's rule rb (either kNone), in argument
// order: the shorter side's half is absent past its arguments. Both rule sets answer
// `arity(r)` and `args_of(r)`.
template <class A, class B, class Each>
void padded_children(const A& a, const B& b, std::uint32_t ra, std::uint32_t rb, const Each& each) {
  const std::size_t na = ra == kNone ? 0 : a.arity(ra);
  const std::size_t nb = rb == kNone ? 0 : b.arity(rb);
  for (std::size_t i = 0; i < std::max(na, nb); ++i)
    each(i < na ? a.args_of(ra)[i] : kNone, i < nb ? b.args_of(rb)[i] : kNone);
}

// The match policy of rules with equal keys (equal symbols and arities; equal symbols on the
// shared tracks of two tuple automata). A side is absent only under the other side's rules whose
// key is `absent_key` (kNone: never). A and B answer `arity(r)` and `args_of(r)`.
template <class A, class B>
class Equal_keys {
public:
  Equal_keys(const A& a, const Keyed_rules& ka, const B& b, const Keyed_rules& kb,
             std::uint32_t absent_key = kNone)
      : a_(a), b_(b), ka_(ka), kb_(kb), absent_key_(absent_key) {}

  template <class Emit>
  void rule_pairs(std::uint32_t x, std::uint32_t y, const Emit& emit) const {
    if (x == kNone) {
      for (const std::uint32_t* r = kb_.by_target.first(y); r != kb_.by_target.last(y); ++r)
        if (kb_.key[*r] == absent_key_) emit(kNone, *r);
    } else if (y == kNone) {
      for (const std::uint32_t* r = ka_.by_target.first(x); r != ka_.by_target.last(x); ++r)
        if (ka_.key[*r] == absent_key_) emit(*r, kNone);
    } else {
      matching_rules(ka_, x, kb_, y, emit);
    }
  }
  template <class Each>
  void children(std::uint32_t ra, std::uint32_t rb, const Each& each) const {
    padded_children(a_, b_, ra, rb, each);
  }
  bool seeded(std::uint32_t, std::uint32_t) const { return false; }

private:
  const A& a_;
  const B& b_;
  const Keyed_rules& ka_;
  const Keyed_rules& kb_;
  std::uint32_t absent_key_;
};

} // namespace quorlin::zep::dense
