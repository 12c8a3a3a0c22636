#include "checker/automata/dense/drop_track.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/trim.hpp"

namespace quorlin::zep::dense {

Dense_ta drop_first_track(const Dense_ta& a0) {
  debug_check(a0);
  stats::Scope scope("automata.drop_first_track");
  // Trim first: erasing a track of an untrimmed automaton can make an empty language nonempty.
  if (a0.tracks() == 0) return a0;
  const Dense_ta a = trim(a0);
  Dense_ta out(a.table(), a.tracks() - 1);
  // In a trimmed automaton of well-formed tuples a state holds either only positions where some
  // remaining track is present or only positions where none is; the latter disappear.
  auto rest_present = [&](std::size_t r) {
    for (std::uint32_t i = 1; i < a.tracks(); ++i)
      if (a.sym(r)[i] != 0) return true;
    return false;
  };
  std::vector<char> kept(a.states(), 0);
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (rest_present(r)) kept[a.targets()[r]] = 1;
  out.add_states(a.states());
  std::vector<std::uint32_t> args;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    if (!rest_present(r)) continue;
    args.clear();
    for (std::size_t i = 0; i < a.arity(r); ++i)
      if (kept[a.args_of(r)[i]]) args.push_back(a.args_of(r)[i]);
    out.add_rule(a.sym(r).subspan(1), args, a.target(r));
  }
  out.set_finals(a.finals());
  Dense_ta result = trim(out);
  debug_check(result);
  scope.size(result.states(), result.rule_count());
  return result;
}

} // namespace quorlin::zep::dense
