// Ordering the rules of a step automaton: the selected rules keyed by their symbol ranks and
// state ranks, sorted and deduplicated, then written out as a dense automaton or as values.
#include "checker/relations/dense_steps.hpp"

#include "base/pages.hpp"
#include "checker/automata/dense/convert.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep::dense_steps {

using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

namespace {

// Sort keys of up to 64 and up to 128 bits, fields pushed from the most significant end: the
// narrow one where it suffices, since sorting and holding keys of half the size costs half.
struct Key64 {
  uint64_t lo = 0;
  // Appends `bits` (1 .. 32) bits holding v.
  void push(uint64_t v, unsigned bits) { lo = (lo << bits) | v; }
  // Removes and returns the last `bits` bits pushed.
  uint64_t pop(unsigned bits) {
    const uint64_t v = lo & ((uint64_t{1} << bits) - 1);
    lo >>= bits;
    return v;
  }
  std::size_t digit(unsigned shift) const { return static_cast<std::size_t>((lo >> shift) & 0xff); }
  uint64_t word() const { return lo; }
  friend bool operator==(const Key64& x, const Key64& y) = default;
};
struct Key128 {
  uint64_t hi = 0, lo = 0;
  // Appends `bits` (1 .. 32) bits holding v.
  void push(uint64_t v, unsigned bits) {
    hi = (hi << bits) | (lo >> (64 - bits));
    lo = (lo << bits) | v;
  }
  // Removes and returns the last `bits` bits pushed.
  uint64_t pop(unsigned bits) {
    const uint64_t v = lo & ((uint64_t{1} << bits) - 1);
    lo = (lo >> bits) | (hi << (64 - bits));
    hi >>= bits;
    return v;
  }
  std::size_t digit(unsigned shift) const {
    return static_cast<std::size_t>((shift < 64 ? lo >> shift : hi >> (shift - 64)) & 0xff);
  }
  uint64_t word() const { return lo ^ (hi * 0x9e3779b97f4a7c15ULL); }
  friend bool operator==(const Key128& x, const Key128& y) = default;
};

// Sorts keys whose set bits all lie below bit `bits`: least significant byte first, a counting
// pass per byte, bytes on which all keys agree skipped.
template <class Key>
void radix_sort(std::vector<Key>& keys, unsigned bits) {
  std::vector<Key> other;
  other.reserve(keys.size());
  populate_large(other.data(), keys.size() * sizeof(Key));
  other.resize(keys.size());
  for (unsigned shift = 0; shift < bits; shift += 8) {
    auto digit = [shift](const Key& k) { return k.digit(shift); };
    std::size_t count[257] = {};
    for (const Key& k : keys)
      ++count[digit(k) + 1];
    if (std::any_of(count + 1, count + 257, [&keys](std::size_t c) { return c == keys.size(); }))
      continue;
    for (std::size_t d = 0; d < 256; ++d)
      count[d + 1] += count[d];
    for (const Key& k : keys)
      other[count[digit(k)]++] = k;
    keys.swap(other);
  }
}

unsigned bits_for(uint64_t largest) {
  return std::max(1u, static_cast<unsigned>(std::bit_width(largest)));
}

// The distinct keys of `key_of(0 .. m-1)` in an open-addressing table, when they repeat a lot:
// false once they look mostly distinct (more than a quarter of m, or nine in ten of the first
// 2^16 and after), unless `forced`. The keys come out in no order.
template <class Key, class Key_of>
bool distinct_by_hash(std::size_t m, const Key_of& key_of, bool forced, std::vector<Key>& out) {
  constexpr std::size_t probe = std::size_t{1} << 16;
  unsigned log = 10;
  std::vector<uint32_t> slots(std::size_t{1} << log, 0); // 1 + the key's index in out, 0 free
  auto slot_of = [&log](const Key& k) {
    const uint64_t h = k.word() * 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(h >> (64 - log));
  };
  auto place = [&](std::size_t i) {
    std::size_t s = slot_of(out[i]);
    while (slots[s] != 0)
      s = (s + 1) & (slots.size() - 1);
    slots[s] = static_cast<uint32_t>(i + 1);
  };
  out.clear();
  for (std::size_t j = 0; j < m; ++j) {
    const Key k = key_of(j);
    std::size_t s = slot_of(k);
    for (;; s = (s + 1) & (slots.size() - 1)) {
      if (slots[s] == 0) {
        out.push_back(k);
        slots[s] = static_cast<uint32_t>(out.size());
        break;
      }
      if (out[slots[s] - 1] == k) break;
    }
    if (!forced && (out.size() > m / 4 || (j >= probe && out.size() * 10 > j * 9))) return false;
    if (out.size() * 2 > slots.size()) {
      ++log;
      slots.assign(std::size_t{1} << log, 0);
      for (std::size_t i = 0; i < out.size(); ++i)
        place(i);
    }
  }
  return true;
}

// The rank of each state that a selected rule uses (the used states in ascending order), their
// count, and the largest arity of a selected rule.
struct State_ranks {
  std::vector<uint32_t> rank;
  uint32_t count = 0;
  uint32_t arity_max = 0;
};
State_ranks rank_used_states(const dense::Dense_ta& a, const Selection& kept) {
  State_ranks out;
  std::vector<uint8_t> used(a.states(), 0);
  for (std::size_t j = 0; j < kept.rule.size(); ++j) {
    const uint32_t r = kept.rule[j];
    for (const uint32_t q : a.args_of(r))
      used[q] = 1;
    used[kept.target[j]] = 1;
    out.arity_max = std::max(out.arity_max, static_cast<uint32_t>(a.arity(r)));
  }
  out.rank.assign(a.states(), 0);
  for (uint32_t q = 0; q < a.states(); ++q)
    if (used[q]) out.rank[q] = out.count++;
  for (uint32_t q = 0; q < a.states(); ++q)
    if (!used[q]) out.rank[q] = dense::kNone;
  return out;
}

// The selected rules in the order of (symbol ranks, argument ranks + 1 padded with 0, target
// rank), a shorter argument list that is a prefix of a longer one first, without repeats,
// through packed keys. `a` and `kept` are freed once the rules are keyed.
template <class Key>
void sort_by_keys(dense::Dense_ta& a, Selection& kept, const State_ranks& sr, Sort_path path,
                  dense::Dense_ta& out) {
  const std::size_t m = kept.rule.size();
  const unsigned sym_bits = bits_for(a.table() == nullptr ? 0 : a.table()->size());
  const unsigned state_bits = bits_for(sr.count); // argument fields hold rank + 1, 0 for none
  const uint32_t arity_max = sr.arity_max;
  const unsigned key_bits = 2 * sym_bits + (arity_max + 1) * state_bits;
  auto key_of = [&](std::size_t j) {
    const uint32_t r = kept.rule[j];
    Key k;
    k.push(a.sym(r)[0], sym_bits);
    k.push(a.sym(r)[1], sym_bits);
    const auto xs = a.args_of(r);
    const auto arity = static_cast<uint32_t>(a.arity(r));
    for (uint32_t i = 0; i < arity_max; ++i)
      k.push(i < arity ? sr.rank[xs[i]] + 1 : 0, state_bits);
    k.push(sr.rank[kept.target[j]], state_bits);
    return k;
  };
  // Steps that send many states to one marker repeat most rules (3.1M rules, 35k distinct):
  // those are gathered in a small hash table and only the distinct ones sorted.
  std::vector<Key> keys;
  if (path == Sort_path::radix || !distinct_by_hash(m, key_of, path == Sort_path::hashed, keys)) {
    keys.reserve(m);
    populate_large(keys.data(), m * sizeof(Key));
    keys.resize(m);
    for (std::size_t j = 0; j < m; ++j)
      keys[j] = key_of(j);
  }
  a = dense::Dense_ta();
  kept = Selection();
  radix_sort(keys, key_bits);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  // The rules are decoded twice: once to count their arguments, once to write them.
  std::vector<uint32_t> fields(arity_max);
  dense::Sym sym[2];
  auto decode = [&](Key k) {
    const auto target = static_cast<uint32_t>(k.pop(state_bits));
    for (uint32_t i = arity_max; i > 0; --i)
      fields[i - 1] = static_cast<uint32_t>(k.pop(state_bits));
    sym[1] = static_cast<dense::Sym>(k.pop(sym_bits));
    sym[0] = static_cast<dense::Sym>(k.pop(sym_bits));
    uint32_t arity = 0;
    while (arity < arity_max && fields[arity] != 0) {
      --fields[arity];
      ++arity;
    }
    return std::pair<uint32_t, uint32_t>(arity, target);
  };
  std::size_t arguments = 0;
  for (const Key& k : keys)
    arguments += decode(k).first;
  out.reserve(keys.size(), arguments);
  for (const Key& k : keys) {
    const auto [arity, target] = decode(k);
    out.add_rule(sym, fields.data(), arity, target);
  }
}

// The same order by comparison, for rules too wide for one packed key.
void sort_by_comparison(const dense::Dense_ta& a, const Selection& kept, const State_ranks& sr,
                        dense::Dense_ta& out) {
  const std::vector<uint32_t>& rank = sr.rank;
  std::vector<uint32_t> order(kept.rule.size());
  for (std::size_t j = 0; j < order.size(); ++j)
    order[j] = static_cast<uint32_t>(j);
  // -1, 0, 1 as the selected rules compare.
  auto cmp = [&](uint32_t i, uint32_t j) {
    const uint32_t x = kept.rule[i], y = kept.rule[j];
    for (int t = 0; t < 2; ++t)
      if (a.sym(x)[t] != a.sym(y)[t]) return a.sym(x)[t] < a.sym(y)[t] ? -1 : 1;
    const std::size_t nx = a.arity(x), ny = a.arity(y);
    const auto px = a.args_of(x);
    const auto py = a.args_of(y);
    for (std::size_t k = 0; k < nx && k < ny; ++k)
      if (rank[px[k]] != rank[py[k]]) return rank[px[k]] < rank[py[k]] ? -1 : 1;
    if (nx != ny) return nx < ny ? -1 : 1;
    const uint32_t tx = rank[kept.target[i]], ty = rank[kept.target[j]];
    if (tx != ty) return tx < ty ? -1 : 1;
    return 0;
  };
  std::sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) { return cmp(i, j) < 0; });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](uint32_t i, uint32_t j) { return cmp(i, j) == 0; }),
              order.end());
  std::size_t arguments = 0;
  for (uint32_t j : order)
    arguments += a.arity(kept.rule[j]);
  out.reserve(order.size(), arguments);
  std::vector<uint32_t> args;
  for (uint32_t j : order) {
    const uint32_t r = kept.rule[j];
    args.clear();
    for (std::size_t k = 0; k < a.arity(r); ++k)
      args.push_back(rank[a.args_of(r)[k]]);
    out.add_rule(a.sym(r), args, rank[kept.target[j]]);
  }
}

} // namespace

dense::Dense_ta sorted_rules(dense::Dense_ta a, Selection kept, Sort_path path) {
  const State_ranks sr = rank_used_states(a, kept);
  dense::Dense_ta out(a.table(), 2);
  out.add_states(sr.count);
  std::vector<uint32_t> finals;
  for (uint32_t q : a.finals())
    if (q < a.states() && sr.rank[q] != dense::kNone) finals.push_back(sr.rank[q]);
  out.set_finals(std::move(finals));
  const unsigned key_bits = 2 * bits_for(a.table() == nullptr ? 0 : a.table()->size()) +
                            (sr.arity_max + 1) * bits_for(sr.count);
  if (path != Sort_path::comparison && path != Sort_path::wide && key_bits <= 64)
    sort_by_keys<Key64>(a, kept, sr, path, out);
  else if (path != Sort_path::comparison && key_bits <= 128)
    sort_by_keys<Key128>(a, kept, sr, path, out);
  else
    sort_by_comparison(a, kept, sr, out);
  dense::debug_check(out);
  return out;
}

Rr2_reg to_reg(const dense::Dense_ta& sorted) {
  // A run of rules with one symbol makes it once.
  Pair_symbol last;
  const dense::Sym* last_sym = nullptr;
  return dense::reg_of_dense<Pair_symbol>(
      sorted,
      [&](std::uint32_t r) -> const Pair_symbol& {
        const auto s = sorted.sym(r);
        if (last_sym == nullptr || s[0] != last_sym[0] || s[1] != last_sym[1]) {
          last = Pair_symbol(dense::opt_of(*sorted.table(), s[0]),
                             dense::opt_of(*sorted.table(), s[1]));
          last_sym = s.data();
        }
        return last;
      },
      {.sorted = true, .eps_sorted = true});
}

dense::Dense_ta to_dense(dense::Dense_ta sorted, const std::shared_ptr<dense::Symbol_table>& table,
                         bool swapped) {
  // Symbols are interned as the rules meet them, the first half before the second.
  std::vector<dense::Sym> entry(sorted.table() == nullptr ? 1 : sorted.table()->size() + 1,
                                dense::kNone);
  entry[dense::kAbsent] = dense::kAbsent;
  auto map = [&](dense::Sym e) {
    if (entry[e] == dense::kNone) entry[e] = table->entry(sorted.table()->symbol(e));
    return entry[e];
  };
  sorted.set_symbols(table, 2, [&](std::size_t, std::span<dense::Sym> s) {
    const dense::Sym first = map(s[0]);
    const dense::Sym second = map(s[1]);
    s[0] = swapped ? second : first;
    s[1] = swapped ? first : second;
  });
  sorted.finish();
  return sorted;
}

} // namespace quorlin::zep::dense_steps
