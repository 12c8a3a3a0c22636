#include "checker/automata/dense/reach.hpp"

#include "checker/automata/dense/lists.hpp"

#include <cstddef>

namespace quorlin::zep::dense {

namespace {

// The epsilon successors (forward) or predecessors (backward) of every state, the kept pairs only.
Lists epsilon_lists(const Dense_ta& a, bool forward, const std::vector<std::uint8_t>* kept) {
  return Lists::build(a.eps.empty() ? 0 : a.states, [&](const auto& add) {
    for (std::size_t e = 0; e < a.eps.size(); ++e)
      if (kept == nullptr || (*kept)[e]) {
        const auto [p, q] = a.eps[e];
        forward ? add(p, q) : add(q, p);
      }
  });
}

} // namespace

std::vector<std::uint8_t> reachable_marks(const Dense_ta& a) {
  debug_check(a);
  const Lists waiting = Lists::build(a.states, [&a](const auto& add) {
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      for (std::uint32_t k = a.arg_start[r]; k < a.arg_start[r + 1]; ++k)
        add(a.args[k], static_cast<std::uint32_t>(r));
  });
  const Lists leaving = epsilon_lists(a, true, nullptr);
  std::vector<std::uint32_t> missing(a.rule_count());
  std::vector<std::uint8_t> reached(a.states, 0);
  std::vector<State> work;
  auto reach = [&reached, &work](State q) {
    if (!reached[q]) {
      reached[q] = 1;
      work.push_back(q);
    }
  };
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    missing[r] = static_cast<std::uint32_t>(a.arity(r));
    if (missing[r] == 0) reach(a.targets[r]);
  }
  while (!work.empty()) {
    const State q = work.back();
    work.pop_back();
    if (!a.eps.empty())
      for (const std::uint32_t* p = leaving.first(q); p != leaving.last(q); ++p)
        reach(*p);
    for (const std::uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
      if (--missing[*r] == 0) reach(a.targets[*r]);
  }
  return reached;
}

std::vector<std::uint8_t> co_reachable_marks(const Dense_ta& a, const std::vector<State>& starts,
                                             const std::vector<std::uint8_t>* rule_kept,
                                             const std::vector<std::uint8_t>* eps_kept) {
  debug_check(a);
  const Lists into = Lists::build(a.states, [&](const auto& add) {
    for (std::size_t r = 0; r < a.rule_count(); ++r)
      if (rule_kept == nullptr || (*rule_kept)[r]) add(a.targets[r], static_cast<std::uint32_t>(r));
  });
  const Lists back = epsilon_lists(a, false, eps_kept);
  std::vector<std::uint8_t> marked(a.states, 0);
  std::vector<State> work;
  auto mark = [&marked, &work](State q) {
    if (!marked[q]) {
      marked[q] = 1;
      work.push_back(q);
    }
  };
  for (State q : starts)
    mark(q);
  while (!work.empty()) {
    const State q = work.back();
    work.pop_back();
    if (!a.eps.empty())
      for (const std::uint32_t* p = back.first(q); p != back.last(q); ++p)
        mark(*p);
    for (const std::uint32_t* r = into.first(q); r != into.last(q); ++r)
      for (std::uint32_t k = a.arg_start[*r]; k < a.arg_start[*r + 1]; ++k)
        mark(a.args[k]);
  }
  return marked;
}

} // namespace quorlin::zep::dense
