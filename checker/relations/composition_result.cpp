// The result of the dense composition from the rules of the product that fired.
//
// The steps of the literal construction after the product, each on key numbers: the productive
// part of the product, the erasure of the middle track (an outer symbol pair per rule; a rule
// whose outer symbols are both absent disappears, and an argument position such rules fill may
// be dropped), the trimming of the erased automaton and its relabelling in key order. Only the
// sorted rules of the result become values.

#include "checker/relations/composition_search.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep::composition_detail {

namespace {

using dense::kNone;

// Marks every state reached from the marked ones through `next` (state -> states), in place.
void close_marks(std::vector<std::uint8_t>& marks, const dense::Lists& next) {
  std::vector<std::uint32_t> work;
  for (std::uint32_t q = 0; q < marks.size(); ++q)
    if (marks[q]) work.push_back(q);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* p = next.first(q); p != next.last(q); ++p)
      if (!marks[*p]) {
        marks[*p] = 1;
        work.push_back(*p);
      }
  }
}

// Symbol entries of the table -> ranks in ascending symbol order (0 stays absent).
std::vector<std::uint32_t> symbol_ranks(const dense::Symbol_table& syms,
                                        std::vector<Symbol>& sorted) {
  const std::vector<dense::Sym> ids = symbols_in_order(syms);
  std::vector<std::uint32_t> rank(syms.size() + 1, 0);
  for (std::uint32_t k = 0; k < ids.size(); ++k) {
    rank[ids[k]] = k + 1;
    sorted.push_back(syms.symbol(ids[k]));
  }
  return rank;
}

// The erased automaton: per rule its outer symbol pair as ranks (first << 32 | second), and in
// `rules` (no tracks) its arguments and target, states as key numbers, with the productive
// epsilon pairs of the product.
struct Erased {
  std::vector<std::uint64_t> sym;
  dense::Dense_ta rules;
};

// The middle track of the productive rules erased.
Erased erase_middle(const dense::Dense_ta& r, const dense::Dense_ta& s, const Fired_product& m,
                    const std::vector<std::uint8_t>& useful,
                    const std::vector<std::uint32_t>& rank) {
  const std::size_t n = m.keys.size();
  const dense::Dense_ta& rules = m.fired;
  auto outer = [&](std::uint32_t k) {
    const std::uint32_t rr = m.rule_r[k], sr = m.rule_s[k];
    const std::uint32_t f1 = rr == kNone ? 0 : rank[r.sym(rr)[0]];
    const std::uint32_t f3 = sr == kNone ? 0 : rank[s.sym(sr)[1]];
    return (static_cast<std::uint64_t>(f1) << 32) | f3;
  };
  // The states absent-symbol rules reach and those present-symbol rules reach, each closed
  // under the productive epsilon pairs.
  std::vector<std::uint8_t> absent(n, 0), present(n, 0);
  for (std::uint32_t k = 0; k < rules.rule_count(); ++k)
    if (useful[rules.targets()[k]]) (outer(k) == 0 ? absent : present)[rules.targets()[k]] = 1;
  Erased out;
  out.rules.add_states(static_cast<dense::State>(n));
  // The final states the trim starts from: the productive finals of the product.
  std::vector<dense::State> finals;
  for (std::uint32_t f : m.fin)
    if (useful[f]) finals.push_back(f);
  out.rules.set_finals(std::move(finals));
  for (const auto& [p, q] : rules.eps())
    if (useful[q]) out.rules.add_eps(p, q);
  const dense::Lists next = dense::Lists::of_edges(n, out.rules.eps());
  close_marks(absent, next);
  close_marks(present, next);

  std::vector<std::uint8_t> pick; // per position: 0 erased, 1 kept
  for (std::uint32_t k = 0; k < rules.rule_count(); ++k) {
    if (!useful[rules.targets()[k]]) continue;
    const std::uint64_t f = outer(k);
    if (f == 0) continue;
    const auto xs = rules.args_of(k);
    const auto arity = static_cast<std::uint32_t>(rules.arity(k));
    // Every choice of erasing (state in `absent`) or keeping (state in `present`) each position.
    pick.assign(arity, 0);
    bool any = true;
    for (std::uint32_t i = 0; i < arity && any; ++i) {
      any = absent[xs[i]] || present[xs[i]];
      pick[i] = absent[xs[i]] ? 0 : 1;
    }
    while (any) {
      for (std::uint32_t i = 0; i < arity; ++i)
        if (pick[i]) out.rules.push_arg(xs[i]);
      out.sym.push_back(f);
      out.rules.close_rule(rules.target(k));
      // Next choice: the last position that can still go from erased to kept, later ones reset.
      std::uint32_t i = arity;
      while (i > 0 && !(pick[i - 1] == 0 && present[xs[i - 1]]))
        --i;
      if (i == 0) break;
      pick[i - 1] = 1;
      for (std::uint32_t j = i; j < arity; ++j)
        pick[j] = absent[xs[j]] ? 0 : 1;
    }
  }
  charge_work(out.rules.rule_count() + out.rules.all_args().size());
  return out;
}

// Trimming: reached bottom-up through the erased rules and the productive epsilon pairs, then
// productive on what was reached; the states kept numbered in key order, the epsilon pairs
// ascending. The erased rules are written over.
dense::Kept trim_erased(const Fired_product& m, Erased& e) {
  const dense::Trim_marks marks = dense::trim_marks(e.rules);
  dense::Kept k = dense::keep(std::move(e.rules), marks, dense::Order::by_key(m.keys));
  std::vector<dense::Epsilon> eps = k.ta.eps();
  std::sort(eps.begin(), eps.end());
  eps.erase(std::unique(eps.begin(), eps.end()), eps.end());
  k.ta.set_eps(std::move(eps));
  return k;
}

// The kept rules in rule order (outer symbols, arguments (a list before its extensions),
// target), each once; `symbols` is the number of symbol ranks.
std::vector<std::uint32_t> sort_kept(const Erased& e, const dense::Kept& k, std::size_t symbols) {
  const dense::Dense_ta& rules = k.ta;
  auto sym = [&](std::uint32_t j) { return e.sym[k.rule_of[j]]; };
  std::vector<std::uint32_t> kept(rules.rule_count());
  for (std::uint32_t j = 0; j < kept.size(); ++j)
    kept[j] = j;
  // One integer per rule when its fields fit in 64 bits: the symbol ranks, each argument's
  // number + 1 padded with 0, the target's number.
  const auto arity_max = static_cast<std::uint32_t>(dense::widest_rule(rules));
  const auto sym_bits = static_cast<unsigned>(std::bit_width(symbols));
  const auto state_bits = static_cast<unsigned>(std::bit_width(rules.states()));
  if (2 * sym_bits + (arity_max + 1) * state_bits <= 64) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(kept.size());
    for (std::uint32_t j : kept) {
      std::uint64_t key = ((sym(j) >> 32) << sym_bits) | (sym(j) & 0xffffffffu);
      for (std::uint32_t i = 0; i < arity_max; ++i)
        key = (key << state_bits) | (i < rules.arity(j) ? rules.args_of(j)[i] + 1 : 0);
      keyed.emplace_back((key << state_bits) | rules.target(j), j);
    }
    std::sort(keyed.begin(), keyed.end());
    kept.clear();
    for (std::size_t j = 0; j < keyed.size(); ++j)
      if (j == 0 || keyed[j].first != keyed[j - 1].first) kept.push_back(keyed[j].second);
    return kept;
  }
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    if (sym(x) != sym(y)) return sym(x) < sym(y);
    const auto px = rules.args_of(x);
    const auto py = rules.args_of(y);
    if (!std::ranges::equal(px, py)) return std::ranges::lexicographical_compare(px, py);
    return rules.target(x) < rules.target(y);
  };
  auto same = [&](std::uint32_t x, std::uint32_t y) { return !less(x, y) && !less(y, x); };
  std::sort(kept.begin(), kept.end(), less);
  kept.erase(std::unique(kept.begin(), kept.end(), same), kept.end());
  return kept;
}

} // namespace

Rr2_reg composition_result(const dense::Dense_ta& r, const dense::Dense_ta& s,
                           const Fired_product& m, std::size_t& product_rules) {
  std::optional<stats::Scope> phase(std::in_place, "relations.rr2_composition.erase");
  // The productive part of the product (every state that fired was reached).
  const std::vector<std::uint8_t> useful =
      dense::trim_marks(m.fired, {.passes = dense::Trim_options::Passes::useful, .starts = &m.fin})
          .states;
  product_rules = 0;
  for (std::uint32_t k = 0; k < m.fired.rule_count(); ++k)
    product_rules += useful[m.fired.targets()[k]];
  std::vector<Symbol> sorted;
  const std::vector<std::uint32_t> rank = symbol_ranks(*r.table(), sorted);
  Erased e = erase_middle(r, s, m, useful, rank);
  phase.emplace("relations.rr2_composition.trim");
  const dense::Kept k = trim_erased(m, e);
  phase.emplace("relations.rr2_composition.sort");
  const std::vector<std::uint32_t> order = sort_kept(e, k, sorted.size());
  phase.emplace("relations.rr2_composition.values");
  auto opt = [&sorted](std::uint64_t i) {
    return i == 0 ? Opt_symbol() : Opt_symbol(sorted[i - 1]);
  };
  // A run of rules with one symbol makes it once.
  Pair_symbol last;
  std::optional<std::uint64_t> last_sym;
  return dense::reg_of_dense<Pair_symbol>(
      k.ta,
      [&](std::uint32_t j) -> const Pair_symbol& {
        if (const std::uint64_t f = e.sym[k.rule_of[j]]; f != last_sym) {
          last_sym = f;
          last = Pair_symbol(opt(f >> 32), opt(f & 0xffffffffu));
        }
        return last;
      },
      {.rules = &order, .sorted = true, .eps_sorted = true});
}

} // namespace quorlin::zep::composition_detail
