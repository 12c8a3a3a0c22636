#include "checker/automata/rule_edges_named.hpp"

namespace quorlin::zep {

const FSet<Bot_term<>>& bot_state_set() {
  // An immutable constant: built on first use and shared by every caller.
  static const FSet<Bot_term<>> all_but_bot =
      FSet<Bot_term<>>::Complement(FSet<Bot_term<>>::singleton(Bot()));
  return all_but_bot;
}

} // namespace quorlin::zep
