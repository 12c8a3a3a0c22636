/*
 * Translates regular sets with pair or list symbols into dense automata and back, each symbol
 * becoming one row of table entries. State names do not survive the round trip: states 3 and 7 go
 * in as 0 and 1 and come back as 0 and 1.
 */
#include "checker/automata/dense/convert.hpp"

#include "checker/automata/dense/lists.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

namespace {

// A regular set into the dense form: its states, finals included, numbered in ascending order.
template <class F, class Write>
Dense_ta dense_of_reg(const Reg<Nat, F>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons mode,
                      const Write& write) {
  // Finals are added separately because a final state may occur in no rule or epsilon pair and
  // still needs a number.
  std::vector<Nat> all = ta_state_list(a.ta.rules, a.ta.eps);
  all.insert(all.end(), a.fin.begin(), a.fin.end());
  const State_numbering<Nat> num(std::move(all));
  return keyed_shape(a.ta, a.fin,
                     {.table = table, .tracks = tracks, .eps = mode, .numbering = &num}, write)
      .ta;
}

Sym entry(const std::shared_ptr<Symbol_table>& table, const Opt_symbol& f) {
  return f ? table->entry(*f) : kAbsent;
}

} // namespace

Dense_ta of_pair_reg(const Reg<Nat, Pair_symbol>& a, bool swapped,
                     const std::shared_ptr<Symbol_table>& table, Epsilons eps) {
  return dense_of_reg(a, 2, table, eps, [&](const Pair_symbol& s, Sym* out) {
    out[swapped ? 1 : 0] = entry(table, s.first);
    out[swapped ? 0 : 1] = entry(table, s.second);
  });
}

Dense_ta of_tuple_reg(const Reg<Nat, List_symbol>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons eps) {
  // Tracks past the end of s are not written, so the row must already hold kAbsent there.
  return dense_of_reg(a, tracks, table, eps, [&](const List_symbol& s, Sym* out) {
    for (std::size_t i = 0; i < s.size() && i < tracks; ++i)
      out[i] = entry(table, s[i]);
  });
}

Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a) {
  return reg_of_dense<List_symbol>(a, [&a](std::uint32_t r) {
    List_symbol out;
    out.reserve(a.tracks());
    for (const Sym e : a.sym(r))
      out.push_back(opt_of(*a.table(), e));
    return out;
  });
}

// Pass the same `swapped` as on the way in: (f, none) swapped is stored as [absent, f], and
// reading track 1 first restores (f, none).
Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped) {
  return reg_of_dense<Pair_symbol>(a, [&a, swapped](std::uint32_t r) {
    const auto s = a.sym(r);
    return Pair_symbol(opt_of(*a.table(), s[swapped ? 1 : 0]),
                       opt_of(*a.table(), s[swapped ? 0 : 1]));
  });
}

} // namespace quorlin::zep::dense
