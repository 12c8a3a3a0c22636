// Whole certificates whose truth is known by hand, each replayed with the right claim (true),
// the wrong claim (false) and a broken step (no result).
#include "fixture.hpp"

namespace quorlin::zep::test {
namespace {

const std::optional<bool> yes(true), no(false), invalid;

// Runs a certificate three ways: as given, with the opposite answer and claim, and with step
// `broken` replaced.
void three_ways(const Signature& sig, const Rule_sets& systems, bool truth,
                const std::vector<Step>& steps, std::size_t broken, const Step& replacement) {
  const Claim right = truth ? Nonempty : Emptya;
  const Claim wrong = truth ? Emptya : Nonempty;
  EXPECT_EQ(replay(sig, systems, truth, steps, right), yes);
  EXPECT_EQ(replay(sig, systems, !truth, steps, wrong), no);
  std::vector<Step> bad = steps;
  bad[broken] = replacement;
  EXPECT_EQ(check_certificate_string(sig, systems, truth, conclusion(steps), bad, right,
                                     Nat(steps.size() - 1)),
            invalid);
}

// {a -> b, a -> c} over the constants a, b, c.
struct Branching : ::testing::Test {
  Signature sig = signature_of({{"a", 0}, {"b", 0}, {"c", 0}});
  Rule_sets systems{trs({trs_rule(tfun("a"), tfun("b")), trs_rule(tfun("a"), tfun("c"))})};
  Ftrs_list R{Fwd(0)};
};

// Every term has at most one normal form: for all x, y, z, not (x ->! y and x ->! z and y != z).
// False (a ->! b, a ->! c). The certificate shows that the witnesses exist and negates.
TEST_F(Branching, UniqueNormalFormsIsFalse) {
  const Rr2_rel nf = r2StepsNF(R);
  const Formula xy = FRR2(nf, 2, 1), xz = FRR2(nf, 2, 0), eq = FRR2(r2Eq(), 1, 0);
  const Formula body = FAnd({xy, xz, FNot(eq)});
  const Formula e3 = FExists(FExists(FExists(body)));
  const Formula unr = FForall(FForall(FForall(FNot(body))));
  const std::vector<Step> steps{st(0, IRR2(nf, 2, 1), xy),
                                st(1, IRR2(nf, 2, 0), xz),
                                st(2, IRR2(r2Eq(), 1, 0), eq),
                                st(3, INot(2), FNot(eq)),
                                st(4, IAnd({0, 1, 3}), body),
                                st(5, IExists(4), FExists(body)),
                                st(6, IExists(5), FExists(FExists(body))),
                                st(7, IExists(6), e3),
                                st(8, INot(7), FNot(e3)),
                                st(9, INNFPlus(8), unr)};
  three_ways(sig, systems, false, steps, 4, st(4, IAnd({0, 1, 3}), FAnd({xz, xy, FNot(eq)})));
}

// Every term reaches a normal form: for all x there is y with x ->! y. True.
TEST_F(Branching, NormalisationIsTrue) {
  const Formula phi = FRR2(r2StepsNF(R), 1, 0);
  const Formula ex = FExists(phi);
  const std::vector<Step> steps{st(0, IRR2(r2StepsNF(R), 1, 0), phi),
                                st(1, IExists(0), ex),
                                st(2, INot(1), FNot(ex)),
                                st(3, IExists(2), FExists(FNot(ex))),
                                st(4, INot(3), FNot(FExists(FNot(ex)))),
                                st(5, INNFPlus(4), FForall(ex))};
  three_ways(sig, systems, true, steps, 2, st(2, INot(2), FNot(ex)));
}

// Confluence: for all x, y, z, x ->* y and x ->* z imply y and z are joinable. False.
TEST_F(Branching, ConfluenceIsFalse) {
  const Rr2_rel steps_eq = r2StepsEq(R);
  const Formula xy = FRR2(steps_eq, 2, 1), xz = FRR2(steps_eq, 2, 0), join = FRR2(r2Join(R), 1, 0);
  const Formula body = FAnd({xy, xz, FNot(join)});
  const Formula e3 = FExists(FExists(FExists(body)));
  const Formula cr = FForall(FForall(FForall(FOr({FNot(xy), FNot(xz), join}))));
  const std::vector<Step> steps{st(0, IRR2(steps_eq, 2, 1), xy),
                                st(1, IRR2(steps_eq, 2, 0), xz),
                                st(2, IRR2(r2Join(R), 1, 0), join),
                                st(3, INot(2), FNot(join)),
                                st(4, IAnd({0, 1, 3}), body),
                                st(5, IExists(4), FExists(body)),
                                st(6, IExists(5), FExists(FExists(body))),
                                st(7, IExists(6), e3),
                                st(8, INot(7), FNot(e3)),
                                st(9, INNFPlus(8), cr)};
  three_ways(sig, systems, false, steps, 9, st(9, INNFPlus(8), FForall(FForall(FNot(body)))));
}

// {f(a) -> a}: no term reaches itself in one or more steps, and none has infinitely many
// reducts. True.
TEST(Termination, OfAShrinkingSystemIsTrue) {
  const Signature sig = signature_of({{"a", 0}, {"f", 1}});
  const Rule_sets systems{trs({trs_rule(tfun("f", {tfun("a")}), tfun("a"))})};
  const Rr2_rel plus = r2Steps({Fwd(0)});
  const Formula cycle = FRR2(plus, 0, 0), inf = FRR1(R1Inf(plus), 0);
  const Formula either = FOr({cycle, inf});
  const std::vector<Step> steps{st(0, IRR2(plus, 0, 0), cycle),
                                st(1, IRR1(R1Inf(plus), 0), inf),
                                st(2, IOr({0, 1}), either),
                                st(3, IExists(2), FExists(either)),
                                st(4, INot(3), FNot(FExists(either))),
                                st(5, INNFPlus(4), FForall(FAnd({FNot(cycle), FNot(inf)})))};
  three_ways(sig, systems, true, steps, 3, st(3, IExists(2), FExists(cycle)));
}

} // namespace
} // namespace quorlin::zep::test
