// Transducers of GTT expressions kept for the length of one certificate check.
//
// One check meets the same transducer expression through several entries (the step automata,
// the reduced transducers, the compositions of transducers, the dense dispatch), each of which
// compiles it from the rule sets again; for one deep rule the root case and its closure are most
// of the replay's work. A check opens a scope, and while it is open `build_gtt_pair` and
// `build_gtt_pair_eps` keep the result of every expression and subexpression they compile for
// that signature and those rule sets, and look there first. The results are the same values the
// constructions give, so nothing a caller sees changes.
#pragma once

#include "checker/relations/relations.hpp"

#include <map>
#include <optional>
#include <utility>

namespace quorlin::zep {

// Opens the memo for (sig, rs) on this thread until destroyed; scopes nest, the innermost one
// for the arguments given is used. The memo holds its own copies of sig and rs (shared sets), so
// an identity test on them is sound for as long as it lives.
class Gtt_memo_scope {
public:
  Gtt_memo_scope(const Signature& sig, const Rule_sets& rs);
  ~Gtt_memo_scope();
  Gtt_memo_scope(const Gtt_memo_scope&) = delete;
  Gtt_memo_scope& operator=(const Gtt_memo_scope&) = delete;

  // The transducers compiled so far, by expression and whether epsilon pairs were kept.
  using Key = std::pair<Gtt_rel, bool>;
  std::map<Key, std::optional<Gtt>, LessBy<Key>> built;

  // The innermost open scope for exactly these sets (shared representations), or null.
  static Gtt_memo_scope* active(const Signature& sig, const Rule_sets& rs);

private:
  Signature sig_;
  Rule_sets rs_;
  Gtt_memo_scope* outer_;
};

} // namespace quorlin::zep
