// The numbering and rule order of a difference's result. Both sort by flat integer keys built
// once: the comparisons of a sort would otherwise chase the pair, its set and each argument's
// new number through separate arrays, and on large products that chase was most of the time.
#include "checker/relations/difference.hpp"

#include <algorithm>

namespace quorlin::zep::difference_detail {

std::vector<dense::State> difference_numbers(const dense::Subset_product& prod,
                                             const std::vector<std::uint8_t>& kept,
                                             const dense::Subset_engine& engine) {
  // Each kept set once, ranked by its element list.
  std::vector<std::uint32_t> sets;
  for (dense::State p = 0; p < prod.pairs.size(); ++p)
    if (kept[p]) sets.push_back(prod.pairs.pair(p).second);
  std::sort(sets.begin(), sets.end());
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  std::vector<std::uint32_t> set_rank(sets.empty() ? 0 : sets.back() + 1);
  std::sort(sets.begin(), sets.end(),
            [&](std::uint32_t x, std::uint32_t y) { return engine.set(x) < engine.set(y); });
  for (std::size_t i = 0; i < sets.size(); ++i)
    set_rank[sets[i]] = static_cast<std::uint32_t>(i);
  // (state of A, set rank) is one word per kept pair; pairs are distinct, so are the words.
  std::vector<std::pair<std::uint64_t, dense::State>> order;
  for (dense::State p = 0; p < prod.pairs.size(); ++p)
    if (kept[p]) {
      const auto [q, s] = prod.pairs.pair(p);
      order.emplace_back((std::uint64_t(q) << 32) | set_rank[s], p);
    }
  std::sort(order.begin(), order.end());
  std::vector<dense::State> number(prod.pairs.size(), dense::kNone);
  for (std::size_t i = 0; i < order.size(); ++i)
    number[order[i].second] = static_cast<dense::State>(i);
  return number;
}

// A rule's key is the row (symbol rank, argument numbers + 1, zeros up to the longest arity,
// target): rows compare as the rules do, since a rule whose arguments are a proper prefix of
// another's meets a zero where the other has a number + 1. Its first four entries make two words
// that decide nearly every comparison; the rest of the row (rules of arity three and more) lies
// in `tail`.
std::vector<std::uint32_t> difference_rule_order(const std::vector<std::uint32_t>& sym_rank,
                                                 const dense::Subset_product& prod,
                                                 const std::vector<std::uint8_t>& kept,
                                                 const std::vector<dense::State>& number) {
  const dense::Dense_ta& out = prod.out;
  std::size_t width = 0; // entries in a row
  for (std::size_t k = 0; k < out.rule_count(); ++k)
    if (kept[k]) width = std::max(width, out.arity(k) + 2);
  const std::size_t tail_width = width > 4 ? width - 4 : 0;
  struct Key {
    std::uint64_t head, next;
    std::uint32_t rule;
  };
  std::vector<Key> keys;
  std::vector<std::uint32_t> tail(tail_width * out.rule_count());
  std::vector<std::uint32_t> row(std::max<std::size_t>(width, 4));
  for (std::size_t k = 0; k < out.rule_count(); ++k) {
    if (!kept[k]) continue;
    std::fill(row.begin(), row.end(), 0);
    row[0] = sym_rank[prod.p_rule[k]];
    for (std::size_t i = 0; i < out.arity(k); ++i)
      row[1 + i] = number[out.args_of(k)[i]] + 1;
    row[width - 1] = number[out.targets()[k]];
    keys.push_back(Key{(std::uint64_t(row[0]) << 32) | row[1],
                       (std::uint64_t(row[2]) << 32) | row[3], static_cast<std::uint32_t>(k)});
    std::copy(row.begin() + 4, row.begin() + 4 + tail_width, tail.begin() + k * tail_width);
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
    if (x.head != y.head) return x.head < y.head;
    if (x.next != y.next) return x.next < y.next;
    const std::uint32_t* a = tail.data() + x.rule * tail_width;
    const std::uint32_t* b = tail.data() + y.rule * tail_width;
    return std::lexicographical_compare(a, a + tail_width, b, b + tail_width);
  });
  std::vector<std::uint32_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys)
    order.push_back(key.rule);
  return order;
}

} // namespace quorlin::zep::difference_detail
