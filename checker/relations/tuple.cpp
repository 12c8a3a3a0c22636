#include "checker/relations/tuple.hpp"

#include "base/fatal.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/combine.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using Track_rule = Ta_rule<Nat, List_symbol>;

// The pair automaton of two tuple automata (`lift_ta_maybe`) with every pair symbol turned into
// one track list by `to_tracks`, trimmed and relabelled. The pair states (optional left state,
// optional right state) are encoded as natural numbers in their own order (absent before
// present, the left half first), so trimming and relabelling give the same automaton as over
// the pairs, without building a pair value per state occurrence.
template <class Fn>
Tuple_reg lift_tracks(const Tuple_reg& left, const Tuple_reg& right, const Fn& to_tracks) {
  const State_numbering<Nat> nl = number_states(left.ta);
  const State_numbering<Nat> nr = number_states(right.ta);
  const std::size_t width = nr.size() + 1;
  // 0 stands for an absent half, i + 1 for the state numbered i.
  auto id = [width](std::size_t x, std::size_t y) { return Nat(x * width + y); };
  auto lnum = [&nl](const Nat& q) { return nl.index(q) + 1; };
  auto rnum = [&nr](const Nat& q) { return nr.index(q) + 1; };
  const Opt_list_symbol none;
  std::vector<Track_rule> rules;
  const auto& ls = left.ta.rules.elements();
  const auto& rs = right.ta.rules.elements();
  rules.reserve(ls.size() * rs.size() + ls.size() + rs.size());
  for (const auto& x : ls) {
    // Charged before the pairs are formed: they are the product of the two rule sets.
    charge_work(1 + rs.size());
    const Opt_list_symbol fx(x.sym);
    for (const auto& y : rs) {
      const std::size_t n = std::max(x.args.size(), y.args.size());
      std::vector<Nat> args;
      args.reserve(n);
      for (std::size_t k = 0; k < n; ++k)
        args.push_back(
            id(k < x.args.size() ? lnum(x.args[k]) : 0, k < y.args.size() ? rnum(y.args[k]) : 0));
      rules.push_back(TA_rule(to_tracks(std::make_pair(fx, Opt_list_symbol(y.sym))),
                              std::move(args), id(lnum(x.target), rnum(y.target))));
    }
    std::vector<Nat> args;
    args.reserve(x.args.size());
    for (const Nat& q : x.args)
      args.push_back(id(lnum(q), 0));
    rules.push_back(
        TA_rule(to_tracks(std::make_pair(fx, none)), std::move(args), id(lnum(x.target), 0)));
  }
  for (const auto& y : rs) {
    std::vector<Nat> args;
    args.reserve(y.args.size());
    for (const Nat& q : y.args)
      args.push_back(id(0, rnum(q)));
    rules.push_back(TA_rule(to_tracks(std::make_pair(none, Opt_list_symbol(y.sym))),
                            std::move(args), id(0, rnum(y.target))));
  }
  // An epsilon move of one side applies whatever the other half holds, absent included.
  std::vector<std::pair<Nat, Nat>> eps;
  for (const auto& [p, q] : left.ta.eps)
    for (std::size_t y = 0; y < width; ++y)
      eps.emplace_back(id(lnum(p), y), id(lnum(q), y));
  for (const auto& [p, q] : right.ta.eps)
    for (std::size_t x = 0; x <= nl.size(); ++x)
      eps.emplace_back(id(x, rnum(p)), id(x, rnum(q)));
  std::vector<Nat> fin;
  for (const Nat& p : left.fin)
    for (const Nat& q : right.fin) {
      // A final state that its automaton does not mention becomes a state of no rule.
      const std::size_t x = nl.find(p), y = nr.find(q);
      fin.push_back(x == nl.size() || y == nr.size() ? Nat(width * (nl.size() + 1))
                                                     : id(x + 1, y + 1));
    }
  return relabel_ta(trim_reg(make_reg(FSet<Nat>::from_list(std::move(fin)),
                                      TA(FSet<Track_rule>::from_list(std::move(rules)),
                                         FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))))));
}

// The automaton of all 1-tuples: one state 0, [present f](0, ..., 0) -> 0 for every (f, k).
Tuple_reg one_track_reg(const Signature& sig) {
  std::vector<Track_rule> rules;
  for (const auto& [f, k] : sig.elements())
    rules.push_back(
        TA_rule(List_symbol{Opt_symbol(f)}, std::vector<Nat>(k.to_size(), Nat(0)), Nat(0)));
  FSet<Nat> fin = rules.empty() ? FSet<Nat>() : FSet<Nat>::singleton(Nat(0));
  return make_reg(std::move(fin),
                  TA(FSet<Track_rule>::from_list(std::move(rules)), FSet<std::pair<Nat, Nat>>()));
}

// The ascending merge of two ascending lists, a value in both kept once.
std::vector<Nat> merge_vars(const std::vector<Nat>& xs, const std::vector<Nat>& ys) {
  std::vector<Nat> out;
  std::set_union(xs.begin(), xs.end(), ys.begin(), ys.end(), std::back_inserter(out));
  return out;
}

std::size_t position_of(const std::vector<Nat>& xs, const Nat& v) {
  auto it = std::lower_bound(xs.begin(), xs.end(), v);
  if (it == xs.end() || !(*it == v)) fatal("function the");
  return static_cast<std::size_t>(it - xs.begin());
}

} // namespace

Tuple_reg all_tuples_reg(const Signature& sig, const Nat& n) {
  if (n.is_zero())
    return make_reg(
        FSet<Nat>::singleton(Nat(0)),
        TA(FSet<Track_rule>::singleton(TA_rule(List_symbol{}, std::vector<Nat>{}, Nat(0))),
           FSet<std::pair<Nat, Nat>>()));
  const Tuple_reg one = one_track_reg(sig);
  Tuple_reg acc = one;
  // The automaton for m tracks is the 1-track one beside the one for m - 1 tracks.
  for (Nat m(2); !(n < m); ++m) {
    const Nat rest = m - Nat(1);
    acc = lift_tracks(one, acc, [&rest](const std::pair<Opt_list_symbol, Opt_list_symbol>& s) {
      return pad_symbol_lists(Nat(1), rest, s.first, s.second);
    });
  }
  return acc;
}

std::pair<FSet<Nat>, Ta<Nat, List_symbol>> reg_of_ta_helper(const Signature& sig, const Nat& n) {
  Tuple_reg r = all_tuples_reg(sig, n);
  return {std::move(r.fin), std::move(r.ta)};
}

Tuple_reg align_premise(const Signature& sig, const std::vector<Nat>& vars, const Premise& p) {
  const std::vector<Nat>& vs = p.second.first;
  std::vector<Nat> missing;
  std::set_difference(vars.begin(), vars.end(), vs.begin(), vs.end(), std::back_inserter(missing));
  const Nat k1(vs.size()), k2(missing.size());
  // Track j of the result reads entry perm[j] of the padded pair symbol.
  std::vector<std::size_t> perm;
  perm.reserve(vars.size());
  for (const Nat& v : vars)
    perm.push_back(std::binary_search(vs.begin(), vs.end(), v)
                       ? position_of(vs, v)
                       : vs.size() + position_of(missing, v));
  return lift_tracks(p.second.second, all_tuples_reg(sig, k2),
                     [&](const std::pair<Opt_list_symbol, Opt_list_symbol>& s) {
                       const List_symbol padded = pad_symbol_lists(k1, k2, s.first, s.second);
                       List_symbol out;
                       out.reserve(perm.size());
                       for (std::size_t i : perm) {
                         if (i >= padded.size()) fatal("function nth");
                         out.push_back(padded[i]);
                       }
                       return out;
                     });
}

std::pair<std::vector<Nat>, std::vector<Tuple_reg>>
reg_of_ta_helper2(const Signature& sig, const std::vector<Premise>& premises) {
  std::vector<Nat> vars;
  for (const Premise& p : premises)
    vars = merge_vars(vars, p.second.first);
  std::vector<Tuple_reg> regs;
  regs.reserve(premises.size());
  for (const Premise& p : premises)
    regs.push_back(align_premise(sig, vars, p));
  return {std::move(vars), std::move(regs)};
}

} // namespace quorlin::zep
