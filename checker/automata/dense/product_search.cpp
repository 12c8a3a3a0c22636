#include "checker/automata/dense/product_search.hpp"

namespace quorlin::zep::dense {

namespace {

// Bottom-up over the candidates: a counter of unreached arguments per candidate (an argument
// that occurs twice counts twice, and is counted down twice).
void mark_reached(Product_candidates& f) {
  const std::size_t m = f.pairs.size();
  const Lists waiting = Lists::build(m, [&f](const auto& add) {
    for (std::size_t c = 0; c < f.cands.size(); ++c)
      for (std::uint32_t k = f.cands[c].arg_begin; k < f.args_end(c); ++k)
        add(f.args[k], static_cast<std::uint32_t>(c));
  });
  const Lists eps_out = Lists::of_edges(m, f.eps);
  f.missing.resize(f.cands.size());
  f.reached.assign(m, 0);
  std::vector<std::uint32_t> work;
  auto reach = [&](std::uint32_t q) {
    if (!f.reached[q]) {
      f.reached[q] = 1;
      work.push_back(q);
    }
  };
  for (std::size_t c = 0; c < f.cands.size(); ++c) {
    f.missing[c] = f.args_end(c) - f.cands[c].arg_begin;
    if (f.missing[c] == 0) reach(f.cands[c].target);
  }
  for (std::uint32_t id = 0; id < m; ++id)
    if (f.seeded[id]) reach(id);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* e = eps_out.first(q); e != eps_out.last(q); ++e)
      reach(*e);
    for (const std::uint32_t* c = waiting.first(q); c != waiting.last(q); ++c)
      if (--f.missing[*c] == 0) reach(f.cands[*c].target);
  }
}

// Backwards over the reached candidates and epsilon pairs, from the reached final pairs.
void mark_useful(Product_candidates& f) {
  const std::size_t m = f.pairs.size();
  const Lists eps_back = Lists::build(m, [&f](const auto& add) {
    for (const auto& [p, q] : f.eps)
      if (f.reached[p]) add(q, p);
  });
  f.useful.assign(m, 0);
  std::vector<std::uint32_t> work;
  auto mark = [&](std::uint32_t q) {
    if (!f.useful[q]) {
      f.useful[q] = 1;
      work.push_back(q);
    }
  };
  for (std::uint32_t id : f.finals)
    if (f.reached[id]) mark(id);
  // Only reached pair states are marked: the walk starts at reached finals and follows
  // candidates whose arguments are all reached, or epsilon pairs from reached states.
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* p = eps_back.first(q); p != eps_back.last(q); ++p)
      mark(*p);
    for (std::uint32_t c = f.range[q].first; c < f.range[q].second; ++c)
      if (f.missing[c] == 0)
        for (std::uint32_t k = f.cands[c].arg_begin; k < f.args_end(c); ++k)
          mark(f.args[k]);
  }
}

} // namespace

void mark_kept(Product_candidates& found) {
  mark_reached(found);
  mark_useful(found);
}

} // namespace quorlin::zep::dense
