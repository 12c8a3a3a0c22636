/*
 * Builds the automaton of all n-tuples over a signature and obtains the complement by subtracting
 * an automaton from it. A state stands for the ascending list of tracks still present at a
 * position, and interning the lists makes their ids the state numbers.
 */
#include "checker/automata/dense/tuples.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/ids.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep::dense {

Dense_ta all_tuples(const FSet<Signature_entry>& sig, const std::shared_ptr<Symbol_table>& table,
                    std::uint32_t n) {
  Dense_ta out(table, n);
  if (n == 0) {
    out.add_states(1);
    out.add_rule(nullptr, nullptr, 0, 0);
    out.add_final(0);
    return out;
  }
  if (sig.elements().empty()) return out;
  // One state per list of present tracks, explored from the root's (all tracks) down, so only
  // the lists that some position can have are built.
  std::vector<std::pair<std::uint32_t, std::size_t>> entries;
  // Symbols are shifted by one because 0 in `sym` marks an absent track.
  for (const auto& [f, k] : sig.elements())
    entries.emplace_back(table->intern(f) + 1, k.to_size());
  Vec_ids lists;
  std::vector<std::uint32_t> all(n);
  for (std::uint32_t t = 0; t < n; ++t)
    all[t] = t;
  // Interned first, so the full list gets id 0, the state made final below.
  lists.intern(all);
  std::vector<std::uint32_t> sym(n), args, child;
  for (std::uint32_t q = 0; q < lists.size(); ++q) {
    const std::vector<std::uint32_t> tracks = lists.value(q);
    std::vector<std::size_t> pick(tracks.size(), 0);
    while (true) {
      std::fill(sym.begin(), sym.end(), 0);
      std::size_t arity = 0;
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        sym[tracks[i]] = entries[pick[i]].first;
        arity = std::max(arity, entries[pick[i]].second);
      }
      args.clear();
      // A track is present in child c only if its symbol has more than c arguments: arities 2 and
      // 1 on tracks 0 and 1 give the children {0, 1} and {0}.
      for (std::size_t c = 0; c < arity; ++c) {
        child.clear();
        for (std::size_t i = 0; i < tracks.size(); ++i)
          if (entries[pick[i]].second > c) child.push_back(tracks[i]);
        args.push_back(lists.intern(child));
      }
      out.add_rule(sym.data(), args.data(), args.size(), q);
      // Counts `pick` up like an odometer, first track fastest: two tracks and two entries give
      // four rules. A carry past the last track ends the state.
      std::size_t i = 0;
      while (i < pick.size() && ++pick[i] == entries.size())
        pick[i++] = 0;
      if (i == pick.size()) break;
    }
  }
  out.add_states(static_cast<std::uint32_t>(lists.size()));
  out.add_final(0);
  debug_check(out);
  return out;
}

Dense_ta complement(const FSet<Signature_entry>& sig, const Dense_ta& a) {
  debug_check(a);
  stats::Scope scope("automata.complement");
  std::vector<Nat> tracks;
  for (std::uint32_t i = 0; i < a.tracks(); ++i)
    tracks.emplace_back(i);
  Dense_ta result = difference(all_tuples(sig, a.table(), a.tracks()), tracks, a, tracks);
  scope.size(result.states(), result.rule_count());
  return result;
}

} // namespace quorlin::zep::dense
