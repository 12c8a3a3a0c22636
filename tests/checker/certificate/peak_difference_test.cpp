// Certificates of the confluence properties (peaks minus valleys: CR, WCR, SCR) on random
// systems, both claims replayed dense and by the reference replay. The dense replay searches a
// peak's composition against the valley, kept with its epsilon pairs where it has them, and
// leaves a search past its budget to the built automata: the verdicts are the same either way.
#include "checker/certificate/builtins.hpp"
#include "random_certificates.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quorlin::zep::test {
namespace {

// Up to six rules: closures whose transducers copy rules along epsilon pairs (where the valley
// keeps them) need a few rules with arguments on both sides.
Rule_sets random_larger_system(std::mt19937& gen) {
  std::vector<Trs_rule> rs;
  const int parts = 1 + static_cast<int>(gen() % 2);
  for (int i = 0; i < parts; ++i) {
    const FSet<Trs_rule> part = random_system(gen);
    rs.insert(rs.end(), part.elements().begin(), part.elements().end());
  }
  return {trs(std::move(rs))};
}

TEST(PeakDifferences, VerdictsAgreeWithTheReferenceReplay) {
  const Signature sig = signature_of(bsig());
  const Ftrs_list fwd{Fwd(0)}, bwd{Bwd(0)};
  const Rr2_rel step = r2Step(fwd), steps = r2StepsEq(fwd);
  // (peak, valley) as the certificates state them.
  const std::vector<std::pair<Rr2_rel, Rr2_rel>> shapes = {
      {R2Comp(r2Step(bwd), steps), R2Comp(steps, r2StepsEq(bwd))},          // CR
      {R2Comp(R2Inv(step), step), R2Comp(steps, R2Inv(steps))},             // WCR
      {R2Comp(R2Inv(step), step), R2Comp(r2StepEq(fwd), R2Inv(steps))},     // SCR
      {R2Comp(R2Inv(step), r2ParStep(fwd)), R2Comp(steps, r2StepsEq(bwd))}, // a parallel peak
  };
  Verdict_counts counts;
#if defined(__SANITIZE_ADDRESS__)
  const int n = 16;
#else
  const int n = 80;
#endif
  for (int i = 0; i < n; ++i) {
    Generator g(9300u + static_cast<unsigned>(i));
    const Rule_sets systems = random_larger_system(g.gen);
    const auto& [peak, valley] = shapes[static_cast<std::size_t>(i) % shapes.size()];
    // The tracks of either atom either way round: each relation is then read straight or
    // reversed (the valleys of CR and WCR are symmetric, so reading one backwards keeps the
    // meaning).
    const Nat x(i / 4 % 2), y(1 - i / 4 % 2);
    const bool symmetric = i % 4 < 2;
    const Nat vx = symmetric && i / 8 % 2 ? y : x, vy = symmetric && i / 8 % 2 ? x : y;
    const Formula phi = FForall(FForall(FOr({FNot(FRR2(peak, x, y)), FRR2(valley, vx, vy)})));
    const std::size_t last = g.derive(phi);
    g.add(INNFPlus(Nat(last)), phi);
    expect_same_verdicts(sig, systems, phi, g.steps, i, counts);
  }
  // Most certificates are valid, and both answers occur.
  EXPECT_GT(counts.checked, counts.cases / 2);
  EXPECT_GT(counts.yes, 0);
  EXPECT_LT(counts.yes, counts.checked);
}

} // namespace
} // namespace quorlin::zep::test
