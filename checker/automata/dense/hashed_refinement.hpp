// The fast part of the backward bisimulation refinement (see refine.hpp): blocks split by sums of
// class hashes, then an exact check that the partition it ends at is stable.
#pragma once

#include "checker/automata/dense/bisim_items.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep::dense {

struct Hashed_partition {
  std::vector<State> block; // of every state, numbered 0 .. blocks-1
  State blocks = 0;
  // Whether every member of each block has exactly the same set of item classes. The partition
  // is then the coarsest bisimulation; otherwise it is coarser than it.
  bool stable = false;
  // Whether the refinement stopped on passing `most` blocks, its partition unfinished.
  bool over = false;
};

Hashed_partition hashed_refinement(const Items& items, State states, std::uint64_t hash_mask,
                                   State most = kNone);

} // namespace quorlin::zep::dense
