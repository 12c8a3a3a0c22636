// The differential harness on fixed cases: the reproductions of known faults (a table) and every
// case stored in tests/fuzz/differential/ (the form differential_run prints). Each must replay
// with no finding: dense and reference verdicts, both claims, both derivations and the
// brute-force truth agree. The seed ranges run as ctest entries of differential_run.
#include "fuzz/differential.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorlin::fuzz {
namespace {

namespace fs = std::filesystem;

std::string findingsText(const DifferentialReport& r) {
  std::string s;
  for (const std::string& f : r.findings)
    s += "  " + f + "\n";
  return s;
}

void expectNoFinding(const DifferentialCase& c) {
  DifferentialReport r = checkDifferentialCase(c);
  EXPECT_TRUE(r.findings.empty()) << renderCase(c) << findingsText(r);
  EXPECT_GT(r.runs, 0u);
}

const std::string ab = "(VAR x)\n(RULES a -> b)\n";
const std::string gaf = "(VAR x)\n(RULES\n  g(a) -> g(b)\n  g(a) -> f(a)\n  x -> f(a)\n)\n";

struct Regression {
  const char* name;
  const char* formula;
  const std::string* system;
  int truth; // 1 true, 0 false, -1 unknown
};

// The conjunction fault on the shapes it was reported on, near shapes that must hold, and cases
// that keep the brute force honest.
const Regression regressions[] = {
    {"TwoNormalFormsApart", "exists x, y (NF(x) & NF(y) & ~x = y)", &ab, 0},
    {"NormalFormsEqualForall", "forall x, y ((NF(x) & NF(y)) => x = y)", &ab, 1},
    {"NormalFormsNotReducing", "exists x, y (NF(x) & NF(y) & ~x ->* y)", &ab, 0},
    {"NormalFormsNotConvertible", "exists x, y (NF(x) & NF(y) & ~x <->* y)", &ab, 0},
    {"NormalFormUnlinkedBySteps", "exists x, y (NF(x) & ~(x = y) & ~(x <- y))", &ab, 0},
    {"RootStepAndNonRootStepNotJoinable", "exists x, y (x ->e x & y ->be= y & ~x join y)", &gaf,
     -1},
    {"LinkedNormalFormsTrue", "exists x, y (NF(x) & ~NF(y) & ~x = y)", &ab, 1},
    // "!<-" ends in a normal form of the reversed rules (a, here), not of the rules: the brute
    // force once read it as the inverse of "->!".
    {"BackwardNormalFormOfReversedRules", "exists x, y (y !<- x & ~NF(x))", &ab, 1},
    {"NegatedSetAndLinkingStep", "exists x, y (NF(y) & ~NF(x) & ~x -> y)", &ab, 0},
};

void PrintTo(const Regression& r, std::ostream* out) { *out << r.name; }

class DifferentialRegression : public ::testing::TestWithParam<Regression> {};

TEST_P(DifferentialRegression, NoFinding) {
  const Regression& r = GetParam();
  // Several varied derivations: the fault depended on how the conjunction was derived.
  for (std::uint64_t variation : {1u, 2u, 3u, 4u}) {
    DifferentialCase c;
    c.formula = r.formula;
    c.systems = {*r.system};
    c.variation = variation;
    if (r.truth >= 0) c.truth = r.truth == 1;
    SCOPED_TRACE(variation);
    expectNoFinding(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DifferentialRegression, ::testing::ValuesIn(regressions),
                         [](const auto& param) { return std::string(param.param.name); });

// The verdict once depended on the derivation: the conjunction of TwoNormalFormsApart derived
// through a disjunction of its negated members and a normal-form step, before the two exists
// steps, flipped the verdict. The first variation that derives it so is taken.
TEST(DifferentialRegressionDerivation, ConjunctionThroughOrAndNormalForm) {
  DifferentialCase c;
  c.formula = "exists x, y (NF(x) & NF(y) & ~x = y)";
  c.systems = {ab};
  c.truth = false;
  for (c.variation = 1; c.variation < 200; ++c.variation) {
    DifferentialReport r = checkDifferentialCase(c);
    const std::string& v = r.variedCertificate;
    const std::size_t orStep = v.find("(or (");
    if (orStep == std::string::npos || v.find("(nnf ", orStep) == std::string::npos) continue;
    expectNoFinding(c);
    return;
  }
  FAIL() << "no variation derives the conjunction through or and nnf";
}

// Every stored case replays without a finding.
TEST(DifferentialStored, Replay) {
  fs::path root = fs::path(QUORLIN_SOURCE_DIR) / "tests/fuzz/differential";
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".case") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<DifferentialCase> c = parseCase(text);
    ASSERT_TRUE(c.has_value());
    DifferentialReport r = checkDifferentialCase(*c);
    EXPECT_TRUE(r.findings.empty()) << findingsText(r);
  }
}

// The stored form reads back as written, and a seed always stands for the same case.
TEST(DifferentialCaseForm, RoundTripAndDeterminism) {
  for (std::uint64_t seed : {0u, 7u, 1234u}) {
    std::vector<std::uint8_t> bytes = seedBytes(seed);
    DifferentialCase c = generateDifferentialCase(bytes.data(), bytes.size());
    DifferentialCase again = generateDifferentialCase(bytes.data(), bytes.size());
    EXPECT_EQ(renderCase(c), renderCase(again));
    std::optional<DifferentialCase> back = parseCase(renderCase(c) + "%% certificate\n(0 x)\n");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(renderCase(*back), renderCase(c));
  }
  EXPECT_FALSE(parseCase("variation: 1\n%% system\n(RULES a -> b)\n").has_value());
}

} // namespace
} // namespace quorlin::fuzz
