// The search for a tuple of (A join B) minus N: a bottom-up fixpoint over items (x, y, S), a
// state of A or "out" (all of A's tracks absent below), the same of B, and the set of N's states
// that the tuple's restriction to N's tracks reaches (or "absent" where all of them are). Items
// are taken one at a time; a pair of rules is formed with a tuple of argument items when the last
// of them is taken, so each once. A final pair of A and B met with a set that holds no final
// state of N is a tuple of the difference.
//
// Where the planned conjunction builds the join first (every useful pair state and rule pair of
// it) and then the difference over all of it, this meets only what is reached from the leaves
// before the first tuple of the difference, and builds no automaton.
#include "checker/automata/dense/join_difference.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/tracks.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// A side of an item whose operand's tracks are all absent.
constexpr std::uint32_t kOut = kNone;

// The keys of the operands' rules: their symbols on the shared tracks, numbered. Where the
// symbols allow, a key's packed symbols index a flat table: no hashing per rule of an operand of
// millions of rules.
class Keys {
public:
  Keys(std::size_t shared, std::size_t symbols) : radix_(symbols + 1), k_(shared) {
    std::uint64_t space = 1;
    for (std::size_t i = 0; i < shared && !hashed_; ++i) {
      space *= radix_;
      hashed_ = space > kFlat;
    }
    if (!hashed_) flat_.assign(space, kNone);
  }
  // The number of the symbols s[pos[0]], s[pos[1]], ...; kNone for a new key unless `add`.
  std::uint32_t get(const Sym* s, const std::vector<std::uint32_t>& pos, bool add) {
    if (!hashed_) {
      std::uint64_t k = 0;
      for (std::uint32_t i : pos)
        k = k * radix_ + s[i];
      std::uint32_t& id = flat_[k];
      if (id == kNone && add) id = count_++;
      return id;
    }
    for (std::size_t i = 0; i < pos.size(); ++i)
      k_[i] = s[pos[i]];
    const std::uint32_t id = ids_.find(k_);
    return id != kNone || !add ? id : ids_.intern(k_);
  }
  std::size_t size() const { return hashed_ ? ids_.size() : count_; }

private:
  static constexpr std::uint64_t kFlat = std::uint64_t{1} << 20;
  std::uint64_t radix_;
  bool hashed_ = false;
  std::vector<std::uint32_t> flat_;
  std::uint32_t count_ = 0;
  Vec_ids ids_;
  std::vector<std::uint32_t> k_;
};

// One operand's rules keyed by their symbols on the shared tracks, by argument state and by key.
// The operand may have millions of rules (a relation over a large signature): the indexes are
// flat lists filled in their order, without sorting.
struct Side {
  struct Use {
    std::uint32_t pos, key, rule;
  };
  const Dense_ta& ta;
  std::vector<std::uint32_t> key; // per rule
  // Per entry of `ta.args` that `uses` lists, its rule (the others are never written: an operand
  // of millions of rules may keep few of them).
  std::unique_ptr<std::uint32_t[]> rule_of_arg;
  Lists uses;   // per state: the entries of `ta.args` that are it, by position and key
  Lists by_key; // per key: its rules, by arity
  std::vector<char> final;

  // With `add` false, a rule whose key is new is left out (kNone): it matches no rule of the
  // operand read first.
  Side(const Dense_ta& a, const std::vector<std::uint32_t>& shared, Keys& keys, bool add)
      : ta(a), key(a.rule_count()), rule_of_arg(new std::uint32_t[a.all_args().size()]),
        final(a.states(), 0) {
    for (std::uint32_t r = 0; r < a.rule_count(); ++r) {
      key[r] = keys.get(a.sym(r).data(), shared, add);
      max_arity_ = std::max(max_arity_, a.arity(r));
    }
    for (State f : a.finals())
      final[f] = 1;
    charge_work(a.rule_count() + a.all_args().size());
  }
  // Leaves out the rules whose key is not `kept`.
  void keep(const std::vector<char>& kept) {
    for (std::uint32_t& k : key)
      if (k != kNone && !kept[k]) k = kNone;
  }
  // Keys are numbered once both sides are read. Both indexes come from counting sorts, linear
  // in the rules, their arguments and the largest arity: one symbol of a huge declared arity
  // beside many small rules must not cost arity x rules.
  void index_keys(std::size_t key_count) {
    // The kept rules by arity, then by number.
    std::vector<std::uint32_t> at(max_arity_ + 2, 0);
    for (std::uint32_t r = 0; r < ta.rule_count(); ++r)
      if (key[r] != kNone) ++at[ta.arity(r) + 1];
    for (std::size_t i = 1; i < at.size(); ++i)
      at[i] += at[i - 1];
    std::vector<std::uint32_t> by_arity(at.back());
    for (std::uint32_t r = 0; r < ta.rule_count(); ++r)
      if (key[r] != kNone) by_arity[at[ta.arity(r)]++] = r;
    by_key = Lists::build(key_count, [this, &by_arity](const auto& add) {
      for (const std::uint32_t r : by_arity)
        add(key[r], r);
    });
    for (const std::uint32_t r : by_arity)
      std::fill(rule_of_arg.get() + ta.arg_starts()[r], rule_of_arg.get() + ta.arg_starts()[r + 1],
                r);
    // The argument entries by position, then by key and the order of `by_key`.
    auto each_entry = [this, key_count](const auto& visit) {
      for (std::uint32_t k = 0; k < key_count; ++k)
        for (const std::uint32_t* r = by_key.first(k); r != by_key.last(k); ++r)
          for (std::uint32_t pos = 0; pos < ta.arity(*r); ++pos)
            visit(pos, ta.arg_starts()[*r] + pos);
    };
    std::fill(at.begin(), at.end(), 0);
    each_entry([&at](std::uint32_t pos, std::uint32_t) { ++at[pos + 1]; });
    for (std::size_t i = 1; i < at.size(); ++i)
      at[i] += at[i - 1];
    std::vector<std::uint32_t> by_pos(at.back());
    each_entry(
        [&at, &by_pos](std::uint32_t pos, std::uint32_t entry) { by_pos[at[pos]++] = entry; });
    uses = Lists::build(ta.states(), [this, &by_pos](const auto& add) {
      for (const std::uint32_t entry : by_pos)
        add(ta.all_args()[entry], entry);
    });
    charge_work(ta.rule_count() + ta.all_args().size() + max_arity_);
  }
  Use use(std::uint32_t entry) const {
    const std::uint32_t r = rule_of_arg[entry];
    return Use{entry - ta.arg_starts()[r], key[r], r};
  }
  std::size_t arity(std::uint32_t r) const { return r == kNone ? 0 : ta.arity(r); }
  std::uint32_t arg(std::uint32_t r, std::size_t i) const {
    return i < arity(r) ? ta.args_of(r)[i] : kOut;
  }
  std::uint32_t target(std::uint32_t r) const { return r == kNone ? kOut : ta.targets()[r]; }

private:
  std::size_t max_arity_ = 0;
};

// The join of A and B read lazily, as a rule source of the subset engine: its states are pairs
// of A's and B's states ("out" on a side whose tracks are all absent), numbered as reached; its
// rules are the pairs of rules that agree on the shared tracks, with their symbols over the
// union of the tracks. A pair of rules is added when the newest of its argument states is first
// taken (at the first position holding it), so each once and only once its arguments are there.
class Join_source {
public:
  Join_source(const Dense_ta& a, const std::vector<Nat>& ta, const Dense_ta& b,
              const std::vector<Nat>& tb, const Dense_ta& n, const std::vector<Nat>& tn,
              std::uint64_t work, bool record)
      : keys_(shared_positions(ta, tb).size(), std::max(a.table()->size(), b.table()->size())),
        absent_key_(
            keys_.get(std::vector<Sym>(ta.size(), kAbsent).data(), shared_positions(ta, tb), true)),
        a_(a, shared_positions(ta, tb), keys_, true),
        b_(b, shared_positions(tb, ta), keys_, false) {
    // A's rules whose key no rule of B has pair only with B out, under the absent key.
    std::vector<char> b_has(keys_.size(), 0);
    b_has[absent_key_] = 1;
    for (std::uint32_t k : b_.key)
      if (k != kNone) b_has[k] = 1;
    a_.keep(b_has);
    a_.index_keys(keys_.size());
    b_.index_keys(keys_.size());
    // Where each of N's tracks is read: A's track, else B's.
    const std::vector<std::uint32_t> in_a = positions_in(ta, tn), in_b = positions_in(tb, tn);
    for (std::size_t t = 0; t < tn.size(); ++t)
      from_.emplace_back(in_a[t] != kNone ? 0 : 1, in_a[t] != kNone ? in_a[t] : in_b[t]);
    const std::vector<Nat> all = track_union(ta, tb);
    at_a_ = positions_in(all, ta);
    at_b_ = positions_in(all, tb);
    syms_.assign(all.size(), kAbsent);
    // N's rules keyed by their symbols; the all-absent key marks the join's rules that read none
    // of N's tracks.
    Subset_options options;
    options.absent_key = n_keys_.intern(std::vector<std::uint32_t>(tn.size(), kAbsent));
    options.prune = false;
    options.work_limit = work;
    options.record_witness = record;
    std::vector<std::uint32_t> n_keys(n.rule_count());
    for (std::size_t r = 0; r < n.rule_count(); ++r)
      n_keys[r] = n_keys_.intern(std::vector<std::uint32_t>(n.sym(r).begin(), n.sym(r).end()));
    question_.resize(tn.size());
    engine_.emplace(a.table(), static_cast<std::uint32_t>(all.size()), n, std::move(n_keys),
                    options, [this](std::uint32_t q) { first_taken(q); });
  }

  std::optional<bool> run() {
    stats::Scope scope("automata.subset.join");
    seed();
    return engine_->search();
  }
  std::size_t items() const { return engine_->pairs(); }
  // The tuple found, over the union of A's and B's tracks (when recorded).
  Witness_tuple found() const { return engine_->witness(); }

private:
  // The join's state of (x, y), made on first use; "out" wraps to 0.
  std::uint32_t state(std::uint32_t x, std::uint32_t y) {
    const auto [id, fresh] = pairs_.insert(x + 1, y + 1);
    if (fresh) {
      engine_->add_state(x != kOut && y != kOut && a_.final[x] && b_.final[y]);
      taken_.push_back(0);
    }
    return id;
  }

  // The rule pairs without arguments.
  void seed() {
    for (std::uint32_t ra = 0; ra < a_.ta.rule_count(); ++ra) {
      if (a_.arity(ra) != 0 || a_.key[ra] == kNone) continue;
      if (a_.key[ra] == absent_key_) add(ra, kNone);
      const std::uint32_t k = a_.key[ra];
      for (const std::uint32_t* rb = b_.by_key.first(k); rb != b_.by_key.last(k); ++rb) {
        if (b_.arity(*rb) != 0) break;
        add(ra, *rb);
      }
    }
    for (const std::uint32_t* rb = b_.by_key.first(absent_key_); rb != b_.by_key.last(absent_key_);
         ++rb) {
      if (b_.arity(*rb) != 0) break;
      add(kNone, *rb);
    }
  }

  // Every rule pair with state q at some position whose other argument states were taken.
  void first_taken(std::uint32_t q) {
    taken_[q] = 1;
    const std::uint32_t x = pairs_.pair(q).first - 1, y = pairs_.pair(q).second - 1;
    if (x != kOut && y != kOut) {
      // Runs of A's uses with one position and key, each against B's run of the same.
      const std::uint32_t *i = a_.uses.first(x), *ie = a_.uses.last(x);
      const std::uint32_t *j = b_.uses.first(y), *je = b_.uses.last(y);
      auto order = [](const Side::Use& u) { return std::make_pair(u.pos, u.key); };
      while (i != ie && j != je) {
        const auto oi = order(a_.use(*i)), oj = order(b_.use(*j));
        if (oi < oj) {
          ++i;
        } else if (oj < oi) {
          ++j;
        } else {
          const std::uint32_t* j0 = j;
          for (; i != ie && order(a_.use(*i)) == oi; ++i)
            for (j = j0; j != je && order(b_.use(*j)) == oi; ++j)
              complete(a_.use(*i).rule, b_.use(*j).rule, oi.first, q);
          while (j != je && order(b_.use(*j)) == oi)
            ++j;
        }
      }
    } else if (y == kOut) {
      with_other_out(x, q, false);
    } else {
      with_other_out(y, q, true);
    }
  }
  // State q at a position where one side (`present`, at state s) has an argument and the other
  // is out: the other side's rule is none (under a rule of absent key) or one with fewer
  // arguments.
  void with_other_out(std::uint32_t s, std::uint32_t q, bool b_present) {
    const Side& present = b_present ? b_ : a_;
    const Side& other = b_present ? a_ : b_;
    for (const std::uint32_t* e = present.uses.first(s); e != present.uses.last(s); ++e) {
      const Side::Use u = present.use(*e);
      auto pair_with = [&](std::uint32_t r) {
        b_present ? complete(r, u.rule, u.pos, q) : complete(u.rule, r, u.pos, q);
      };
      if (u.key == absent_key_) pair_with(kNone);
      for (const std::uint32_t* r = other.by_key.first(u.key); r != other.by_key.last(u.key); ++r) {
        if (other.arity(*r) > u.pos) break;
        pair_with(*r);
      }
    }
  }
  // Adds rules ra and rb (either kNone) when q, just taken at position `pos`, is their newest
  // argument state and `pos` the first position holding it.
  void complete(std::uint32_t ra, std::uint32_t rb, std::uint32_t pos, std::uint32_t q) {
    const std::size_t m = std::max(a_.arity(ra), b_.arity(rb));
    charge_work(1);
    // A wide rule pair meets q at every position of it: the first position without a taken
    // state ends the look, so most of them cost a few steps.
    for (std::size_t j = 0; j < m; ++j) {
      if (j == pos) continue;
      const std::uint32_t id = pairs_.find(a_.arg(ra, j) + 1, b_.arg(rb, j) + 1);
      charge_work(1);
      if (id == kNone || !taken_[id] || (id == q && j < pos)) return;
    }
    add(ra, rb);
  }
  void add(std::uint32_t ra, std::uint32_t rb) {
    const std::size_t m = std::max(a_.arity(ra), b_.arity(rb));
    args_.resize(m);
    for (std::size_t j = 0; j < m; ++j)
      args_[j] = state(a_.arg(ra, j), b_.arg(rb, j));
    const std::uint32_t target = state(a_.target(ra), b_.target(rb));
    for (std::size_t t = 0; t < question_.size(); ++t) {
      const auto& [side, i] = from_[t];
      const std::uint32_t r = side == 0 ? ra : rb;
      question_[t] = r == kNone ? kAbsent : (side == 0 ? a_ : b_).ta.sym(r)[i];
    }
    std::fill(syms_.begin(), syms_.end(), kAbsent);
    if (ra != kNone)
      for (std::size_t t = 0; t < at_a_.size(); ++t)
        syms_[at_a_[t]] = a_.ta.sym(ra)[t];
    if (rb != kNone)
      for (std::size_t t = 0; t < at_b_.size(); ++t)
        syms_[at_b_[t]] = b_.ta.sym(rb)[t];
    engine_->add_rule(n_keys_.find(question_), syms_.data(), args_.data(), m, target);
  }

  Keys keys_;
  std::uint32_t absent_key_;
  Side a_, b_;
  std::vector<std::pair<int, std::uint32_t>> from_; // per track of N: (side, its track there)
  Vec_ids n_keys_;                                  // N's symbols
  Pair_ids pairs_;                                  // (x + 1, y + 1): the join's states
  std::vector<char> taken_;                         // per state of the join
  std::vector<std::uint32_t> at_a_, at_b_, args_, question_;
  std::vector<Sym> syms_;
  std::optional<Subset_engine> engine_;
};

} // namespace

std::optional<bool> join_difference_empty_within(const Dense_ta& a, const std::vector<Nat>& ta,
                                                 const Dense_ta& b, const std::vector<Nat>& tb,
                                                 const Dense_ta& n, const std::vector<Nat>& tn,
                                                 std::uint64_t work, Witness_tuple* witness) {
  debug_check(a);
  debug_check(b);
  debug_check(n);
  const std::vector<std::uint32_t> in_a = positions_in(ta, tn), in_b = positions_in(tb, tn);
  for (std::size_t t = 0; t < tn.size(); ++t)
    if (in_a[t] == kNone && in_b[t] == kNone) return std::nullopt;
  stats::Scope scope("automata.join_difference");
  Join_source join(a, ta, b, tb, n, tn, work, witness != nullptr);
  const std::optional<bool> empty = join.run();
  scope.size(join.items(), 0);
  if (empty == false && witness) *witness = join.found();
  return empty;
}

} // namespace quorlin::zep::dense
