// The step automata over dense integers: symbols ranked once per construction, states as plain
// numbers whose order is the order of the states they stand for, rules in flat arrays. The named
// value types (`Ta_rule`, `Pair_symbol`, `Nat`) are made only for the rules of the result.
//
// Invariants:
// - A symbol's rank is its position among the construction's symbols in ascending order, from 1;
//   rank 0 is the absent half of a pair symbol. The pair key (rank of the first half << 32 | rank
//   of the second) orders as the pair symbols do.
// - A state number of a `Dense_ta` is any number below its bound; the numbers order as the
//   states of the literal construction (Inl before Inr, absent before present), so numbering the
//   states that remain by rank gives the literal construction's relabelling.
#pragma once

#include "base/pages.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep::dense_steps {

// Lists of items per node, built in two passes over `each(add)`, which calls add(node, item)
// the same way both times (no list of edges is kept).
struct Lists {
  std::vector<std::uint32_t> begin;
  std::vector<std::uint32_t> items;

  template <class Each>
  static Lists build(std::size_t nodes, const Each& each) {
    Lists l;
    l.begin.assign(nodes + 1, 0);
    each([&l](std::uint32_t node, std::uint32_t) { ++l.begin[node + 1]; });
    for (std::size_t v = 0; v < nodes; ++v)
      l.begin[v + 1] += l.begin[v];
    l.items.resize(l.begin[nodes]);
    std::vector<std::uint32_t> fill(l.begin.begin(), l.begin.end() - 1);
    each([&l, &fill](std::uint32_t node, std::uint32_t item) { l.items[fill[node]++] = item; });
    return l;
  }
  const std::uint32_t* first(std::uint32_t v) const { return items.data() + begin[v]; }
  const std::uint32_t* last(std::uint32_t v) const { return items.data() + begin[v + 1]; }
};

inline void prefault(const void* p, std::size_t bytes) { populate_large(p, bytes); }

// Symbols by rank: collected with `add`, ranked by `freeze`.
class Symbol_ranks {
public:
  void add(const Symbol& f) { syms_.push_back(f); }
  void freeze();
  // The rank of a symbol given to `add` (binary search).
  std::uint32_t rank(const Symbol& f) const;
  static std::uint64_t key(std::uint32_t first, std::uint32_t second) {
    return (static_cast<std::uint64_t>(first) << 32) | second;
  }
  // The largest rank.
  std::uint32_t top() const noexcept { return static_cast<std::uint32_t>(syms_.size()); }
  Pair_symbol pair_symbol(std::uint64_t key) const;

private:
  std::vector<Symbol> syms_;
};

// An automaton over pair-symbol keys and state numbers below `bound`; no epsilon pairs.
struct Dense_ta {
  std::uint32_t bound = 0;
  std::vector<std::uint64_t> sym;
  std::vector<std::uint32_t> arg_begin{0}; // the arguments of rule r: args[arg_begin[r] ..]
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::size_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
  const std::uint32_t* args_of(std::size_t r) const { return args.data() + arg_begin[r]; }
  void reserve(std::size_t rules, std::size_t arguments) {
    sym.reserve(rules);
    arg_begin.reserve(rules + 1);
    target.reserve(rules);
    args.reserve(arguments);
    prefault(sym.data(), rules * sizeof(std::uint64_t));
    prefault(arg_begin.data(), (rules + 1) * sizeof(std::uint32_t));
    prefault(target.data(), rules * sizeof(std::uint32_t));
    prefault(args.data(), arguments * sizeof(std::uint32_t));
  }
  void add(std::uint64_t f, const std::uint32_t* first, std::uint32_t n, std::uint32_t to) {
    sym.push_back(f);
    args.insert(args.end(), first, first + n);
    arg_begin.push_back(static_cast<std::uint32_t>(args.size()));
    target.push_back(to);
  }
  // f(q, ..., q) -> to with n arguments.
  void add_repeated(std::uint64_t f, std::uint32_t n, std::uint32_t q, std::uint32_t to) {
    sym.push_back(f);
    args.insert(args.end(), n, q);
    arg_begin.push_back(static_cast<std::uint32_t>(args.size()));
    target.push_back(to);
  }
};

// The trimmed root-step automaton of a transducer without epsilon pairs, its states numbered
// 0 .. n-1 by their positions: the automaton of `trimmed_root_step_positions` before conversion.
// The ranks hold the transducer's symbols and, when given, the signature's.
struct Dense_root {
  Symbol_ranks syms;
  Dense_ta ta;
  std::vector<std::uint32_t> fin; // ascending
};
Dense_root dense_root_step(const Gtt& g, const Signature* sig);

// One step of epsilon pairs as lists: the states each state's rules are also copied to.
struct Copies {
  std::vector<std::uint32_t> begin; // bound + 1 entries, or none when there is no copy
  std::vector<std::uint32_t> to;
  // From (state, copy) pairs, any order, repeats allowed.
  static Copies of(std::uint32_t bound, std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs);
};

// The rules of a result: rule `rule[i]` of an automaton with the target `target[i]`.
struct Selection {
  std::vector<std::uint32_t> rule;
  std::vector<std::uint32_t> target;
  // Every rule of `a` with its own target.
  static Selection all(const Dense_ta& a);
};

// The rules of `a`, each also copied to the states its target is copied to, trimmed against
// the final states `fin`: the rules that `trim_reg` keeps of the one-step epsilon elimination.
// Repeated rules may remain. The first `known_reached` rules are known to have arguments that
// the rules reach (the rules of a trimmed automaton): they skip the bottom-up counting.
Selection expand_trim(const Dense_ta& a, const Copies& copies,
                      const std::vector<std::uint32_t>& fin, std::size_t known_reached = 0);

// How `to_reg` orders its rules: packed keys, first gathered in a hash table when they repeat
// a lot, then radix-sorted (automatic); or one way forced, for tests: packed keys radix-sorted
// at once, packed keys always gathered, or the comparison sort that wide rules take.
enum class Sort_path { automatic, radix, hashed, comparison };

// The selected rules with their used states numbered by rank (`relabel_ta`), sorted without
// repeats, and the final states they use.
Rr2_reg to_reg(const Symbol_ranks& syms, const Dense_ta& a, const Selection& kept,
               const std::vector<std::uint32_t>& fin, Sort_path path = Sort_path::automatic);

} // namespace quorlin::zep::dense_steps
