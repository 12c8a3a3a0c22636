/*
 * Writes out the states found by find_states as a tree automaton in which every state is final.
 * emit renumbers the states in pattern order, walks each symbol group and passes its rules to a
 * callback; emit_rules and emit_dense turn them into the value form or the dense form. Argument
 * positions hold classes of state numbers: a small product of classes is spelled out rule by rule,
 * a larger one uses one extra state per class. These class states are handed out while emit runs,
 * so class_states_of, which links members to them, has to be called afterwards.
 */
#include "checker/relations/nf_builder.hpp"

#include <algorithm>

namespace quorlin::zep::nf {

// Calls add(group, argument states, target) for each rule and returns the number of pattern
// states. find_states must have finished before: number covers just the states known on entry, so
// a join that got its state here would index past it.
template <class Add>
std::size_t Nf_builder::emit(const Add& add) {
  const std::size_t nq = states_.size();
  // Pattern states numbered in the pattern order.
  std::vector<Pid> sorted = states_;
  dag_.sort_by_order(sorted);
  std::vector<Id> number(nq), by_number(nq);
  for (Id i = 0; i < nq; ++i) {
    by_number[i] = state_of_.at(sorted[i]);
    number[by_number[i]] = i;
  }
  // Members of each value, per slot (state numbers, ascending).
  std::vector<std::vector<std::vector<Id>>> members(slots_);
  for (const auto& g : groups_) {
    if (g.pats.empty()) continue;
    for (std::size_t i = 0; i < g.arity; ++i) {
      const std::size_t s = g.slot0 + i;
      members[s].resize(slot_values_[s].size());
      for (Id m = 0; m < nq; ++m) // ascending numbers
        members[s][value_[by_number[m] * slots_ + s]].push_back(m);
    }
  }
  std::vector<Id> everything(nq);
  for (Id i = 0; i < nq; ++i)
    everything[i] = i;
  const Id top = class_of(everything);

  std::vector<Id> args, odometer, pos;
  for (const auto& g : groups_) {
    // Every value has a member (values are made for states), so each part is a class.
    auto options = [&](std::size_t k, const Set* r) {
      const std::size_t s = g.slot0 + k;
      std::vector<Option> opts;
      if (!r) { // distinct values stay distinct
        for (Id v = 0; v < slot_values_[s].size(); ++v)
          opts.push_back(Option{{}, &slot_values_[s][v], class_of_members(members[s][v])});
        return opts;
      }
      // Values that share the same patterns with r narrow it to the same set, so they need one
      // option and one class between them.
      split_values(s, *r);
      for (Part& p : parts_)
        opts.push_back(Option{std::move(p.rv), nullptr, class_of_part(s, p, members, by_number)});
      return opts;
    };
    walk(g, options, [&](const std::vector<Id>& path, std::size_t, const Set& r) {
      const Id target = outcome(g, r);
      if (target == none) return;
      pos.assign(path.begin(), path.end());
      // A path shorter than the arity leaves the later positions open, so they take every state.
      pos.resize(g.arity, top);
      std::size_t product = 1;
      for (Id c : pos) {
        product *= class_size(c);
        // Stopping at the first excess keeps the product from overflowing on a symbol of large
        // arity.
        if (product > expand_limit_) break;
      }
      if (product <= expand_limit_) {
        odometer.assign(g.arity, 0);
        // Counts through the combinations with the last position fastest: sizes 2 and 3 give
        // (0,0), (0,1), (0,2), (1,0), (1,1), (1,2), then all digits wrap and more stays false. For
        // arity 0 the body runs once.
        for (bool more = true; more;) {
          args.clear();
          for (std::size_t i = 0; i < g.arity; ++i)
            args.push_back(class_member(pos[i], odometer[i]));
          add(g, args, number[target]);
          more = false;
          for (std::size_t i = g.arity; i-- > 0;) {
            if (++odometer[i] < class_size(pos[i])) {
              more = true;
              break;
            }
            odometer[i] = 0;
          }
        }
      } else {
        args.clear();
        for (Id c : pos)
          args.push_back(class_state(c, nq));
        add(g, args, number[target]);
      }
    });
  }
  return nq;
}

Rr1_reg Nf_builder::emit_rules() {
  std::vector<Rule> out;
  const std::size_t nq = emit([&out](const Nf_group& g, const std::vector<Id>& args, Id target) {
    std::vector<Nat> qs;
    qs.reserve(args.size());
    for (Id a : args)
      qs.emplace_back(a);
    out.push_back(Rule{g.sym, std::move(qs), Nat(target)});
  });
  // The rules over the nq pattern states and the class states: the epsilon pairs (member, class
  // state) in order, every state final.
  const Class_states_of cs = class_states_of(nq);
  std::vector<std::pair<Nat, Nat>> eps;
  eps.reserve(cs.into.size());
  for (Id m = 0; m < nq; ++m)
    for (std::size_t i = cs.start[m]; i < cs.start[m + 1]; ++i)
      eps.emplace_back(Nat(m), Nat(cs.into[i]));
  std::vector<Nat> fin;
  fin.reserve(nq + class_states_.size());
  for (std::size_t i = 0; i < nq + class_states_.size(); ++i)
    fin.emplace_back(i);
  return make_reg(
      FSet<Nat>::from_sorted_unique(std::move(fin)),
      TA(FSet<Rule>::from_list(std::move(out)), Nat_pairs::from_sorted_unique(std::move(eps))));
}

dense::Dense_ta Nf_builder::emit_dense(const std::shared_ptr<dense::Symbol_table>& table) {
  dense::Dense_ta out(table, 1);
  std::vector<dense::Sym> entry(groups_.size(), dense::kAbsent);
  const std::size_t nq = emit([&](const Nf_group& g, const std::vector<Id>& args, Id target) {
    dense::Sym& e = entry[static_cast<std::size_t>(&g - groups_.data())];
    if (e == dense::kAbsent) e = table->entry(g.sym);
    out.add_rule(&e, args.data(), args.size(), target);
  });
  // The epsilon pairs folded: every rule into a member also goes into the member's class
  // states (class states have no epsilon pairs of their own, so one step is the closure).
  const Class_states_of cs = class_states_of(nq);
  // Fixed before the loop, which appends to the same rules. The added ones target class states,
  // numbered from nq on, for which cs.start has no range.
  const std::size_t pattern_rules = out.rule_count();
  std::vector<dense::State> args;
  for (std::size_t r = 0; r < pattern_rules; ++r) {
    const dense::State t = out.targets()[r];
    if (cs.start[t] == cs.start[t + 1]) continue;
    const dense::Sym sym = out.sym(r)[0];
    args.assign(out.args_of(r).begin(), out.args_of(r).end());
    for (std::size_t i = cs.start[t]; i < cs.start[t + 1]; ++i)
      out.add_rule(&sym, args.data(), args.size(), cs.into[i]);
  }
  out.add_states(static_cast<dense::State>(nq + class_states_.size()));
  std::vector<dense::State> finals(out.states());
  for (dense::State q = 0; q < out.states(); ++q)
    finals[q] = q;
  out.set_finals(std::move(finals));
  out.finish();
  return out;
}

// Lists the class states of each member by a counting sort: sizes, prefix sums, then placement.
// With nq = 3 and class states 3 = {0, 2} and 4 = {1, 2}, start becomes 0, 1, 2, 4 and into
// becomes 3, 4, 3, 4, so member 2 owns the last two entries.
Nf_builder::Class_states_of Nf_builder::class_states_of(std::size_t nq) const {
  // Bucketed by member, each bucket filled in class-state order.
  std::vector<std::size_t> start(nq + 1, 0);
  for (Id c : class_states_)
    for (Id m : classes_[c])
      ++start[m + 1];
  for (std::size_t m = 0; m < nq; ++m)
    start[m + 1] += start[m];
  std::vector<Id> into(start[nq]);
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t k = 0; k < class_states_.size(); ++k)
    for (Id m : classes_[class_states_[k]])
      into[fill[m]++] = static_cast<Id>(nq + k);
  return {std::move(start), std::move(into)};
}

Id Nf_builder::class_of_members(const std::vector<Id>& members) {
  return members.size() == 1 ? single | members[0] : class_of(members);
}

// Remembers the class under the slot, the rest flag and the values, so a part met again on another
// path builds no second member list. The rest part has no values of its own: its key holds those
// of the other parts, and its class is the states whose value is not among them.
Id Nf_builder::class_of_part(std::size_t s, const Part& p,
                             const std::vector<std::vector<std::vector<Id>>>& members,
                             const std::vector<Id>& by_number) {
  part_key_.assign({static_cast<Id>(s), p.rest ? Id{1} : Id{0}});
  if (p.rest)
    for (const Part& q : parts_)
      part_key_.insert(part_key_.end(), q.values.begin(), q.values.end());
  else
    part_key_.insert(part_key_.end(), p.values.begin(), p.values.end());
  // The order of the parts depends on r, so the excluded values are sorted to give equal sets
  // equal keys. A listed part has its values ascending already.
  if (p.rest) std::sort(part_key_.begin() + 2, part_key_.end());
  auto [it, fresh] = part_class_.try_emplace(part_key_, 0);
  if (!fresh) return it->second;
  std::vector<Id> cls;
  if (p.rest) {
    std::vector<std::uint8_t> held(slot_values_[s].size(), 0);
    for (std::size_t i = 2; i < part_key_.size(); ++i)
      held[part_key_[i]] = 1;
    for (Id i = 0; i < by_number.size(); ++i)
      if (!held[value_[by_number[i] * slots_ + s]]) cls.push_back(i);
  } else {
    for (Id v : p.values)
      cls.insert(cls.end(), members[s][v].begin(), members[s][v].end());
    std::sort(cls.begin(), cls.end());
  }
  it->second = class_of_members(cls);
  return it->second;
}

Id Nf_builder::class_of(const std::vector<Id>& members) {
  const auto [id, fresh] = class_ids_.insert(members);
  if (fresh) {
    classes_.push_back(members);
    class_state_.push_back(none);
  }
  return id;
}

// Gives the state that stands for class c in an argument. A class of one member answers with that
// member; a larger one takes the next number from nq upwards at its first use, so nq must be the
// same in every call.
Id Nf_builder::class_state(Id c, std::size_t nq) {
  if (c & single) return c & ~single;
  if (classes_[c].size() == 1) return classes_[c][0];
  if (class_state_[c] == none) {
    class_state_[c] = static_cast<Id>(nq + class_states_.size());
    class_states_.push_back(c);
  }
  return class_state_[c];
}

} // namespace quorlin::zep::nf
