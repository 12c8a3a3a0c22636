// The trimmed root-step automaton of a transducer, built from the final pairs downwards.
//
// The pair automaton of (A, B) pairs every rule of A with every rule of B; most of those pairs
// are trimmed away at once. Here the product search finds the pair states top-down from the
// final pairs (q, q): the rule pairs of a state (x, y) are the rules of A with target x paired
// with the rules of B with target y (or one side's rules alone when the other half is absent),
// and their argument pairs are visited in turn. A bottom-up pass with a counter of unreached
// arguments per rule then keeps the rules that are reached, and a backward pass over those the
// productive ones: the two passes of `trim_reg` on the candidate rules, which hold every rule it
// keeps.
#include "checker/relations/root_step.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/product_index.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/relations/dense_steps.hpp"
#include "checker/relations/steps.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using dense::Lists;
using std::uint32_t;
using std::uint64_t;

using dense::kNone; // an absent half of a pair state, or no rule on that side

// The root step's match policy: every rule of A with every rule of B, or one side's rules alone
// when the other half is absent. The pairs of two constants are left out of the candidates (a
// root-step automaton of a ground system is mostly such pairs): they seed their pair state and
// are listed again when the result is written.
class Any_rule_pairs {
public:
  Any_rule_pairs(const dense::Dense_ta& da, const dense::Dense_ta& db, std::size_t n)
      : da_(da), db_(db), ta0_(by_target(da, n, true)), ta1_(by_target(da, n, false)),
        tb0_(by_target(db, n, true)), tb1_(by_target(db, n, false)) {}

  // The rule pairs of a pair state with an argument, in one order for every pass.
  template <class Fn>
  void rule_pairs(uint32_t x, uint32_t y, const Fn& fn) const {
    if (x != kNone && y != kNone) {
      each_product(ta1_, tb0_, x, y, fn);
      each_product(ta1_, tb1_, x, y, fn);
      each_product(ta0_, tb1_, x, y, fn);
    } else {
      each_product(ta1_, tb1_, x, y, fn);
    }
  }
  template <class Each>
  void children(uint32_t ra, uint32_t rb, const Each& each) const {
    dense::padded_children(da_, db_, ra, rb, each);
  }
  bool seeded(uint32_t x, uint32_t y) const {
    const bool a = x != kNone && ta0_.size(x) > 0, b = y != kNone && tb0_.size(y) > 0;
    return x == kNone ? b : y == kNone ? a : a && b;
  }
  // The rule pairs of constants into (x, y).
  template <class Fn>
  void constant_pairs(uint32_t x, uint32_t y, const Fn& fn) const {
    each_product(ta0_, tb0_, x, y, fn);
  }
  // How many rule pairs of constants lead into (x, y).
  std::size_t constant_pair_count(uint32_t x, uint32_t y) const {
    if (x == kNone) return tb0_.size(y);
    if (y == kNone) return ta0_.size(x);
    return ta0_.size(x) * tb0_.size(y);
  }
  // The constants of A and of B by target.
  const Lists& constants_a() const { return ta0_; }
  const Lists& constants_b() const { return tb0_; }

private:
  // Constants and the other rules apart, by target.
  static Lists by_target(const dense::Dense_ta& d, std::size_t n, bool constants) {
    return Lists::build(n, [&d, constants](const auto& add) {
      for (std::size_t r = 0; r < d.rule_count(); ++r)
        if ((d.arity(r) == 0) == constants) add(d.targets()[r], static_cast<uint32_t>(r));
    });
  }
  // The pairs of a rule of `la` into x and a rule of `lb` into y, or one side's rules alone
  // (the other kNone) when the other half is absent.
  template <class Fn>
  static void each_product(const Lists& la, const Lists& lb, uint32_t x, uint32_t y, const Fn& fn) {
    if (x != kNone && y != kNone) {
      for (const uint32_t* r = la.first(x); r != la.last(x); ++r)
        for (const uint32_t* s = lb.first(y); s != lb.last(y); ++s)
          fn(*r, *s);
    } else if (x != kNone) {
      for (const uint32_t* r = la.first(x); r != la.last(x); ++r)
        fn(*r, kNone);
    } else {
      for (const uint32_t* s = lb.first(y); s != lb.last(y); ++s)
        fn(kNone, *s);
    }
  }

  const dense::Dense_ta& da_;
  const dense::Dense_ta& db_;
  Lists ta0_, ta1_, tb0_, tb1_;
};

// The candidate rules and epsilon pairs of the trimmed root-step automaton, found by the product
// search from the final pairs (q, q), with the marks of the trim.
struct Trim_core {
  State_numbering<Nat> num;
  // A's and B's rules over one numbering of their states, one track of symbols in one table.
  std::shared_ptr<dense::Symbol_table> table = std::make_shared<dense::Symbol_table>();
  dense::Dense_ta da, db;
  std::unique_ptr<Any_rule_pairs> match;
  dense::Product_candidates found;

  // The policy refers to the rule sets here: the core stays where it was built.
  Trim_core(const Trim_core&) = delete;
  Trim_core& operator=(const Trim_core&) = delete;
  explicit Trim_core(const Gtt& g) {
    const auto& [a, b] = g;
    num = State_numbering<Nat>({&a, &b});
    const std::size_t n = num.size();
    auto dense_of = [this](const Ta<Nat, Symbol>& ta) {
      return keyed_shape(ta, FSet<Nat>(), {.table = table, .tracks = 1, .numbering = &num},
                         [this](const Symbol& f, dense::Sym* e) { e[0] = table->entry(f); })
          .ta;
    };
    da = dense_of(a);
    db = dense_of(b);
    match = std::make_unique<Any_rule_pairs>(da, db, n);
    const Lists ea = automata_detail::epsilon_back(n, da.eps());
    const Lists eb = automata_detail::epsilon_back(n, db.eps());
    dense::Product_search<Any_rule_pairs> search(*match, n, n, &ea, &eb);
    for (uint32_t q = 0; q < n; ++q)
      search.start(q, q);
    search.run(std::numeric_limits<std::size_t>::max());
    found = std::move(search).take();
    found.marks = dense::trim_marks(found);
  }

  // The rule pairs of constants into the pair state `id`.
  template <class Fn>
  void each_constant_pair(uint32_t id, const Fn& fn) const {
    const auto [x, y] = found.pairs.halves(id);
    match->constant_pairs(x, y, fn);
  }
  // How many rule pairs of constants lead into the pair state `id`.
  std::size_t constant_pairs(uint32_t id) const {
    const auto [x, y] = found.pairs.halves(id);
    return match->constant_pair_count(x, y);
  }
};

// The pair-symbol entries of the rule pairs of a search: the transducer's symbols (and the
// signature's, when given) in a ranked table, a rule pair written as the ranks of its halves.
class Rule_pair_syms {
public:
  Rule_pair_syms(const Trim_core& t, const Signature* sig)
      : rank_a_(t.da.rule_count()), rank_b_(t.db.rule_count()) {
    const dense::Symbol_table& core = *t.table;
    std::vector<Symbol> syms;
    for (dense::Sym e = 1; e <= core.size(); ++e)
      syms.push_back(core.symbol(e));
    if (sig)
      for (const auto& [f, k] : sig->elements())
        syms.push_back(f);
    table_ = dense_steps::ranked_table(std::move(syms));
    std::vector<dense::Sym> rank(core.size() + 1, dense::kAbsent); // the core's entry -> rank
    for (dense::Sym e = 1; e <= core.size(); ++e)
      rank[e] = dense_steps::rank_of(*table_, core.symbol(e));
    for (std::size_t r = 0; r < t.da.rule_count(); ++r)
      rank_a_[r] = rank[t.da.sym(r)[0]];
    for (std::size_t r = 0; r < t.db.rule_count(); ++r)
      rank_b_[r] = rank[t.db.sym(r)[0]];
  }
  const std::shared_ptr<dense::Symbol_table>& table() const { return table_; }
  // The entries of A's rule ra with B's rule rb (kNone: that half is absent).
  const dense::Sym* operator()(uint32_t ra, uint32_t rb) {
    pair_[0] = ra == kNone ? dense::kAbsent : rank_a_[ra];
    pair_[1] = rb == kNone ? dense::kAbsent : rank_b_[rb];
    return pair_;
  }

private:
  std::shared_ptr<dense::Symbol_table> table_;
  std::vector<uint32_t> rank_a_, rank_b_;
  dense::Sym pair_[2] = {0, 0};
};

// The symbol pairs of the rule pairs of constants into the sink states, each pair once: for each
// rank f of A's constants, the ranks g of B's constants with f -> q and g -> q for some sink
// (q, q). A chain of closed constants has a linear number of sinks sharing a quadratic number of
// pairs, each pair met at a linear number of sinks: rows of bits (one per sink, over B's ranks)
// OR-ed per rank of A meet them a word at a time.
std::vector<std::pair<dense::Sym, dense::Sym>>
sink_constant_pairs(const Trim_core& t, Rule_pair_syms& sym_of,
                    const std::vector<uint32_t>& sinks) {
  std::vector<uint32_t> column(sym_of.table()->size() + 1, kNone);
  std::vector<dense::Sym> rank_of_column;
  std::vector<std::pair<dense::Sym, uint32_t>> by_rank; // (rank in A, sink index)
  // The ranks of B's constants into sink i.
  auto each_b_rank = [&](uint32_t i, const auto& fn) {
    const uint32_t q = t.found.pairs.halves(sinks[i]).first; // a sink is (q, q)
    for (const uint32_t* rb = t.match->constants_b().first(q); rb != t.match->constants_b().last(q);
         ++rb)
      fn(sym_of(kNone, *rb)[1]);
  };
  for (uint32_t i = 0; i < sinks.size(); ++i) {
    each_b_rank(i, [&](dense::Sym g) {
      if (column[g] == kNone) {
        column[g] = static_cast<uint32_t>(rank_of_column.size());
        rank_of_column.push_back(g);
      }
    });
    const uint32_t q = t.found.pairs.halves(sinks[i]).first;
    for (const uint32_t* ra = t.match->constants_a().first(q); ra != t.match->constants_a().last(q);
         ++ra)
      by_rank.emplace_back(sym_of(*ra, kNone)[0], i);
  }
  std::sort(by_rank.begin(), by_rank.end());
  const std::size_t words = (rank_of_column.size() + 63) / 64;
  const bool bits = sinks.size() * words <= (std::size_t{1} << 23); // 64 MB of rows at most
  std::vector<uint64_t> rows(bits ? sinks.size() * words : 0), acc(words);
  std::vector<uint32_t> stamp(bits ? 0 : rank_of_column.size(), kNone);
  if (bits)
    for (uint32_t i = 0; i < sinks.size(); ++i)
      each_b_rank(i, [&](dense::Sym g) {
        const uint32_t c = column[g];
        rows[i * words + c / 64] |= uint64_t{1} << (c % 64);
      });
  std::vector<std::pair<dense::Sym, dense::Sym>> out;
  for (std::size_t at = 0; at < by_rank.size();) {
    const dense::Sym f = by_rank[at].first;
    std::fill(acc.begin(), acc.end(), 0);
    for (; at < by_rank.size() && by_rank[at].first == f; ++at) {
      const uint32_t i = by_rank[at].second;
      charge_work(words + 1);
      if (bits) {
        for (std::size_t w = 0; w < words; ++w)
          acc[w] |= rows[i * words + w];
        continue;
      }
      each_b_rank(i, [&](dense::Sym g) {
        const uint32_t c = column[g];
        if (stamp[c] != f) {
          stamp[c] = f;
          out.emplace_back(f, rank_of_column[c]);
        }
      });
    }
    if (bits)
      for (std::size_t w = 0; w < words; ++w)
        for (uint64_t m = acc[w]; m != 0; m &= m - 1)
          out.emplace_back(f,
                           rank_of_column[w * 64 + static_cast<std::size_t>(__builtin_ctzll(m))]);
  }
  return out;
}

} // namespace

namespace dense_steps {

// The states are numbered by the order of their dense halves, which follows the order of the
// pair states; the rules keep the candidates' symbols as ranks and are sorted on conversion.
// Merged sinks: one more state, numbered last, takes the rules of every sink.
dense::Dense_ta dense_root_step(const Gtt& g, const Signature* sig, bool merge_sinks) {
  Trim_core t(g);
  Rule_pair_syms sym_of(t, sig);
  const std::size_t m = t.found.pairs.size();
  const uint64_t w = t.num.size() + 1;
  std::vector<uint64_t> keys(m);
  for (uint32_t id = 0; id < m; ++id) {
    const auto [x, y] = t.found.pairs.halves(id);
    keys[id] = (static_cast<uint64_t>(x + 1) * w) + (y + 1); // kNone + 1 wraps to 0
  }
  // The candidates' shape over pair ids, their arguments taken over (the candidates' list and
  // R's are never held at once), kept; then the kept rules get their symbols.
  dense::Kept kept;
  {
    dense::Dense_ta shape = dense::candidate_shape(t.found);
    shape.set_eps(t.found.eps);
    shape.set_finals(t.found.finals);
    kept = dense::keep(std::move(shape), t.found.marks, dense::Order::by_key(keys));
  }
  kept.ta.set_symbols(sym_of.table(), 2, [&](std::size_t i, std::span<dense::Sym> out) {
    const dense::Candidate& cand = t.found.cands[kept.rule_of[i]];
    const dense::Sym* sym = sym_of(cand.ra, cand.rb);
    out[0] = sym[0];
    out[1] = sym[1];
  });
  charge_work(2 * kept.ta.rule_count());
  std::vector<dense::Candidate>().swap(t.found.cands);
  dense::Dense_ta& ta = kept.ta;
  std::vector<uint32_t> id_of(ta.states()); // kept state -> pair id, in key order
  for (uint32_t id = 0; id < m; ++id)
    if (kept.number[id] != kNone) id_of[kept.number[id]] = id;
  // The sinks: final pair states that no kept rule takes as an argument (R has no epsilon
  // pairs). Their rules go to one state instead, worth it from two sinks on.
  std::vector<uint32_t> sinks; // pair ids
  std::vector<char> sink(merge_sinks ? ta.states() : 0, 0);
  if (merge_sinks) {
    std::vector<char> argument(ta.states(), 0);
    for (const uint32_t q : ta.all_args())
      argument[q] = 1;
    for (uint32_t f : ta.finals())
      if (!argument[f]) sinks.push_back(id_of[f]);
    if (sinks.size() < 2) sinks.clear();
    for (uint32_t f : sinks)
      sink[kept.number[f]] = 1;
  }
  const bool merged = !sinks.empty();
  const auto merged_state = static_cast<uint32_t>(ta.states());
  const std::vector<std::pair<dense::Sym, dense::Sym>> sink_pairs =
      merged ? sink_constant_pairs(t, sym_of, sinks) : decltype(sink_pairs){};
  if (merged) {
    ta.add_states(1);
    ta.redirect_targets(sink, merged_state);
  }
  {
    std::size_t rules = sink_pairs.size();
    for (uint32_t q = 0; q < merged_state; ++q)
      if (!merged || !sink[q]) rules += t.constant_pairs(id_of[q]);
    // Room for the rules the step constructions add over the signature (an identity and the
    // argument positions, twice at most), so that they never move these rules; not for huge
    // arities, whose rules are added as they come.
    std::size_t more_rules = 0, more_arguments = 0;
    if (sig)
      for (const auto& [f, k] : sig->elements()) {
        const std::size_t n = k.is_small() && k < Nat(1u << 12) ? k.to_size() : 1u << 12;
        more_rules += 2 + 2 * n;
        more_arguments += 2 * n * (1 + 2 * n);
      }
    if (more_arguments <= std::size_t{1} << 22) rules += more_rules;
    // The arguments need no room of their own: they keep the candidates' list (whose capacity,
    // beyond the pages it touched, costs nothing resident).
    ta.reserve(rules, 0);
  }
  for (uint32_t q = 0; q < merged_state; ++q)
    if (!merged || !sink[q])
      t.each_constant_pair(
          id_of[q], [&](uint32_t ra, uint32_t rb) { ta.add_rule(sym_of(ra, rb), nullptr, 0, q); });
  for (const auto& [f, gs] : sink_pairs) {
    const dense::Sym pair[2] = {f, gs};
    ta.add_rule(pair, nullptr, 0, merged_state);
  }
  if (merged) {
    std::vector<uint32_t> finals = ta.finals();
    std::erase_if(finals, [&sink](uint32_t f) { return sink[f] != 0; });
    finals.push_back(merged_state);
    ta.set_finals(std::move(finals));
  }
  return std::move(ta);
}

} // namespace dense_steps

namespace {

// The rules and epsilon pairs of the any-parallel relation keeping epsilon pairs, in one walk for
// both forms. R's pair states that are kept become 1 .. k in the order of their ids, the marker
// (equality, or steps finished below) is 0. R's rules and epsilon pairs are the kept candidates
// of the search, so the result is trimmed: every kept pair state is reached and leads to a final
// pair of R, which leads to the marker, and the marker's identity rules are reached with it.
// `rule(pair, args, arity, target)` takes a rule over `sym_of`'s ranked entries,
// `epsilon(from, to)` an epsilon pair. Returns the number of states, 0 when nothing is accepted
// (then what was handed over is to be dropped).
template <class Rule, class Epsilon>
uint32_t each_eps_form_part(const Trim_core& t, Rule_pair_syms& sym_of, const Signature& sig,
                            const Rule& rule, const Epsilon& epsilon) {
  dense::Symbol_table& syms = *sym_of.table();
  std::vector<uint32_t> number(t.found.pairs.size(), kNone);
  uint32_t next = 1;
  for (uint32_t id = 0; id < t.found.pairs.size(); ++id)
    if (t.found.kept_pair(id)) number[id] = next++;
  std::vector<uint32_t> args;
  for (std::size_t c = 0; c < t.found.cands.size(); ++c) {
    if (!t.found.kept(c)) continue;
    args.clear();
    for (uint32_t k = t.found.cands[c].arg_begin; k < t.found.args_end(c); ++k)
      args.push_back(number[t.found.args[k]]);
    rule(sym_of(t.found.cands[c].ra, t.found.cands[c].rb), args.data(), args.size(),
         number[t.found.cands[c].target]);
  }
  for (uint32_t id = 0; id < t.found.pairs.size(); ++id)
    if (t.found.kept_pair(id))
      t.each_constant_pair(
          id, [&](uint32_t ra, uint32_t rb) { rule(sym_of(ra, rb), nullptr, 0, number[id]); });
  bool marker = false;
  for (const auto& [f, k] : sig.elements()) {
    const dense::Sym r = dense_steps::rank_of(syms, f);
    const dense::Sym diagonal[2] = {r, r};
    args.assign(k.to_size(), 0);
    rule(diagonal, args.data(), args.size(), 0);
    marker = marker || k.is_zero();
  }
  for (std::size_t e = 0; e < t.found.eps.size(); ++e)
    if (t.found.kept_eps(e)) epsilon(number[t.found.eps[e].first], number[t.found.eps[e].second]);
  for (uint32_t f : t.found.finals)
    if (t.found.kept_pair(f)) {
      epsilon(number[f], 0);
      marker = true;
    }
  return marker ? next : 0;
}

} // namespace

Rr2_reg any_parallel_eps_reg(const Signature& sig, const Gtt& g) {
  stats::Scope scope("relations.steps.any_parallel_eps");
  const Trim_core t(g);
  Rule_pair_syms sym_of(t, &sig);
  const dense::Symbol_table& syms = *sym_of.table();
  using Rule = Ta_rule<Nat, Pair_symbol>;
  std::vector<Rule> rules;
  std::vector<std::pair<Nat, Nat>> eps;
  const uint32_t states = each_eps_form_part(
      t, sym_of, sig,
      [&](const dense::Sym* pair, const uint32_t* args, std::size_t n, uint32_t target) {
        rules.push_back(
            Rule{Pair_symbol(dense::opt_of(syms, pair[0]), dense::opt_of(syms, pair[1])),
                 std::vector<Nat>(args, args + n), Nat(target)});
      },
      [&](uint32_t p, uint32_t q) { eps.emplace_back(Nat(p), Nat(q)); });
  if (states == 0) return Rr2_reg{};
  scope.size(states, rules.size() + eps.size());
  return make_reg(FSet<Nat>::singleton(Nat(0)),
                  TA(FSet<Rule>::from_list(std::move(rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))));
}

dense::Dense_ta any_parallel_eps_dense(const Signature& sig, const Gtt& g,
                                       const std::shared_ptr<dense::Symbol_table>& table,
                                       bool swapped) {
  stats::Scope scope("relations.steps.any_parallel_eps_dense");
  const Trim_core t(g);
  Rule_pair_syms sym_of(t, &sig);
  dense::Dense_ta ta(sym_of.table(), 2);
  std::vector<dense::Epsilon> eps;
  const uint32_t states = each_eps_form_part(
      t, sym_of, sig,
      [&ta](const dense::Sym* pair, const uint32_t* args, std::size_t n, uint32_t target) {
        ta.add_rule(pair, args, n, target);
      },
      [&eps](uint32_t p, uint32_t q) { eps.emplace_back(p, q); });
  if (states == 0) return dense::empty_dense(table, 2);
  ta.add_states(states);
  ta.set_finals({0});
  // As a set, as the value form holds them.
  std::sort(eps.begin(), eps.end());
  eps.erase(std::unique(eps.begin(), eps.end()), eps.end());
  ta.set_eps(std::move(eps));
  scope.size(states, ta.rule_count() + ta.eps().size());
  return dense_steps::to_dense(std::move(ta), table, swapped);
}

} // namespace quorlin::zep
