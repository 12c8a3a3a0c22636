// The normal-form automaton of `nf_reg` (term_sets.hpp): the builder that finds the states
// (nf_states.cpp) and writes the rules (nf_rules.cpp). Used by term_sets.cpp only.
//
// A term's state is the join of the proper subterm patterns of the left sides that lie below it.
// For a symbol f of arity n, what an argument in state q contributes at position i is the set of
// f-patterns (holes, then left sides) whose i-th argument lies below q: its "value" there. The
// node's patterns are the intersection of its arguments' values; a left side among them blocks
// the node, otherwise the node goes to the join of the holes among them. Values are computed from
// the interned patterns' "below" sets (memoised per pattern, from the arguments' answers), and the
// rules are found position by position: at each position the states fall into classes by their
// value restricted to the patterns still possible, and once none is possible the remaining
// arguments do not matter. A path of classes whose tuples are few is written out tuple by tuple
// (which gives the one-rule-per-tuple automaton on small inputs); a larger class becomes one
// state of its own, reached by an epsilon pair from each member.
//
// The rules come out as values (`build`, the named construction) or straight into the replay's
// dense form (`build_dense`), where the epsilon pairs are folded: a rule into a member also goes
// into each of its class states.
#pragma once

#include "checker/automata/bot_term.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorlin::zep::nf {

using Id = std::uint32_t;
using Rule = Ta_rule<Nat, Symbol>;
using Nat_pairs = FSet<std::pair<Nat, Nat>>;
using Pid = Pattern_dag::Id;
using Set = std::vector<std::uint32_t>; // sorted, duplicate-free

// a and b in common; a null `a` stands for every pattern. The smaller side is looked up in the
// larger by binary search when their sizes differ much.
Set intersect(const Set* a, const Set& b);

// Sets hash as the dense kernels' id vectors do.
using Set_hash = dense::Ids_hash;

// Interned sets, numbered in the order first seen; a set keeps its address. Each set is stored
// once: the index holds numbers and looks a set up by its contents.
class Set_ids {
public:
  Set_ids()
      : sets_(std::make_unique<Store>()), ids_(16, By_id_hash{sets_.get()}, By_id_eq{sets_.get()}) {
  }

  std::pair<Id, bool> insert(const Set& s) {
    if (auto it = ids_.find(s); it != ids_.end()) return {*it, false};
    const auto id = static_cast<Id>(sets_->sets.size());
    sets_->sets.push_back(s);
    sets_->hashes.push_back(Set_hash{}(s));
    ids_.insert(id);
    return {id, true};
  }
  const Set& operator[](Id i) const { return sets_->sets[i]; }
  std::size_t size() const noexcept { return sets_->sets.size(); }

private:
  struct Store {
    std::deque<Set> sets;
    std::vector<std::size_t> hashes;
  };
  struct By_id_hash {
    using is_transparent = void;
    const Store* store;
    std::size_t operator()(Id i) const noexcept { return store->hashes[i]; }
    std::size_t operator()(const Set& x) const noexcept { return Set_hash{}(x); }
  };
  struct By_id_eq {
    using is_transparent = void;
    const Store* store;
    bool operator()(Id a, Id b) const noexcept { return a == b; }
    bool operator()(const Set& x, Id b) const noexcept { return x == store->sets[b]; }
    bool operator()(Id a, const Set& y) const noexcept { return store->sets[a] == y; }
  };

  std::unique_ptr<Store> sets_; // on the heap: the index points at it across moves
  std::unordered_set<Id, By_id_hash, By_id_eq> ids_;
};

struct Nf_group {
  Symbol sym;
  std::size_t arity = 0;
  std::vector<Pid> pats; // holes with this head, then left sides with this head
  std::size_t holes = 0; // pats[0 .. holes) are holes
  std::size_t slot0 = 0; // the first of this group's argument slots
};

class Nf_builder {
public:
  Nf_builder(const Signature& sig, const FSet<Trs_rule>& rules, std::size_t expand_limit);

  Rr1_reg build();
  // The same language over `table`, without epsilon pairs: the states and rules of `build`, each
  // rule into a member copied into the member's class states.
  dense::Dense_ta build_dense(const std::shared_ptr<dense::Symbol_table>& table);

private:
  // ---- Patterns below a pattern (nf_states.cpp)

  std::uint64_t head_key(Pid p) const {
    return (static_cast<std::uint64_t>(dag_.sym_id(p)) << 32) | dag_.arity(p);
  }
  // The holes (and Bot) that lie below pattern t, from its arguments' answers; memoised.
  const Set& below(Pid root);

  // ---- States (nf_states.cpp)

  // The state of a node whose possible patterns are r (group g), or `none` when a left side
  // blocks it.
  Id outcome(const Nf_group& g, const Set& r);
  // The state of the join p, made (with its values per slot) and queued when new.
  Id state(Pid p);

  // r)` receives a complete choice (k == arity) or one after which no pattern is possible (the
  // remaining positions are free).
  struct Option {
    Set own;
    const Set* shared; // when set, the patterns still possible (else `own`)
    Id payload;
    const Set& r() const { return shared ? *shared : own; }
  };
  template <class Options, class Leaf>
  void walk(const Nf_group& g, const Options& options, const Leaf& leaf) {
    Set all(g.arity == 0 ? g.pats.size() : 0);
    for (std::uint32_t j = 0; j < all.size(); ++j)
      all[j] = j;
    std::vector<Id> path;
    if (g.pats.empty() || g.arity == 0) {
      leaf(path, 0, all);
      return;
    }
    struct Frame {
      std::vector<Option> opts;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{options(0, nullptr), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.opts.size()) {
        stack.pop_back();
        if (!path.empty()) path.pop_back();
        continue;
      }
      const Option& o = f.opts[f.next++];
      path.push_back(o.payload);
      const std::size_t k = path.size();
      if (o.r().empty() || k == g.arity) {
        leaf(path, k, o.r());
        path.pop_back();
        continue;
      }
      std::vector<Option> next = options(k, &o.r());
      stack.push_back(Frame{std::move(next), 0});
    }
  }

  // The reachable states, in the order found. A state x is processed once: for every group and
  // every position where x brings a value not seen there before, the tuples with that value at
  // that position and any known values elsewhere (every tuple of values is met when its last
  // value first appears).
  void find_states();

  static std::vector<Option> no_options(std::size_t, const Set*) { return {}; }

  // The values of slot s grouped by the patterns of r they hold (`rv`), each part listed at its
  // first value, into `parts_`. Only the values holding some pattern of r are visited, through
  // the index; all the others form one part with `rv` empty (`rest`, its `values` left empty).
  struct Part {
    Set rv;
    Id first = 0;
    std::vector<Id> values; // ascending; for the rest part, empty
    bool rest = false;
  };
  void split_values(std::size_t s, const Set& r);

  // ---- Rules (nf_rules.cpp)

  // Calls add(group, args, target) for every rule, states numbered as in the result; returns
  // the number of pattern states (the class states follow them).
  template <class Add>
  std::size_t emit(const Add& add);
  Rr1_reg emit_rules();
  dense::Dense_ta emit_dense(const std::shared_ptr<dense::Symbol_table>& table);
  // The class states of each of the nq pattern states, ascending: those of member m are
  // `into[start[m] .. start[m + 1])`.
  struct Class_states_of {
    std::vector<std::size_t> start;
    std::vector<Id> into;
  };
  Class_states_of class_states_of(std::size_t nq) const;

  // The class of a value's members, or of a part's: the members of its values, or for the rest
  // part those of every other value. Remembered per slot and values, so a part met on many
  // paths (a large rest above all) is gathered once.
  Id class_of_members(const std::vector<Id>& members);
  Id class_of_part(std::size_t s, const Part& p,
                   const std::vector<std::vector<std::vector<Id>>>& members,
                   const std::vector<Id>& by_number);
  // Classes of states (numbers, ascending), interned.
  Id class_of(const std::vector<Id>& members);
  // The state standing for a class: its member when it has one, else a state of its own.
  // A class of one state is that state with the bit `single` (not interned).
  std::size_t class_size(Id c) const { return c & single ? 1 : classes_[c].size(); }
  Id class_member(Id c, std::size_t i) const { return c & single ? c & ~single : classes_[c][i]; }
  Id class_state(Id c, std::size_t nq);

  static constexpr Id none = std::numeric_limits<Id>::max();
  static constexpr Id single = Id{1} << 31;

  std::size_t expand_limit_;
  bool blocked_everywhere_ = false;
  Pattern_dag dag_;
  std::vector<std::uint8_t> is_hole_;
  std::unordered_map<std::uint64_t, std::vector<Pid>> by_first_proper_arg_;
  std::unordered_map<std::uint64_t, Pid> all_bot_hole_;
  std::vector<Nf_group> groups_;
  std::size_t slots_ = 0;
  // Per slot (group, position): argument pattern -> the group's patterns with it there.
  std::vector<std::unordered_map<Pid, std::vector<std::uint32_t>>> users_;
  std::vector<Set_ids> slot_values_;
  // Per slot: pattern -> the values that hold it, ascending.
  std::vector<std::vector<std::vector<Id>>> value_index_;
  std::vector<std::unordered_map<Set, Id, Set_hash>> value_of_key_; // per slot
  std::vector<std::vector<std::uint8_t>> value_seen_;               // per slot: values met
  Set key_;                                                         // scratch of state()
  std::vector<Set> below_;
  std::vector<std::uint8_t> below_done_;
  std::vector<Pid> states_;
  std::unordered_map<Pid, Id> state_of_;
  std::vector<Id> value_;           // [state * slots + slot]
  std::vector<std::uint8_t> fresh_; // whether that value was first seen with that state
  std::vector<Id> work_;
  Set_ids class_ids_;
  std::vector<std::vector<Id>> classes_;
  std::vector<Id> class_state_; // per class, its own state or none
  // Scratch of split_values, and the classes of parts by (slot, rest, values).
  std::vector<Part> parts_;
  std::vector<std::pair<Id, std::uint32_t>> hits_;
  std::unordered_map<Set, std::size_t, Set_hash> part_of_;
  Set part_key_;
  std::unordered_map<Set, Id, Set_hash> part_class_;
  std::vector<Id> class_states_; // classes with a state of their own, in state order
};

} // namespace quorlin::zep::nf
