// The entry point: frame tests, the step loop and the verdict.
#include "fixture.hpp"

namespace quorlin::zep::test {
namespace {

// Holds for each term put in for variable 0, so its automaton is nonempty as soon as the signature
// has a constant. The rows below rely on this to spoil one thing at a time.
const Formula all0 = FRR1(R1Terms(), 0);
// The step's number 0 equals its position in the list, and its conclusion is exactly the formula
// to be certified.
const std::vector<Step> one_step{st(0, IRR1(R1Terms(), 0), all0)};

TEST(Frame, TheSmallestCertificate) {
  const Signature sig = signature_of({{"a", 0}, {"f", 1}});
  // The constant a gives at least one term, so the claim Nonempty holds and the result is true.
  EXPECT_EQ(check_certificate_string(sig, {}, true, all0, one_step, Nonempty, 0),
            std::optional<bool>(true));
  // Answer false goes with the claim Emptya, so the frame tests pass. The claim itself then fails,
  // as the term a is accepted, and that gives false, not nullopt.
  EXPECT_EQ(check_certificate_string(sig, {}, false, all0, one_step, Emptya, 0),
            std::optional<bool>(false));
  // The record form gives the same answers.
  EXPECT_EQ(check_certificate_string(sig, {}, true, all0, Certificate{one_step, Nonempty, 0}),
            std::optional<bool>(true));
}

// Here nullopt means the certificate was turned down, as opposed to a checked claim that came out
// false.
TEST(Frame, EveryFrameTestFailsWithoutResult) {
  const Signature sig = signature_of({{"a", 0}, {"f", 1}});
  const Signature no_constant = signature_of({{"f", 1}});
  // a0 refers to system 0 through Fwd(0), so certificates using and_steps must be given at least
  // one system.
  const Formula a0 = FRR1(R1NF({Fwd(0)}), 0), b1 = FRR1(R1Terms(), 1);
  const std::vector<Step> and_steps{st(0, IRR1(R1NF({Fwd(0)}), 0), a0),
                                    st(1, IRR1(R1Terms(), 1), b1),
                                    st(2, IAnd({0, 1}), FAnd({a0, b1}))};
  const FSet<Trs_rule> good = trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))});
  // The rule under test goes into system 1, behind a good system 0. The steps of these rows use
  // neither system, so a failure shows that systems are tested even when no step refers to them.
  auto with = [&](Trs_rule r) { return Rule_sets{good, trs({std::move(r)})}; };
  struct Row {
    const char* name;
    Signature sig;
    Rule_sets systems;
    bool answer;
    Formula formula;
    std::vector<Step> steps;
    Claim claim;
    // Zero-based position of the step whose conclusion must equal the formula. With one step, 1 is
    // already past the end.
    int final_step;
  } rows[] = {
      {"no steps", sig, {}, true, all0, {}, Nonempty, 0},
      {"final = number of steps", sig, {}, true, all0, one_step, Nonempty, 1},
      {"yes with Emptya", sig, {}, true, all0, one_step, Emptya, 0},
      {"no with Nonempty", sig, {}, false, all0, one_step, Nonempty, 0},
      {"conclusion differs by order", sig, {good}, true, FAnd({b1, a0}), and_steps, Nonempty, 2},
      {"no constant", no_constant, {}, true, all0, one_step, Nonempty, 0},
      {"x -> x", sig, with(trs_rule(tvar("x"), tvar("x"))), true, all0, one_step, Nonempty, 0},
      {"f(x) -> x", sig, with(trs_rule(tfun("f", {tvar("x")}), tvar("x"))), true, all0, one_step,
       Nonempty, 0},
      {"f(x, x) -> a",
       signature_of({{"a", 0}, {"f", 2}}),
       {trs({trs_rule(tfun("f", {tvar("x"), tvar("x")}), tfun("a"))})},
       true,
       all0,
       one_step,
       Nonempty,
       0},
      {"f with two arguments", sig, with(trs_rule(tfun("f", {tfun("a"), tfun("a")}), tfun("a"))),
       true, all0, one_step, Nonempty, 0},
      {"unknown constant", sig, with(trs_rule(tfun("a"), tfun("b"))), true, all0, one_step,
       Nonempty, 0},
      {"step 0 with index 1", sig, {}, true, all0, {st(1, IRR1(R1Terms(), 0), all0)}, Nonempty, 0},
      {"premise is the step itself",
       sig,
       {},
       false,
       FNot(all0),
       {st(0, IRR1(R1Terms(), 0), all0), st(1, INot(1), FNot(all0))},
       Emptya,
       1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(check_certificate_string(r.sig, r.systems, r.answer, r.formula, r.steps, r.claim,
                                       r.final_step),
              std::nullopt)
        << r.name;
  // The same certificate with the right conclusion and good systems checks.
  EXPECT_EQ(check_certificate_string(sig, {good}, true, FAnd({a0, b1}), and_steps, Nonempty, 2),
            std::optional<bool>(true));
}

TEST(Frame, StepsAfterTheConclusionAreNeverExamined) {
  const Signature sig = signature_of({{"a", 0}});
  std::vector<Step> steps = one_step;
  // Wrong twice over: number 7 stands at position 1, and IRename is not an accepted inference.
  steps.push_back(st(7, IRename(0, {0}), fFalse()));
  // The number 2 fits the position here, but premise 9 does not exist.
  steps.push_back(st(2, INot(9), all0));
  EXPECT_EQ(check_certificate_string(sig, {}, true, all0, steps, Nonempty, 0),
            std::optional<bool>(true));
  // Placed before the conclusion, IRename and IRepl fail the certificate.
  for (const Inference& bad : {IRename(0, {0}), IRepl(EDistribAndOr, {}, 0)}) {
    // Step 2 is valid by itself and does not use step 1, so only the bad inference in between can
    // make the check fail.
    std::vector<Step> s2{one_step[0], st(1, bad, all0), st(2, IRR1(R1Terms(), 0), all0)};
    EXPECT_EQ(check_certificate_string(sig, {}, true, all0, s2, Nonempty, 2), std::nullopt);
  }
}

// A rule passes when no variable occurs twice within a side and none occurs on both sides. A
// variable found only on the right is fine: f(x) -> g(y) passes, while a -> g(y, y) fails for the
// repeated y.
TEST(Frame, LinearSeparatedRule) {
  struct Row {
    Term<> l, r;
    bool want;
  } rows[] = {
      {tvar("x"), tvar("x"), false},
      {tfun("f", {tvar("x")}), tvar("x"), false},
      {tfun("f", {tvar("x"), tvar("x")}), tfun("a"), false},
      {tfun("a"), tfun("g", {tvar("y"), tvar("y")}), false},
      {tfun("f", {tvar("x")}), tfun("g", {tvar("y")}), true},
      {tfun("f", {tvar("x")}), tfun("a"), true},
      {tfun("a"), tfun("b"), true},
      {tfun("g", {tvar("x"), tfun("f", {tvar("y")})}), tfun("g", {tvar("z"), tvar("w")}), true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(linear_separated_rule(r.l, r.r), r.want);
}

TEST(Frame, FilterNonemptySets) {
  const std::vector<FSet<int>> sets{FSet<int>::from_list({1}), FSet<int>(),
                                    FSet<int>::from_list({2, 3})};
  // The first argument is the tail that follows the filtered sets: {1}, {}, {2, 3} lose the empty
  // set, then the tail's own empty set is appended, giving three entries.
  const auto out = filter_nonempty_sets(std::vector<FSet<int>>{FSet<int>()}, sets);
  // Stops the test on a wrong size, since the lines below index up to 2.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].size(), 1u);
  EXPECT_EQ(out[1].size(), 2u);
  EXPECT_TRUE(out[2].empty()); // the tail is kept as it is
}

TEST(Frame, LongCertificatesNeedNoDeepRecursion) {
  // 20000 negations in a row: the automata are built from the first premise upwards on demand.
  const Signature sig = signature_of({{"a", 0}});
  // The empty conjunction is true and needs no premise, so it can start the chain.
  std::vector<Step> steps{st(0, IAnd({}), fTrue())};
  Formula f = fTrue();
  for (int i = 1; i <= 20000; ++i) {
    // Wrapped before the push, so step i concludes the negation of what step i - 1 concluded, as
    // INot(i - 1) requires.
    f = FNot(f);
    steps.push_back(st(i, INot(i - 1), f));
  }
  // 20000 is even, so the negations cancel out and the last formula is true again, which matches
  // Nonempty. An odd count would need Emptya and answer false.
  EXPECT_EQ(check_certificate_string(sig, {}, true, f, steps, Nonempty, 20000),
            std::optional<bool>(true));
}

} // namespace
} // namespace quorlin::zep::test
