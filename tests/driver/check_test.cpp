/*
 * Tests how parsed rewrite systems, a formula and a certificate are turned into the checker's
 * inputs. Several tests parse system texts, read a formula against the rules of those same systems
 * and pass both to checkerInputs, then inspect the signature, rule sets and formula that come out.
 * Others call the helpers for fresh constants, extension removal and set insertion directly. One
 * shared certificate without steps serves throughout, since the checker itself is not run.
 */
#include "driver/check.hpp"

#include "base/fatal.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"
#include "tests/checker/values/symbol_text.hpp"

#include <gtest/gtest.h>

namespace quorlin::driver {
namespace {

namespace M = quorlin::model;
namespace Z = quorlin::zep;

// One text may yield several problems. They are appended in file order, and that order gives the
// systems their positions.
std::vector<readers::Problem> systems(const std::vector<std::u32string>& files) {
  std::vector<readers::Problem> out;
  for (const std::u32string& f : files)
    for (readers::Problem& p : readers::parseProblemText("t.trs", f))
      out.push_back(std::move(p));
  return out;
}

// The extension passed to the parser is computed from the rules in ps, so give checkerInputs the
// same systems. A parse error becomes an exception carrying the rendered message, which fails the
// test.
CertifiableFormula formula(const std::vector<readers::Problem>& ps, const std::string& text) {
  auto r = notation::parseCertifiableFormula(readers::neededExtension(allRules(ps)), text);
  if (!r) throw std::runtime_error(parsing::renderParseError(r.error()));
  return r.value();
}

const M::Certificate emptyCertificate({}, M::Empty, -1);

// Listing the set in sorted order makes the result deterministic, so tests may look at its front
// and back.
std::vector<std::pair<std::string, Nat>> entries(const Z::Signature& sig) {
  std::vector<std::pair<std::string, Nat>> out;
  for (const Z::Signature_entry& e : sorted_list_of_set(sig))
    out.emplace_back(to_utf8(e.first), e.second);
  return out;
}

// Fresh names count up from c0, skip names in the list or in the taken set, and go before the
// unchanged list.
TEST(DriverSignature, FreshConstantsSkipTakenNames) {
  struct Case {
    std::int64_t n;
    SignatureList list;
    std::set<std::string> taken;
    SignatureList expected;
  };
  // In the first case c0 is skipped although its number is 3, because the name alone counts; c2 is
  // skipped too, leaving c1 and c3. Names are case-sensitive, a count of zero or below adds
  // nothing, and c10 follows c9 because the counter is numeric.
  const std::vector<Case> cases = {
      {2, {{"c0", 3}, {"c2", 0}}, {}, {{"c1", 0}, {"c3", 0}, {"c0", 3}, {"c2", 0}}},
      {1, {{"C0", 0}}, {}, {{"c0", 0}, {"C0", 0}}},
      {0, {{"f", 1}}, {}, {{"f", 1}}},
      {-3, {{"f", 1}}, {}, {{"f", 1}}},
      {2, {}, {"c0", "c1", "c3"}, {{"c2", 0}, {"c4", 0}}},
      {12,
       {},
       {},
       {{"c0", 0},
        {"c1", 0},
        {"c2", 0},
        {"c3", 0},
        {"c4", 0},
        {"c5", 0},
        {"c6", 0},
        {"c7", 0},
        {"c8", 0},
        {"c9", 0},
        {"c10", 0},
        {"c11", 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extendSig(c.n, c.list, c.taken), c.expected) << c.n;
}

TEST(DriverSignature, EntriesFromEverySystemOnceInOrder) {
  auto ps = systems({U"(SIG (f 1) (g 0) (f 1)) (RULES f(g) -> g)",
                     U"(SIG (f 2) (\u00E1 0) (ba 0) (b 0)) (RULES b -> ba)",
                     U"(VAR x) (RULES h(x) -> x)"});
  // The repeated (f 1) appears once, while f with 1 and f with 2 are separate entries. The third
  // system declares no signature, so h comes from its rule. Sorting by code point puts U+00E1
  // after the ASCII letters.
  EXPECT_EQ(
      signatureList(ps),
      (SignatureList{{"b", 0}, {"ba", 0}, {"f", 1}, {"f", 2}, {"g", 0}, {"h", 1}, {"\u00E1", 0}}));
  CheckerInputs in = checkerInputs(ps, true, formula(ps, "forall x (x -> x)"), emptyCertificate);
  EXPECT_EQ(card(in.signature), 7u);
  EXPECT_EQ(entries(in.signature).front(), (std::pair<std::string, Nat>("b", 0)));
  EXPECT_EQ(entries(in.signature).back(), (std::pair<std::string, Nat>("\u00E1", 0)));
}

TEST(DriverSignature, RuleSetsPerSystem) {
  const std::u32string file = U"(VAR x) (RULES f(x) -> x f(x) -> x g(x) -> f(x))";
  auto ps = systems({file, file});
  CheckerInputs in = checkerInputs(ps, false, formula(ps, "forall x (x -> x)"), emptyCertificate);
  ASSERT_EQ(in.systems.size(), 2u);
  // The text has three rules, but the repeated f(x) -> x collapses in the set. The same text given
  // twice still makes two systems.
  EXPECT_EQ(card(in.systems[0]), 2u);
  EXPECT_EQ(in.systems[0], in.systems[1]);
  Z::Term<> x = Z::Var(Z::Symbol(U"x"));
  Z::Term<> fx = Z::Fun(Z::Symbol(U"f"), {x});
  EXPECT_TRUE(member(Z::Trs_rule(fx, x), in.systems[0]));
  EXPECT_TRUE(member(Z::Trs_rule(Z::Fun(Z::Symbol(U"g"), {x}), fx), in.systems[0]));
  EXPECT_FALSE(in.answer);
  // The certificate carries index -1, which arrives here as 0.
  EXPECT_EQ(in.concludingIndex, Nat(0));
  EXPECT_EQ(in.claim, Z::Emptya);
}

// A property's fresh constants skip the names of rule symbols as well: here the rules use c0
// without declaring it, and a fresh c0 would have made the checker accept the rule.
TEST(DriverSignature, PropertyFreshConstantsAvoidRuleSymbols) {
  auto ps = systems({U"(VAR x) (SIG (f 2)) (RULES f(x, x) -> c0)"});
  CertifiableFormula cr = formula(ps, "CR");
  ASSERT_TRUE(std::holds_alternative<notation::PropertyReading>(cr));
  CheckerInputs in = checkerInputs(ps, true, cr, emptyCertificate);
  // The declared signature holds only f, so the undeclared c0 stays out of it. The two constants
  // needed for CR then become c1 and c2, as c0 is taken by a rule.
  EXPECT_EQ(entries(in.signature),
            (std::vector<std::pair<std::string, Nat>>{{"c1", 0}, {"c2", 0}, {"f", 2}}));
  // The formula is the property's template without its outer extension.
  EXPECT_EQ(in.formula.alt(), Z::Formula_alt::FForall);

  // A ground system needs no fresh constant; a plain formula never extends.
  auto ground = systems({U"(RULES a -> b)"});
  EXPECT_EQ(card(checkerInputs(ground, true, formula(ground, "CR"), emptyCertificate).signature),
            2u);
  EXPECT_EQ(card(checkerInputs(ps, true, formula(ps, "GCR"), emptyCertificate).signature), 1u);
}

TEST(DriverSignature, OuterExtensionIsRemovedOnceOnly) {
  M::Formula inner = M::FExtendSig(M::FTrue, 1);
  // Only the outer extension by 2 goes; the inner extension by 1 is left in place.
  EXPECT_EQ(stripOuterExtension(M::FExtendSig(inner, 2)), inner);
  EXPECT_EQ(stripOuterExtension(M::FTrue), M::FTrue);

  auto ps = systems({U"(RULES a -> b)"});
  CertifiableFormula nested =
      notation::PropertyReading{readers::Property::CR, M::FExtendSig(inner, 2)};
  // Stripping a property's formula once still leaves an extension, which is fatal.
  EXPECT_THROW(checkerInputs(ps, true, nested, emptyCertificate), FatalError);
  CertifiableFormula plain = M::FExtendSig(M::FTrue, 0);
  // A plain formula is not stripped at all, so even an extension by 0 constants is fatal.
  EXPECT_THROW(checkerInputs(ps, true, plain, emptyCertificate), FatalError);
  CertifiableFormula once = notation::PropertyReading{readers::Property::CR, inner};
  EXPECT_EQ(checkerInputs(ps, true, once, emptyCertificate).formula, Z::fTrue());
}

TEST(DriverSignature, InsertionHelpers) {
  Z::Signature_entry e{Z::Symbol(U"a"), 0};
  // Inserting an entry that is already there leaves the set unchanged, so callers need not check
  // for duplicates first.
  Z::Signature s = insertSignatureEntry(e, insertSignatureEntry(e, Z::Signature()));
  EXPECT_EQ(card(s), 1u);
  Z::Trs_rule r{Z::Fun(Z::Symbol(U"a"), {}), Z::Fun(Z::Symbol(U"b"), {})};
  EXPECT_EQ(card(insertRule(r, insertRule(r, FSet<Z::Trs_rule>()))), 1u);
}

} // namespace
} // namespace quorlin::driver
