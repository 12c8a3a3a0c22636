/*
 * Forms the useful tuples of rules with many arguments without listing all their tuples.
 * keep_useful_wide builds one Walk_graph per such rule, then alternates a backward worklist over
 * the rules already in `run.out` with marking passes over the graphs until neither adds a useful
 * pair. Only then does it turn marked paths into rules. The graphs point into `entered_at` rather
 * than copying it, so those lists must stay unchanged throughout.
 */
#include "checker/automata/dense/subset_wide.hpp"

#include "base/work_budget.hpp"
#include "checker/automata/dense/lists.hpp"

#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense::subset_detail {

Walk_graph::Walk_graph(Subset_questions& qs, std::size_t r,
                       std::vector<const std::vector<std::uint32_t>*> offered,
                       const Pair_ids& pairs,
                       const std::function<std::uint32_t(std::uint32_t)>& target)
    : offered_(std::move(offered)) {
  const std::size_t m = offered_.size();
  std::vector<std::uint32_t> partial{qs.walk_start(r)};
  layer_begin_ = {0, 1};
  std::unordered_map<std::uint32_t, std::uint32_t> layer;
  for (std::size_t i = 0; i < m; ++i) {
    layer.clear();
    const std::vector<std::uint32_t>& ids = *offered_[i];
    // Nodes found here go past layer_begin_[i + 1], which the previous round fixed, so the loop
    // stays inside layer i while `partial` grows. Since `layer` is cleared per position, equal
    // answers merge only within one layer.
    for (std::uint32_t x = layer_begin_[i]; x < layer_begin_[i + 1]; ++x) {
      edge_begin_.push_back(static_cast<std::uint32_t>(edge_choice_.size()));
      charge_work(ids.size() + 1);
      for (std::uint32_t c = 0; c < ids.size(); ++c) {
        const std::uint32_t next =
            qs.walk_step(partial[x], static_cast<std::uint32_t>(i), pairs.pair(ids[c]).second);
        if (next == kBroken) continue;
        const auto [it, fresh] = layer.emplace(next, static_cast<std::uint32_t>(partial.size()));
        if (fresh) partial.push_back(next);
        // The index within the offered list is stored, not the pair, so reading an edge back needs
        // its layer as well.
        edge_choice_.push_back(c);
        edge_to_.push_back(it->second);
      }
    }
    layer_begin_.push_back(static_cast<std::uint32_t>(partial.size()));
  }
  // The last layer has no edges, so its nodes get empty ranges, and the extra round closes the
  // final one. With m = 1 and two end nodes, the root's entry and three more serve three nodes.
  for (std::uint32_t x = layer_begin_[m]; x <= partial.size(); ++x)
    edge_begin_.push_back(static_cast<std::uint32_t>(edge_choice_.size()));
  for (std::uint32_t x = layer_begin_[m]; x < partial.size(); ++x) {
    const std::uint32_t s = qs.walk_end(partial[x], m);
    end_pair_.push_back(s == kBroken ? kNone : target(s));
  }
  good_.assign(partial.size(), 0);
}

void Walk_graph::mark(const std::vector<char>& useful,
                      const std::function<void(std::size_t, std::uint32_t)>& use) {
  const std::size_t m = offered_.size();
  const std::uint32_t last = layer_begin_[m];
  for (std::uint32_t x = last; x < good_.size(); ++x) {
    const std::uint32_t id = end_pair_[x - last];
    good_[x] = id != kNone && useful[id];
  }
  // Going backwards settles every edge's target before its source is judged. The edge loop does
  // not stop at the first marked target, because each such edge has its own pair to report.
  for (std::size_t i = m; i-- > 0;)
    for (std::uint32_t x = layer_begin_[i]; x < layer_begin_[i + 1]; ++x) {
      good_[x] = 0;
      for (std::uint32_t e = edge_begin_[x]; e < edge_begin_[x + 1]; ++e)
        if (good_[edge_to_[e]]) {
          good_[x] = 1;
          use(i, (*offered_[i])[edge_choice_[e]]);
        }
    }
}

void Walk_graph::each_path(
    const std::function<void(const std::vector<std::uint32_t>&, std::uint32_t)>& each) const {
  const std::size_t m = offered_.size();
  if (!good_[0]) return;
  // A depth-first walk over the marked nodes with an explicit stack: at depth i, the edge of the
  // node at depth i that is being followed.
  std::vector<std::uint32_t> node(m + 1, 0), edge(m + 1, 0), pairs(m);
  std::size_t depth = 0;
  edge[0] = edge_begin_[0];
  while (true) {
    if (depth == m) {
      charge_work(m + 1);
      each(pairs, end_pair_[node[m] - layer_begin_[m]]);
      --depth;
      continue;
    }
    const std::uint32_t x = node[depth];
    std::uint32_t& e = edge[depth];
    // Skipping unmarked targets means every descent reaches the last layer, with no dead ends.
    while (e < edge_begin_[x + 1] && !good_[edge_to_[e]])
      ++e;
    if (e == edge_begin_[x + 1]) {
      if (depth == 0) return;
      --depth;
      continue;
    }
    pairs[depth] = (*offered_[depth])[edge_choice_[e]];
    node[depth + 1] = edge_to_[e];
    ++e;
    ++depth;
    if (depth < m) edge[depth] = edge_begin_[node[depth]];
  }
}

void keep_useful_wide(Subset_questions& qs, const Dense_ta& p, const Subset_options& options,
                      std::size_t wide, const std::vector<std::vector<std::uint32_t>>& entered_at,
                      Subset_product& run) {
  // Usefulness flows from a rule's target to its arguments and from `to` to `from`, so the lists
  // run that way. Wide rules are not in `run.out` yet and take part through their graphs.
  const Lists down = Lists::build(run.pairs.size(), [&](const auto& add) {
    for (std::size_t r = 0; r < run.out.rule_count(); ++r)
      for (std::uint32_t a : run.out.args_of(r))
        add(run.out.targets()[r], a);
    for (const auto& [from, to] : run.out.eps())
      add(to, from);
  });
  std::vector<Walk_graph> graphs;
  std::vector<std::uint32_t> wide_rules;
  for (std::size_t r = 0; r < p.rule_count(); ++r) {
    if (p.arity(r) < wide) continue;
    std::vector<const std::vector<std::uint32_t>*> offered;
    for (std::uint32_t a : p.args_of(r))
      offered.push_back(&entered_at[a]);
    const std::uint32_t q = p.targets()[r];
    graphs.emplace_back(qs, r, std::move(offered), run.pairs, [&](std::uint32_t s) {
      s = qs.relevant(s, q);
      if (s == qs.empty_set() && !options.empty_sets) return kNone;
      return run.pairs.find(q, s);
    });
    wide_rules.push_back(static_cast<std::uint32_t>(r));
  }
  std::vector<char> useful(run.pairs.size(), 0);
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t id) {
    if (!useful[id]) {
      useful[id] = 1;
      work.push_back(id);
    }
  };
  for (std::uint32_t f : run.out.finals())
    visit(f);
  for (bool grew = true; grew;) {
    while (!work.empty()) {
      const std::uint32_t id = work.back();
      work.pop_back();
      for (const std::uint32_t* c = down.first(id); c != down.last(id); ++c)
        visit(*c);
    }
    // `visit` changes `useful` while a graph is being marked, after its end nodes were read. Any
    // new pair therefore forces another round; in the last round nothing changes, so every graph's
    // marks match the final `useful`.
    for (Walk_graph& g : graphs)
      g.mark(useful, [&](std::size_t, std::uint32_t id) { visit(id); });
    grew = !work.empty();
  }
  for (std::size_t g = 0; g < graphs.size(); ++g)
    graphs[g].each_path([&](const std::vector<std::uint32_t>& kids, std::uint32_t id) {
      run.out.add_rule(p.sym(wide_rules[g]), kids, id);
      run.p_rule.push_back(wide_rules[g]);
    });
}

} // namespace quorlin::zep::dense::subset_detail
