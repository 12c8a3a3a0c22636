// The notation's example formulas and malformed inputs with their expected
// values or error texts, shared by every test that reads the notation: the
// run entries' tests check the expectations, the generic grammar's tests
// check that its parsers give the same answers on the same texts.
#pragma once

#include "src/formula/notation/notation.hpp"
#include "src/formula/notation/templates.hpp"

#include <cctype>
#include <string>
#include <vector>

namespace quorlin::notation::cases {

using namespace quorlin::model;

// A distinct count per property, so that a result shows whose count it took.
inline Int distinctCount(Property p) {
  // The counts run from 10 to 16 and stay clear of 2, the count seen for CR in the Prime case and
  // for the diamond form under Distinct. A 2 in a result therefore cannot have come from here.
  switch (p) {
  case Property::COM:
    return 10;
  case Property::CR:
    return 11;
  case Property::WCR:
    return 12;
  case Property::SCR:
    return 13;
  case Property::UNC:
    return 14;
  case Property::UNR:
    return 15;
  case Property::NFP:
    return 16;
  }
  // Reached for a value outside the enumerators; the switch has no default, so a compiler can
  // still warn about a property that was left out.
  return -1;
}

// The entry a case runs through: parseFormulaPrime, parseFormula under
// `distinctCount`, parseCertifiableFormula under `distinctCount`.
enum class Entry { Prime, Distinct, Certifiable };

// One run and its exact outcome. Success and failure share one string, so a case has no flag for
// them: an error is known by its text, which opens with "<formula>" in quotes.
struct Case {
  Entry entry;
  std::string text;
  std::string expected; // the rendered value, or the rendered parse error
};

inline constexpr Entry P = Entry::Prime;
inline constexpr Entry D = Entry::Distinct;
inline constexpr Entry C = Entry::Certifiable;

// Atoms of a formula over one bound variable x, written A to D in the
// expected values below; `expand` puts their renderings in, parenthesised
// where they stand as a constructor's field.
inline const char* const atomText[] = {"x -> x", "x <- x", "x = x", "x ->* x"};
// Runs parallel to `atomText`: A is entry 0 of both arrays and D is entry 3, so a change to one
// needs the same change in the other. Both indices are 0 because the one bound variable x is the
// innermost.
inline const char* const atomValue[] = {"FRR2 (R2Step [Fwd 0]) 0 0", "FRR2 (R2Step [Bwd 0]) 0 0",
                                        "FRR2 R2Eq 0 0", "FRR2 (R2StepsEq [Fwd 0]) 0 0"};

// Writes an expected value in short form and fills in the atoms: "FNot A" becomes "FNot (FRR2
// (R2Step [Fwd 0]) 0 0)", while in "FOr [A,B]" both renderings go in without parentheses, as list
// elements are rendered bare.
inline std::string expand(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A letter counts as an atom when neither neighbour is a letter. Without this test the "A" in
    // "FAnd" would be replaced as well; there the "n" behind it rules it out.
    bool atom = c >= 'A' && c <= 'D' &&
                (i + 1 == pattern.size() || !std::isalpha(pattern[i + 1])) &&
                (i == 0 || !std::isalpha(pattern[i - 1]));
    if (!atom) {
      out += c;
      continue;
    }
    // In the patterns a space stands in front of a constructor's field, while list elements follow
    // "[" or "," and a parenthesised atom would follow "(". A space put behind a comma would
    // therefore add parentheses that the rendering lacks.
    bool field = i > 0 && pattern[i - 1] == ' ';
    out += field ? "(" + std::string(atomValue[c - 'A']) + ")" : atomValue[c - 'A'];
  }
  return out;
}

// Builds the input that belongs to a short form: "A & B" becomes "forall x (x -> x & x <- x)". The
// quantifier is needed because a formula with a free variable is refused.
inline std::string atoms(const std::string& pattern) {
  std::string out = "forall x (";
  for (char c : pattern) {
    // Unlike `expand`, this replaces the letters wherever they stand. That works as long as the
    // patterns hold connectives and atoms alone; a property word such as CR would lose its C.
    if (c >= 'A' && c <= 'D')
      out += atomText[c - 'A'];
    else
      out += c;
  }
  return out + ")";
}

// Connectives over the atoms A to D, read under one quantifier.
inline std::vector<Case> connectivesPrecedenceFoldsAndSpellingsCases() {
  // Both fields use the same letters, `formula` filled in by `atoms` and `value` by `expand`, so
  // that one row reads as source and result side by side.
  struct Connective {
    const char* formula; // over the atoms A to D
    const char* value;   // under the quantifier
  };
  // "&" binds tighter than "|", then come "=>" and "<=>". An implication turns into an FOr with
  // the left side negated and groups to the right, so "A => B => C" nests in its second half. An
  // equivalence turns into an FAnd of both directions and groups to the right too. Runs of "&" or
  // "|" make one flat list, but parentheses keep their own: "A & (B & C)" has an FAnd inside an
  // FAnd.
  const std::vector<Connective> connectives = {
      {"A", "A"},
      {"((A))", "A"},
      {"A & B | C & D", "FOr [FAnd [A,B],FAnd [C,D]]"},
      {"A | B => C", "FOr [FNot (FOr [A,B]),C]"},
      {"A => B | C", "FOr [FNot A,FOr [B,C]]"},
      {"A => B => C", "FOr [FNot A,FOr [FNot B,C]]"},
      {"A ⇒ B => C", "FOr [FNot A,FOr [FNot B,C]]"},
      {"A <=> B", "FAnd [FOr [FNot A,B],FOr [FNot B,A]]"},
      {"A => B <=> C => D", "FAnd [FOr [FNot (FOr [FNot A,B]),FOr [FNot C,D]],"
                            "FOr [FNot (FOr [FNot C,D]),FOr [FNot A,B]]]"},
      {"A ⇔ B <=> C", "FAnd [FOr [FNot A,FAnd [FOr [FNot B,C],FOr [FNot C,B]]],"
                      "FOr [FNot (FAnd [FOr [FNot B,C],FOr [FNot C,B]]),A]]"},
      {"~~A", "FNot (FNot A)"},
      {"¬~A", "FNot (FNot A)"},
      {"~(A & B)", "FNot (FAnd [A,B])"},
      {"~A & B", "FAnd [FNot A,B]"},
      {"A & (B & C)", "FAnd [A,FAnd [B,C]]"},
      {"(A & B) & C", "FAnd [FAnd [A,B],C]"},
      {"A & B ∧ C", "FAnd [A,B,C]"},
      {"A ∨ B | C", "FOr [A,B,C]"},
  };
  // The outer parentheses come from here and not from `expand`, which leaves a lone "A" bare
  // because no space stands in front of it.
  std::vector<Case> out;
  for (const Connective& c : connectives)
    out.push_back({P, atoms(c.formula), "FForall (" + expand(c.value) + ")"});
  return out;
}

// Names become indices that count quantifiers outwards from the place of use, 0 being the
// innermost. In "forall x, y (x -> y)" the list opens two quantifiers, y is the inner one, and the
// atom gets 1 0.
inline std::vector<Case> quantifiersNamesResolveToIndicesCases() {
  // A repeated name means the innermost binding: "exists x, x (x = x)" gives 0 0. A binding ends
  // with its parentheses, so in the "&" case the second "forall y" starts again at 0. Blanks are
  // optional where the words can be told apart without them: "forallx" is the quantifier followed
  // by the name x. White space around the whole formula is skipped.
  return {
      {P, "forall x (x -> x)", "FForall (FRR2 (R2Step [Fwd 0]) 0 0)"},
      {P, "forall x, y (x -> y)", "FForall (FForall (FRR2 (R2Step [Fwd 0]) 1 0))"},
      {P, "forall x (exists y (x ->* y))", "FForall (FExists (FRR2 (R2StepsEq [Fwd 0]) 1 0))"},
      {P, "exists x, x (x = x)", "FExists (FExists (FRR2 R2Eq 0 0))"},
      {P, "forall x (exists x (x -> y))",
       "\"<formula>\" (line 1, column 26):\nunexpected variable `y': closed formula expected"},
      {P, "forall x (exists x (x -> x))", "FForall (FExists (FRR2 (R2Step [Fwd 0]) 0 0))"},
      {P, "forall x, y (x -> x)", "FForall (FForall (FRR2 (R2Step [Fwd 0]) 1 1))"},
      {P, "∀x(x->x)", "FForall (FRR2 (R2Step [Fwd 0]) 0 0)"},
      {P, "forallx (x -> x)", "FForall (FRR2 (R2Step [Fwd 0]) 0 0)"},
      {P, "∃ α2, x² (α2 ↔* x²)", "FExists (FExists (FRR2 (R2StepsEq [Fwd 0,Bwd 0]) 1 0))"},
      {P, "forall x (forall y (x -> y)) & forall y (y -> y)",
       "FAnd [FForall (FForall (FRR2 (R2Step [Fwd 0]) 1 0)),FForall (FRR2 (R2Step [Fwd 0]) 0 0)]"},
      {P, "\n forall x (x -> x)\n\t", "FForall (FRR2 (R2Step [Fwd 0]) 0 0)"},
  };
}

// A name that is not bound is reported at its own start, as soon as it has been read. This is why
// "true" complains about a variable and not about a missing relation: there is no such constant,
// so the word is taken as a name.
inline std::vector<Case> quantifiersErrorsCases() {
  // Case counts in names, so X is not x. After the quantifier's names a "," or "(" must follow,
  // and after a comma another name. Positions follow lines and tabs: in the last case 16
  // characters lead to column 17, and the tab moves on to 25, where the "y" stands.
  return {
      {P, "x -> x",
       "\"<formula>\" (line 1, column 1):\nunexpected variable `x': closed formula expected"},
      {P, "forall x (x -> y)",
       "\"<formula>\" (line 1, column 16):\nunexpected variable `y': closed formula expected"},
      {P, "forall x (X -> x)",
       "\"<formula>\" (line 1, column 11):\nunexpected variable `X': closed formula expected"},
      {P, "forall x x -> x",
       "\"<formula>\" (line 1, column 10):\nunexpected \"x\"\nexpecting space, \",\" or \"(\""},
      {P, "forallx -> y",
       "\"<formula>\" (line 1, column 9):\nunexpected \"-\"\nexpecting space, \",\" or \"(\""},
      {P, "forall (x -> x)",
       "\"<formula>\" (line 1, column 8):\nunexpected \"(\"\nexpecting space or letter"},
      {P, "forall x, (x -> x)",
       "\"<formula>\" (line 1, column 11):\nunexpected \"(\"\nexpecting space or letter"},
      {P, "true",
       "\"<formula>\" (line 1, column 1):\nunexpected variable `true': closed formula expected"},
      {P, "forall x\n  (x -> y)",
       "\"<formula>\" (line 2, column 9):\nunexpected variable `y': closed formula expected"},
      {P, "forall x (x -> x\ty)",
       "\"<formula>\" (line 1, column 25):\nunexpected \"y\"\nexpecting space, \"&\", \"\\8743\", "
       "\"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or \")\""},
  };
}

// A restriction applies to the single atom behind it: in "[1] x -> y & y -> x" it covers the first
// relation and not the second. Parentheses or a quantifier extend its reach, and of two in a row
// the first written is the outer one.
inline std::vector<Case> atomsRelationAtomsAndRestrictionsCases() {
  // In the last case "=<-" is one operator, but with a blank in between "=" is complete on its
  // own. The parser then wants a name and finds "<" in column 25. Words run together are no
  // obstacle: "meety" is the operator followed by y.
  return {
      {P, "forall x (x->x)", "FForall (FRR2 (R2Step [Fwd 0]) 0 0)"},
      {P, "forall x ([1] x -> x)", "FForall (FRestrict (FRR2 (R2Step [Fwd 0]) 0 0) [1])"},
      {P, "[0,2] forall x (x -> x)", "FRestrict (FForall (FRR2 (R2Step [Fwd 0]) 0 0)) [0,2]"},
      {P, "forall x ([0] [1] x = x)", "FForall (FRestrict (FRestrict (FRR2 R2Eq 0 0) [1]) [0])"},
      {P, "forall x, y ([1] x -> y & y -> x)",
       "FForall (FForall (FAnd [FRestrict (FRR2 (R2Step [Fwd 0]) 1 0) [1],"
       "FRR2 (R2Step [Fwd 0]) 0 1]))"},
      {P, "forall x ([1] (~ x -> x))",
       "FForall (FRestrict (FNot (FRR2 (R2Step [Fwd 0]) 0 0)) [1])"},
      {P, "[007] forall x (x -> x)", "FRestrict (FForall (FRR2 (R2Step [Fwd 0]) 0 0)) [7]"},
      {P, "[ 0 , 1 ] forall x (x -> x)", "FRestrict (FForall (FRR2 (R2Step [Fwd 0]) 0 0)) [0,1]"},
      {P, "[9223372036854775807] forall x (x -> x)",
       "FRestrict (FForall (FRR2 (R2Step [Fwd 0]) 0 0)) [9223372036854775807]"},
      {P, "forall x, y (x meety)", "FForall (FForall (FRR2 (R2Meet [Fwd 0]) 1 0))"},
      {P, "forall x (x joinx)", "FForall (FRR2 (R2Join [Fwd 0]) 0 0)"},
      {P, "forall x (x =<- x & x = <- x)",
       "\"<formula>\" (line 1, column 25):\nunexpected \"<\"\nexpecting space or letter"},
  };
}

// The long lists of expectations are part of the contract: they name the alternatives in the order
// in which they first come up, without repeats, so adding a keyword or reordering the grammar
// changes these texts.
inline std::vector<Case> atomsErrorsCases() {
  // A sign cannot follow a restriction directly; it has to stand in parentheses, as among the good
  // cases. A bound name may begin with a keyword, but its use cannot: in "CRy -> CRy" the property
  // CR is taken first and the "y" is left over. NF and Inf have no form without a term, so the
  // bare words fall back to names and fail as unbound. A character left over where the input
  // should end is shown in single quotes, other unexpected text in double quotes.
  return {
      {P, "forall x ([1] ~ x -> x)",
       "\"<formula>\" (line 1, column 15):\nunexpected \"~\"\nexpecting space, \"(\", \"CR\", "
       "\"WCR\", \"WN\", \"NFP\", \"SN\", \"NF\", \"SCR\", \"UN\", \"diamond\", \"Inf\", \"Fin\", "
       "\"GUNC\", \"GCR\", \"GNFP\", \"UNC\", \"GCom\", \"GLCom\", \"Com\", \"LCom\", \"GUN\", "
       "\"GWCR\", \"GSCR\", \"Gdiamond\", \"forall\", \"\\8704\", \"exists\", \"\\8707\", \"[\" "
       "or letter"},
      {P, "[] forall x (x -> x)",
       "\"<formula>\" (line 1, column 2):\nunexpected \"]\"\nexpecting white space or digit"},
      {P, "[0,] forall x (x -> x)",
       "\"<formula>\" (line 1, column 4):\nunexpected \"]\"\nexpecting white space or digit"},
      {P, "[0",
       "\"<formula>\" (line 1, column 3):\nunexpected end of input\nexpecting digit, "
       "white space, \",\" or \"]\""},
      {P, "forall x, y (x y)",
       "\"<formula>\" (line 1, column 16):\nunexpected \"y\"\nexpecting space or relation"},
      {P, "forall x (x ->",
       "\"<formula>\" (line 1, column 15):\nunexpected end of input\nexpecting white space or "
       "letter"},
      {P, "forall x (x -> x))",
       "\"<formula>\" (line 1, column 18):\nunexpected ')'\nexpecting white space, \"&\", "
       "\"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or end of input"},
      {P, "()",
       "\"<formula>\" (line 1, column 2):\nunexpected \")\"\nexpecting white space, "
       "\"~\", \"\\172\", \"(\", \"CR\", \"WCR\", \"WN\", \"NFP\", \"SN\", \"NF\", \"SCR\", "
       "\"UN\", \"diamond\", \"Inf\", \"Fin\", \"GUNC\", \"GCR\", \"GNFP\", \"UNC\", "
       "\"GCom\", \"GLCom\", \"Com\", \"LCom\", \"GUN\", \"GWCR\", \"GSCR\", \"Gdiamond\", "
       "\"forall\", \"\\8704\", \"exists\", \"\\8707\", \"[\" or letter"},
      {P, "",
       "\"<formula>\" (line 1, column 1):\nunexpected end of input\nexpecting white space, "
       "\"~\", \"\\172\", \"(\", \"CR\", \"WCR\", \"WN\", \"NFP\", \"SN\", \"NF\", \"SCR\", "
       "\"UN\", \"diamond\", \"Inf\", \"Fin\", \"GUNC\", \"GCR\", \"GNFP\", \"UNC\", "
       "\"GCom\", \"GLCom\", \"Com\", \"LCom\", \"GUN\", \"GWCR\", \"GSCR\", \"Gdiamond\", "
       "\"forall\", \"\\8704\", \"exists\", \"\\8707\", \"[\" or letter"},
      {P, "forall x (x -> x &",
       "\"<formula>\" (line 1, column 19):\nunexpected end of input\n"
       "expecting white space, \"~\", \"\\172\", \"(\", \"CR\", \"WCR\", "
       "\"WN\", \"NFP\", \"SN\", \"NF\", \"SCR\", \"UN\", \"diamond\", "
       "\"Inf\", \"Fin\", \"GUNC\", \"GCR\", \"GNFP\", \"UNC\", \"GCom\", "
       "\"GLCom\", \"Com\", \"LCom\", \"GUN\", \"GWCR\", \"GSCR\", "
       "\"Gdiamond\", \"forall\", \"\\8704\", \"exists\", \"\\8707\", "
       "\"[\" or letter"},
      {P, "forall CRy (CRy -> CRy)",
       "\"<formula>\" (line 1, column 15):\nunexpected \"y\"\nexpecting white space, \"&\", "
       "\"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or \")\""},
      {P, "NF",
       "\"<formula>\" (line 1, column 1):\nunexpected variable `NF': closed formula expected"},
      {P, "Inf",
       "\"<formula>\" (line 1, column 1):\nunexpected variable `Inf': closed formula "
       "expected"},
  };
}

// The rendering of an open property form: its template wrapped with the count it was read with.
inline std::string ext(const Formula& f, Int n) { return render(FExtendSig(f, n)); }
// The 10 is the count that `distinctCount` gives to COM, so these expectations hold for the
// entries that run under it.
inline std::string lists(Int i, Int j) {
  return render(FExtendSig(commutationTemplate({i}, {j}), 10));
}

// Three kinds of words meet here. The open ones, such as CR, are wrapped with a count from the
// environment; those with a G in front give the bare template; SN and WN do so without a G.
inline std::vector<Case> propertyKeywordsOpenGroundAndPlainFormsCases() {
  // Stands for "->*" as the argument of a diamond, which accepts any relation expression, unlike
  // WCR and SCR with their two kinds of step.
  const RR2_rel stepsEq = R2StepsEq({Fwd(0)});
  // The first two kinds of count show in CR: 2 through the Prime entry and 11 under
  // `distinctCount`. LCom takes the count of COM, and a diamond stays at 2 here whatever the
  // environment says. WCR and SCR change their template with the step named in parentheses and use
  // "->" if none is given; UN gives the same value in all its spellings. Blanks around the
  // parentheses do not matter.
  return {
      {P, "CR", ext(crTemplate(), 2)},
      {D, "CR", ext(crTemplate(), 11)},
      {D, "UNC", ext(uncTemplate(), 14)},
      {D, "NFP", ext(nfpTemplate(), 16)},
      {D, "UN", ext(unrTemplate(), 15)},
      {D, "UN(->)", ext(unrTemplate(), 15)},
      {D, "UN(-||->)", ext(unrTemplate(), 15)},
      {D, "WCR", ext(confluenceTemplate(defaultStepPair()), 12)},
      {D, "WCR(-||->)", ext(confluenceTemplate(parallelStepPair()), 12)},
      {D, "WCR ( ⇻ )", ext(confluenceTemplate(parallelStepPair()), 12)},
      {D, "SCR(→)", ext(strongConfluenceTemplate(defaultStepPair()), 13)},
      {D, "Com([0], [1])", lists(0, 1)},
      {D, "LCom([0],[1])", ext(localCommutationTemplate({0}, {1}), 10)},
      {D, "diamond", ext(diamondTemplate(R2Step({Fwd(0)})), 2)},
      {D, "diamond(->*)", ext(diamondTemplate(stepsEq), 2)},
      {D, "GCR", render(crTemplate())},
      {D, "GUNC", render(uncTemplate())},
      {D, "GNFP", render(nfpTemplate())},
      {D, "GUN(-||->)", render(unrTemplate())},
      {D, "GWCR", render(confluenceTemplate(defaultStepPair()))},
      {D, "GSCR(-||->)", render(strongConfluenceTemplate(parallelStepPair()))},
      {D, "GCom([0,2],[1])", render(commutationTemplate({0, 2}, {1}))},
      {D, "GLCom([1],[0])", render(localCommutationTemplate({1}, {0}))},
      {D, "Gdiamond(-> & <-)",
       render(diamondTemplate(R2Inter(R2Step({Fwd(0)}), R2Step({Bwd(0)}))))},
      {D, "SN", render(snTemplate())},
      {D, "WN", render(wnTemplate())},
      {D, "CR & SN", "FAnd [" + ext(crTemplate(), 11) + "," + render(snTemplate()) + "]"},
      {D, "forall x (CR)", "FForall (" + ext(crTemplate(), 11) + ")"},
      {D, "forall x (WCR(->))", "FForall (" + ext(confluenceTemplate(defaultStepPair()), 12) + ")"},
  };
}

// A word with a term in parentheses speaks of that one variable. The result is the term template
// at the variable's index and carries no count, although CR without a term would.
inline std::vector<Case> propertyKeywordsTermFormsCases() {
  const RR2_rel step = R2Step({Fwd(0)});
  // Puts one quantifier around the template, which makes the variable's index 0. With two
  // quantifiers, as in the second case, x is the outer one and its index is 1.
  auto under1 = [](const Formula& f) { return render(FForall(f)); };
  // A relation may stand in front of the variable, with a comma between them; without one the
  // forms use "->", so Fin(x) is built from `step`. Inf and diamond read a whole relation
  // expression there, such as "-> | <-", while SCR tells apart the two kinds of step. UN expects
  // the default pair even where the parallel step is written.
  return {
      {D, "forall x (CR(x))", under1(crTermTemplate(0))},
      {D, "forall x, y (CR(x))", render(FForall(FForall(crTermTemplate(1))))},
      {D, "forall x (CR (x) & CR( x ))",
       render(FForall(FAnd({crTermTemplate(0), crTermTemplate(0)})))},
      {D, "forall x (WCR(x))", under1(wcrTermTemplate(0))},
      {D, "forall x (WN(x))", under1(wnTermTemplate(0))},
      {D, "forall x (NFP(x))", under1(nfpTermTemplate(0))},
      {D, "forall x (SN(x))", under1(snTermTemplate(0))},
      {D, "forall x (NF(x))", under1(nfTermTemplate(0))},
      {D, "forall x (SCR(x))", under1(scrTermTemplate(defaultStepPair(), 0))},
      {D, "forall x (SCR(-||->, x))", under1(scrTermTemplate(parallelStepPair(), 0))},
      {D, "forall x (UN(-||->, x))", under1(unTermTemplate(defaultStepPair(), 0))},
      {D, "forall x (diamond(x))", under1(diamondTermTemplate(step, 0))},
      {D, "forall x (diamond(->*, x))", under1(diamondTermTemplate(R2StepsEq({Fwd(0)}), 0))},
      {D, "forall x (Inf(-> | <-, x))",
       under1(infTermTemplate(R2Union(step, R2Step({Bwd(0)})), 0))},
      {D, "forall x (Fin(x))", under1(finTermTemplate(step, 0))},
  };
}

// These words are tried as properties first. If something wrong follows the opening parenthesis,
// the error stands at that place and the text is not read again as a name.
inline std::vector<Case> propertyKeywordsErrorsCases() {
  // Com has no form without its lists, and an empty list is refused at the "]". In "WCR(->*)" the
  // step "->" is complete, so the star in column 7 is what surprises the parser. "CRx" is a
  // finished property with a character left over.
  return {
      {D, "Com",
       "\"<formula>\" (line 1, column 4):\nunexpected end of input\n"
       "expecting white space or \"(\""},
      {D, "Com([], [1])",
       "\"<formula>\" (line 1, column 6):\nunexpected \"]\"\nexpecting white space or digit"},
      {D, "WCR(->*)",
       "\"<formula>\" (line 1, column 7):\nunexpected \"*\"\nexpecting white space or \")\""},
      {D, "SCR()",
       "\"<formula>\" (line 1, column 5):\nunexpected \")\"\nexpecting white space, "
       "\"->\", \"\\8594\", \"-||->\" or \"\\8699\""},
      {D, "CRx",
       "\"<formula>\" (line 1, column 3):\nunexpected 'x'\nexpecting white space, "
       "\"&\", \"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or "
       "end of input"},
      {D, "diamond(~)",
       "\"<formula>\" (line 1, column 10):\nunexpected \")\"\nexpecting white space, \"~\", "
       "\"\\172\", \"(\" or relation"},
  };
}

// At the top level this entry tells a single property from a formula, and the word in front of the
// expected value says which reading was taken. A property reading also names the property whose
// count was used.
inline std::vector<Case> certifiableTopLevelPropertyAndFormulaReadingsCases() {
  // LCom is reported as COM. A diamond is reported as CR and takes that property's count, 11,
  // where the plain entry gives it 2. SN and GCR have no count and so come out as formulas.
  // Parentheses around CR turn the text into a formula, which can then be joined with "& SN".
  return {
      {C, "CR", "property CR " + ext(crTemplate(), 11)},
      {C, "  UNC  ", "property UNC " + ext(uncTemplate(), 14)},
      {C, "NFP", "property NFP " + ext(nfpTemplate(), 16)},
      {C, "UN", "property UNR " + ext(unrTemplate(), 15)},
      {C, "UN(-||->)", "property UNR " + ext(unrTemplate(), 15)},
      {C, "WCR", "property WCR " + ext(confluenceTemplate(defaultStepPair()), 12)},
      {C, "WCR(-||->)", "property WCR " + ext(confluenceTemplate(parallelStepPair()), 12)},
      {C, "SCR", "property SCR " + ext(strongConfluenceTemplate(defaultStepPair()), 13)},
      {C, "Com([0],[1])", "property COM " + lists(0, 1)},
      {C, "LCom([0],[1])", "property COM " + ext(localCommutationTemplate({0}, {1}), 10)},
      {C, "diamond", "property CR " + ext(diamondTemplate(R2Step({Fwd(0)})), 11)},
      {C, "diamond(->*)", "property CR " + ext(diamondTemplate(R2StepsEq({Fwd(0)})), 11)},
      {C, "SN", "formula " + render(snTemplate())},
      {C, "GCR", "formula " + render(crTemplate())},
      {C, "(CR) & SN", "formula FAnd [" + ext(crTemplate(), 11) + "," + render(snTemplate()) + "]"},
      {C, "forall x, y (x -> y)", "formula FForall (FForall (FRR2 (R2Step [Fwd 0]) 1 0))"},
  };
}

// Once a property word has been read at the top level, the entry has settled on the property and
// wants the end of the input. "CR & SN" therefore fails at the "&" and is not tried again as a
// formula.
inline std::vector<Case> certifiableTopLevelErrorsCases() {
  // On empty input both readings fail at the same place and their expectations are joined: the
  // property words come first, then what a formula can begin with, and words such as CR that occur
  // in both are listed once.
  return {
      {C, "CR & SN",
       "\"<formula>\" (line 1, column 4):\nunexpected '&'\nexpecting space or end of input"},
      {C, "CRx",
       "\"<formula>\" (line 1, column 3):\nunexpected 'x'\nexpecting white space or end of input"},
      {C, "UNC foo",
       "\"<formula>\" (line 1, column 5):\nunexpected 'f'\nexpecting space or end of input"},
      {C, "Com",
       "\"<formula>\" (line 1, column 4):\nunexpected end of input\n"
       "expecting white space or \"(\""},
      {C, "Com([], [1])",
       "\"<formula>\" (line 1, column 6):\nunexpected \"]\"\nexpecting white space or digit"},
      {C, "",
       "\"<formula>\" (line 1, column 1):\nunexpected end of input\nexpecting white space, "
       "\"UNC\", \"CR\", \"NFP\", \"Com\", \"LCom\", \"UN\", \"WCR\", \"SCR\", \"diamond\", "
       "\"~\", \"\\172\", \"(\", \"WN\", \"SN\", \"NF\", \"Inf\", \"Fin\", \"GUNC\", "
       "\"GCR\", \"GNFP\", \"GCom\", \"GLCom\", \"GUN\", \"GWCR\", \"GSCR\", \"Gdiamond\", "
       "\"forall\", \"\\8704\", \"exists\", \"\\8707\", \"[\" or letter"},
  };
}

// A number that does not fit is reported at its first digit, although it is seen to be too large
// further on. The message stands alone, with no list of what was expected.
inline std::vector<Case> numbersOutOfRangeIsAnErrorAtTheNumberCases() {
  // The largest signed 64-bit value, which the grammar accepts; the first case goes one above it.
  const std::string limit = " (the largest number allowed is 9223372036854775807)";
  // The second number is 2^64 + 1, which would wrap round to 1 if the digits were added up
  // unchecked. A very long number is cut short in the message and its digits are counted instead.
  // Length alone is no error: the last case has many leading zeros and its value is 1.
  return {
      {P, "\n[0, 9223372036854775808] forall x (x -> x)",
       "\"<formula>\" (line 2, column 5):\nnumber too large: 9223372036854775808" + limit},
      {P, "GCom([18446744073709551617],[0])",
       "\"<formula>\" (line 1, column 7):\nnumber too large: 18446744073709551617" + limit},
      {C, "Com([0],[1" + std::string(99, '0') + "])",
       "\"<formula>\" (line 1, column 10):\nnumber too large: 100000000000000000000000... "
       "(100 digits)" +
           limit},
      {C, "Com([0],[000000000000000000000001])",
       "property COM " + render(FExtendSig(commutationTemplate({0}, {1}), 10))},
  };
}

// Joins n copies of s; a count of zero or less gives an empty string. Needed for units of several
// characters, as std::string's own constructor repeats a single one.
inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// A million nested parentheses, signs, quantifiers or restrictions: each
// ends with the parse error "input nested too deeply".
inline std::vector<std::string> tooDeepTexts() {
  // Deep enough that a parser recursing without a limit could be expected to exhaust its stack.
  const int million = 1000000;
  // The texts are left unclosed, so the limit has to be noticed on the way in, ahead of the end of
  // the input. The two Gdiamond texts nest inside a relation expression and not a formula, which
  // checks that the limit holds there as well.
  return {
      std::string(million, '('),
      std::string(million, '~'),
      repeat("forall x (", million),
      repeat("[0]", million),
      "Gdiamond(" + std::string(million, '~'),
      "Gdiamond" + std::string(million, '('),
  };
}

// Deep but within the nesting limit: 2000 quantifiers, and 2000 signs over
// 2000 parentheses.
inline std::vector<std::string> deepButBoundedTexts() {
  // Far below the million above. The second text nests twice this many levels, signs and
  // parentheses together, and must still parse.
  const int n = 2000;
  // Builds "forall x0 (forall x1 (" and so on. The names differ, so the atom can tie the outermost
  // variable to the innermost: x0 has 1999 quantifiers inside it and gets index 1999, while x1999
  // gets 0.
  std::string quantifiers;
  for (int i = 0; i < n; ++i)
    quantifiers += "forall x" + std::to_string(i) + " (";
  // As many closing parentheses as the loop opened, so the text is well formed and depth is the
  // one thing it tests.
  quantifiers += "x0 -> x" + std::to_string(n - 1) + std::string(n, ')');
  // The quantifier is there to bind x; the depth comes from the signs and the parentheses behind
  // them.
  std::string signs = "forall x (" + std::string(n, '~') + std::string(n, '(') + "x -> x" +
                      std::string(n, ')') + ")";
  return {quantifiers, signs};
}

// A table together with a label for it. The cases are held by value, so an entry stays valid by
// itself.
struct NamedTable {
  const char* name;
  std::vector<Case> cases;
};

// Every table above.
inline std::vector<NamedTable> allTables() {
  // Builds the tables anew on each call. A table added to this header has to be entered here too,
  // or a test that loops over the result will pass it by. The two lists of deep texts are missing
  // because they are bare inputs without an entry or an expected value.
  return {
      {"connectives", connectivesPrecedenceFoldsAndSpellingsCases()},
      {"quantifiers", quantifiersNamesResolveToIndicesCases()},
      {"quantifier errors", quantifiersErrorsCases()},
      {"atoms", atomsRelationAtomsAndRestrictionsCases()},
      {"atom errors", atomsErrorsCases()},
      {"property keywords", propertyKeywordsOpenGroundAndPlainFormsCases()},
      {"term forms", propertyKeywordsTermFormsCases()},
      {"property keyword errors", propertyKeywordsErrorsCases()},
      {"certifiable readings", certifiableTopLevelPropertyAndFormulaReadingsCases()},
      {"certifiable errors", certifiableTopLevelErrorsCases()},
      {"numbers", numbersOutOfRangeIsAnErrorAtTheNumberCases()},
  };
}

} // namespace quorlin::notation::cases
