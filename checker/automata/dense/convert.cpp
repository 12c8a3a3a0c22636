#include "checker/automata/dense/convert.hpp"

#include "checker/automata/dense/lists.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

namespace {

// Dense numbers of an automaton's states in ascending order, read straight from the rules
// without a list of occurrences: `number[q]` for a state q, when every state is a word small
// against the number of occurrences (states numbered by position, the common case).
struct Small_numbering {
  std::vector<std::uint32_t> number;
  std::uint32_t count = 0;
};
template <class F>
bool number_small_states(const Reg<Nat, F>& a, Small_numbering& out) {
  const auto& rules = a.ta.rules.elements();
  std::uint64_t occurrences = a.fin.size() + 2 * a.ta.eps.size();
  for (const auto& rule : rules)
    occurrences += rule.args.size() + 1;
  const std::uint64_t limit = 4 * occurrences + 1024;
  std::vector<std::uint32_t>& number = out.number;
  auto mark = [&number, limit](const Nat& q) {
    const auto v = q.to_u64();
    if (!v || *v >= limit) return false;
    if (*v >= number.size()) number.resize(static_cast<std::size_t>(*v) + 1, 0);
    number[static_cast<std::size_t>(*v)] = 1;
    return true;
  };
  for (const auto& rule : rules) {
    for (const Nat& q : rule.args)
      if (!mark(q)) return false;
    if (!mark(rule.target)) return false;
  }
  for (const auto& [p, q] : a.ta.eps)
    if (!mark(p) || !mark(q)) return false;
  for (const Nat& f : a.fin)
    if (!mark(f)) return false;
  for (std::uint32_t& n : number)
    n = n != 0 ? out.count++ : kNone;
  return true;
}

// A regular set into the dense form: its states (finals included) numbered in ascending order,
// then `dense_of_rules`, then its finals.
template <class F, class Write>
Dense_ta dense_of_reg(const Reg<Nat, F>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons mode,
                      const Write& write) {
  Small_numbering small;
  State_numbering<Nat> num;
  const bool by_table = number_small_states(a, small);
  if (!by_table) {
    std::vector<Nat> all = ta_state_list(a.ta.rules, a.ta.eps);
    all.insert(all.end(), a.fin.begin(), a.fin.end());
    num = State_numbering<Nat>(std::move(all));
  }
  auto index = [&](const Nat& q) {
    return by_table ? small.number[static_cast<std::size_t>(*q.to_u64())]
                    : static_cast<std::uint32_t>(num.index(q));
  };
  const std::uint32_t states = by_table ? small.count : static_cast<std::uint32_t>(num.size());
  Dense_ta out = dense_of_rules(a.ta.rules, a.ta.eps, states, index, tracks, table, mode, write);
  std::vector<State> finals;
  for (const Nat& f : a.fin)
    finals.push_back(index(f));
  out.set_finals(std::move(finals));
  out.finish();
  return out;
}

Sym entry(const std::shared_ptr<Symbol_table>& table, const Opt_symbol& f) {
  return f ? table->entry(*f) : kAbsent;
}

Opt_symbol opt_of(const Dense_ta& a, Sym e) {
  return e == kAbsent ? Opt_symbol() : Opt_symbol(a.table()->symbol(e));
}

// The one conversion out of the dense form: `make(r)` builds rule r's symbol.
template <class F, class Make>
Reg<Nat, F> reg_of_dense(const Dense_ta& a, const Make& make) {
  debug_check(a);
  std::vector<Ta_rule<Nat, F>> rules;
  rules.reserve(a.rule_count());
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    rules.push_back(TA_rule(make(a.sym(r).data()),
                            std::vector<Nat>(a.args_of(r).begin(), a.args_of(r).end()),
                            Nat(a.targets()[r])));
  std::vector<std::pair<Nat, Nat>> eps;
  eps.reserve(a.eps().size());
  for (const auto& [p, q] : a.eps())
    eps.emplace_back(Nat(p), Nat(q));
  std::vector<Nat> fin(a.finals().begin(), a.finals().end());
  return make_reg(FSet<Nat>::from_list(std::move(fin)),
                  TA(FSet<Ta_rule<Nat, F>>::from_list(std::move(rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))));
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
  return dense_of_reg(a, tracks, table, eps, [&](const List_symbol& s, Sym* out) {
    for (std::size_t i = 0; i < s.size() && i < tracks; ++i)
      out[i] = entry(table, s[i]);
  });
}

Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a) {
  return reg_of_dense<List_symbol>(a, [&a](const Sym* s) {
    List_symbol out;
    out.reserve(a.tracks());
    for (std::uint32_t i = 0; i < a.tracks(); ++i)
      out.push_back(opt_of(a, s[i]));
    return out;
  });
}

} // namespace quorlin::zep::dense
