#include "checker/relations/dense_steps.hpp"

#include "base/fatal.hpp"
#include "base/pages.hpp"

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
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return dense::Lists::of_edges(states, pairs);
}

Selection Selection::all(const dense::Dense_ta& a) {
  Selection s;
  s.rule.resize(a.rule_count());
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    s.rule[r] = static_cast<uint32_t>(r);
  s.target = a.targets;
  return s;
}

Selection expand_trim(const dense::Dense_ta& a, const dense::Lists& copies,
                      std::size_t known_reached) {
  const uint32_t n = a.states;
  const auto m = static_cast<uint32_t>(a.rule_count());
  const bool copying = !copies.begin.empty();
  auto each_target = [&](uint32_t t, const auto& fn) {
    fn(t);
    if (copying)
      for (const uint32_t* c = copies.first(t); c != copies.last(t); ++c)
        fn(*c);
  };

  // Bottom-up: a counter of unreached distinct arguments per rule after the known ones.
  const auto known = static_cast<uint32_t>(std::min<std::size_t>(known_reached, m));
  std::vector<uint32_t> missing(m - known, 0);
  auto complete = [&](uint32_t r) { return r < known || missing[r - known] == 0; };
  std::vector<uint32_t> last_rule(n, m);
  const dense::Lists waiting = dense::Lists::build(n, [&](const auto& add) {
    std::fill(last_rule.begin(), last_rule.end(), m);
    for (uint32_t r = known; r < m; ++r)
      for (uint32_t k = a.arg_start[r]; k < a.arg_start[r + 1]; ++k) {
        const uint32_t q = a.args[k];
        if (last_rule[q] == r) continue;
        last_rule[q] = r;
        add(q, r);
      }
  });
  for (uint32_t q = 0; q < n; ++q)
    for (const uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
      ++missing[*r - known];
  std::vector<uint8_t> reached(n, 0);
  std::vector<uint32_t> work;
  auto reach = [&](uint32_t q) {
    if (!reached[q]) {
      reached[q] = 1;
      work.push_back(q);
    }
  };
  for (uint32_t r = 0; r < m; ++r)
    if (complete(r)) each_target(a.targets[r], reach);
  while (!work.empty()) {
    const uint32_t q = work.back();
    work.pop_back();
    for (const uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
      if (--missing[*r - known] == 0) each_target(a.targets[*r], reach);
  }

  // Backward over the rules whose arguments are all reached, from the final states (rules
  // without arguments mark nothing).
  const dense::Lists into = dense::Lists::build(n, [&](const auto& add) {
    for (uint32_t r = 0; r < m; ++r)
      if (a.arity(r) != 0 && complete(r)) add(a.targets[r], r);
  });
  const dense::Lists copied_from = dense::Lists::build(n, [&](const auto& add) {
    if (copying)
      for (uint32_t p = 0; p < n; ++p)
        for (const uint32_t* c = copies.first(p); c != copies.last(p); ++c)
          add(*c, p);
  });
  std::vector<uint8_t> productive(n, 0);
  auto mark = [&](uint32_t q) {
    if (!productive[q]) {
      productive[q] = 1;
      work.push_back(q);
    }
  };
  for (uint32_t q : a.finals)
    mark(q);
  auto mark_rules_into = [&](uint32_t t) {
    for (const uint32_t* r = into.first(t); r != into.last(t); ++r)
      for (uint32_t k = a.arg_start[*r]; k < a.arg_start[*r + 1]; ++k)
        mark(a.args[k]);
  };
  while (!work.empty()) {
    const uint32_t q = work.back();
    work.pop_back();
    mark_rules_into(q);
    for (const uint32_t* p = copied_from.first(q); p != copied_from.last(q); ++p)
      mark_rules_into(*p);
  }

  // Counted first, then written into storage of the exact size.
  std::size_t count = 0;
  for (uint32_t r = 0; r < m; ++r)
    if (complete(r)) each_target(a.targets[r], [&](uint32_t t) { count += productive[t]; });
  Selection out;
  out.rule.reserve(count);
  out.target.reserve(count);
  populate_large(out.rule.data(), count * sizeof(uint32_t));
  populate_large(out.target.data(), count * sizeof(uint32_t));
  for (uint32_t r = 0; r < m; ++r) {
    if (!complete(r)) continue;
    each_target(a.targets[r], [&](uint32_t t) {
      if (productive[t]) {
        out.rule.push_back(r);
        out.target.push_back(t);
      }
    });
  }
  return out;
}

} // namespace quorlin::zep::dense_steps
