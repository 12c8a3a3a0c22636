// The options of one certificate replay.
#pragma once

namespace quorlin::zep {

// How a replay builds its automata. Verdicts never depend on it: the reference constructions
// (each premise aligned to the common tracks through the automaton of all tuples, negations
// complemented over the whole signature) are kept only so that tests can hold the replay's
// smaller constructions to them.
struct Check_options {
  bool reference_constructions = false;
};

} // namespace quorlin::zep
