// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/erase.hpp"

#include <vector>

namespace quorlin::zep {

// arg_choice_lists(A, B, qs): every way to erase or keep each argument state of qs: position i
// is absent (erased) when qs[i] is in A and present qs[i] when it is in B, lists that erase a
// position before those that keep it. Every state of qs must lie in A or in B.
template <class Q>
std::vector<std::vector<Opt<Q>>> arg_choice_lists(const FSet<Q>& absent_reach,
                                                  const FSet<Q>& present_reach,
                                                  const std::vector<Q>& args) {
  std::vector<std::vector<Opt<Q>>> out;
  erase_detail::for_each_choice<Q>(
      erase_detail::position_options(absent_reach, present_reach, args),
      [&out](const std::vector<Opt<Q>>& choice) { out.push_back(choice); });
  return out;
}

} // namespace quorlin::zep
