/*
 * Keeps a thread's open scopes as a linked stack: construction pushes, destruction pops, and
 * lookup walks from the innermost outwards.
 */
#include "checker/relations/gtt_memo.hpp"

namespace quorlin::zep {

namespace {
thread_local Gtt_memo_scope* innermost = nullptr;
} // namespace

Gtt_memo_scope::Gtt_memo_scope(const Signature& sig, const Rule_sets& rs)
    : sig_(sig), rs_(rs), outer_(innermost) {
  innermost = this;
}

// Scopes must end in reverse order of opening, on the same thread, or innermost would dangle.
Gtt_memo_scope::~Gtt_memo_scope() { innermost = outer_; }

Gtt_memo_scope* Gtt_memo_scope::active(const Signature& sig, const Rule_sets& rs) {
  for (Gtt_memo_scope* s = innermost; s; s = s->outer_) {
    if (!s->sig_.same_object(sig) || s->rs_.size() != rs.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < rs.size() && same; ++i)
      same = s->rs_[i].same_object(rs[i]);
    if (same) return s;
  }
  return nullptr;
}

} // namespace quorlin::zep
