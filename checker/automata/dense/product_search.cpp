#include "checker/automata/dense/product_search.hpp"

#include <utility>

namespace quorlin::zep::dense {

namespace {

// Marks on pair states, with the worklist of those marked and not yet taken.
class Marking {
public:
  Marking(std::vector<std::uint8_t>& marks, std::size_t m) : marks_(marks) { marks_.assign(m, 0); }
  void mark(std::uint32_t q) {
    if (!marks_[q]) {
      marks_[q] = 1;
      work_.push_back(q);
    }
  }
  // The next marked pair state not yet taken, or kNone.
  std::uint32_t take() {
    if (work_.empty()) return kNone;
    const std::uint32_t q = work_.back();
    work_.pop_back();
    return q;
  }

private:
  std::vector<std::uint8_t>& marks_;
  std::vector<std::uint32_t> work_;
};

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
  Marking reached(f.reached, m);
  for (std::size_t c = 0; c < f.cands.size(); ++c) {
    f.missing[c] = f.args_end(c) - f.cands[c].arg_begin;
    if (f.missing[c] == 0) reached.mark(f.cands[c].target);
  }
  for (std::uint32_t id = 0; id < m; ++id)
    if (f.seeded[id]) reached.mark(id);
  for (std::uint32_t q = reached.take(); q != kNone; q = reached.take()) {
    for (const std::uint32_t* e = eps_out.first(q); e != eps_out.last(q); ++e)
      reached.mark(*e);
    for (const std::uint32_t* c = waiting.first(q); c != waiting.last(q); ++c)
      if (--f.missing[*c] == 0) reached.mark(f.cands[*c].target);
  }
}

// Backwards over the reached candidates and epsilon pairs, from the reached final pairs.
void mark_useful(Product_candidates& f) {
  const std::size_t m = f.pairs.size();
  const Lists eps_back = Lists::build(m, [&f](const auto& add) {
    for (const auto& [p, q] : f.eps)
      if (f.reached[p]) add(q, p);
  });
  Marking useful(f.useful, m);
  for (std::uint32_t id : f.finals)
    if (f.reached[id]) useful.mark(id);
  // Only reached pair states are marked: the walk starts at reached finals and follows
  // candidates whose arguments are all reached, or epsilon pairs from reached states.
  for (std::uint32_t q = useful.take(); q != kNone; q = useful.take()) {
    for (const std::uint32_t* p = eps_back.first(q); p != eps_back.last(q); ++p)
      useful.mark(*p);
    for (std::uint32_t c = f.range[q].first; c < f.range[q].second; ++c)
      if (f.missing[c] == 0)
        for (std::uint32_t k = f.cands[c].arg_begin; k < f.args_end(c); ++k)
          useful.mark(f.args[k]);
  }
}

} // namespace

Keyed_rules::Keyed_rules(std::size_t states, const std::vector<std::uint32_t>& targets,
                         std::vector<std::uint32_t> keys, std::size_t key_count)
    : key(std::move(keys)) {
  // Two stable bucket passes, by key and then by target, leave every target's rules sorted by
  // key.
  const Lists by_key = Lists::build(key_count, [this](const auto& add) {
    for (std::size_t r = 0; r < key.size(); ++r)
      if (key[r] != kNone) add(key[r], static_cast<std::uint32_t>(r));
  });
  by_target = Lists::build(states, [&](const auto& add) {
    for (std::uint32_t r : by_key.items)
      add(targets[r], r);
  });
}

void mark_kept(Product_candidates& found) {
  mark_reached(found);
  mark_useful(found);
}

} // namespace quorlin::zep::dense
