// The direct certificate reader against the grammar: it reads every form the grammar reads, with
// the grammar's value, and hands every text it is not sure of to the grammar, which then gives
// the value or the exact error.
#include "support.hpp"

#include "src/certificate/fast.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorlin::readers::cert::test {
namespace {

using namespace quorlin::model;

// The grammar alone, without the direct reader in front.
parsing::Result<Certificate> grammarRead(std::string_view text) {
  return read(certificate(), text);
}

std::string outcome(const parsing::Result<Certificate>& r) {
  return r ? "ok " + render(r.value()) : "error " + parsing::renderParseError(r.error());
}

// Every keyword and every spelling of a token, in steps the direct reader must take itself.
TEST(DirectCertificateReader, ReadsEveryFormWithTheGrammarsValue) {
  const std::vector<std::string> steps = {
      // inferences
      "(0 (rr1 (terms) 0) (rr1 (terms) 0))",
      "(1 (rr2 (equality) 1 2) (rr2 (equality) 1 2) (size 1 2 3))",
      "(2 (and ()) (and ()))",
      "(3 (and (1 2 3)) (or ((true) (false))))",
      "(4 (or (4)) (not (true)))",
      "(5 (not 7) (forall (false)))",
      "(6 (exists 8) (exists (true)))",
      "(7 (rename 3 ()) (extend-sig 3 (true)))",
      "(8 (rename 3 (1 0)) (restrict (true) (0 2)))",
      "(9 (nnf 9) (true) (size 4 5 6) (size 7 8 9))",
      "(10 (replace distrib-and-or (0 1) 4) (true))",
      "(11 (replace distrib-or-and(2)5) (true))",
      // RR1 relations
      "(12 (not 0) (rr1 (nf (0 1-)) 3))",
      "(13 (not 0) (rr1 (inf (step (0))) 0))",
      "(14 (not 0) (rr1 (proj 1 (equality)) 0))",
      "(15 (not 0) (rr1 (proj 2(equality)) 0))",
      "(16 (not 0) (rr1 (union (terms) (nf (2))) 0))",
      "(17 (not 0) (rr1 (inter (terms) (terms)) 0))",
      "(18 (not 0) (rr1 (diff (terms) (terms)) 0))",
      "(19 (not 0) (rr1 (fin (step (0))) 0))",
      // RR2 relations
      "(20 (not 0) (rr2 (id (terms)) 0 1))",
      "(21 (not 0) (rr2 (product (terms) (nf (0))) 0 1))",
      "(22 (not 0) (rr2 (inverse (equality)) 0 1))",
      "(23 (not 0) (rr2 (union (equality) (step (1))) 0 1))",
      "(24 (not 0) (rr2 (inter (equality) (equality)) 0 1))",
      "(25 (not 0) (rr2 (diff (equality) (equality)) 0 1))",
      "(26 (not 0) (rr2 (comp (equality) (equality)) 0 1))",
      "(27 (not 0) (rr2 (reflcl (equality)) 0 1))",
      "(28 (and ()) (and ((rr2 (step (0)) 0 1) (rr2 (step= (0)) 0 1) (rr2 (step+ (0)) 0 1)"
      " (rr2 (step* (0)) 0 1) (rr2 (step! (0)) 0 1) (rr2 (stepsnf (0)) 0 1)"
      " (rr2 (parallel-step (0)) 0 1) (rr2 (root-step (0)) 0 1) (rr2 (root-step= (0)) 0 1)"
      " (rr2 (root-step+ (0)) 0 1) (rr2 (root-step* (0)) 0 1) (rr2 (non-root-step (0)) 0 1)"
      " (rr2 (non-root-step= (0)) 0 1) (rr2 (non-root-step+ (0)) 0 1)"
      " (rr2 (non-root-step* (0)) 0 1) (rr2 (meet (0 1-)) 0 1) (rr2 (join (1- 0)) 0 1))))",
      // GTT relations and every spelling of positions and extents; a position may touch its
      // extent
      "(29 (not 0) (and ((rr2 (gtt (root-step (0)) e 1) 0 1) (rr2 (gtt (root-step (0)) root single)"
      " 0 1) (rr2 (gtt (root-step (0)) >= >=) 0 1) (rr2 (gtt (root-step (0)) > parallel) 0 1)"
      " (rr2 (gtt (root-step (0)) non-root >) 0 1) (rr2 (gtt (root-step (0)) any strictparallel)"
      " 0 1) (rr2 (gtt (root-step (0)) e1) 0 1) (rr2 (gtt (root-step (0)) rootsingle) 0 1)"
      " (rr2 (gtt (root-step (0)) >>=) 0 1) (rr2 (gtt (root-step (0)) >=>) 0 1))))",
      "(30 (not 0) (rr2 (gtt (inverse (aunion (atc (root-step (0))) (gtc (gstep+ (1- 2))))) e 1)"
      " 0 1))",
      "(31 (not 0) (rr2 (gtt (acomp (gcomp (root-step (0)) (root-step (1))) (root-step (2)))"
      " any >=) 0 1))",
      // numbers: leading zeros, the largest, a "-" apart from white space, no white space at all
      "(0032 (not 9223372036854775807) (rr1 (nf (0 1- 2 3-)) 00))",
      "(33(not 0)(rr1(nf(0-1))0)(size 1 2 3))",
      "\t(34\f(not\v0)\r\n(true)\n)",
      // a relation inferred and then stated, again, nearly again, and inside other formulas
      "(35 (rr2 (comp (inverse (step (0))) (join (0 1-))) 0 1)"
      " (rr2 (comp (inverse (step (0))) (join (0 1-)))1 0))",
      "(36 (rr1 (nf (0)) 0) (rr1 (nf (0 1)) 0))",
      "(37 (rr2 (step (0)) 0 1) (and ((rr2 (step (0)) 0 1) (not (rr2 (step (0))0 1)))))",
      "(38 (rr1 (nf (0)) 0) (rr2 (id (nf (0))) 0 0))",
  };
  std::string all;
  for (const std::string& s : steps) {
    const std::string one = s + " (empty 0)";
    std::optional<Certificate> direct = readCertificateDirect(one);
    parsing::Result<Certificate> grammar = grammarRead(one);
    ASSERT_TRUE(grammar.ok()) << one << "\n" << parsing::renderParseError(grammar.error());
    ASSERT_TRUE(direct.has_value()) << one;
    EXPECT_TRUE(*direct == grammar.value())
        << one << "\n  direct:  " << render(*direct) << "\n  grammar: " << render(grammar.value());
    all += s + "\n";
  }
  all += "(nonempty 38)\n";
  std::optional<Certificate> direct = readCertificateDirect(all);
  ASSERT_TRUE(direct.has_value());
  EXPECT_TRUE(*direct == grammarRead(all).value());
  EXPECT_EQ(direct->steps().size(), steps.size());
}

// A step that infers a relation atom states the same relation again; the formula holds the
// inference's relation, not a copy.
TEST(DirectCertificateReader, TheFormulaSharesTheInferencesRelation) {
  const std::string text = "(0 (rr2 (comp (step (0)) (join (1-))) 0 1)\n"
                           "   (rr2 (comp (step (0)) (join (1-))) 0 1))\n"
                           "(1 (rr1 (nf (0)) 0) (rr1 (nf (0)) 3))\n"
                           "(empty 1)";
  std::optional<Certificate> c = readCertificateDirect(text);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(*c == grammarRead(text).value());
  const auto& steps = c->steps();
  EXPECT_EQ(steps[0].inference.get<inference::IRR2>().r.identity(),
            steps[0].formula.get<formula::FRR2>().r.identity());
  EXPECT_EQ(steps[1].inference.get<inference::IRR1>().s.identity(),
            steps[1].formula.get<formula::FRR1>().s.identity());
}

// Texts the direct reader must decline; the reader as a whole then answers what the grammar
// answers, value or error.
TEST(DirectCertificateReader, HandsDoubtfulTextsToTheGrammar) {
  auto nestedNots = [](std::size_t depth) {
    std::string text = "(0 (not 0) ";
    for (std::size_t i = 0; i < depth; ++i)
      text += "(not ";
    text += "(true)" + std::string(depth, ')');
    return text + ") (empty 0)";
  };
  auto nestedInverses = [](std::size_t depth) {
    std::string text = "(0 (not 0) (rr2 ";
    for (std::size_t i = 0; i < depth; ++i)
      text += "(inverse ";
    text += "(equality)" + std::string(depth, ')');
    return text + " 0 1)) (empty 0)";
  };
  struct Case {
    std::string name;
    std::string text;
    bool valid; // whether the grammar reads it
  };
  const std::vector<Case> cases = {
      {"nesting beyond the direct reader's limit", nestedNots(fastNestingLimit + 1), true},
      {"relations nested beyond it", nestedInverses(fastNestingLimit + 5), true},
      {"a number beyond 2^63 - 1", "(empty 9223372036854775808)", false},
      {"a huge number in a step", "(0 (not 0) (rr1 (nf (99999999999999999999)) 0)) (empty 0)",
       false},
      {"a no-break space between forms", "(0 (not 0)\u00A0(true)) (empty 0)", true},
      {"an em space behind a keyword", "(0 (not\u20030) (true)) (empty 0)", true},
      {"a no-break space behind the claim", "(empty 0)\u00A0", true},
      {"a non-ASCII letter in a number's place", "(0 (not \u00E9) (true)) (empty 0)", false},
      {"a non-ASCII letter in a keyword", "(0 (n\u00F6t 0) (true)) (empty 0)", false},
      {"text behind the claim", "(empty 0) x", false},
      {"a second claim", "(empty 0) (empty 0)", false},
      {"no claim", "(0 (not 0) (true))", false},
      {"an unknown keyword", "(0 (nor 0) (true)) (empty 0)", false},
      {"a keyword at the end of the text", "(0 (not", false},
      {"a partial position word", "(0 (not 0) (rr2 (gtt (root-step (0)) ro 1) 0 1)) (empty 0)",
       false},
      {"a form where a size form must be", "(0 (not 0) (true) (true)) (empty 0)", false},
      {"an empty list of systems", "(0 (not 0) (rr1 (nf ()) 0)) (empty 0)", false},
      {"a \"-\" apart from its number", "(0 (not 0) (rr1 (nf (0 -)) 0)) (empty 0)", false},
      {"a projection index 3", "(0 (not 0) (rr1 (proj 3 (equality)) 0)) (empty 0)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readCertificateDirect(c.text).has_value()) << c.text;
    const parsing::Result<Certificate> grammar = grammarRead(c.text);
    EXPECT_EQ(grammar.ok(), c.valid) << outcome(grammar);
    EXPECT_EQ(outcome(parseCertificateText(c.text)), outcome(grammar));
  }
  // Within the limit the direct reader takes the text itself.
  const std::string deep = nestedNots(fastNestingLimit - 10);
  std::optional<Certificate> direct = readCertificateDirect(deep);
  ASSERT_TRUE(direct.has_value());
  EXPECT_TRUE(*direct == grammarRead(deep).value());
}

} // namespace
} // namespace quorlin::readers::cert::test
