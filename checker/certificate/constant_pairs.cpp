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

  // Adds the row of the constant `f` under `entry`: the states its rules reach and everything
  // their epsilon pairs lead to. Each state is entered once.
  void add(Sym entry, const Symbol& f) {
    if (row_of_.count(entry)) return;
    const std::size_t base = rows_.size();
    row_of_.emplace(entry, base);
    rows_.resize(base + words_, 0);
    auto it = starts_.find(f);
    if (it == starts_.end()) return;
    std::vector<State> work;
    auto enter = [&](State q) {
      std::uint64_t& w = rows_[base + q / 64];
      const std::uint64_t bit = std::uint64_t{1} << (q % 64);
      if (!(w & bit)) {
        w |= bit;
        work.push_back(q);
      }
    };
    for (const State q : it->second)
      enter(q);
    while (!work.empty()) {
      const State q = work.back();
      work.pop_back();
      for (const std::uint32_t* s = eps_.first(q); s != eps_.last(q); ++s)
        enter(*s);
    }
  }

  const std::uint64_t* row(Sym entry) const { return rows_.data() + row_of_.at(entry); }

private:
  std::size_t words_;
  std::unordered_map<Symbol, std::vector<State>> starts_;
  dense::Lists eps_;
  std::unordered_map<Sym, std::size_t> row_of_; // where each row starts
  std::vector<std::uint64_t> rows_;
};

// Whether every rule reads a constant on each of two tracks, with no epsilon pairs: then the
// automaton's language is its final rules' pairs.
bool constant_pairs_only(const Flat_ta& a) {
  if (a.tracks != 2 || !a.eps.empty()) return false;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (a.arity(r) != 0 || a.sym(r)[0] == dense::kAbsent || a.sym(r)[1] == dense::kAbsent)
      return false;
  return true;
}

// A row of reached states takes a word per 64 states of the transducer; past this many bits in
// all rows the planned difference is left to answer.
constexpr std::uint64_t kMaxReachedBits = std::uint64_t{1} << 27;

} // namespace

std::optional<bool> constant_pairs_within(const Flat_ta& pairs, const Gtt& g, bool reversed,
                                          std::uint64_t max_bits) {
  if (!constant_pairs_only(pairs)) return std::nullopt;
  std::vector<std::uint8_t> accepting(pairs.states, 0);
  for (const State q : pairs.finals)
    accepting[q] = 1;
  std::vector<Nat> states = ta_state_list(g.first.rules, g.first.eps);
  {
    std::vector<Nat> more = ta_state_list(g.second.rules, g.second.eps);
    states.insert(states.end(), more.begin(), more.end());
  }
  const State_numbering<Nat> num(std::move(states));
  // The relation holds of (s, t) when s reaches a state in g's first automaton that t reaches in
  // its second; read backwards, the second track is s.
  Reached_rows first(reversed ? g.second : g.first, num);
  Reached_rows second(reversed ? g.first : g.second, num);
  std::uint64_t rows = 0;
  {
    std::vector<std::uint8_t> counted(2 * (pairs.table->size() + 1), 0);
    for (std::size_t r = 0; r < pairs.rule_count(); ++r)
      if (accepting[pairs.targets[r]])
        for (int k = 0; k < 2; ++k) {
          std::uint8_t& c = counted[2 * pairs.sym(r)[k] + k];
          rows += c == 0;
          c = 1;
        }
  }
  if (rows * first.words() * 64 > max_bits) return std::nullopt;
  for (std::size_t r = 0; r < pairs.rule_count(); ++r) {
    if (!accepting[pairs.targets[r]]) continue;
    const Sym s = pairs.sym(r)[0], t = pairs.sym(r)[1];
    if (s == t) continue; // the relation holds every term's pair with itself
    first.add(s, pairs.table->symbol(s));
    second.add(t, pairs.table->symbol(t));
    const std::uint64_t* x = first.row(s);
    const std::uint64_t* y = second.row(t);
    bool meet = false;
    for (std::size_t w = 0; w < first.words() && !meet; ++w)
      meet = (x[w] & y[w]) != 0;
    if (!meet) return false;
  }
  return true;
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
  const Flat_ta& a = p.reg->get_dense(env.symbols(), 2);
  if (!constant_pairs_only(a)) return std::nullopt;
  stats::Scope scope("replay.relation.constant_pairs");
  const std::optional<Gtt> g = build_gtt_pair_eps(env.sig, *env.systems, *np.gtt());
  if (!g) return std::nullopt;
  scope.size(a.states, a.rule_count());
  // The records' views say which way each relation is read over the shared ascending tracks.
  return constant_pairs_within(a, *g, n.relation->reversed, kMaxReachedBits);
}

} // namespace quorlin::zep
