/*
 * Finds the states of an automaton for ground normal forms, one per join of the patterns a term
 * can match. The constructor splits the rules' left-hand sides into whole patterns, which block a
 * term, and holes, which states have to track, and indexes both by symbol and argument slot. build
 * and build_dense run the worklist of find_states before they hand over to the emitters. There
 * outcome turns a set of matched patterns into a state, and state uses below to compute its value
 * at each slot: the indices of the patterns whose argument there it satisfies.
 */
#include "checker/relations/nf_builder.hpp"

#include "base/stats.hpp"

#include <algorithm>
#include <iterator>

namespace quorlin::zep::nf {

// a and b in common; a null `a` stands for every pattern. The smaller side is looked up in the
// larger by binary search when their sizes differ much.
Set intersect(const Set* a, const Set& b) {
  if (!a) return b;
  Set out;
  const Set& small = a->size() <= b.size() ? *a : b;
  const Set& large = a->size() <= b.size() ? b : *a;
  // Both inputs must be ascending, and the result is too on either path. Sizes 10 and 200 take the
  // binary searches (160 < 200), sizes 10 and 160 the linear merge.
  if (small.size() * 16 < large.size()) {
    for (std::uint32_t x : small)
      if (std::binary_search(large.begin(), large.end(), x)) out.push_back(x);
    return out;
  }
  std::set_intersection(a->begin(), a->end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

Nf_builder::Nf_builder(const Signature& sig, const FSet<Trs_rule>& rules, std::size_t expand_limit)
    : expand_limit_(expand_limit) {
  std::vector<Pid> hole_list, blocks;
  for (const auto& r : rules.elements()) {
    // A variable on the left matches every term, so no normal form is left and the build functions
    // return an empty automaton.
    if (r.first.is_var()) {
      blocked_everywhere_ = true;
      continue;
    }
    std::vector<Pid> pos;
    blocks.push_back(dag_.of_term(r.first, &pos));
    hole_list.insert(hole_list.end(), pos.begin() + 1, pos.end());
  }
  std::sort(hole_list.begin(), hole_list.end());
  hole_list.erase(std::unique(hole_list.begin(), hole_list.end()), hole_list.end());
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  is_hole_.assign(dag_.size(), 0);
  // Holes indexed by their first argument other than Bot (position, pattern); those with
  // only Bot arguments by head.
  for (Pid h : hole_list) {
    is_hole_[h] = 1;
    const auto as = dag_.args(h);
    std::size_t i = 0;
    while (i < as.size() && as[i] == Pattern_dag::bot())
      ++i;
    if (i < as.size())
      by_first_proper_arg_[(static_cast<std::uint64_t>(as[i]) << 32) | i].push_back(h);
    else if (!as.empty())
      all_bot_hole_.emplace(head_key(h), h);
  }
  // Groups in signature order; patterns indexed by (symbol, arity).
  std::unordered_map<std::uint64_t, std::size_t> group_of;
  for (const auto& [f, n] : sig.elements()) {
    Nf_group g;
    g.sym = f;
    g.arity = n.to_size();
    const std::int64_t fi = dag_.symbol_index(f);
    if (fi >= 0) group_of.emplace((static_cast<std::uint64_t>(fi) << 32) | g.arity, groups_.size());
    groups_.push_back(std::move(g));
  }
  // A pattern whose symbol and arity are not in the signature is dropped here, as no term over the
  // signature can match it.
  auto add = [&](Pid p) {
    auto it = group_of.find((static_cast<std::uint64_t>(dag_.sym_id(p)) << 32) | dag_.arity(p));
    if (it != group_of.end()) groups_[it->second].pats.push_back(p);
  };
  for (Pid h : hole_list)
    add(h);
  // Has to run between the two add loops: holes take the indices below g.holes and blocks those
  // from it on, which is how outcome recognises a blocked term.
  for (auto& g : groups_)
    g.holes = g.pats.size();
  for (Pid b : blocks)
    add(b);
  // Argument slots only for symbols with patterns: the others never read them, and a declared
  // arity of 10^6 would otherwise cost per-slot indexes and a value per state and slot.
  for (auto& g : groups_) {
    if (g.pats.empty()) continue;
    g.slot0 = slots_;
    slots_ += g.arity;
  }
  users_.resize(slots_);
  for (const auto& g : groups_)
    for (std::size_t j = 0; j < g.pats.size(); ++j)
      for (std::size_t i = 0; i < g.arity; ++i)
        users_[g.slot0 + i][dag_.args(g.pats[j])[i]].push_back(static_cast<std::uint32_t>(j));
  slot_values_.resize(slots_);
  value_index_.resize(slots_);
  for (const auto& g : groups_)
    if (!g.pats.empty())
      for (std::size_t i = 0; i < g.arity; ++i)
        value_index_[g.slot0 + i].resize(g.pats.size());
  value_of_key_.resize(slots_);
  value_seen_.resize(slots_);
}

Rr1_reg Nf_builder::build() {
  stats::Scope scope("relations.nf_reg");
  if (blocked_everywhere_) return Rr1_reg{};
  find_states();
  if (states_.empty()) return make_reg(FSet<Nat>(), TA(FSet<Rule>(), Nat_pairs()));
  Rr1_reg out = emit_rules();
  scope.size(out.fin.size(), out.ta.rules.size());
  return out;
}

dense::Dense_ta Nf_builder::build_dense(const std::shared_ptr<dense::Symbol_table>& table) {
  stats::Scope scope("relations.nf_dense");
  if (blocked_everywhere_) return dense::Dense_ta(table, 1);
  find_states();
  if (states_.empty()) return dense::Dense_ta(table, 1);
  dense::Dense_ta out = emit_dense(table);
  scope.size(out.states(), out.rule_count());
  return out;
}

// ---- Patterns below a pattern

const Set& Nf_builder::below(Pid root) {
  // sup may have added patterns since the last call. Resizing can move the stored sets, so a
  // reference returned earlier must not be kept across another call.
  if (below_.size() < dag_.size()) {
    below_.resize(dag_.size());
    below_done_.resize(dag_.size(), 0);
  }
  std::vector<Pid> stack{root};
  // Post-order without recursion: a pattern stays on the stack until its arguments are done, and
  // one pushed twice is dropped at its second turn.
  while (!stack.empty()) {
    const Pid t = stack.back();
    if (below_done_[t]) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (Pid a : dag_.args(t))
      if (!below_done_[a]) {
        stack.push_back(a);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    Set b{Pattern_dag::bot()};
    const auto ts = dag_.args(t);
    if (t != Pattern_dag::bot() && ts.empty()) {
      if (t < is_hole_.size() && is_hole_[t]) b.push_back(t);
    } else if (!ts.empty()) {
      // A hole f(p1, ..., pn) lies below f(t1, ..., tn) when every pi lies below ti; each
      // hole is met once, at its first argument other than Bot.
      auto check = [&](Pid p) {
        if (dag_.sym_id(p) != dag_.sym_id(t) || dag_.arity(p) != ts.size()) return;
        for (std::size_t i = 0; i < ts.size(); ++i) {
          const Set& bi = below_[ts[i]];
          if (!std::binary_search(bi.begin(), bi.end(), dag_.args(p)[i])) return;
        }
        b.push_back(p);
      };
      // A hole with only Bot arguments has no proper argument to be found by, so it is looked up
      // by head. A hole f(Bot, q) is met at i = 1 if q lies below the second argument of t.
      if (auto it = all_bot_hole_.find(head_key(t)); it != all_bot_hole_.end()) check(it->second);
      for (std::size_t i = 0; i < ts.size(); ++i)
        for (Pid x : below_[ts[i]]) {
          if (x == Pattern_dag::bot()) continue;
          auto it = by_first_proper_arg_.find((static_cast<std::uint64_t>(x) << 32) | i);
          if (it == by_first_proper_arg_.end()) continue;
          for (Pid p : it->second)
            check(p);
        }
      std::sort(b.begin(), b.end());
      b.erase(std::unique(b.begin(), b.end()), b.end());
    }
    below_[t] = std::move(b);
    below_done_[t] = 1;
  }
  return below_[root];
}

// ---- States

Id Nf_builder::outcome(const Nf_group& g, const Set& r) {
  // r is ascending, so its last index tells whether a block matches. With g.holes = 2, {0, 2}
  // gives none, {0, 1} the state of the two holes' join, and the empty set the state of Bot.
  if (!r.empty() && r.back() >= g.holes) return none;
  Pid join = Pattern_dag::bot();
  for (std::uint32_t j : r)
    join = dag_.sup(join, g.pats[j]);
  return state(join);
}

// Returns the state of p, creating it on first sight. A new state appends one entry per slot to
// value_ and fresh_, in step with states_, and is queued in work_ for find_states.
Id Nf_builder::state(Pid p) {
  auto [it, fresh] = state_of_.try_emplace(p, static_cast<Id>(states_.size()));
  if (!fresh) return it->second;
  const Id q = it->second;
  states_.push_back(p);
  value_.resize(value_.size() + slots_);
  fresh_.resize(fresh_.size() + slots_);
  const Set& bp = below(p);
  for (const auto& g : groups_) {
    if (g.pats.empty()) continue;
    for (std::size_t i = 0; i < g.arity; ++i) {
      const std::size_t s = g.slot0 + i;
      // The value depends only on which of the slot's argument patterns lie below p.
      key_.clear();
      for (Pid x : bp)
        if (users_[s].count(x)) key_.push_back(x);
      auto kit = value_of_key_[s].find(key_);
      if (kit == value_of_key_[s].end()) {
        kit = value_of_key_[s].emplace(key_, 0).first;
        Set v;
        for (Pid x : key_) {
          const auto& us = users_[s].at(x);
          v.insert(v.end(), us.begin(), us.end());
        }
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        const auto [vid, fresh_value] = slot_values_[s].insert(v);
        kit->second = vid;
        if (fresh_value)
          for (std::uint32_t j : v)
            value_index_[s][j].push_back(vid);
      }
      const Id id = kit->second;
      if (value_seen_[s].size() <= id) value_seen_[s].resize(id + 1, 0);
      value_[q * slots_ + s] = id;
      // Marks the state that is first to bring this value to the slot; find_states combines the
      // value through that state alone.
      fresh_[q * slots_ + s] = !value_seen_[s][id];
      value_seen_[s][id] = 1;
    }
  }
  work_.push_back(q);
  return q;
}

// Constants seed the worklist, and each state taken from it is combined with the values known so
// far. Only a value the state was first to bring is fixed, since outcomes depend on values and not
// on states. No combination is lost: when the last of its values has its turn, the others are
// already in slot_values_.
void Nf_builder::find_states() {
  for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
    const Nf_group& g = groups_[gi];
    if (g.arity == 0)
      walk(g, no_options,
           [&](const std::vector<Id>&, std::size_t, const Set& r) { outcome(g, r); });
  }
  // Held back until a state is taken from the worklist: a symbol with arguments yields a normal
  // form only if there is one to fill them.
  bool free_groups_done = false;
  for (std::size_t next = 0; next < work_.size(); ++next) {
    const Id x = work_[next];
    if (!free_groups_done) {
      // Symbols without patterns: every node is a normal form matching nothing.
      free_groups_done = true;
      for (const auto& g : groups_)
        if (g.arity > 0 && g.pats.empty()) state(Pattern_dag::bot());
    }
    for (const auto& g : groups_) {
      if (g.arity == 0 || g.pats.empty()) continue;
      for (std::size_t fixed = 0; fixed < g.arity; ++fixed) {
        if (!fresh_[x * slots_ + g.slot0 + fixed]) continue;
        const Id fixed_value = value_[x * slots_ + g.slot0 + fixed];
        auto options = [&](std::size_t k, const Set* r) {
          const Set_ids& vals = slot_values_[g.slot0 + k];
          std::vector<Option> out;
          if (k == fixed) {
            if (!r)
              out.push_back(Option{{}, &vals[fixed_value], fixed_value});
            else
              out.push_back(Option{intersect(r, vals[fixed_value]), nullptr, fixed_value});
          } else if (!r) { // distinct values stay distinct
            for (Id v = 0; v < vals.size(); ++v)
              out.push_back(Option{{}, &vals[v], v});
          } else {
            split_values(g.slot0 + k, *r);
            for (Part& p : parts_)
              out.push_back(Option{std::move(p.rv), nullptr, p.first});
          }
          return out;
        };
        walk(g, options, [&](const std::vector<Id>&, std::size_t, const Set& r) { outcome(g, r); });
      }
    }
  }
}

// Groups the values of slot s by the patterns they share with r, ordered by least value. With
// values 0 = {1, 2}, 1 = {0}, 2 = {1}, 3 = {1, 3} and r = {1, 3}, values 0 and 2 form the part
// {1}, value 1 the rest, and value 3 the part {1, 3}.
void Nf_builder::split_values(std::size_t s, const Set& r) {
  parts_.clear();
  hits_.clear();
  for (std::uint32_t j : r)
    for (Id v : value_index_[s][j])
      hits_.emplace_back(v, j);
  std::sort(hits_.begin(), hits_.end());
  part_of_.clear();
  Id rest_first = 0; // the least value holding no pattern of r
  for (std::size_t i = 0; i < hits_.size();) {
    const Id v = hits_[i].first;
    Set rv;
    for (; i < hits_.size() && hits_[i].first == v; ++i)
      rv.push_back(hits_[i].second);
    // Values arrive ascending, so this follows the unbroken run from 0 and stops at the first
    // value without a hit.
    if (v == rest_first) ++rest_first;
    auto [it, fresh] = part_of_.try_emplace(std::move(rv), parts_.size());
    if (fresh) parts_.push_back(Part{it->first, v, {}, false});
    parts_[it->second].values.push_back(v);
  }
  // The rest part is inserted at its least value to keep the order, and its values list stays
  // empty. The indices in part_of_ no longer fit after that; the next call clears them.
  if (rest_first < slot_values_[s].size()) {
    auto at = std::find_if(parts_.begin(), parts_.end(),
                           [&](const Part& p) { return p.first > rest_first; });
    parts_.insert(at, Part{{}, rest_first, {}, true});
  }
}

} // namespace quorlin::zep::nf
