// Deeply nested and heavily shared values: equality, order, rendering and
// destruction must neither overflow the stack nor unfold shared sub-values.
#include "src/formula/model/model.hpp"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace quorlin::model {
namespace {

constexpr int kDepth = 1000000;

Formula notChain(int depth, Formula leaf) {
  Formula f = std::move(leaf);
  for (int i = 0; i < depth; ++i)
    f = FNot(std::move(f));
  return f;
}

// Alternates formula, list and relation nesting, so every kind of field is on
// the path: FAnd [FExists (FRR1 (R1Inf (R2Inv ... R2Eq)) 0), ...].
Formula mixedChain(int depth, RR2_rel bottom) {
  RR2_rel r = std::move(bottom);
  for (int i = 0; i < depth; ++i)
    r = i % 2 == 0 ? R2Inv(std::move(r)) : R2Diag(R1Inf(r));
  Formula f = FRR2(r, 0, 1);
  for (int i = 0; i < depth; ++i)
    f = i % 2 == 0 ? FAnd({FTrue, std::move(f)}) : FExists(f);
  return f;
}

TEST(ModelDeep, MillionDeepFormulasCompareRenderAndFree) {
  Formula a = notChain(kDepth, FTrue);
  Formula b = notChain(kDepth, FTrue);
  Formula c = notChain(kDepth, FFalse);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(compare(a, b) == 0);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(c > b);
  std::string text = render(a);
  // "FNot " once, "(FNot " below it, "FTrue" and the closing parentheses.
  EXPECT_EQ(text.size(), std::size_t{kDepth} * 7 + 3);
  EXPECT_EQ(text.substr(0, 12), "FNot (FNot (");
  EXPECT_EQ(text.substr(text.size() - (kDepth - 1) - 5, 8), "FTrue)))");
  // a, b and c are freed on leaving the scope.
}

TEST(ModelDeep, MillionDeepMixedNestingComparesAndFrees) {
  Formula a = mixedChain(kDepth, R2Eq);
  Formula b = mixedChain(kDepth, R2Eq);
  Formula c = mixedChain(kDepth, R2Step({}));
  EXPECT_EQ(a, b);
  EXPECT_LT(a, c);
  EXPECT_GT(c, a);
  std::string text;
  renderPrec(11, c, text);
  EXPECT_EQ(text.substr(0, 13), "(FExists (FAn");
}

TEST(ModelDeep, DeepValueSurvivesWhileAnyHandleRemains) {
  Formula inner = notChain(kDepth, FTrue);
  Formula keep = inner.get<formula::FNot>().f; // a sub-value shared with the outer chain
  inner = FTrue;                               // frees the top node only
  EXPECT_EQ(keep, notChain(kDepth - 1, FTrue));
}

// fIff puts each argument in twice: k levels read as a tree of 2^k leaves.
Formula iffChain(int k, Formula leaf) {
  Formula f = std::move(leaf);
  for (int i = 0; i < k; ++i)
    f = fIff(f, FRR1(R1Terms, i));
  return f;
}

RR2_rel r2IffChain(int k) {
  RR2_rel r = R2Eq;
  for (int i = 0; i < k; ++i)
    r = r2Iff(r, R2Step({Fwd(i)}));
  return r;
}

TEST(ModelDeep, SharedChainsCompareInLinearTime) {
  // 2^200 leaves each way: unfolding would never finish.
  Formula a = iffChain(200, FTrue);
  Formula b = iffChain(200, FTrue);
  Formula c = iffChain(200, FFalse);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_LT(a, c);
  EXPECT_GT(c, b);
  EXPECT_EQ(r2IffChain(200), r2IffChain(200));
  EXPECT_NE(r2IffChain(200), r2IffChain(199));
  // The walk reaches R2Eq (position 9) against R2Inter (position 6).
  EXPECT_GT(r2IffChain(199), r2IffChain(200));
}

TEST(ModelDeep, SharedChainRendersItsFullText) {
  Formula a = iffChain(3, FTrue);
  std::string text = render(a);
  std::size_t leaves = 0;
  for (std::size_t p = text.find("FTrue"); p != std::string::npos; p = text.find("FTrue", p + 1))
    ++leaves;
  EXPECT_EQ(leaves, 8u);
}

} // namespace
} // namespace quorlin::model
