// Tuples of terms as their encoding trees, and their membership in dense automata: what a search
// that answers "nonempty" found, so that the answer can be checked against the automata it was
// about before it is trusted.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// A tuple of terms over `tracks()` tracks as its encoding: at each node one symbol entry per
// track (kAbsent where that track's term has no node) and the children, as many as the largest
// arity of the node's present symbols. Nodes are numbered bottom-up: a node's children come
// before it, and the last node is the root. Children may be shared (a DAG): a search reaches
// each of its items once, and the tuple it found reads an item wherever it occurs.
class Witness_tuple {
public:
  Witness_tuple() = default;
  explicit Witness_tuple(std::uint32_t tracks) : tracks_(tracks) {}

  std::uint32_t tracks() const noexcept { return tracks_; }
  std::size_t size() const noexcept { return kid_start_.size() - 1; }
  std::uint32_t root() const { return static_cast<std::uint32_t>(size() - 1); }
  const Sym* syms(std::uint32_t v) const { return syms_.data() + std::size_t{v} * tracks_; }
  std::size_t arity(std::uint32_t v) const { return kid_start_[v + 1] - kid_start_[v]; }
  const std::uint32_t* kids(std::uint32_t v) const { return kids_.data() + kid_start_[v]; }

  // Adds a node with `tracks()` symbol entries and `n` children (nodes added before); its
  // number. Charges the work budget for what it stores.
  std::uint32_t add(const Sym* syms, const std::uint32_t* kids, std::size_t n);
  // The nodes below `v` (and `v`, the new root), renumbered in their order: a search records
  // every item it reaches and keeps those of the tuple it found.
  Witness_tuple rooted_at(std::uint32_t v) const;

  // The tuple of item `root` of a search whose items each came from a rule over other items or,
  // by an epsilon pair, from one other item (the same node). `from(i, kids)` puts the items i came
  // from in `kids` and gives its rule's symbols, null for an epsilon pair; `order` lists the
  // `items` items, each after those it came from. Only the items below `root` become nodes.
  template <class Order, class From>
  static Witness_tuple below(std::uint32_t tracks, std::size_t items, std::uint32_t root,
                             const Order& order, const From& from) {
    std::vector<char> needed(items, 0);
    std::vector<std::uint32_t> stack{root}, kids, node(items, kNone);
    needed[root] = 1;
    while (!stack.empty()) {
      const std::uint32_t i = stack.back();
      stack.pop_back();
      from(i, kids);
      for (const std::uint32_t k : kids)
        if (!needed[k]) {
          needed[k] = 1;
          stack.push_back(k);
        }
    }
    Witness_tuple w(tracks);
    for (const std::uint32_t i : order) {
      if (!needed[i]) continue;
      const Sym* syms = from(i, kids);
      for (std::uint32_t& k : kids)
        k = node[k];
      node[i] = syms ? w.add(syms, kids.data(), kids.size()) : kids[0];
    }
    return node[root] == w.root() ? w : w.rooted_at(node[root]);
  }

private:
  std::uint32_t tracks_ = 0;
  std::vector<Sym> syms_;
  std::vector<std::uint32_t> kid_start_{0};
  std::vector<std::uint32_t> kids_;
};

// The tuple over `tracks` tracks whose restriction to the tracks of `parts[i]` is that tuple,
// `positions[i]` the positions of its tracks among the `tracks` (the parts' tracks disjoint,
// together all of them; every part non-empty with at least one track). Absent when it would have
// more than `limit` nodes: nodes shared in different parts may meet in many combinations.
std::optional<Witness_tuple> overlay(const std::vector<const Witness_tuple*>& parts,
                                     const std::vector<std::vector<std::uint32_t>>& positions,
                                     std::uint32_t tracks, std::size_t limit);

// Whether `a` accepts the restriction of `w` to a's tracks, `positions[t]` the position of a's
// track t among w's. The restriction keeps the nodes where one of a's tracks is present, each
// with as many children as lead with one of them present: a tuple that is not an encoding there
// (a's tracks present below a node where they are all absent, or after a child where they are)
// is rejected. Bottom-up over the nodes, one set of a's states each; a's rules are indexed once,
// only those whose symbols occur in `w`.
bool accepts(const Dense_ta& a, const std::vector<std::uint32_t>& positions,
             const Witness_tuple& w);

// A tuple that `a` accepts over all its tracks, read off a bottom-up run that keeps the first rule
// reaching each state; absent when `a` accepts none. `a` has at least one track.
std::optional<Witness_tuple> accepted_tuple(const Dense_ta& a);

} // namespace quorlin::zep::dense
