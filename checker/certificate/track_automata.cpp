// Track automata of steps: the symbol lifts of IRR1 and IRR2, the diagonal, the removal of the
// first track and the complement.
#include "checker/certificate/track_automata.hpp"
#include "checker/automata/erase.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"

#include "checker/relations/difference.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/tuple.hpp"

#include <utility>

namespace quorlin::zep {

Tuple_reg lift_rr1_reg(const Rr1_reg& a) {
  return map_symbols<List_symbol>(a, [](const Symbol& f) { return List_symbol{Opt_symbol(f)}; });
}

Tuple_reg lift_rr2_reg(const Rr2_reg& a) {
  return map_symbols<List_symbol>(a, [](const Pair_symbol& s) {
    return List_symbol{s.first, s.second};
  });
}

Tuple_reg lift_rr2_reg_swapped(const Rr2_reg& a) {
  return map_symbols<List_symbol>(a, [](const Pair_symbol& s) {
    return List_symbol{s.second, s.first};
  });
}

Tuple_reg track_diagonal_reg(const Rr2_reg& a, const Rr2_reg& d) {
  const Rr2_reg p = trim_reg(relabel_ta(trim_reg(product_states_ta(a, d))));
  const Reg<Nat, Opt_symbol> firsts =
      map_symbols<Opt_symbol>(p, [](const Pair_symbol& s) { return s.first; });
  return lift_rr1_reg(relabel_ta(trim_reg(collapse_absent_symbols(firsts))));
}

Tuple_reg drop_first_track(const Tuple_reg& a) {
  // Trim first: erasing a track of an untrimmed automaton can make an empty language nonempty.
  const Tuple_reg a1 = trim_reg(a);
  const Reg<Nat, Opt_list_symbol> reduced =
      map_symbols<Opt_list_symbol>(a1, [](const List_symbol& s) -> Opt_list_symbol {
        bool any = false;
        for (std::size_t i = 1; i < s.size(); ++i)
          any = any || s[i].has_value();
        if (!any) return std::nullopt;
        return List_symbol(s.begin() + 1, s.end());
      });
  return relabel_ta(trim_reg(collapse_absent_symbols(reduced)));
}

Tuple_reg negated_reg(const Signature& sig, const Nat& n, const Tuple_reg& a) {
  return reg_difference(all_tuples_reg(sig, n), a);
}

// The one tuple without tracks (the automaton of all 0-tuples reads no symbol).
Tuple_reg zero_track_reg() { return all_tuples_reg(Signature(), Nat(0)); }

Tuple_reg empty_tuple_reg() { return Tuple_reg{}; }

} // namespace quorlin::zep
