// The step records that both replays make.
#include "checker/certificate/records.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep {

// The negation, conjunct and relation fields keep their empty defaults.
Step_result step_of(const Formula& stated, std::vector<Nat> tracks, std::shared_ptr<Lazy_reg> reg) {
  return Step_result{
      stated, std::make_shared<const Tracked_reg>(Tracked_reg{std::move(tracks), std::move(reg)})};
}

Step_result built_step(const Formula& stated, std::vector<Nat> tracks, Tuple_reg reg) {
  return step_of(stated, std::move(tracks), std::make_shared<Lazy_reg>(std::move(reg)));
}

std::vector<Nat> common_tracks(const Premise_steps& ps) {
  std::vector<Nat> all;
  for (const Step_result* p : ps)
    all.insert(all.end(), p->track_vars().begin(), p->track_vars().end());
  // Sorting must come first, since std::unique removes only adjacent duplicates. Premises over {0,
  // 2} and {1, 2} give 0, 2, 1, 2, then 0, 1, 2, 2, and finally {0, 1, 2}.
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// Subtracting one from each variable keeps the order strictly ascending. The caller must leave out
// a track 0, as plain_iexists does by starting one past it.
std::vector<Nat> shifted_tracks(std::vector<Nat>::const_iterator b,
                                std::vector<Nat>::const_iterator e) {
  std::vector<Nat> out;
  out.reserve(static_cast<std::size_t>(e - b));
  for (; b != e; ++b)
    out.push_back(*b - Nat(1));
  return out;
}

} // namespace quorlin::zep
