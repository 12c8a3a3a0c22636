#include "checker/relations/dense_steps.hpp"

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

void Symbol_ranks::freeze() {
  const Compare<Symbol> cs{};
  std::sort(syms_.begin(), syms_.end(),
            [&cs](const Symbol& x, const Symbol& y) { return cs(x, y) == Ordera::Lt; });
  syms_.erase(
      std::unique(syms_.begin(), syms_.end(),
                  [&cs](const Symbol& x, const Symbol& y) { return cs(x, y) == Ordera::Eqa; }),
      syms_.end());
}

uint32_t Symbol_ranks::rank(const Symbol& f) const {
  const Compare<Symbol> cs{};
  const auto it =
      std::lower_bound(syms_.begin(), syms_.end(), f,
                       [&cs](const Symbol& x, const Symbol& y) { return cs(x, y) == Ordera::Lt; });
  return static_cast<uint32_t>(it - syms_.begin()) + 1;
}

Pair_symbol Symbol_ranks::pair_symbol(uint64_t key) const {
  const auto first = static_cast<uint32_t>(key >> 32);
  const auto second = static_cast<uint32_t>(key);
  return Pair_symbol(first == 0 ? Opt_symbol() : Opt_symbol(syms_[first - 1]),
                     second == 0 ? Opt_symbol() : Opt_symbol(syms_[second - 1]));
}

Copies Copies::of(uint32_t bound, std::vector<std::pair<uint32_t, uint32_t>> pairs) {
  Copies c;
  if (pairs.empty()) return c;
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  c.begin.assign(static_cast<std::size_t>(bound) + 1, 0);
  for (const auto& [p, q] : pairs) {
    ++c.begin[p + 1];
    c.to.push_back(q);
  }
  for (uint32_t v = 0; v < bound; ++v)
    c.begin[v + 1] += c.begin[v];
  return c;
}

Selection Selection::all(const Dense_ta& a) {
  Selection s;
  s.rule.resize(a.size());
  for (std::size_t r = 0; r < a.size(); ++r)
    s.rule[r] = static_cast<uint32_t>(r);
  s.target = a.target;
  return s;
}

Selection expand_trim(const Dense_ta& a, const Copies& copies, const std::vector<uint32_t>& fin,
                      std::size_t known_reached) {
  const uint32_t n = a.bound;
  const auto m = static_cast<uint32_t>(a.size());
  const bool copying = !copies.begin.empty();
  auto each_target = [&](uint32_t t, const auto& fn) {
    fn(t);
    if (copying)
      for (uint32_t k = copies.begin[t]; k < copies.begin[t + 1]; ++k)
        fn(copies.to[k]);
  };

  // Bottom-up: a counter of unreached distinct arguments per rule after the known ones.
  const auto known = static_cast<uint32_t>(std::min<std::size_t>(known_reached, m));
  std::vector<uint32_t> missing(m - known, 0);
  auto complete = [&](uint32_t r) { return r < known || missing[r - known] == 0; };
  std::vector<uint32_t> last_rule(n, m);
  const Lists waiting = Lists::build(n, [&](const auto& add) {
    std::fill(last_rule.begin(), last_rule.end(), m);
    for (uint32_t r = known; r < m; ++r)
      for (uint32_t k = a.arg_begin[r]; k < a.arg_begin[r + 1]; ++k) {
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
    if (complete(r)) each_target(a.target[r], reach);
  while (!work.empty()) {
    const uint32_t q = work.back();
    work.pop_back();
    for (const uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
      if (--missing[*r - known] == 0) each_target(a.target[*r], reach);
  }

  // Backward over the rules whose arguments are all reached, from the final states (rules
  // without arguments mark nothing).
  const Lists into = Lists::build(n, [&](const auto& add) {
    for (uint32_t r = 0; r < m; ++r)
      if (a.arity(r) != 0 && complete(r)) add(a.target[r], r);
  });
  const Lists copied_from = Lists::build(n, [&](const auto& add) {
    if (copying)
      for (uint32_t p = 0; p < n; ++p)
        for (uint32_t k = copies.begin[p]; k < copies.begin[p + 1]; ++k)
          add(copies.to[k], p);
  });
  std::vector<uint8_t> productive(n, 0);
  auto mark = [&](uint32_t q) {
    if (!productive[q]) {
      productive[q] = 1;
      work.push_back(q);
    }
  };
  for (uint32_t q : fin)
    mark(q);
  auto mark_rules_into = [&](uint32_t t) {
    for (const uint32_t* r = into.first(t); r != into.last(t); ++r)
      for (uint32_t k = a.arg_begin[*r]; k < a.arg_begin[*r + 1]; ++k)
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
    if (complete(r)) each_target(a.target[r], [&](uint32_t t) { count += productive[t]; });
  Selection out;
  out.rule.reserve(count);
  out.target.reserve(count);
  prefault(out.rule.data(), count * sizeof(uint32_t));
  prefault(out.target.data(), count * sizeof(uint32_t));
  for (uint32_t r = 0; r < m; ++r) {
    if (!complete(r)) continue;
    each_target(a.target[r], [&](uint32_t t) {
      if (productive[t]) {
        out.rule.push_back(r);
        out.target.push_back(t);
      }
    });
  }
  return out;
}

namespace {

// A sort key of up to 128 bits, fields pushed from the most significant end.
struct Key {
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
  friend bool operator<(const Key& x, const Key& y) {
    return x.hi != y.hi ? x.hi < y.hi : x.lo < y.lo;
  }
  friend bool operator==(const Key& x, const Key& y) = default;
};

// Sorts keys whose set bits all lie below bit `bits`: least significant byte first, a counting
// pass per byte, bytes on which all keys agree skipped.
void radix_sort(std::vector<Key>& keys, unsigned bits) {
  std::vector<Key> other;
  other.reserve(keys.size());
  prefault(other.data(), keys.size() * sizeof(Key));
  other.resize(keys.size());
  for (unsigned shift = 0; shift < bits; shift += 8) {
    auto digit = [shift](const Key& k) {
      return static_cast<std::size_t>((shift < 64 ? k.lo >> shift : k.hi >> (shift - 64)) & 0xff);
    };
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
template <class Key_of>
bool distinct_by_hash(std::size_t m, const Key_of& key_of, bool forced, std::vector<Key>& out) {
  constexpr std::size_t probe = std::size_t{1} << 16;
  unsigned log = 10;
  std::vector<uint32_t> slots(std::size_t{1} << log, 0); // 1 + the key's index in out, 0 free
  auto slot_of = [&log](const Key& k) {
    const uint64_t h = (k.lo ^ (k.hi * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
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

using Rule = Ta_rule<Nat, Pair_symbol>;

// Rules made one after the other, consecutive rules of one pair symbol sharing its conversion.
class Rule_maker {
public:
  explicit Rule_maker(const Symbol_ranks& syms) : syms_(syms) {}
  void add(uint64_t sym, std::vector<Nat> args, uint32_t target) {
    if (!has_last_ || sym != last_key_) {
      last_ = syms_.pair_symbol(sym);
      last_key_ = sym;
      has_last_ = true;
    }
    rules.push_back(Rule{last_, std::move(args), Nat(target)});
  }
  std::vector<Rule> rules;

private:
  const Symbol_ranks& syms_;
  Pair_symbol last_;
  uint64_t last_key_ = 0;
  bool has_last_ = false;
};

} // namespace

Rr2_reg to_reg(const Symbol_ranks& syms, const Dense_ta& a, const Selection& kept,
               const std::vector<uint32_t>& fin, Sort_path path) {
  const uint32_t n = a.bound;
  const std::size_t m = kept.rule.size();
  std::vector<uint8_t> used(n, 0);
  uint32_t arity_max = 0;
  for (std::size_t j = 0; j < m; ++j) {
    const uint32_t r = kept.rule[j];
    for (uint32_t k = a.arg_begin[r]; k < a.arg_begin[r + 1]; ++k)
      used[a.args[k]] = 1;
    used[kept.target[j]] = 1;
    arity_max = std::max(arity_max, a.arity(r));
  }
  std::vector<uint32_t> rank(n, 0);
  uint32_t next = 0;
  for (uint32_t q = 0; q < n; ++q)
    if (used[q]) rank[q] = next++;
  std::vector<Nat> fin_out;
  for (uint32_t q : fin)
    if (q < n && used[q]) fin_out.emplace_back(rank[q]);
  std::sort(fin_out.begin(), fin_out.end());
  fin_out.erase(std::unique(fin_out.begin(), fin_out.end()), fin_out.end());

  const unsigned sym_bits = bits_for(syms.top());
  const unsigned state_bits = bits_for(next); // argument fields hold rank + 1, 0 for none
  Rule_maker out(syms);
  const unsigned key_bits = 2 * sym_bits + (arity_max + 1) * state_bits;
  if (path != Sort_path::comparison && key_bits <= 128) {
    // The rule order is the order of (symbol ranks, argument ranks + 1 padded with 0, target
    // rank): a shorter argument list that is a prefix of a longer one comes first.
    auto key_of = [&](std::size_t j) {
      const uint32_t r = kept.rule[j];
      Key k;
      k.push(a.sym[r] >> 32, sym_bits);
      k.push(a.sym[r] & 0xffffffffu, sym_bits);
      const uint32_t* xs = a.args_of(r);
      const uint32_t arity = a.arity(r);
      for (uint32_t i = 0; i < arity_max; ++i)
        k.push(i < arity ? rank[xs[i]] + 1 : 0, state_bits);
      k.push(rank[kept.target[j]], state_bits);
      return k;
    };
    // Steps that send many states to one marker repeat most rules (3.1M rules, 35k distinct):
    // those are gathered in a small hash table and only the distinct ones sorted.
    std::vector<Key> keys;
    if (path == Sort_path::radix || !distinct_by_hash(m, key_of, path == Sort_path::hashed, keys)) {
      keys.reserve(m);
      prefault(keys.data(), m * sizeof(Key));
      keys.resize(m);
      for (std::size_t j = 0; j < m; ++j)
        keys[j] = key_of(j);
    }
    radix_sort(keys, key_bits);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    out.rules.reserve(keys.size());
    prefault(out.rules.data(), keys.size() * sizeof(Rule));
    std::vector<uint64_t> fields(arity_max);
    for (Key k : keys) {
      const auto target = static_cast<uint32_t>(k.pop(state_bits));
      for (uint32_t i = arity_max; i > 0; --i)
        fields[i - 1] = k.pop(state_bits);
      const uint64_t second = k.pop(sym_bits);
      const uint64_t first = k.pop(sym_bits);
      std::size_t arity = 0;
      while (arity < arity_max && fields[arity] != 0)
        ++arity;
      std::vector<Nat> args(arity);
      for (std::size_t i = 0; i < arity; ++i)
        args[i] = Nat(fields[i] - 1);
      out.add(Symbol_ranks::key(static_cast<uint32_t>(first), static_cast<uint32_t>(second)),
              std::move(args), target);
    }
  } else {
    std::vector<uint32_t> order(m);
    for (std::size_t j = 0; j < m; ++j)
      order[j] = static_cast<uint32_t>(j);
    // -1, 0, 1 as the selected rules compare.
    auto cmp = [&](uint32_t i, uint32_t j) {
      const uint32_t x = kept.rule[i], y = kept.rule[j];
      if (a.sym[x] != a.sym[y]) return a.sym[x] < a.sym[y] ? -1 : 1;
      const uint32_t nx = a.arity(x), ny = a.arity(y);
      const uint32_t* px = a.args_of(x);
      const uint32_t* py = a.args_of(y);
      for (uint32_t k = 0; k < nx && k < ny; ++k)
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
    out.rules.reserve(order.size());
    for (uint32_t j : order) {
      const uint32_t r = kept.rule[j];
      std::vector<Nat> args(a.arity(r));
      for (uint32_t k = 0; k < a.arity(r); ++k)
        args[k] = Nat(rank[a.args_of(r)[k]]);
      out.add(a.sym[r], std::move(args), rank[kept.target[j]]);
    }
  }
  return make_reg(
      FSet<Nat>::from_sorted_unique(std::move(fin_out)),
      TA(FSet<Rule>::from_sorted_unique(std::move(out.rules)), FSet<std::pair<Nat, Nat>>()));
}

} // namespace quorlin::zep::dense_steps
