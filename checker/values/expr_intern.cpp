/*
 * Supplies the hash and equality with which the interner's table recognises a node it already
 * holds. Both look at a node's own fields and its children's addresses, so the cost doesn't grow
 * with depth, and children must be interned before their parent for equal trees to meet.
 */
#include "checker/values/expr_intern.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace quorlin::zep::detail {

namespace {

// Order-sensitive, so the same children swapped normally give another hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t x) noexcept {
  h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// Numbers beyond 64 bits hash alike; equality tells them apart.
std::uint64_t nat_hash(const Nat& n) noexcept { return n.to_u64().value_or(~0ULL); }

} // namespace

std::size_t Expr_interner::Shallow_hash::operator()(const ExprPtr& p) const noexcept {
  const ExprNode& n = *p;
  // One byte per field keeps them from overlapping: family 2, alternative 3, position 1, extension
  // 0 pack to 0x02030100.
  std::uint64_t h = static_cast<std::uint64_t>(n.fam) << 24 | std::uint64_t{n.alt} << 16 |
                    std::uint64_t{n.pos} << 8 | n.ext;
  h = mix(h, n.polarity);
  const ExprPtr* kids = n.kid_data();
  for (std::size_t i = 0; i < n.kid_count(); ++i)
    h = mix(h, std::hash<const ExprNode*>()(kids[i].get()));
  if (n.extra) {
    for (const Ftrs& t : n.extra->refs)
      h = mix(h, nat_hash(t.number()) << 1 | t.alt());
    h = mix(h, nat_hash(n.extra->pre_n));
    h = mix(h, nat_hash(n.extra->post_n1));
    h = mix(h, nat_hash(n.extra->post_n2));
  }
  return static_cast<std::size_t>(h);
}

bool Expr_interner::Shallow_equal::operator()(const ExprPtr& pa, const ExprPtr& pb) const noexcept {
  // Also the only way a node with term arguments can match, since those are refused below.
  if (pa == pb) return true;
  const ExprNode& a = *pa;
  const ExprNode& b = *pb;
  // Equal child counts must be established here, because the loop below indexes both nodes by a's
  // count.
  if (a.fam != b.fam || a.alt != b.alt || a.polarity != b.polarity || a.pos != b.pos ||
      a.ext != b.ext || a.is_list != b.is_list || a.kid_count() != b.kid_count())
    return false;
  for (std::size_t i = 0; i < a.kid_count(); ++i)
    if (a.kid(i) != b.kid(i)) return false;
  const ExprExtra& x = a.fields();
  const ExprExtra& y = b.fields();
  // Term arguments are compared by identity only: no translated expression has any.
  if (!x.targs.empty() || !y.targs.empty()) return false;
  return x.refs == y.refs && x.pre_n == y.pre_n && x.post_n1 == y.post_n1 && x.post_n2 == y.post_n2;
}

} // namespace quorlin::zep::detail
