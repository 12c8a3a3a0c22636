/*
 * Stores an automaton in flat arrays and keeps them consistent while rules are added, filtered and
 * renumbered. The arguments of rule r lie between offsets r and r + 1 of `arg_start_`, and its
 * symbol row starts at r times the track count, so these arrays must grow and shrink together. The
 * well-formedness check at the end spells out the rules that hold between them.
 */
#include "checker/automata/dense/dense_ta.hpp"

#include "base/fatal.hpp"
#include "base/work_budget.hpp"

#include <algorithm>
#include <string>

namespace quorlin::zep::dense {

// Takes the arrays over unchecked: `arg_start` needs one entry more than there are rules,
// beginning with 0 and ending with the size of `args`.
Dense_ta Dense_ta::adopt_rules(State states, std::vector<std::uint32_t> arg_start,
                               std::vector<State> args, std::vector<State> targets) {
  Dense_ta out;
  out.states_ = states;
  out.arg_start_ = std::move(arg_start);
  out.args_ = std::move(args);
  out.targets_ = std::move(targets);
  return out;
}

// Only the end offset is pushed, since the start is the previous rule's end: arities 2, 0, 3 give
// offsets 0, 2, 2, 5. `sym` must supply one entry per track, and neither pointer may point into
// the array it is appended to.
void Dense_ta::add_rule(const Sym* sym, const State* as, std::size_t n, State target) {
  charge_work(1 + n + tracks_);
  syms_.insert(syms_.end(), sym, sym + tracks_);
  args_.insert(args_.end(), as, as + n);
  arg_start_.push_back(static_cast<std::uint32_t>(args_.size()));
  targets_.push_back(target);
}

// Both counts are additions to what is stored, and `arguments` is the total over the new rules.
// The addresses are taken after the reserve calls, which may move the buffers.
void Dense_ta::reserve(std::size_t rules, std::size_t arguments) {
  syms_.reserve(syms_.size() + rules * tracks_);
  arg_start_.reserve(arg_start_.size() + rules);
  targets_.reserve(targets_.size() + rules);
  args_.reserve(args_.size() + arguments);
  populate_large(syms_.data() + syms_.size(), rules * tracks_ * sizeof(Sym));
  populate_large(arg_start_.data() + arg_start_.size(), rules * sizeof(std::uint32_t));
  populate_large(targets_.data() + targets_.size(), rules * sizeof(State));
  populate_large(args_.data() + args_.size(), arguments * sizeof(State));
}

void Dense_ta::set_finals(std::vector<State> finals) {
  std::sort(finals.begin(), finals.end());
  finals.erase(std::unique(finals.begin(), finals.end()), finals.end());
  finals_ = std::move(finals);
}

// Works in place when `out` is this automaton: w never exceeds r and wa never exceeds `begin`, so
// writes do not overtake unread rules. With offsets 0, 2, 3, 5 and rule 1 dropped, the offsets
// become 0, 2, 4 and `rule_of` gains 0, 2. States used by kept rules and epsilon pairs need a
// number other than kNone.
void Dense_ta::renumber_into(Dense_ta& out, const std::vector<std::uint8_t>& rules,
                             const std::vector<std::uint8_t>& eps, const std::vector<State>& number,
                             State states, std::vector<std::uint32_t>& rule_of,
                             std::vector<std::uint32_t>& eps_of) const {
  const Dense_ta& in = *this;
  debug_check(in);
  const std::size_t tracks = in.tracks_;
  std::size_t kept = 0, arguments = 0;
  for (std::size_t r = 0; r < in.rule_count(); ++r)
    if (rules[r]) {
      ++kept;
      arguments += in.arity(r);
    }
  charge_work(kept * (1 + tracks) + arguments);
  if (&in != &out) {
    out = Dense_ta(in.table_, in.tracks_);
    // Sized at once: grown rule by rule, a large automaton was copied over and over as its
    // buffers doubled.
    out.syms_.resize(kept * tracks);
    out.args_.resize(arguments);
    out.targets_.resize(kept);
    out.arg_start_.resize(kept + 1);
  }
  rule_of.reserve(rule_of.size() + kept);
  std::size_t w = 0, wa = 0;
  for (std::size_t r = 0; r < in.rule_count(); ++r) {
    if (!rules[r]) continue;
    const std::uint32_t begin = in.arg_start_[r], end = in.arg_start_[r + 1];
    std::copy_n(in.syms_.data() + r * tracks, tracks, out.syms_.data() + w * tracks);
    for (std::uint32_t k = begin; k < end; ++k)
      out.args_[wa++] = number[in.args_[k]];
    out.targets_[w] = number[in.targets_[r]];
    out.arg_start_[w + 1] = static_cast<std::uint32_t>(wa);
    rule_of.push_back(static_cast<std::uint32_t>(r));
    ++w;
  }
  // Cuts off the leftover tail after an in-place run; a separate `out` already has these sizes.
  out.syms_.resize(kept * tracks);
  out.args_.resize(arguments);
  out.targets_.resize(kept);
  out.arg_start_.resize(kept + 1);
  // Built aside because `in.eps_` and `out.eps_` may be the same vector.
  std::vector<Epsilon> kept_eps;
  for (std::size_t e = 0; e < in.eps_.size(); ++e)
    if (eps[e]) {
      kept_eps.emplace_back(number[in.eps_[e].first], number[in.eps_[e].second]);
      eps_of.push_back(static_cast<std::uint32_t>(e));
    }
  std::vector<State> finals;
  for (State f : in.finals_)
    if (number[f] != kNone) finals.push_back(number[f]);
  // A renumbering need not keep the order: finals 1, 4 mapped to 3, 0 must become 0, 3. Repeats
  // are not removed here, so kept finals need distinct numbers.
  if (!std::is_sorted(finals.begin(), finals.end())) std::sort(finals.begin(), finals.end());
  out.eps_ = std::move(kept_eps);
  out.finals_ = std::move(finals);
  out.states_ = states;
  debug_check(out);
}

void check_well_formed(const Dense_ta& a) {
  auto broken = [](const std::string& what) { fatal("dense automaton: " + what); };
  const std::size_t rules = a.rule_count();
  const auto& syms = a.all_syms();
  const auto& starts = a.arg_starts();
  if (syms.size() != rules * a.tracks()) broken("symbol entries do not match the tracks");
  // The size test comes first, so `front` and `back` are not called on an empty vector.
  if (starts.size() != rules + 1 || starts.front() != 0 || starts.back() != a.all_args().size())
    broken("argument offsets do not match the rules");
  for (std::size_t r = 0; r < rules; ++r)
    if (starts[r] > starts[r + 1]) broken("argument offsets descend");
  if (a.table() == nullptr && !syms.empty()) broken("symbols without a table");
  // The bound is inclusive: an entry equal to the table size passes.
  for (Sym s : syms)
    if (s != kAbsent && (a.table() == nullptr || s > a.table()->size()))
      broken("a symbol entry outside the table");
  for (State q : a.all_args())
    if (q >= a.states()) broken("an argument state out of range");
  for (State q : a.targets())
    if (q >= a.states()) broken("a target state out of range");
  const auto& finals = a.finals();
  // Strictly ascending, so a repeated final state is rejected too.
  for (std::size_t i = 0; i < finals.size(); ++i) {
    if (finals[i] >= a.states()) broken("a final state out of range");
    if (i > 0 && finals[i - 1] >= finals[i]) broken("final states not ascending");
  }
  for (const auto& [p, q] : a.eps())
    if (p >= a.states() || q >= a.states()) broken("an epsilon state out of range");
}

} // namespace quorlin::zep::dense
