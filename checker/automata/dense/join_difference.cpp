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
#include "checker/automata/dense/tracks.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// A side of an item whose operand's tracks are all absent.
constexpr std::uint32_t kOut = kNone;
// The set of an item where all of N's tracks are absent.
constexpr std::uint32_t kAbsentSet = kNone;
// No set: a tuple with N's tracks present below a node where they are all absent (never
// accepted).
constexpr std::uint32_t kNoSet = kNone - 1;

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
      : ta(a), key(a.rule_count()), rule_of_arg(new std::uint32_t[a.args.size()]),
        final(a.states, 0) {
    for (std::uint32_t r = 0; r < a.rule_count(); ++r) {
      key[r] = keys.get(a.sym(r), shared, add);
      max_arity_ = std::max(max_arity_, a.arity(r));
    }
    for (State f : a.finals)
      final[f] = 1;
    charge_work(a.rule_count() + a.args.size());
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
      std::fill(rule_of_arg.get() + ta.arg_start[r], rule_of_arg.get() + ta.arg_start[r + 1], r);
    // The argument entries by position, then by key and the order of `by_key`.
    auto each_entry = [this, key_count](const auto& visit) {
      for (std::uint32_t k = 0; k < key_count; ++k)
        for (const std::uint32_t* r = by_key.first(k); r != by_key.last(k); ++r)
          for (std::uint32_t pos = 0; pos < ta.arity(*r); ++pos)
            visit(pos, ta.arg_start[*r] + pos);
    };
    std::fill(at.begin(), at.end(), 0);
    each_entry([&at](std::uint32_t pos, std::uint32_t) { ++at[pos + 1]; });
    for (std::size_t i = 1; i < at.size(); ++i)
      at[i] += at[i - 1];
    std::vector<std::uint32_t> by_pos(at.back());
    each_entry(
        [&at, &by_pos](std::uint32_t pos, std::uint32_t entry) { by_pos[at[pos]++] = entry; });
    uses = Lists::build(ta.states, [this, &by_pos](const auto& add) {
      for (const std::uint32_t entry : by_pos)
        add(ta.args[entry], entry);
    });
    charge_work(ta.rule_count() + ta.args.size() + max_arity_);
  }
  Use use(std::uint32_t entry) const {
    const std::uint32_t r = rule_of_arg[entry];
    return Use{entry - ta.arg_start[r], key[r], r};
  }
  std::size_t arity(std::uint32_t r) const { return r == kNone ? 0 : ta.arity(r); }
  std::uint32_t arg(std::uint32_t r, std::size_t i) const {
    return i < arity(r) ? ta.args_of(r)[i] : kOut;
  }
  std::uint32_t target(std::uint32_t r) const { return r == kNone ? kOut : ta.targets[r]; }

private:
  std::size_t max_arity_ = 0;
};

// The subset construction of N on demand, with absent tracks: the set a node reaches from its
// symbols on N's tracks and its children's sets. Each question is answered once.
class Subsets {
public:
  explicit Subsets(const Dense_ta& n) : n_(n), final_(n.states, 0) {
    for (State f : n.finals)
      final_[f] = 1;
    std::vector<std::uint32_t> k;
    for (std::uint32_t r = 0; r < n.rule_count(); ++r) {
      k.assign(n.sym(r), n.sym(r) + n.tracks);
      k.push_back(static_cast<std::uint32_t>(n.arity(r)));
      const std::uint32_t g = groups_.intern(k);
      if (g == rules_.size()) rules_.emplace_back();
      rules_[g].push_back(r);
    }
    charge_work(n.rule_count());
  }

  // `question` holds N's symbols, then the children's sets.
  std::uint32_t target(const std::vector<std::uint32_t>& question) {
    const auto [q, fresh] = questions_.insert(question);
    if (!fresh) return answers_[q];
    answers_.push_back(answer(question));
    return answers_.back();
  }
  // The steps the answers took so far.
  std::uint64_t work() const { return work_; }
  bool rejecting(std::uint32_t set) {
    if (set == kAbsentSet || set == kNoSet) return false;
    const std::vector<std::uint32_t>& v = sets_.value(set);
    return std::none_of(v.begin(), v.end(), [this](std::uint32_t q) { return final_[q]; });
  }

private:
  std::uint32_t answer(const std::vector<std::uint32_t>& question) {
    const std::size_t t = n_.tracks, children = question.size() - t;
    const bool absent =
        std::all_of(question.begin(), question.begin() + static_cast<std::ptrdiff_t>(t),
                    [](std::uint32_t s) { return s == kAbsent; });
    // N reads the children before the first absent one; those after must be absent too.
    std::size_t arity = 0;
    while (arity < children && question[t + arity] != kAbsentSet)
      ++arity;
    for (std::size_t i = arity; i < children; ++i)
      if (question[t + i] != kAbsentSet) return kNoSet;
    if (absent) return arity == 0 ? kAbsentSet : kNoSet;
    for (std::size_t i = 0; i < arity; ++i)
      if (question[t + i] == kNoSet) return kNoSet;
    key_.assign(question.begin(), question.begin() + static_cast<std::ptrdiff_t>(t));
    key_.push_back(static_cast<std::uint32_t>(arity));
    std::vector<std::uint32_t> out;
    const std::uint32_t g = groups_.find(key_);
    if (g != kNone)
      for (std::uint32_t r : rules_[g]) {
        bool fits = true;
        for (std::size_t i = 0; i < arity && fits; ++i) {
          const std::vector<std::uint32_t>& in = sets_.value(question[t + i]);
          fits = std::binary_search(in.begin(), in.end(), n_.args_of(r)[i]);
        }
        if (fits) out.push_back(n_.targets[r]);
      }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    charge_work(question.size() + out.size());
    work_ += question.size() + (g == kNone ? 0 : rules_[g].size());
    return sets_.intern(out);
  }

  const Dense_ta& n_;
  std::vector<char> final_;
  Vec_ids groups_; // N's symbols and arity
  std::vector<std::vector<std::uint32_t>> rules_;
  Vec_ids sets_, questions_;
  std::vector<std::uint32_t> answers_, key_;
  std::uint64_t work_ = 0;
};

class Search {
public:
  enum class Outcome { found, exhausted, over_budget };

  Search(const Dense_ta& a, const std::vector<Nat>& ta, const Dense_ta& b,
         const std::vector<Nat>& tb, const Dense_ta& n, const std::vector<Nat>& tn,
         std::uint64_t work, bool record)
      : keys_(shared_positions(ta, tb).size(), std::max(a.table->size(), b.table->size())),
        absent_key_(
            keys_.get(std::vector<Sym>(ta.size(), kAbsent).data(), shared_positions(ta, tb), true)),
        a_(a, shared_positions(ta, tb), keys_, true), b_(b, shared_positions(tb, ta), keys_, false),
        subsets_(n), work_(work) {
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
    if (record) {
      std::vector<Nat> all;
      std::set_union(ta.begin(), ta.end(), tb.begin(), tb.end(), std::back_inserter(all),
                     LessBy<Nat>{});
      at_a_ = positions_in(all, ta);
      at_b_ = positions_in(all, tb);
      node_syms_.assign(all.size(), kAbsent);
      nodes_.emplace(static_cast<std::uint32_t>(all.size()));
    }
  }

  Outcome run() {
    seed();
    while (head_ < queue_.size() && !found_ && !over())
      take(queue_[head_++]);
    return found_ ? Outcome::found : over() ? Outcome::over_budget : Outcome::exhausted;
  }
  std::size_t items() const { return items_.size(); }
  // The tuple found, over the union of A's and B's tracks (when recorded).
  Witness_tuple found() const { return nodes_->rooted_at(found_item_); }

private:
  bool over() const { return spent_ + subsets_.work() > work_; }
  // The positions in `t` of the tracks that `u` has too.
  static std::vector<std::uint32_t> shared_positions(const std::vector<Nat>& t,
                                                     const std::vector<Nat>& u) {
    std::vector<std::uint32_t> out;
    const std::vector<std::uint32_t> in_u = positions_in(u, t);
    for (std::size_t i = 0; i < t.size(); ++i)
      if (in_u[i] != kNone) out.push_back(static_cast<std::uint32_t>(i));
    return out;
  }
  // Pair states as ids; "out" wraps to 0.
  std::uint32_t pair_id(std::uint32_t x, std::uint32_t y) {
    const auto [id, fresh] = pairs_.insert(x + 1, y + 1);
    if (fresh) done_.emplace_back();
    return id;
  }
  void reach(std::uint32_t x, std::uint32_t y, std::uint32_t set) {
    if (set == kNoSet) return;
    const auto [id, fresh] = items_.insert(pair_id(x, y), set);
    if (!fresh) return;
    queue_.push_back(id);
    if (nodes_) record_item();
    if (x != kOut && y != kOut && a_.final[x] && b_.final[y] && subsets_.rejecting(set)) {
      found_ = true;
      found_item_ = id;
    }
  }
  // The node of the item just reached: the symbols of the rule pair formed and its argument
  // items, each reached before it (so numbered as `items_` numbers them).
  void record_item() {
    std::fill(node_syms_.begin(), node_syms_.end(), kAbsent);
    if (rule_a_ != kNone)
      for (std::size_t t = 0; t < at_a_.size(); ++t)
        node_syms_[at_a_[t]] = a_.ta.sym(rule_a_)[t];
    if (rule_b_ != kNone)
      for (std::size_t t = 0; t < at_b_.size(); ++t)
        node_syms_[at_b_[t]] = b_.ta.sym(rule_b_)[t];
    nodes_->add(node_syms_.data(), kids_.data(), kids_.size());
  }

  // The rule pairs without arguments.
  void seed() {
    for (std::uint32_t ra = 0; ra < a_.ta.rule_count(); ++ra) {
      if (a_.arity(ra) != 0 || a_.key[ra] == kNone) continue;
      if (a_.key[ra] == absent_key_) form(ra, kNone, kNone, kNone);
      const std::uint32_t k = a_.key[ra];
      for (const std::uint32_t* rb = b_.by_key.first(k); rb != b_.by_key.last(k); ++rb) {
        if (b_.arity(*rb) != 0) break;
        form(ra, *rb, kNone, kNone);
      }
    }
    for (const std::uint32_t* rb = b_.by_key.first(absent_key_); rb != b_.by_key.last(absent_key_);
         ++rb) {
      if (b_.arity(*rb) != 0) break;
      form(kNone, *rb, kNone, kNone);
    }
  }

  // Every rule pair with item p's pair state at some position.
  void take(std::uint32_t p) {
    const std::uint32_t pair = items_.pair(p).first;
    done_[pair].push_back(p);
    const std::uint32_t x = pairs_.pair(pair).first - 1, y = pairs_.pair(pair).second - 1;
    if (x != kOut && y != kOut) {
      // Runs of A's uses with one position and key, each against B's run of the same.
      const std::uint32_t *i = a_.uses.first(x), *ie = a_.uses.last(x);
      const std::uint32_t *j = b_.uses.first(y), *je = b_.uses.last(y);
      auto order = [](const Side::Use& u) { return std::make_pair(u.pos, u.key); };
      while (i != ie && j != je && !found_) {
        const auto oi = order(a_.use(*i)), oj = order(b_.use(*j));
        if (oi < oj) {
          ++i;
        } else if (oj < oi) {
          ++j;
        } else {
          const std::uint32_t* j0 = j;
          for (; i != ie && order(a_.use(*i)) == oi; ++i)
            for (j = j0; j != je && order(b_.use(*j)) == oi && !found_; ++j)
              form(a_.use(*i).rule, b_.use(*j).rule, oi.first, p);
          while (j != je && order(b_.use(*j)) == oi)
            ++j;
        }
      }
    } else if (y == kOut) {
      with_other_out(x, p, false);
    } else {
      with_other_out(y, p, true);
    }
  }
  // Item p at a position where one side (`present`, at state s) has an argument and the other is
  // out: the other side's rule is none (under a rule of absent key) or one with fewer arguments.
  void with_other_out(std::uint32_t s, std::uint32_t p, bool b_present) {
    const Side& present = b_present ? b_ : a_;
    const Side& other = b_present ? a_ : b_;
    for (const std::uint32_t* e = present.uses.first(s); e != present.uses.last(s); ++e) {
      if (found_) return;
      const Side::Use u = present.use(*e);
      auto pair_with = [&](std::uint32_t r) {
        b_present ? form(r, u.rule, u.pos, p) : form(u.rule, r, u.pos, p);
      };
      if (u.key == absent_key_) pair_with(kNone);
      for (const std::uint32_t* r = other.by_key.first(u.key); r != other.by_key.last(u.key); ++r) {
        if (other.arity(*r) > u.pos || found_) break;
        pair_with(*r);
      }
    }
  }

  // Forms rules ra and rb (either kNone) with every tuple of taken argument items that has item
  // p at position `pos` (none for a pair without arguments), those before it taken before p.
  void form(std::uint32_t ra, std::uint32_t rb, std::uint32_t pos, std::uint32_t p) {
    const std::size_t m = std::max(a_.arity(ra), b_.arity(rb));
    spent_ += 1;
    // Every position is set below before the tuples are formed; not filling them first keeps a
    // rule pair that fails early at its first positions from costing its whole arity (a wide
    // rule meets an item at every one of its positions).
    choices_.resize(m);
    limits_.resize(m);
    const std::uint32_t p_pair = p == kNone ? kNone : items_.pair(p).first;
    for (std::size_t j = 0; j < m; ++j) {
      if (j == pos) {
        limits_[j] = 1;
        continue;
      }
      const std::uint32_t id = pairs_.find(a_.arg(ra, j) + 1, b_.arg(rb, j) + 1);
      if (id == kNone) return;
      choices_[j] = id;
      limits_[j] = done_[id].size() - (j < pos && id == p_pair ? 1 : 0);
      if (limits_[j] == 0) return;
    }
    question_.clear();
    for (const auto& [side, i] : from_) {
      const std::uint32_t r = side == 0 ? ra : rb;
      question_.push_back(r == kNone ? kAbsent : (side == 0 ? a_ : b_).ta.sym(r)[i]);
    }
    const std::size_t t = question_.size();
    question_.resize(t + m);
    pick_.assign(m, 0);
    rule_a_ = ra;
    rule_b_ = rb;
    kids_.resize(m);
    for (bool more = true; more && !found_ && !over();) {
      for (std::size_t j = 0; j < m; ++j) {
        kids_[j] = j == pos ? p : done_[choices_[j]][pick_[j]];
        question_[t + j] = items_.pair(kids_[j]).second;
      }
      spent_ += m + 1;
      charge_work(m + 1);
      reach(a_.target(ra), b_.target(rb), subsets_.target(question_));
      more = false;
      for (std::size_t j = m; j-- > 0;) {
        if (pick_[j] + 1 < limits_[j]) {
          ++pick_[j];
          more = true;
          break;
        }
        pick_[j] = 0;
      }
    }
  }

  Keys keys_;
  std::uint32_t absent_key_;
  Side a_, b_;
  Subsets subsets_;
  std::vector<std::pair<int, std::uint32_t>> from_; // per track of N: (side, its track there)
  Pair_ids pairs_;                                  // (x + 1, y + 1)
  Pair_ids items_;                                  // (pair, set)
  std::vector<std::vector<std::uint32_t>> done_;    // per pair: its items taken
  std::vector<std::uint32_t> queue_;
  std::size_t head_ = 0;
  std::uint64_t work_, spent_ = 0;
  bool found_ = false;
  // Per argument position of the rule pair formed: the pair whose taken items it ranges over
  // (by number: reaching a new pair grows `done_`), and how many of them.
  std::vector<std::uint32_t> choices_;
  std::vector<std::size_t> limits_, pick_;
  std::vector<std::uint32_t> question_;
  // Per item, when a witness is asked for: its node (symbols over the union of A's and B's
  // tracks, children the argument items), and the rule pair and items being formed.
  std::optional<Witness_tuple> nodes_;
  std::vector<std::uint32_t> at_a_, at_b_, kids_;
  std::vector<Sym> node_syms_;
  std::uint32_t rule_a_ = kNone, rule_b_ = kNone, found_item_ = kNone;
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
  Search search(a, ta, b, tb, n, tn, work, witness != nullptr);
  const Search::Outcome outcome = search.run();
  scope.size(search.items(), 0);
  switch (outcome) {
  case Search::Outcome::found:
    if (witness) *witness = search.found();
    return false;
  case Search::Outcome::exhausted:
    return true;
  default:
    return std::nullopt;
  }
}

} // namespace quorlin::zep::dense
