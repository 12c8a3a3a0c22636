/*
 * Computes which states, rules and epsilon pairs survive trimming, with one template that serves
 * both a finished automaton and the candidates of a product search. A small shape class adapts
 * each input, so the algorithm sees only numbered states and rules with argument ranges. The
 * bottom-up pass counts down unreached arguments per rule. The top-down pass then walks backwards
 * from the start states, over rules whose count came to zero. Either pass can be switched off, and
 * the rule and epsilon marks are derived at the end from the state marks.
 */
#include "checker/automata/dense/reach.hpp"

#include "checker/automata/dense/product_search.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorlin::zep::dense {

namespace {

using std::uint32_t;
using std::uint8_t;

// The fixpoint reads its rules through a shape: `states()`, `rules()`, `target(r)`,
// `args_begin(r)` / `args_end(r)`, `eps()`, `finals()`, `seeded(q)` (a state reached without a
// rule), and the rules into a state: `index_into(use)` once, then `each_into(q, fn)` for (at
// least) the rules `use` admits.

class Automaton_shape {
public:
  explicit Automaton_shape(const Dense_ta& a) : a_(a) { debug_check(a); }
  uint32_t states() const { return a_.states(); }
  uint32_t rules() const { return static_cast<uint32_t>(a_.rule_count()); }
  State target(uint32_t r) const { return a_.targets()[r]; }
  const State* args_begin(uint32_t r) const { return a_.all_args().data() + a_.arg_starts()[r]; }
  // The arguments of rule r are the half-open range from arg_starts[r] to arg_starts[r + 1], so
  // the offsets need one entry more than there are rules.
  const State* args_end(uint32_t r) const { return a_.all_args().data() + a_.arg_starts()[r + 1]; }
  const std::vector<Epsilon>& eps() const { return a_.eps(); }
  const std::vector<State>& finals() const { return a_.finals(); }
  static constexpr bool has_seeds = false;
  bool seeded(uint32_t) const { return false; }
  template <class Use>
  void index_into(const Use& use) {
    into_ = Lists::build(a_.states(), [&](const auto& add) {
      for (uint32_t r = 0; r < rules(); ++r)
        if (use(r)) add(a_.targets()[r], r);
    });
  }
  template <class Fn>
  void each_into(uint32_t q, const Fn& fn) const {
    for (const uint32_t* r = into_.first(q); r != into_.last(q); ++r)
      fn(*r);
  }

private:
  const Dense_ta& a_;
  Lists into_;
};

// The candidates are grouped by target already (`range`).
class Candidate_shape {
public:
  explicit Candidate_shape(const Product_candidates& f) : f_(f) {}
  uint32_t states() const { return static_cast<uint32_t>(f_.pairs.size()); }
  uint32_t rules() const { return static_cast<uint32_t>(f_.cands.size()); }
  uint32_t target(uint32_t c) const { return f_.cands[c].target; }
  const uint32_t* args_begin(uint32_t c) const { return f_.args.data() + f_.cands[c].arg_begin; }
  const uint32_t* args_end(uint32_t c) const { return f_.args.data() + f_.args_end(c); }
  const std::vector<std::pair<uint32_t, uint32_t>>& eps() const { return f_.eps; }
  const std::vector<uint32_t>& finals() const { return f_.finals; }
  static constexpr bool has_seeds = true;
  bool seeded(uint32_t q) const { return f_.seeded[q] != 0; }
  // Nothing to build, and the filter is dropped: each_into yields every candidate into q,
  // including those the filter rejects, so the caller has to test each one again.
  template <class Use>
  void index_into(const Use&) const {}
  template <class Fn>
  void each_into(uint32_t q, const Fn& fn) const {
    for (uint32_t c = f_.range[q].first; c < f_.range[q].second; ++c)
      fn(c);
  }

private:
  const Product_candidates& f_;
};

// Marks with the worklist of those marked and not yet taken.
class Marking {
public:
  Marking(std::vector<uint8_t>& marks, std::size_t room) : marks_(marks) { work_.reserve(room); }
  [[gnu::always_inline]] void operator()(uint32_t q) {
    // Marking before pushing lets a state enter the worklist at most once, so room for all states
    // is enough and each state is taken once. The counting in the bottom-up pass relies on that.
    if (!marks_[q]) {
      marks_[q] = 1;
      work_.push_back(q);
    }
  }
  // The next marked state not yet taken, or kNone.
  uint32_t take() {
    if (work_.empty()) return kNone;
    const uint32_t q = work_.back();
    work_.pop_back();
    return q;
  }

private:
  std::vector<uint8_t>& marks_;
  std::vector<uint32_t> work_;
};

template <class Shape>
Trim_marks fixpoint(Shape& s, const Trim_options& o) {
  using Passes = Trim_options::Passes;
  const uint32_t n = s.states();
  const uint32_t m = s.rules();
  const bool up = o.passes != Passes::useful;
  const bool down = o.passes != Passes::reached;
  const bool copying = o.copies != nullptr && !o.copies->begin.empty();
  const auto& eps = s.eps();
  // Calls fn on t and then on the states t is copied to. Copies of copies are not followed.
  auto each_target = [&](uint32_t t, auto&& fn) {
    fn(t);
    if (copying)
      for (const uint32_t* c = o.copies->first(t); c != o.copies->last(t); ++c)
        fn(*c);
  };

  // Bottom-up: a counter of unreached arguments per rule (an argument that occurs twice counts
  // twice, and is counted down twice).
  std::vector<uint8_t> reached;
  std::vector<uint32_t> missing;
  if (up) {
    // Clamped so that a count larger than the number of rules just means all of them.
    const auto known = static_cast<uint32_t>(std::min<std::size_t>(o.known_reached, m));
    const Lists waiting = Lists::build(n, [&](const auto& add) {
      for (uint32_t r = known; r < m; ++r)
        for (const uint32_t* k = s.args_begin(r); k != s.args_end(r); ++k)
          add(*k, r);
    });
    const Lists leaving = Lists::of_edges(eps.empty() ? 0 : n, eps);
    missing.assign(m, 0);
    reached.assign(n, 0);
    Marking reach(reached, n);
    // Every counter is set before the first state is taken below. Rules without arguments and the
    // known rules start at zero, so their targets seed the worklist; known rules are also absent
    // from `waiting`, so their zero is never decremented.
    for (uint32_t r = 0; r < m; ++r) {
      if (r >= known) missing[r] = static_cast<uint32_t>(s.args_end(r) - s.args_begin(r));
      if (missing[r] == 0) each_target(s.target(r), reach);
    }
    if constexpr (Shape::has_seeds)
      for (uint32_t q = 0; q < n; ++q)
        if (s.seeded(q)) reach(q);
    for (uint32_t q = reach.take(); q != kNone; q = reach.take()) {
      if (!eps.empty())
        for (const uint32_t* p = leaving.first(q); p != leaving.last(q); ++p)
          reach(*p);
      // A rule fires exactly when its counter hits zero. For a rule with arguments (q, q) the
      // counter starts at 2 and `waiting` lists the rule twice under q, so taking q once brings it
      // to 0.
      for (const uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
        if (--missing[*r] == 0) each_target(s.target(*r), reach);
    }
  }
  // Without the bottom-up pass `missing` and `reached` stay empty, so both tests must answer
  // before indexing them.
  auto fires = [&](uint32_t r) { return !up || missing[r] == 0; };
  auto from_reached = [&](uint32_t p) { return !up || reached[p] != 0; };

  Trim_marks out;
  out.rules.resize(m);
  out.eps.resize(eps.size());
  if (!down) {
    for (uint32_t r = 0; r < m; ++r)
      out.rules[r] = fires(r) ? 1 : 0;
    // Here the bottom-up pass has run, so `reached` is filled. It is read for the epsilon pairs
    // before being moved into the result.
    for (std::size_t e = 0; e < eps.size(); ++e)
      out.eps[e] = reached[eps[e].first];
    out.states = std::move(reached);
    return out;
  }

  // Top-down over the rules that fire, from the (reached) start states. Only reached states are
  // marked: the walk follows rules whose arguments are all reached, or epsilon pairs from
  // reached states. Rules without arguments mark nothing.
  auto use = [&](uint32_t r) { return s.args_begin(r) != s.args_end(r) && fires(r); };
  s.index_into(use);
  // Epsilon pairs reversed: for (p, q), p is listed under q, and only if p is reached.
  const Lists back = Lists::build(eps.empty() ? 0 : n, [&](const auto& add) {
    for (const auto& [p, q] : eps)
      if (from_reached(p)) add(q, p);
  });
  // The copy lists reversed: under each state, the states whose rules also reach it.
  const Lists copied_from = Lists::build(copying ? n : 0, [&](const auto& add) {
    for (uint32_t p = 0; p < n && copying; ++p)
      for (const uint32_t* c = o.copies->first(p); c != o.copies->last(p); ++c)
        add(*c, p);
  });
  out.states.assign(n, 0);
  Marking mark(out.states, n);
  // An unreached start state is skipped, so if none is reached, no state is marked and no rule is
  // kept.
  for (State q : o.starts != nullptr ? *o.starts : s.finals())
    if (from_reached(q)) mark(q);
  auto mark_rules_into = [&](uint32_t t) {
    s.each_into(t, [&](uint32_t r) {
      if (use(r))
        for (const uint32_t* k = s.args_begin(r); k != s.args_end(r); ++k)
          mark(*k);
    });
  };
  for (uint32_t q = mark.take(); q != kNone; q = mark.take()) {
    if (!eps.empty())
      for (const uint32_t* p = back.first(q); p != back.last(q); ++p)
        mark(*p);
    mark_rules_into(q);
    // Rules into p also reach q when q is a copy of p, so their arguments are needed even if p
    // itself is never marked.
    if (copying)
      for (const uint32_t* p = copied_from.first(q); p != copied_from.last(q); ++p)
        mark_rules_into(*p);
  }
  // A rule is kept if its target or a copy of it is marked. This goes over all firing rules,
  // including those without arguments, which the walk left out.
  for (uint32_t r = 0; r < m; ++r)
    if (fires(r)) each_target(s.target(r), [&](uint32_t t) { out.rules[r] |= out.states[t]; });
  for (std::size_t e = 0; e < eps.size(); ++e)
    out.eps[e] = from_reached(eps[e].first) && out.states[eps[e].second] ? 1 : 0;
  return out;
}

} // namespace

Trim_marks trim_marks(const Dense_ta& a, const Trim_options& options) {
  Automaton_shape s(a);
  return fixpoint(s, options);
}

Trim_marks trim_marks(const Product_candidates& found) {
  // Default options run both passes from the final pairs, with no copies and no rules assumed
  // reached.
  Candidate_shape s(found);
  return fixpoint(s, Trim_options{});
}

} // namespace quorlin::zep::dense
