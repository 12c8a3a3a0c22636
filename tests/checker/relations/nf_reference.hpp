// The one-rule-per-tuple normal-form automaton that `nf_reg` replaced, kept as the reference its
// tests compare against: states are the joins of hole patterns, found by trying every tuple of
// known states for every symbol.
#pragma once

#include "checker/automata/bot_term_named.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::nf_reference {

using Id = std::uint32_t;
using Rule = Ta_rule<Nat, Symbol>;
using Nat_pairs = FSet<std::pair<Nat, Nat>>;

// Calls fn(tuple) for every tuple of length n over the ids 0 .. x that holds x, each once: x
// first occurs at position k, the positions before k hold smaller ids, the rest any up to x.
// Visiting the ids in ascending order and calling this for each thus meets every tuple over the
// visited ids exactly once, when the last of its ids is visited.
template <class Fn>
void for_each_tuple_holding(std::size_t n, Id x, std::vector<Id>& tuple, Fn&& fn) {
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && x == 0) break;
    tuple.assign(n, 0);
    tuple[k] = x;
    for (bool more = true; more;) {
      fn(static_cast<const std::vector<Id>&>(tuple));
      more = false;
      for (std::size_t i = n; i-- > 0;) {
        if (i == k) continue;
        if (tuple[i] + 1 < (i < k ? x : x + 1)) {
          ++tuple[i];
          more = true;
          break;
        }
        tuple[i] = 0;
      }
    }
  }
}

// ---- Bit sets over a small universe ---------------------------------------------------------

using Bits = std::vector<std::uint64_t>;

inline Bits all_bits(std::size_t n) {
  Bits b((n + 63) / 64, ~std::uint64_t{0});
  if (n % 64 != 0) b.back() = (std::uint64_t{1} << (n % 64)) - 1;
  return b;
}
inline void and_with(Bits& x, const Bits& y) {
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] &= y[i];
}
inline bool any_bit(const Bits& x) {
  for (std::uint64_t w : x)
    if (w != 0) return true;
  return false;
}

// ---------------------------------------------------------------------------

// One (symbol, arity) of the signature with the patterns of that head: the hole patterns whose
// join gives a node's state, and the left sides that block it.
struct Nf_group {
  Symbol sym;
  std::size_t arity = 0;
  std::vector<Bot_term<>> holes;  // proper subterm patterns f(...) of this head
  std::vector<Bot_term<>> blocks; // left sides f(...) of this head
  // The argument patterns at each position, as indexes into the distinct argument patterns.
  std::vector<std::vector<Id>> hole_args, block_args; // [position][pattern]
};

struct Bot_less {
  bool operator()(const Bot_term<>& a, const Bot_term<>& b) const {
    return Compare<Bot_term<>>{}(a, b) == Ordera::Lt;
  }
};

class Nf_builder {
public:
  Nf_builder(const Signature& sig, const FSet<Trs_rule>& rules) {
    std::vector<Term<>> lhs;
    for (const auto& r : rules.elements())
      if (lhs.empty() || !(lhs.back() == r.first)) lhs.push_back(r.first);
    for (const Term<>& l : lhs)
      if (l.is_var()) blocked_everywhere_ = true;
    // The distinct proper subterm patterns, and the left-side patterns.
    std::vector<Bot_term<>> holes = proper_subterm_bot_terms(lhs);
    std::sort(holes.begin(), holes.end(), Bot_less{});
    holes.erase(std::unique(holes.begin(), holes.end()), holes.end());
    std::vector<Bot_term<>> blocks;
    for (const Term<>& l : lhs)
      if (l.is_fun()) blocks.push_back(term_to_bot_term(l));
    for (const auto& [f, n] : sig.elements()) {
      Nf_group g;
      g.sym = f;
      g.arity = n.to_size();
      auto heads = [&](const Bot_term<>& p) {
        return p.is_node() && p.sym() == g.sym && p.args().size() == g.arity;
      };
      for (const auto& p : holes)
        if (heads(p)) g.holes.push_back(p);
      for (const auto& b : blocks)
        if (heads(b)) g.blocks.push_back(b);
      g.hole_args.resize(g.arity);
      g.block_args.resize(g.arity);
      for (std::size_t i = 0; i < g.arity; ++i) {
        for (const auto& p : g.holes)
          g.hole_args[i].push_back(arg_pattern(p.args()[i]));
        for (const auto& b : g.blocks)
          g.block_args[i].push_back(arg_pattern(b.args()[i]));
      }
      groups_.push_back(std::move(g));
    }
  }

  Rr1_reg build() {
    if (blocked_everywhere_) return Rr1_reg{};
    for (std::size_t g = 0; g < groups_.size(); ++g)
      if (groups_[g].arity == 0) emit(g, {});
    std::vector<Id> tuple;
    for (Id x = 0; x < states_.size(); ++x) {
      for (std::size_t g = 0; g < groups_.size(); ++g) {
        const std::size_t n = groups_[g].arity;
        for_each_tuple_holding(n, x, tuple, [&](const std::vector<Id>& args) { emit(g, args); });
      }
    }
    // Renumbering in the order of the patterns; every state is final.
    std::vector<Id> order(states_.size());
    for (Id i = 0; i < order.size(); ++i)
      order[i] = i;
    std::sort(order.begin(), order.end(),
              [this](Id a, Id b) { return Bot_less{}(states_[a], states_[b]); });
    std::vector<Id> number(states_.size());
    for (Id i = 0; i < order.size(); ++i)
      number[order[i]] = i;
    // Rules in rule order without comparing symbols: groups are ordered by symbol, so the first
    // group of a symbol ranks it; then the new argument numbers (a shorter list first when it is
    // a prefix) and the target. Each (group, tuple) is emitted once, so no two rules are equal.
    std::vector<Id> sym_rank(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g)
      sym_rank[g] =
          g > 0 && groups_[g - 1].sym == groups_[g].sym ? sym_rank[g - 1] : static_cast<Id>(g);
    std::vector<std::size_t> arg_begin(rule_target_.size() + 1, 0);
    for (std::size_t k = 0; k < rule_target_.size(); ++k)
      arg_begin[k + 1] = arg_begin[k] + groups_[rule_group_[k]].arity;
    std::vector<std::size_t> order_rules(rule_target_.size());
    for (std::size_t k = 0; k < order_rules.size(); ++k)
      order_rules[k] = k;
    std::sort(order_rules.begin(), order_rules.end(), [&](std::size_t x, std::size_t y) {
      if (sym_rank[rule_group_[x]] != sym_rank[rule_group_[y]])
        return sym_rank[rule_group_[x]] < sym_rank[rule_group_[y]];
      const std::size_t nx = arg_begin[x + 1] - arg_begin[x], ny = arg_begin[y + 1] - arg_begin[y];
      for (std::size_t i = 0; i < nx && i < ny; ++i) {
        const Id ax = number[rule_args_[arg_begin[x] + i]],
                 ay = number[rule_args_[arg_begin[y] + i]];
        if (ax != ay) return ax < ay;
      }
      if (nx != ny) return nx < ny;
      return number[rule_target_[x]] < number[rule_target_[y]];
    });
    std::vector<Rule> out;
    out.reserve(rule_target_.size());
    for (std::size_t k : order_rules) {
      const Nf_group& grp = groups_[rule_group_[k]];
      std::vector<Nat> qs;
      qs.reserve(grp.arity);
      for (std::size_t i = arg_begin[k]; i < arg_begin[k + 1]; ++i)
        qs.emplace_back(number[rule_args_[i]]);
      out.push_back(Rule{grp.sym, std::move(qs), Nat(number[rule_target_[k]])});
    }
    std::vector<Nat> fin;
    for (Id i = 0; i < states_.size(); ++i)
      fin.emplace_back(i);
    return make_reg(FSet<Nat>::from_sorted_unique(std::move(fin)),
                    TA(FSet<Rule>::from_sorted_unique(std::move(out)), Nat_pairs()));
  }

private:
  // Per state: for each group and position, the holes and blocks whose argument pattern there
  // lies below the state.
  struct State_matches {
    std::vector<std::vector<Bits>> holes, blocks; // [group][position]
  };

  Id arg_pattern(const Bot_term<>& p) {
    auto [it, fresh] = arg_ids_.try_emplace(p, static_cast<Id>(arg_patterns_.size()));
    if (fresh) arg_patterns_.push_back(p);
    return it->second;
  }

  // The node f(states) of group g: no rule when a left side lies below it; otherwise a rule to
  // the join of the hole patterns below it.
  void emit(std::size_t g, const std::vector<Id>& args) {
    const Nf_group& grp = groups_[g];
    if (!grp.blocks.empty()) {
      Bits& blk = scratch_blocks_;
      blk = all_bits(grp.blocks.size());
      for (std::size_t i = 0; i < args.size(); ++i)
        and_with(blk, matches_[args[i]].blocks[g][i]);
      if (any_bit(blk)) return;
    }
    // The key: the group, then the holes below the node.
    Bits& h = scratch_key_;
    const std::size_t words = (grp.holes.size() + 63) / 64;
    h.assign(1 + words, ~std::uint64_t{0});
    h[0] = static_cast<std::uint64_t>(g);
    if (grp.holes.size() % 64 != 0) h.back() = (std::uint64_t{1} << (grp.holes.size() % 64)) - 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const Bits& m = matches_[args[i]].holes[g][i];
      for (std::size_t w = 0; w < words; ++w)
        h[1 + w] &= m[w];
    }
    auto it = join_cache_.find(h);
    Id target;
    if (it != join_cache_.end()) {
      target = it->second;
    } else {
      // Every hole below the node lies below it, so all are compatible and the join exists.
      Bot_term<> join = Bot();
      for (std::size_t j = 0; j < grp.holes.size(); ++j)
        if ((h[1 + j / 64] >> (j % 64)) & 1) join = bot_term_sup(join, grp.holes[j]);
      target = state(join);
      join_cache_.emplace(h, target);
    }
    rule_group_.push_back(static_cast<Id>(g));
    rule_args_.insert(rule_args_.end(), args.begin(), args.end());
    rule_target_.push_back(target);
  }

  Id state(const Bot_term<>& t) {
    auto [it, fresh] = state_ids_.try_emplace(t, static_cast<Id>(states_.size()));
    if (!fresh) return it->second;
    states_.push_back(t);
    // Which argument patterns lie below the new state.
    std::vector<std::uint8_t> below(arg_patterns_.size());
    for (std::size_t a = 0; a < arg_patterns_.size(); ++a)
      below[a] = bot_term_instance_le(arg_patterns_[a], t) ? 1 : 0;
    State_matches m;
    m.holes.resize(groups_.size());
    m.blocks.resize(groups_.size());
    auto bits_of = [&below](const std::vector<Id>& pats) {
      Bits b((pats.size() + 63) / 64, 0);
      for (std::size_t j = 0; j < pats.size(); ++j)
        if (below[pats[j]]) b[j / 64] |= std::uint64_t{1} << (j % 64);
      return b;
    };
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      for (const auto& pats : groups_[g].hole_args)
        m.holes[g].push_back(bits_of(pats));
      for (const auto& pats : groups_[g].block_args)
        m.blocks[g].push_back(bits_of(pats));
    }
    matches_.push_back(std::move(m));
    return it->second;
  }

  struct Bits_hash {
    std::size_t operator()(const Bits& b) const noexcept {
      std::uint64_t h = 0x9e3779b97f4a7c15ULL;
      for (std::uint64_t w : b) {
        h ^= w + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdULL;
      }
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };

  bool blocked_everywhere_ = false;
  std::vector<Nf_group> groups_;
  std::vector<Bot_term<>> arg_patterns_;
  std::map<Bot_term<>, Id, Bot_less> arg_ids_;
  std::vector<Bot_term<>> states_;
  std::map<Bot_term<>, Id, Bot_less> state_ids_;
  std::vector<State_matches> matches_;
  std::unordered_map<Bits, Id, Bits_hash> join_cache_;
  // The rules found, flat: group, arguments (as many as the group's arity), target.
  std::vector<Id> rule_group_, rule_args_, rule_target_;
  Bits scratch_blocks_, scratch_key_;
};

inline Rr1_reg nf_reg_reference(const Signature& sig, const FSet<Trs_rule>& rules) {
  return Nf_builder(sig, rules).build();
}

} // namespace quorlin::zep::nf_reference
