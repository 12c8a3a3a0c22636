// Test support: random relation and term-set expressions over two rewrite systems.
#pragma once

#include "checker/values/relations.hpp"

#include <random>

namespace quorlin::zep::test {

// Random expressions of both families over two systems: term sets nested in relations (products,
// diagonals) and relations nested in term sets (projections, infinite reducts), under unions,
// intersections, differences, inverses and compositions.
class Random_exprs {
public:
  explicit Random_exprs(std::mt19937& rng) : rng_(rng) {}

  Rr2_rel relation(int depth) {
    switch (rng_() % (depth == 0 ? 3 : 10)) {
    case 0: {
      const Gtt_rel g = rng_() % 3 == 0 ? GTrancl(ARoot({ref()})) : ARoot({ref()});
      return R2GTT_Rel(g, kPos[rng_() % 3], kExt[rng_() % 3]);
    }
    case 1:
      return R2Diag(depth == 0 ? R1NF({ref()}) : set(depth - 1));
    case 2:
      return depth == 0 ? R2Prod(R1NF({ref()}), R1Terms()) : R2Prod(set(depth - 1), set(depth - 1));
    case 3:
      return R2Inv(relation(depth - 1));
    case 4:
      return R2Union(relation(depth - 1), relation(depth - 1));
    case 5:
    case 6:
      return R2Inter(relation(depth - 1), relation(depth - 1));
    case 7:
      return R2Diff(relation(depth - 1), relation(depth - 1));
    default:
      return R2Comp(relation(depth - 1), relation(depth - 1));
    }
  }

  Rr1_rel set(int depth) {
    switch (rng_() % (depth == 0 ? 2 : 7)) {
    case 0:
      return R1NF({ref()});
    case 1:
      return rng_() % 3 == 0 ? R1Terms() : R1NF({ref(), ref()});
    case 2:
      return R1Proj(Nat(rng_() % 2), relation(depth - 1));
    case 3:
      return R1Inf(relation(depth - 1));
    case 4:
      return R1Union(set(depth - 1), set(depth - 1));
    case 5:
      return R1Inter(set(depth - 1), set(depth - 1));
    default:
      return R1Diff(set(depth - 1), set(depth - 1));
    }
  }

private:
  static constexpr Pos_step kPos[] = {PRoot, PNonRoot, PAny};
  static constexpr Ext_step kExt[] = {ESingle, EStrictParallel, EParallel};
  Ftrs ref() { return rng_() % 2 ? Fwd(Nat(rng_() % 2)) : Bwd(Nat(rng_() % 2)); }

  std::mt19937& rng_;
};

} // namespace quorlin::zep::test
