#include "checker/automata/dense/dense_ta.hpp"

#include "base/fatal.hpp"
#include "base/work_budget.hpp"

#include <string>

namespace quorlin::zep::dense {

std::uint32_t Symbol_table::intern(const Symbol& f) {
  auto [it, fresh] = ids_.emplace(f, static_cast<std::uint32_t>(syms_.size()));
  if (fresh) syms_.push_back(f);
  return it->second;
}

void Dense_ta::add_rule(const Sym* sym, const State* as, std::size_t n, State target) {
  charge_work(1 + n + tracks);
  syms.insert(syms.end(), sym, sym + tracks);
  args.insert(args.end(), as, as + n);
  arg_start.push_back(static_cast<std::uint32_t>(args.size()));
  targets.push_back(target);
}

void Dense_ta::reserve(std::size_t rules, std::size_t arguments) {
  syms.reserve(syms.size() + rules * tracks);
  arg_start.reserve(arg_start.size() + rules);
  targets.reserve(targets.size() + rules);
  args.reserve(args.size() + arguments);
  populate_large(syms.data() + syms.size(), rules * tracks * sizeof(Sym));
  populate_large(arg_start.data() + arg_start.size(), rules * sizeof(std::uint32_t));
  populate_large(targets.data() + targets.size(), rules * sizeof(State));
  populate_large(args.data() + args.size(), arguments * sizeof(State));
}

void check_well_formed(const Dense_ta& a) {
  auto broken = [](const std::string& what) { fatal("dense automaton: " + what); };
  const std::size_t rules = a.targets.size();
  if (a.syms.size() != rules * a.tracks) broken("symbol entries do not match the tracks");
  if (a.arg_start.size() != rules + 1 || a.arg_start.front() != 0 ||
      a.arg_start.back() != a.args.size())
    broken("argument offsets do not match the rules");
  for (std::size_t r = 0; r < rules; ++r)
    if (a.arg_start[r] > a.arg_start[r + 1]) broken("argument offsets descend");
  if (a.table == nullptr && !a.syms.empty()) broken("symbols without a table");
  for (Sym s : a.syms)
    if (s != kAbsent && (a.table == nullptr || s > a.table->size()))
      broken("a symbol entry outside the table");
  for (State q : a.args)
    if (q >= a.states) broken("an argument state out of range");
  for (State q : a.targets)
    if (q >= a.states) broken("a target state out of range");
  for (std::size_t i = 0; i < a.finals.size(); ++i) {
    if (a.finals[i] >= a.states) broken("a final state out of range");
    if (i > 0 && a.finals[i - 1] >= a.finals[i]) broken("final states not ascending");
  }
  for (const auto& [p, q] : a.eps)
    if (p >= a.states || q >= a.states) broken("an epsilon state out of range");
}

} // namespace quorlin::zep::dense
