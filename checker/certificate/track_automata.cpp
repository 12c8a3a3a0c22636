// Track automata of steps: the symbol lifts of IRR1 and IRR2, the diagonal, the removal of the
// first track and the complement.
#include "checker/certificate/track_automata.hpp"
#include "checker/automata/erase.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"

#include "checker/relations/difference.hpp"
#include "checker/relations/tuple.hpp"

#include <utility>

namespace quorlin::zep {

namespace {

// The automaton with every rule symbol mapped through g; states, epsilon pairs and final
// states are shared with the input.
template <class F, class G, class Q, class E>
Reg<Q, F> map_symbols(const Reg<Q, E>& a, const G& g) {
  std::vector<Ta_rule<Q, F>> rules;
  rules.reserve(a.ta.rules.size());
  for (const auto& r : a.ta.rules.elements())
    rules.push_back(TA_rule(g(r.sym), r.args, r.target));
  return make_reg(a.fin, TA(FSet<Ta_rule<Q, F>>::from_list(std::move(rules)), a.ta.eps));
}

} // namespace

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

Tuple_reg zero_track_reg() {
  return make_reg(FSet<Nat>::from_list({Nat(0)}),
                  TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(
                         {TA_rule(List_symbol{}, std::vector<Nat>{}, Nat(0))}),
                     FSet<std::pair<Nat, Nat>>()));
}

Tuple_reg empty_tuple_reg() { return Tuple_reg{}; }

} // namespace quorlin::zep
