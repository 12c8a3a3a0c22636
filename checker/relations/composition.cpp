// Composition of pair automata.
//
// The three-track automata of the composition (R beside all terms, all terms beside S) are never
// built: a rule of their product is one rule of R or none, one rule of S or none, and an arity of
// the outer symbols in the signature; the automaton of all terms has one state, so it contributes
// only a presence bit per outer track. The product's states are therefore tuples
// (R state or absent, track 3 present, track 1 present, S state or absent) packed into one integer
// key in the order of the product's pair states, and its rules are formed on symbol numbers and
// state numbers before any `Ta_rule` exists.
//
// The search runs twice over the keys: top-down from the final keys it marks every key from which
// a final key is reached and records the rules whose target is marked (flat arrays); bottom-up it
// then fires the recorded rules whose arguments are all reached, and the productive part of what
// fired is kept. That is the trimmed product, numbered in key order, exactly as the product of the
// two three-track automata would give it; the erasure of the middle track, the last trimming and
// the relabelling then run on it unchanged.
#include "checker/relations/composition.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/lift_maybe.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/tuple.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Optional symbols as small numbers: 0 is absent, i + 1 the i-th distinct symbol met.
class Symbol_numbers {
public:
  std::uint32_t number(const Opt_symbol& s) {
    if (!s) return 0;
    auto [it, fresh] = ids_.emplace(*s, static_cast<std::uint32_t>(syms_.size() + 1));
    if (fresh) syms_.push_back(*s);
    return it->second;
  }
  std::uint32_t find(const Symbol& s) const {
    auto it = ids_.find(s);
    return it == ids_.end() ? kNone : it->second;
  }
  Opt_symbol symbol(std::uint32_t id) const {
    return id == 0 ? Opt_symbol() : Opt_symbol(syms_[id - 1]);
  }
  std::size_t size() const noexcept { return syms_.size() + 1; }

private:
  std::unordered_map<Symbol, std::uint32_t> ids_;
  std::vector<Symbol> syms_;
};

// A pair automaton on dense numbers: per rule the numbers of its two symbols, its argument
// states and its target; states numbered in ascending order of their values.
struct Dense_pair_ta {
  State_numbering<Nat> states;
  std::vector<std::uint32_t> left, right; // symbol numbers
  std::vector<std::uint32_t> arg_begin{0};
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  std::vector<std::uint32_t> fin;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::uint32_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
  const std::uint32_t* args_of(std::uint32_t r) const { return args.data() + arg_begin[r]; }
};

Dense_pair_ta dense_pair_ta(const Rr2_reg& a, Symbol_numbers& syms) {
  Dense_pair_ta d;
  d.states = number_states(a.ta);
  const auto idx = [&d](const Nat& q) { return static_cast<std::uint32_t>(d.states.index(q)); };
  d.target.reserve(a.ta.rules.size());
  for (const auto& r : a.ta.rules.elements()) {
    d.left.push_back(syms.number(r.sym.first));
    d.right.push_back(syms.number(r.sym.second));
    for (const Nat& q : r.args)
      d.args.push_back(idx(q));
    d.arg_begin.push_back(static_cast<std::uint32_t>(d.args.size()));
    d.target.push_back(idx(r.target));
  }
  for (const auto& [p, q] : a.ta.eps.elements())
    d.eps.emplace_back(idx(p), idx(q));
  for (const Nat& f : a.fin.elements())
    if (std::size_t i = d.states.find(f); i != d.states.size())
      d.fin.push_back(static_cast<std::uint32_t>(i));
  charge_work(d.target.size() + d.args.size() + d.eps.size());
  return d;
}

// Keys of product states: (R state + 1 or 0, track 3 present, track 1 present, S state + 1 or 0),
// lexicographic, so key order is the order of the product's pair states.
struct Key_space {
  std::uint64_t ns1; // number of S states + 1

  std::uint64_t key(std::uint32_t r, bool t3, bool t1, std::uint32_t s) const {
    return ((static_cast<std::uint64_t>(r) * 2 + t3) * 2 + t1) * ns1 + s;
  }
  std::uint32_t r(std::uint64_t k) const { return static_cast<std::uint32_t>(k / ns1 / 4); }
  bool t3(std::uint64_t k) const { return (k / ns1 / 2) % 2 == 1; }
  bool t1(std::uint64_t k) const { return (k / ns1) % 2 == 1; }
  std::uint32_t s(std::uint64_t k) const { return static_cast<std::uint32_t>(k % ns1); }
};

// The rules of the product whose targets are marked, flat: per rule the R rule and S rule it
// joins (kNone for none), its target and argument keys as numbers of marked keys.
struct Marked_product {
  std::vector<std::uint64_t> keys; // number -> key
  std::vector<std::uint32_t> rule_r, rule_s, rule_target;
  std::vector<std::uint32_t> arg_begin{0};
  std::vector<std::uint32_t> args;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps; // (from, to) numbers
  std::vector<std::uint32_t> fin;                           // numbers of the final keys

  std::size_t rules() const noexcept { return rule_target.size(); }
};

class Composition_search {
public:
  Composition_search(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s)
      : r_(dense_pair_ta(r, syms_)),
        s_(dense_pair_ta(s, syms_)), space_{static_cast<std::uint64_t>(s_.states.size()) + 1},
        ids_(space_.key(static_cast<std::uint32_t>(r_.states.size()), true, true,
                        static_cast<std::uint32_t>(s_.states.size())) +
             1) {
    // The arities each outer symbol has in the signature; symbols of neither operand are never
    // asked for.
    arities_.resize(syms_.size());
    for (const auto& [f, k] : sig.elements())
      if (std::uint32_t id = syms_.find(f); id != kNone)
        arities_[id].push_back(static_cast<std::uint32_t>(k.to_size()));
    sig_nonempty_ = !sig.empty();
    // R's rules by target; S's rules by (target, middle symbol).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::uint32_t x = 0; x < r_.size(); ++x)
      edges.emplace_back(r_.target[x], x);
    r_by_target_ = automata_detail::Adjacency::build(r_.states.size(), edges);
    for (std::uint32_t y = 0; y < s_.size(); ++y)
      s_by_target_.push_back(S_entry{s_.target[y], s_.left[y], y});
    std::sort(s_by_target_.begin(), s_by_target_.end(), s_less);
    r_eps_back_ = back_edges(r_.eps, r_.states.size());
    s_eps_back_ = back_edges(s_.eps, s_.states.size());
  }

  Marked_product run() {
    if (sig_nonempty_)
      for (std::uint32_t p : r_.fin)
        for (std::uint32_t q : s_.fin)
          out_.fin.push_back(mark(space_.key(p + 1, true, true, q + 1)));
    std::vector<std::uint32_t> args;
    for (std::size_t next = 0; next < out_.keys.size(); ++next)
      expand(static_cast<std::uint32_t>(next), args);
    return std::move(out_);
  }

  const Symbol_numbers& symbols() const noexcept { return syms_; }
  const Dense_pair_ta& r() const noexcept { return r_; }
  const Dense_pair_ta& s() const noexcept { return s_; }
  const Key_space& space() const noexcept { return space_; }

private:
  struct S_entry {
    std::uint32_t target, middle, rule;
  };
  static bool s_less(const S_entry& x, const S_entry& y) {
    return x.target != y.target ? x.target < y.target : x.middle < y.middle;
  }
  static automata_detail::Adjacency
  back_edges(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eps, std::size_t n) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rev;
    rev.reserve(eps.size());
    for (const auto& [p, q] : eps)
      rev.emplace_back(q, p);
    return automata_detail::Adjacency::build(n, rev);
  }

  std::uint32_t mark(std::uint64_t key) {
    auto [id, fresh] = ids_.insert(key, static_cast<std::uint32_t>(out_.keys.size()));
    if (fresh) {
      out_.keys.push_back(key);
      if ((out_.keys.size() & 1023) == 0) charge_work(1024);
    }
    return id;
  }

  // Records the rules and epsilon moves into the key numbered x and marks their sources.
  void expand(std::uint32_t x, std::vector<std::uint32_t>& args) {
    const std::uint64_t key = out_.keys[x];
    const std::uint32_t rs = space_.r(key), ss = space_.s(key);
    const bool t3 = space_.t3(key), t1 = space_.t1(key);
    if (rs > 0)
      for (const std::uint32_t* p = r_eps_back_.begin(rs - 1); p != r_eps_back_.end(rs - 1); ++p)
        out_.eps.emplace_back(mark(space_.key(*p + 1, t3, t1, ss)), x);
    if (ss > 0)
      for (const std::uint32_t* q = s_eps_back_.begin(ss - 1); q != s_eps_back_.end(ss - 1); ++q)
        out_.eps.emplace_back(mark(space_.key(rs, t3, t1, *q + 1)), x);
    // A rule of R's side with target rs (none when rs is absent: then all terms alone must
    // supply track 3), joined with a rule of S's side with target ss on the middle symbol.
    auto with_r = [&](std::uint32_t rr) {
      const std::uint32_t middle = rr == kNone ? 0 : r_.right[rr];
      if (ss == 0) {
        if (middle == 0) add(x, rr, kNone, t3, t1, args);
        return;
      }
      const S_entry probe{ss - 1, middle, 0};
      auto lo = std::lower_bound(s_by_target_.begin(), s_by_target_.end(), probe, s_less);
      for (auto it = lo; it != s_by_target_.end() && !s_less(probe, *it); ++it)
        add(x, rr, it->rule, t3, t1, args);
    };
    if (rs == 0) {
      with_r(kNone);
    } else {
      for (const std::uint32_t* e = r_by_target_.begin(rs - 1); e != r_by_target_.end(rs - 1); ++e)
        with_r(*e);
    }
  }

  // The rules of the product joining rr and sr (either may be none) into the key numbered x.
  void add(std::uint32_t x, std::uint32_t rr, std::uint32_t sr, bool t3, bool t1,
           std::vector<std::uint32_t>& args) {
    if (rr == kNone && sr == kNone) return;
    const std::uint32_t f1 = rr == kNone ? 0 : r_.left[rr];  // outer symbol of track 1
    const std::uint32_t f3 = sr == kNone ? 0 : s_.right[sr]; // outer symbol of track 3
    // The target's presence bits are those of the outer symbols; the side of R needs all terms
    // on track 3 when it has no rule, and the side of S needs them on track 1.
    if ((f1 != 0) != t1 || (f3 != 0) != t3) return;
    if ((rr == kNone && f3 == 0) || (sr == kNone && f1 == 0)) return;
    const std::uint32_t nr = rr == kNone ? 0 : r_.arity(rr);
    const std::uint32_t ns = sr == kNone ? 0 : s_.arity(sr);
    static const std::vector<std::uint32_t> absent{0};
    const std::vector<std::uint32_t>& k1s = f1 ? arities_[f1] : absent;
    const std::vector<std::uint32_t>& k3s = f3 ? arities_[f3] : absent;
    for (std::uint32_t k1 : k1s)
      for (std::uint32_t k3 : k3s) {
        const std::uint32_t n = std::max(nr, k3);
        if (n != std::max(k1, ns)) continue;
        args.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
          const std::uint32_t a = i < nr ? r_.args_of(rr)[i] + 1 : 0;
          const std::uint32_t b = i < ns ? s_.args_of(sr)[i] + 1 : 0;
          args.push_back(mark(space_.key(a, i < k3, i < k1, b)));
        }
        out_.rule_r.push_back(rr);
        out_.rule_s.push_back(sr);
        out_.rule_target.push_back(x);
        out_.args.insert(out_.args.end(), args.begin(), args.end());
        out_.arg_begin.push_back(static_cast<std::uint32_t>(out_.args.size()));
        charge_work(n + 1);
      }
  }

  Symbol_numbers syms_;
  Dense_pair_ta r_, s_;
  Key_space space_;
  automata_detail::Pair_numbers ids_;
  std::vector<std::vector<std::uint32_t>> arities_;
  bool sig_nonempty_ = false;
  automata_detail::Adjacency r_by_target_;
  std::vector<S_entry> s_by_target_;
  automata_detail::Adjacency r_eps_back_, s_eps_back_;
  Marked_product out_;
};

// The trimmed product of the marked rules (bottom-up reached, then productive), numbered in key
// order, with every symbol [track 1, middle, track 3] written middle first.
Tuple_reg trimmed_product(const Composition_search& search, const Marked_product& m) {
  const std::size_t n = m.keys.size();
  // Bottom-up: a rule fires when all its argument positions are reached.
  std::vector<std::uint32_t> missing(m.rules());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses; // (key, rule)
  for (std::uint32_t k = 0; k < m.rules(); ++k) {
    missing[k] = m.arg_begin[k + 1] - m.arg_begin[k];
    for (std::uint32_t a = m.arg_begin[k]; a < m.arg_begin[k + 1]; ++a)
      uses.emplace_back(m.args[a], k);
  }
  const auto by_arg = automata_detail::Adjacency::build(n, uses);
  const auto eps_from = automata_detail::Adjacency::build(n, m.eps);
  std::vector<bool> reached(n, false);
  std::vector<std::uint32_t> work;
  auto reach = [&](std::uint32_t q) {
    if (!reached[q]) {
      reached[q] = true;
      work.push_back(q);
    }
  };
  for (std::uint32_t k = 0; k < m.rules(); ++k)
    if (missing[k] == 0) reach(m.rule_target[k]);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* u = by_arg.begin(q); u != by_arg.end(q); ++u)
      if (--missing[*u] == 0) reach(m.rule_target[*u]);
    for (const std::uint32_t* e = eps_from.begin(q); e != eps_from.end(q); ++e)
      reach(*e);
  }
  // Productive part of what fired.
  automata_detail::Dense_ta fired;
  fired.n = n;
  std::vector<std::uint32_t> fired_rules;
  for (std::uint32_t k = 0; k < m.rules(); ++k) {
    if (missing[k] != 0) continue;
    fired_rules.push_back(k);
    fired.rule_args.push_back(automata_detail::distinct_numbers(std::vector<std::uint32_t>(
        m.args.begin() + m.arg_begin[k], m.args.begin() + m.arg_begin[k + 1])));
    fired.rule_target.push_back(m.rule_target[k]);
  }
  for (const auto& e : m.eps)
    if (reached[e.first]) fired.eps.push_back(e);
  std::vector<std::uint32_t> fin;
  for (std::uint32_t f : m.fin)
    if (reached[f]) fin.push_back(f);
  std::sort(fin.begin(), fin.end());
  fin.erase(std::unique(fin.begin(), fin.end()), fin.end());
  const std::vector<bool> useful = automata_detail::dense_backward(fired, fin);
  std::vector<bool> kept(n, false);
  std::vector<std::uint32_t> rules;
  for (std::size_t i = 0; i < fired_rules.size(); ++i) {
    const std::uint32_t k = fired_rules[i];
    if (!useful[m.rule_target[k]]) continue;
    rules.push_back(k);
    kept[m.rule_target[k]] = true;
    for (std::uint32_t a = m.arg_begin[k]; a < m.arg_begin[k + 1]; ++a)
      kept[m.args[a]] = true;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  for (const auto& e : fired.eps)
    if (useful[e.second]) {
      eps.push_back(e);
      kept[e.first] = kept[e.second] = true;
    }
  // Numbers in key order.
  std::vector<std::uint32_t> order;
  for (std::uint32_t q = 0; q < n; ++q)
    if (kept[q]) order.push_back(q);
  std::sort(order.begin(), order.end(),
            [&m](std::uint32_t x, std::uint32_t y) { return m.keys[x] < m.keys[y]; });
  std::vector<std::uint32_t> number(n, kNone);
  for (std::size_t i = 0; i < order.size(); ++i)
    number[order[i]] = static_cast<std::uint32_t>(i);

  const Symbol_numbers& syms = search.symbols();
  std::vector<Ta_rule<Nat, List_symbol>> out_rules;
  out_rules.reserve(rules.size());
  for (std::uint32_t k : rules) {
    const std::uint32_t rr = m.rule_r[k], sr = m.rule_s[k];
    const std::uint32_t f1 = rr == kNone ? 0 : search.r().left[rr];
    const std::uint32_t mid =
        rr == kNone ? (sr == kNone ? 0 : search.s().left[sr]) : search.r().right[rr];
    const std::uint32_t f3 = sr == kNone ? 0 : search.s().right[sr];
    std::vector<Nat> args;
    args.reserve(m.arg_begin[k + 1] - m.arg_begin[k]);
    for (std::uint32_t a = m.arg_begin[k]; a < m.arg_begin[k + 1]; ++a)
      args.emplace_back(number[m.args[a]]);
    out_rules.push_back(TA_rule(List_symbol{syms.symbol(mid), syms.symbol(f1), syms.symbol(f3)},
                                std::move(args), Nat(number[m.rule_target[k]])));
  }
  std::vector<std::pair<Nat, Nat>> out_eps;
  out_eps.reserve(eps.size());
  for (const auto& [p, q] : eps)
    out_eps.emplace_back(Nat(number[p]), Nat(number[q]));
  std::vector<Nat> out_fin;
  for (std::uint32_t f : fin)
    if (kept[f]) out_fin.emplace_back(number[f]);
  return make_reg(FSet<Nat>::from_list(std::move(out_fin)),
                  TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(out_rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(out_eps))));
}

// ---- The construction through three-track automata ------------------------------------------

// A pair automaton read as two-track tuples: (a, b) becomes [a, b].
Tuple_reg two_tracks(const Rr2_reg& r) {
  std::vector<Ta_rule<Nat, List_symbol>> out;
  out.reserve(r.ta.rules.size());
  for (const auto& x : r.ta.rules.elements())
    out.push_back(TA_rule(List_symbol{x.sym.first, x.sym.second}, x.args, x.target));
  return make_reg(r.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(out)), r.ta.eps));
}

// The three-track automaton of two automata read side by side: x's tracks (n of them) first,
// then y's (m), trimmed.
Reg<Opt_pair_state<Nat>, List_symbol> side_by_side(const Tuple_reg& x, const Tuple_reg& y,
                                                   std::size_t n, std::size_t m) {
  using Q = Opt_pair_state<Nat>;
  const auto lifted = lift_ta_maybe(x, y);
  std::vector<Ta_rule<Q, List_symbol>> out;
  out.reserve(lifted.ta.rules.size());
  for (const auto& r : lifted.ta.rules.elements())
    out.push_back(
        TA_rule(pad_symbol_lists(Nat(n), Nat(m), r.sym.first, r.sym.second), r.args, r.target));
  return trim_reg(make_reg(
      lifted.fin, TA(FSet<Ta_rule<Q, List_symbol>>::from_list(std::move(out)), lifted.ta.eps)));
}

// The erasure of the shared track (listed first), then trimming and relabelling.
Rr2_reg without_shared_track(const Tuple_reg& shared_first) {
  return relabel_ta(trim_reg(erase_first_track(shared_first)));
}

} // namespace

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  stats::Scope scope("rr2_composition");
  Composition_search search(sig, r, s);
  const Marked_product marked = search.run();
  stats::intermediate("rr2_composition.marked", marked.keys.size(), marked.rules());
  const Tuple_reg p = trimmed_product(search, marked);
  stats::intermediate("rr2_composition.product", p.fin.size(), p.ta.rules.size());
  Rr2_reg out = without_shared_track(p);
  scope.size(out.fin.size(), out.ta.rules.size());
  return out;
}

Rr2_reg rr2_composition_by_tracks(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  const Tuple_reg any = all_tuples_reg(sig, Nat(1));
  const auto r3 = side_by_side(two_tracks(r), any, 2, 1);
  const auto s3 = side_by_side(any, two_tracks(s), 1, 2);
  // The product is built only where both run; it comes trimmed and numbered in the order of
  // its pair states, which the later steps keep.
  const Tuple_reg p = product_reg_step(r3, s3);
  std::vector<Ta_rule<Nat, List_symbol>> shared_first;
  shared_first.reserve(p.ta.rules.size());
  for (const auto& x : p.ta.rules.elements())
    shared_first.push_back(TA_rule(List_symbol{x.sym[1], x.sym[0], x.sym[2]}, x.args, x.target));
  return without_shared_track(make_reg(
      p.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(shared_first)), p.ta.eps)));
}

} // namespace quorlin::zep
