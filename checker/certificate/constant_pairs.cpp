// A relation that pairs constants only, minus a transducer relation, tested pair by pair against
// bit rows of the states each constant reaches. Transducer relations between constants relate a
// quadratic number of pairs (the closure of a chain of n constants joins all n^2 of them), and
// their pair automata have a rule per pair; the transducer with its epsilon pairs kept is linear
// in such systems, and so is a row of reached states per constant.
#include "checker/certificate/constant_pairs.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/ta.hpp"
#include "checker/certificate/lazy.hpp"
#include "checker/relations/gtt.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace quorlin::zep {

namespace {

using dense::State;
using dense::Sym;

// The rows of reached states of one side's constants, one row per symbol entry asked for.
class Reached_rows {
public:
  Reached_rows(const Ta<Nat, Symbol>& side, const State_numbering<Nat>& num)
      : words_((num.size() + 63) / 64) {
    for (const auto& r : side.rules)
      if (r.args.empty()) starts_[r.sym].push_back(static_cast<State>(num.index(r.target)));
    eps_ = dense::Lists::build(num.size(), [&](const auto& add) {
      for (const auto& [p, q] : side.eps)
        add(static_cast<State>(num.index(p)), static_cast<State>(num.index(q)));
    });
  }

  std::size_t words() const noexcept { return words_; }

  // Calls fn(f, row) for every constant f with a rule.
  template <class Fn>
  void each_constant(const Fn& fn) {
    std::vector<std::uint64_t> row(words_);
    for (const auto& [f, starts] : starts_) {
      std::fill(row.begin(), row.end(), 0);
      fill(starts, row.data());
      fn(f, row.data());
    }
  }

  // Marks in `row` the states the constant `f` reaches; false when it has no rule.
  bool fill_row(const Symbol& f, std::uint64_t* row) const {
    auto s = starts_.find(f);
    if (s == starts_.end()) return false;
    fill(s->second, row);
    return true;
  }

  // The row of the constant `f`, kept under its `entry`.
  const std::uint64_t* row(Sym entry, const Symbol& f) {
    auto [it, fresh] = row_of_.emplace(entry, rows_.size());
    if (fresh) {
      rows_.resize(rows_.size() + words_, 0);
      fill_row(f, rows_.data() + it->second);
    }
    return rows_.data() + it->second;
  }

private:
  // Marks in `row` the states reached from `starts` through epsilon pairs, each entered once.
  void fill(const std::vector<State>& starts, std::uint64_t* row) const {
    std::vector<State> work;
    auto enter = [&](State q) {
      const std::uint64_t bit = std::uint64_t{1} << (q % 64);
      if (!(row[q / 64] & bit)) {
        row[q / 64] |= bit;
        work.push_back(q);
      }
    };
    for (const State q : starts)
      enter(q);
    while (!work.empty()) {
      const State q = work.back();
      work.pop_back();
      for (const std::uint32_t* s = eps_.first(q); s != eps_.last(q); ++s)
        enter(*s);
    }
  }

  std::size_t words_;
  std::unordered_map<Symbol, std::vector<State>> starts_;
  dense::Lists eps_;
  std::unordered_map<Sym, std::size_t> row_of_; // where each row starts
  std::vector<std::uint64_t> rows_;
};

bool meet(const std::uint64_t* x, const std::uint64_t* y, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w)
    if (x[w] & y[w]) return true;
  return false;
}

// A transducer's relation between two distinct constants: the first reaches a state in the
// first automaton that the second reaches in the second.
class Transducer_rows {
public:
  explicit Transducer_rows(const Gtt& g)
      : num_(State_numbering<Nat>({&g.first, &g.second})), first_(g.first, num_),
        second_(g.second, num_) {}

  std::size_t words() const noexcept { return first_.words(); }
  std::uint64_t fixed_bits() const noexcept { return 0; }
  Reached_rows& first() noexcept { return first_; }
  Reached_rows& second() noexcept { return second_; }
  bool related(Sym x, const Symbol& fx, Sym y, const Symbol& fy) {
    return meet(first_.row(x, fx), second_.row(y, fy), words());
  }

private:
  State_numbering<Nat> num_;
  Reached_rows first_, second_;
};

// The composition of two transducers' relations between two distinct constants x and z, when one
// side of the middle term reads constants only (so the middle term is a constant, or equal to x
// or z): x and z are related by either transducer (the middle term is z or x), or x reaches a
// state p in the first transducer's first automaton and z a state q in the second one's second,
// where some constant reaches p in the first one's second automaton and q in the second one's
// first. Those (p, q) are a bit matrix `through_`, and each x's row of q is kept.
class Composed_rows {
public:
  Composed_rows(const Gtt& g1, const Gtt& g2) : r1_(g1), r2_(g2) {}

  // Whether either middle side has no rule with arguments, which this form needs.
  static bool applies(const Gtt& g1, const Gtt& g2) {
    auto constants_only = [](const Ta<Nat, Symbol>& t) {
      for (const auto& r : t.rules)
        if (!r.args.empty()) return false;
      return true;
    };
    return constants_only(g1.second) || constants_only(g2.first);
  }

  std::size_t words() const noexcept { return r1_.words() + r2_.words(); }
  std::uint64_t fixed_bits() const noexcept { return r1_.words() * 64 * r2_.words() * 64; }
  bool related(Sym x, const Symbol& fx, Sym z, const Symbol& fz) {
    if (r1_.related(x, fx, z, fz) || r2_.related(x, fx, z, fz)) return true;
    if (through_.empty()) build_through();
    const auto emplaced = via_.emplace(x, via_rows_.size());
    const std::size_t row = emplaced.first->second;
    if (emplaced.second) {
      via_rows_.resize(via_rows_.size() + r2_.words(), 0);
      each_bit(r1_.first().row(x, fx), r1_.words(), [&](std::size_t p) {
        const std::uint64_t* m = through_.data() + p * r2_.words();
        for (std::size_t w = 0; w < r2_.words(); ++w)
          via_rows_[row + w] |= m[w];
      });
    }
    return meet(via_rows_.data() + row, r2_.second().row(z, fz), r2_.words());
  }

private:
  void build_through() {
    through_.assign(r1_.words() * 64 * r2_.words(), 0);
    std::vector<std::uint64_t> mid(r2_.words());
    r1_.second().each_constant([&](const Symbol& f, const std::uint64_t* ps) {
      std::fill(mid.begin(), mid.end(), 0);
      if (r2_.first().fill_row(f, mid.data()))
        each_bit(ps, r1_.words(), [&](std::size_t p) {
          std::uint64_t* m = through_.data() + p * r2_.words();
          for (std::size_t w = 0; w < r2_.words(); ++w)
            m[w] |= mid[w];
        });
    });
  }
  template <class Fn>
  static void each_bit(const std::uint64_t* row, std::size_t words, const Fn& fn) {
    for (std::size_t w = 0; w < words; ++w)
      for (std::uint64_t m = row[w]; m != 0; m &= m - 1)
        fn(w * 64 + static_cast<std::size_t>(__builtin_ctzll(m)));
  }

  Transducer_rows r1_, r2_;
  std::vector<std::uint64_t> through_;
  std::unordered_map<Sym, std::size_t> via_;
  std::vector<std::uint64_t> via_rows_;
};

// Whether every rule reads a constant on each of two tracks, with no epsilon pairs: then the
// automaton's language is its final rules' pairs.
bool constant_pairs_only(const Dense_ta& a) {
  if (a.tracks() != 2 || !a.eps().empty()) return false;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (a.arity(r) != 0 || a.sym(r)[0] == dense::kAbsent || a.sym(r)[1] == dense::kAbsent)
      return false;
  return true;
}

// The distinct constants that the accepted pairs read, on both tracks together.
std::uint64_t constants_read(const Dense_ta& pairs, const std::vector<std::uint8_t>& accepting) {
  std::vector<std::uint8_t> counted(pairs.table()->size() + 1, 0);
  std::uint64_t n = 0;
  for (std::size_t r = 0; r < pairs.rule_count(); ++r)
    if (accepting[pairs.targets()[r]])
      for (int k = 0; k < 2; ++k) {
        n += counted[pairs.sym(r)[k]] == 0;
        counted[pairs.sym(r)[k]] = 1;
      }
  return n;
}

// Whether every accepted pair of constants is related; `rel` answers for distinct constants, read
// backwards when `reversed`. Absent when its rows (`words()` a constant, `fixed_bits()` besides)
// would exceed `max_bits`.
template <class Rel, class Make>
std::optional<bool> pairs_within(const Dense_ta& pairs, bool reversed, std::uint64_t max_bits,
                                 const Make& make) {
  if (!constant_pairs_only(pairs)) return std::nullopt;
  std::vector<std::uint8_t> accepting(pairs.states(), 0);
  for (const State q : pairs.finals())
    accepting[q] = 1;
  Rel rel = make();
  if ((2 * constants_read(pairs, accepting) + 1) * rel.words() * 64 + rel.fixed_bits() > max_bits)
    return std::nullopt;
  const Symbol_table& table = *pairs.table();
  for (std::size_t r = 0; r < pairs.rule_count(); ++r) {
    if (!accepting[pairs.targets()[r]]) continue;
    Sym s = pairs.sym(r)[0], t = pairs.sym(r)[1];
    if (s == t) continue; // the relation holds every term's pair with itself
    if (reversed) std::swap(s, t);
    if (!rel.related(s, table.symbol(s), t, table.symbol(t))) return false;
  }
  return true;
}

// A row of reached states takes a word per 64 states of the transducer; past this many bits in
// all rows the planned difference is left to answer.
constexpr std::uint64_t kMaxReachedBits = std::uint64_t{1} << 27;

} // namespace

std::optional<bool> constant_pairs_within(const Dense_ta& pairs, const Gtt& g, bool reversed,
                                          std::uint64_t max_bits) {
  return pairs_within<Transducer_rows>(pairs, reversed, max_bits,
                                       [&g]() { return Transducer_rows(g); });
}

std::optional<bool> constant_pairs_within(const Dense_ta& pairs, const Gtt& g1, const Gtt& g2,
                                          bool reversed, std::uint64_t max_bits) {
  if (!Composed_rows::applies(g1, g2)) return std::nullopt;
  return pairs_within<Composed_rows>(pairs, reversed, max_bits,
                                     [&]() { return Composed_rows(g1, g2); });
}

std::optional<bool> constant_pairs_difference_empty(const Dense_env& env,
                                                    const std::vector<Record>& pos,
                                                    const std::vector<Record>& neg) {
  if (pos.size() != 1 || neg.size() != 1) return std::nullopt;
  const Tracked_reg& p = *pos[0];
  const Tracked_reg& n = *neg[0];
  if (!p.relation || !n.relation || p.track_vars.size() != 2 || p.track_vars != n.track_vars)
    return std::nullopt;
  // Where either relation keeps a form with epsilon pairs, the difference of those forms answers;
  // otherwise the positive relation's dense form is built next anyway, for the planned
  // difference, and telling whether it pairs constants only costs one pass over it.
  const Lazy_pair& np = *n.relation->pair;
  if (!np.gtt() || np.with_epsilons() || p.relation->pair->with_epsilons()) return std::nullopt;
  const Dense_ta& a = p.reg->get_dense(env.symbols(), 2);
  if (!constant_pairs_only(a)) return std::nullopt;
  stats::Scope scope("replay.relation.constant_pairs");
  scope.size(a.states(), a.rule_count());
  // The records' views say which way each relation is read over the shared ascending tracks.
  const bool reversed = n.relation->reversed;
  const Gtt_rel& e = *np.gtt();
  // A composition is kept as its two operands where it can be: the composed transducer's
  // epsilon pairs join every state pair that a middle term reaches.
  if (e.alt() == Gtt_alt::GComp) {
    const std::optional<Gtt> g1 = build_gtt_pair_eps(env.sig, *env.systems, e.left());
    if (!g1) return std::nullopt;
    const std::optional<Gtt> g2 = build_gtt_pair_eps(env.sig, *env.systems, e.right());
    if (!g2) return std::nullopt;
    if (Composed_rows::applies(*g1, *g2))
      return constant_pairs_within(a, *g1, *g2, reversed, kMaxReachedBits);
  }
  const std::optional<Gtt> g = build_gtt_pair_eps(env.sig, *env.systems, e);
  if (!g) return std::nullopt;
  return constant_pairs_within(a, *g, reversed, kMaxReachedBits);
}

} // namespace quorlin::zep
