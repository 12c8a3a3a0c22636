// A bound on the work of one run, for callers that must stop hard inputs early: the fuzzing
// harness of the whole run sets one so that fuzzing measures robustness, not the cost of hard
// certificates. The program itself never sets a budget.
//
// Work is counted in elements of the finite sets the run builds (every automaton's states and
// rules are such sets, and so is every intermediate set of a construction), charged where a set's
// storage is made. Unset, a charge is one relaxed load and a branch.
//
// A spent budget throws `WorkBudgetExceeded`, which is deliberately not a `std::exception`: no
// handler on the way (the fatal-error handler of `run_guarded`, a verdict turned from a failure)
// mistakes it for an outcome of the run; it reaches the caller that set the budget.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorlin {

struct WorkBudgetExceeded {};

namespace work_budget_detail {
// Units left; meaningful only while `active`. Global rather than per thread: a run may move to
// the parsing layer's large-stack worker thread.
inline std::atomic<bool> active{false};
inline std::atomic<std::int64_t> remaining{0};
} // namespace work_budget_detail

// Charges `units` of work; throws `WorkBudgetExceeded` once a set budget is spent.
inline void charge_work(std::size_t units) {
  using namespace work_budget_detail;
  if (!active.load(std::memory_order_relaxed)) return;
  std::int64_t n = static_cast<std::int64_t>(units);
  if (remaining.fetch_sub(n, std::memory_order_relaxed) < n) throw WorkBudgetExceeded{};
}

// Sets a budget of `units` for its lifetime (no nesting: one scope at a time).
class WorkBudgetScope {
public:
  explicit WorkBudgetScope(std::int64_t units) {
    work_budget_detail::remaining.store(units, std::memory_order_relaxed);
    work_budget_detail::active.store(true, std::memory_order_relaxed);
  }
  ~WorkBudgetScope() { work_budget_detail::active.store(false, std::memory_order_relaxed); }
  WorkBudgetScope(const WorkBudgetScope&) = delete;
  WorkBudgetScope& operator=(const WorkBudgetScope&) = delete;
};

} // namespace quorlin
