// A wide rule of P kept as the graph of its partial answers (subset.hpp), for a run that must
// keep rules: inside the subset engine only.
//
// A rule of N arguments whose positions offer a few pairs each has a few partial answers per
// position but m^N tuples. The graph holds one node per partial answer and position, and one edge
// per node and pair offered at the next position. A tuple is a path from the root to the last
// layer, and its target the end node's answer. Marking the end nodes whose targets are useful and
// the nodes that reach them tells which pairs some useful tuple takes at each position, and the
// useful tuples are the paths through marked nodes: the rule's part of the trimmed product is
// formed without forming the others.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/subset_questions.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorlin::zep::dense::subset_detail {

class Walk_graph {
public:
  // The graph of P's rule r over `offered[i]`, the pairs offered at position i (their sets read
  // from `pairs`); the end nodes' targets are `target(node's answer)`: a pair, or kNone for none.
  Walk_graph(Subset_questions& qs, std::size_t r,
             std::vector<const std::vector<std::uint32_t>*> offered, const Pair_ids& pairs,
             const std::function<std::uint32_t(std::uint32_t)>& target);

  // Marks the nodes from which a path ends at a pair `useful` holds, and calls `use(i, pair)`
  // for the pairs at position i that such a path takes (a pair may be named more than once).
  void mark(const std::vector<char>& useful,
            const std::function<void(std::size_t, std::uint32_t)>& use);
  // Every marked path, as its pairs and its end's pair (after `mark`).
  void each_path(
      const std::function<void(const std::vector<std::uint32_t>&, std::uint32_t)>& each) const;

private:
  std::vector<const std::vector<std::uint32_t>*> offered_;
  std::vector<std::uint32_t> layer_begin_; // the nodes of layer i: layer_begin_[i] ..
  // The edges of node x: edge_begin_[x] .. edge_begin_[x + 1], each the index of the pair taken
  // and the node reached.
  std::vector<std::uint32_t> edge_begin_, edge_choice_, edge_to_;
  std::vector<std::uint32_t> end_pair_; // per node of the last layer
  std::vector<char> good_;              // per node
};

// The useful part of a run that entered every pair, kept the rules of fewer than `wide`
// arguments and walked the others: the useful pairs marked backwards over the kept rules, the
// epsilon pairs and the wide rules' graphs until none is added, then the wide rules' tuples
// through useful pairs into useful pairs added to `run.out`.
void keep_useful_wide(Subset_questions& qs, const Dense_ta& p, const Subset_options& options,
                      std::size_t wide, const std::vector<std::vector<std::uint32_t>>& entered_at,
                      Subset_product& run);

} // namespace quorlin::zep::dense::subset_detail
