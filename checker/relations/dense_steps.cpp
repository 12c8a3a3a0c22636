/*
 * Ranks symbols for a step automaton and picks the rules that survive trimming once one step of
 * epsilon pairs is applied. The pairs are first turned into per-state copy lists, which the
 * trimming and the selection then both follow. A selection holds only rule indices and targets, so
 * the automaton it was made from must stay available to read the arguments.
 */
#include "checker/relations/dense_steps.hpp"

#include "base/fatal.hpp"
#include "base/pages.hpp"
#include "checker/automata/dense/reach.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense_steps {

using std::uint32_t;
using std::uint8_t;

std::shared_ptr<dense::Symbol_table> ranked_table(std::vector<Symbol> symbols) {
  const Compare<Symbol> cs{};
  std::sort(symbols.begin(), symbols.end(),
            [&cs](const Symbol& x, const Symbol& y) { return cs(x, y) == Ordera::Lt; });
  // Drops only adjacent equals, so it relies on the sort above using the same comparison.
  symbols.erase(
      std::unique(symbols.begin(), symbols.end(),
                  [&cs](const Symbol& x, const Symbol& y) { return cs(x, y) == Ordera::Eqa; }),
      symbols.end());
  auto table = std::make_shared<dense::Symbol_table>();
  for (const Symbol& f : symbols)
    table->intern(f);
  return table;
}

dense::Sym rank_of(dense::Symbol_table& ranked, const Symbol& f) {
#ifndef NDEBUG
  // The lookup may add a missing symbol at the end, out of order, so growth of the table reveals a
  // broken precondition.
  const std::size_t before = ranked.size();
  const dense::Sym e = ranked.entry(f);
  if (ranked.size() != before) fatal("a symbol outside the ranked table of a step automaton");
  return e;
#else
  return ranked.entry(f);
#endif
}

dense::Lists copies_of(uint32_t states, std::vector<std::pair<uint32_t, uint32_t>> pairs) {
  if (pairs.empty()) return dense::Lists{};
  std::sort(pairs.begin(), pairs.end());
  // Without this, a repeated pair would copy each rule to the same state twice.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return dense::Lists::of_edges(states, pairs);
}

Selection expand_trim(const dense::Dense_ta& a, const dense::Lists& copies,
                      std::size_t known_reached) {
  const dense::Trim_marks m =
      dense::trim_marks(a, {.copies = &copies, .known_reached = known_reached});
  const bool copying = !copies.begin.empty();
  auto each_target = [&](uint32_t t, const auto& fn) {
    fn(t);
    if (copying)
      for (const uint32_t* c = copies.first(t); c != copies.last(t); ++c)
        fn(*c);
  };
  // Counted first, then written into storage of the exact size.
  const auto n = static_cast<uint32_t>(a.rule_count());
  // Counts with the same two conditions as the writing loop below, so the push_backs never outgrow
  // the reserved storage.
  std::size_t count = 0;
  for (uint32_t r = 0; r < n; ++r)
    if (m.rules[r]) each_target(a.targets()[r], [&](uint32_t t) { count += m.states[t]; });
  Selection out;
  out.rule.reserve(count);
  out.target.reserve(count);
  populate_large(out.rule.data(), count * sizeof(uint32_t));
  populate_large(out.target.data(), count * sizeof(uint32_t));
  for (uint32_t r = 0; r < n; ++r) {
    if (!m.rules[r]) continue;
    // Each target is tested separately: if rule 4 has target 2, copied to 5 and 7, and only 2 and
    // 7 are marked, the entries are (4, 2) and (4, 7).
    each_target(a.targets()[r], [&](uint32_t t) {
      if (m.states[t]) {
        out.rule.push_back(r);
        out.target.push_back(t);
      }
    });
  }
  return out;
}

} // namespace quorlin::zep::dense_steps
