/*
 * Finds the pairs of states that two automata reach together, working upwards from constants.
 * Rules of equal key fire as a pair: constants seed a worklist, and each pair taken from it is
 * tried at its argument positions and moved along the epsilon edges of either side. In candidate
 * mode, firings and epsilon steps are recorded as well. Call `run` until it returns true, then
 * `take`, which moves the result out.
 */
#include "checker/automata/dense/product_search.hpp"

#include "base/work_budget.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep::dense {

Bottom_up_search::Bottom_up_search(const Dense_ta& a, const std::vector<std::uint32_t>& key_a,
                                   const Dense_ta& b, const std::vector<std::uint32_t>& key_b,
                                   Search_record record)
    : a_(a), b_(b), key_a_(key_a), record_(record == Search_record::candidates) {
  // A rule f(p, q) is entered at positions 0 and 1, so it is found from whichever argument pair
  // comes up; constants have no position and need their own list.
  for (std::uint32_t s = 0; s < b.rule_count(); ++s) {
    if (key_b[s] == kNone) continue;
    const auto n = static_cast<std::uint32_t>(b.arity(s));
    if (n == 0) consts_b_.emplace_back(key_b[s], s);
    for (std::uint32_t k = 0; k < n; ++k)
      index_.push_back(Entry{key_b[s], k, b.args_of(s)[k], s});
  }
  std::sort(index_.begin(), index_.end(), entry_less);
  std::sort(consts_b_.begin(), consts_b_.end());
  // Numbers the argument positions of a's keyed rules. `rule_pos_` below turns a number back into
  // (rule, position), so both loops must skip and count alike: after a rule of arity 2, number 2
  // is position 0 of the next keyed rule.
  by_arg_ = Lists::build(a.states(), [&](const auto& add) {
    std::uint32_t at = 0;
    for (std::uint32_t r = 0; r < a.rule_count(); ++r)
      if (key_a[r] != kNone)
        for (std::uint32_t k = 0; k < a.arity(r); ++k)
          add(a.args_of(r)[k], at++);
  });
  for (std::uint32_t r = 0; r < a.rule_count(); ++r)
    if (key_a[r] != kNone)
      for (std::uint32_t k = 0; k < a.arity(r); ++k)
        rule_pos_.emplace_back(r, k);
  eps_a_ = Lists::of_edges(a.states(), a.eps());
  eps_b_ = Lists::of_edges(b.states(), b.eps());
  charge_work(index_.size() + rule_pos_.size());
  out_.pairs = Pair_states(a.states(), b.states(), record_, Pair_states::Space::dense);
}

std::uint32_t Bottom_up_search::reach(std::uint32_t i, std::uint32_t j) {
  auto [id, fresh] = out_.pairs.insert(i, j);
  if (fresh) {
    work_.push_back(id);
    // Keeps `taken_` as long as the pair table, since pair ids index it.
    if (record_) taken_.push_back(0);
    if ((out_.pairs.size() & 1023) == 0) charge_work(1024);
  }
  return id;
}

void Bottom_up_search::fire(std::uint32_t r, std::uint32_t s) {
  if (!admitted(a_.targets()[r], b_.targets()[s])) return;
  const std::uint32_t target = reach(a_.targets()[r], b_.targets()[s]);
  if (!record_) return;
  charge_work(1 + args_.size());
  out_.cands.push_back(Candidate{r, s, target, static_cast<std::uint32_t>(out_.args.size())});
  out_.args.insert(out_.args.end(), args_.begin(), args_.end());
}

// Equal keys must mean equal arity, as s is read up to the arity of r. Without recording, repeated
// firings add nothing because `reach` queues a pair only once. With recording, take f(q, q), f(p,
// p) and x = (q, p): k = 0 fires, while k = 1 returns at m = 0, leaving one candidate.
void Bottom_up_search::try_fire(std::uint32_t r, std::uint32_t s, std::uint32_t x,
                                std::uint32_t k) {
  const std::size_t n = a_.arity(r);
  const auto as = a_.args_of(r);
  const auto bs = b_.args_of(s);
  args_.clear();
  for (std::uint32_t m = 0; m < n; ++m) {
    const std::uint32_t id = out_.pairs.find(as[m], bs[m]);
    if (id == kNone) return;
    if (!record_) continue;
    // Recorded once: when the last of its argument pairs is taken, at that pair's first
    // position.
    if (!taken_[id] || (m < k && id == x)) return;
    args_.push_back(id);
  }
  fire(r, s);
}

bool Bottom_up_search::run(std::size_t slice, const Pair_states* allowed) {
  allowed_ = allowed;
  std::size_t budget = slice;
  // Stops at zero instead of wrapping. Inner loops may overrun the slice; the budget is tested
  // only before a rule or pair is consumed, so a later call resumes without losing one.
  auto spend = [&budget] { budget -= budget > 0; };
  args_.clear();
  for (; next_constant_ < a_.rule_count(); ++next_constant_) {
    if (budget == 0) return false;
    spend();
    const auto r = static_cast<std::uint32_t>(next_constant_);
    if (key_a_[r] == kNone || a_.arity(r) != 0) continue;
    auto it = std::lower_bound(consts_b_.begin(), consts_b_.end(),
                               std::make_pair(key_a_[r], std::uint32_t{0}));
    for (; it != consts_b_.end() && it->first == key_a_[r]; ++it)
      fire(r, it->second);
  }
  while (!work_.empty()) {
    if (budget == 0) return false;
    spend();
    const std::uint32_t x = work_.back();
    work_.pop_back();
    const auto [i, j] = out_.pairs.halves(x);
    if (!admitted(i, j)) continue; // reached before the bound was known: never useful
    // Marked before the scan, or a rule pair whose arguments are all x would not be recorded.
    if (record_) taken_[x] = 1;
    for (const std::uint32_t* e = by_arg_.first(i); e != by_arg_.last(i); ++e) {
      const auto [r, k] = rule_pos_[*e];
      const Entry key{key_a_[r], k, j, 0};
      auto it = std::lower_bound(index_.begin(), index_.end(), key, entry_less);
      for (; it != index_.end() && !entry_less(key, *it); ++it) {
        spend();
        try_fire(r, it->rule, x, k);
      }
    }
    auto edge = [&](std::uint32_t p, std::uint32_t q) {
      if (!admitted(p, q)) return;
      const std::uint32_t y = reach(p, q);
      if (record_) out_.eps.emplace_back(x, y);
    };
    for (const std::uint32_t* p = eps_a_.first(i); p != eps_a_.last(i); ++p)
      edge(*p, j);
    for (const std::uint32_t* q = eps_b_.first(j); q != eps_b_.last(j); ++q)
      edge(i, *q);
  }
  return true;
}

Product_candidates Bottom_up_search::take() && {
  // The candidates in the order of their rule pairs, which is nearly the order of the rules a
  // product builds from them: a rule set sorts itself at little cost then.
  std::sort(out_.cands.begin(), out_.cands.end(), [](const Candidate& x, const Candidate& y) {
    return x.ra != y.ra ? x.ra < y.ra : x.rb < y.rb;
  });
  // Copies the arguments into candidate order. If (2, 0) was recorded with arguments 4, 5 and then
  // (1, 3) with 6, the array 4, 5, 6 becomes 6, 4, 5, with offset 0 for (1, 3) and 1 for (2, 0).
  std::vector<std::uint32_t> args;
  args.reserve(out_.args.size());
  for (Candidate& c : out_.cands) {
    const std::uint32_t* first = out_.args.data() + c.arg_begin;
    c.arg_begin = static_cast<std::uint32_t>(args.size());
    args.insert(args.end(), first, first + a_.arity(c.ra));
  }
  out_.args = std::move(args);
  // Epsilon loops on both sides give a pair state's loop twice.
  std::sort(out_.eps.begin(), out_.eps.end());
  out_.eps.erase(std::unique(out_.eps.begin(), out_.eps.end()), out_.eps.end());
  return std::move(out_);
}

} // namespace quorlin::zep::dense
