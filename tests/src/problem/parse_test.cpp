/*
 * Checks the reader of rewriting problems, from single sections up to whole files on disk. Tables
 * pair an input with one string, which is either the problems printed in a compact form or the
 * complete error message, so wording and positions are tested too. Two faster readers, for
 * comments and for plain problems, are compared with the combinator grammar, which serves as the
 * reference. Inputs nested a million levels deep check that reading does not exhaust the stack.
 */
#include "src/problem/parse.hpp"

#include "base/fatal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace P = quorlin::parsing;
namespace R = quorlin::readers;
namespace T = quorlin::terms;

namespace {

// Puts the separator before each element but the first; an empty list gives an empty string, which
// is why empty fields in the tables show as two blanks.
std::string join(const std::vector<std::string>& xs, const char* sep = ",") {
  std::string out;
  for (std::size_t i = 0; i < xs.size(); ++i)
    out += (i ? sep : "") + xs[i];
  return out;
}

// Variables get a "?" so that a variable x and a constant x print differently; the tables depend
// on this to show how a name was classified.
std::string show(const T::Term& t) {
  return T::fold(
      t, [](const std::string& v) { return "?" + v; },
      [](const std::string& f, std::vector<std::string> args) {
        // A symbol without arguments prints bare, so f() and f look the same in the results.
        return args.empty() ? f : f + "(" + join(args) + ")";
      });
}

// sorts | symbols | vars | signature (f:args->result) | rules
std::string show(const R::Problem& p) {
  // Signature entries print argument sorts before the arrow and the result after it: a binary f
  // over sort 0 becomes f:0 0->0, and a constant a becomes a:->0.
  std::vector<std::string> sig, rules;
  for (const auto& [f, args, result] : p.signature)
    sig.push_back(f + ":" + join(args, " ") + "->" + result);
  for (const T::Rule& r : p.rules)
    rules.push_back(show(r.lhs) + "=>" + show(r.rhs));
  return join(p.sorts) + " | " + join(p.symbols) + " | " + join(p.vars) + " | " + join(sig) +
         " | " + join(rules);
}

// Each problem on a line of its own, or the fatal error's text.
std::string read(const std::u32string& text) {
  // Each problem ends with a newline, so a commutation file gives two lines. A failure drops what
  // was collected and returns the message alone.
  try {
    std::string out;
    for (const R::Problem& p : R::parseProblemText("t", text))
      out += show(p) + "\n";
    return out;
  } catch (const quorlin::FatalError& e) {
    return e.what();
  }
}

// The input is held as code points and the result as bytes, since the parser works on decoded text
// while the messages are narrow strings.
struct Case {
  const char32_t* text;
  const char* result;
};

void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(read(c->text), c->result) << P::encodeUtf8(c->text);
}

TEST(ProblemFile, PlainForm) {
  // Without SIG, the signature is collected from the rules, one entry per symbol and arity: f(a)
  // -> f(a,a) gives f both 0->0 and 0 0->0. With SIG, the declarations alone fill it; a repeated
  // (f 2) counts once, and g stays out unless declared. Symbols still come from the rules in order
  // of first use. Repeated names in VAR are kept. No-break and ideographic spaces part words,
  // while U+0085, U+200B and U+2028 stay inside them.
  const Case cases[] = {
      {U"(RULES)", "0 |  |  |  | \n"},
      {U"(VAR x)(RULES f(x) -> x)", "0 | f | x | f:0->0 | f(?x)=>?x\n"},
      {U"(RULES f(x) -> x)", "0 | f,x |  | f:0->0,x:->0 | f(x)=>x\n"},
      {U"(RULES f(a) -> f(a,a))", "0 | f,a |  | f:0->0,a:->0,f:0 0->0 | f(a)=>f(a,a)\n"},
      {U"(VAR x x)(RULES x -> x)", "0 |  | x,x |  | ?x=>?x\n"},
      {U"(SIG (f 2))(RULES g -> g)", "0 | g |  | f:0 0->0 | g=>g\n"},
      {U"(SIG (f 2) (g 0) (a 0) (f 2))(RULES a -> b)",
       "0 | a,b |  | f:0 0->0,g:->0,a:->0 | a=>b\n"},
      {U"(SIG (f 007))(RULES a -> b)", "0 | a,b |  | f:0 0 0 0 0 0 0->0 | a=>b\n"},
      {U"(RULES a -> b)", "0 | a,b |  | a:->0,b:->0 | a=>b\n"},
      {U"(VAR x)(RULES f(x)->g(x))", "0 | f,g | x | f:0->0,g:0->0 | f(?x)=>g(?x)\n"},
      {U"(VAR x)(RULES f ( x , x ) -> f() g -> x)",
       "0 | f,g | x | f:0 0->0,f:->0,g:->0 | f(?x,?x)=>f,g=>?x\n"},
      {U"(VAR VAR RULES)(RULES VAR -> RULES)", "0 |  | VAR,RULES |  | ?VAR=>?RULES\n"},
      {U"(VARxy)(RULES xy -> 0 + -> x' x_1 -> a)",
       "0 | 0,+,x',x_1,a | xy | 0:->0,+:->0,x':->0,x_1:->0,a:->0 | ?xy=>0,+=>x',x_1=>a\n"},
      {U"(VAR a\u00a0b\u3000c d\u0085e\u200bf\u2028g)(RULES a -> b)",
       "0 |  | a,b,c,d\u0085e\u200bf\u2028g |  | ?a=>?b\n"},
      {U"  \n(RULES a -> b)(COMMENT any text, with (nested (groups)) and \"quotes\")\n\n",
       "0 | a,b |  | a:->0,b:->0 | a=>b\n"},
      {U"(RULES a -> b)(COMMENTtext)", "0 | a,b |  | a:->0,b:->0 | a=>b\n"},
      {U"(SIG)(RULES f(x) -> x)", "0 | f,x |  |  | f(x)=>x\n"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(ProblemFile, ManySortedAndCommutationForms) {
  // In sorted files a name without a declaration is a variable, so no VAR is needed. Sorts are
  // listed by first appearance with the result before the arguments: f B A -> C gives C,B,A.
  // Repeated declarations stay, unlike in the plain form. An empty SIG is read as sorted if the
  // rules allow it; applying an undeclared f makes it a plain file. In a commutation file each
  // system has its own VAR and SIG, so x can be a variable in one and not in the other.
  const Case cases[] = {
      {U"(SIG (f A -> A) (a -> A))(RULES f(x) -> x)", "A | f,a | x | f:A->A,a:->A | f(?x)=>?x\n"},
      {U"(SIG (s Nat -> Nat) (0 -> Nat) (+ Nat Nat -> Nat))(RULES +(0, y) -> y)",
       "Nat | s,0,+ | y | s:Nat->Nat,0:->Nat,+:Nat Nat->Nat | +(0,?y)=>?y\n"},
      {U"(SIG (a -> A) (a -> A))(RULES a -> a)", "A | a |  | a:->A,a:->A | a=>a\n"},
      {U"(SIG)(RULES a -> b)", " |  | a,b |  | ?a=>?b\n"},
      {U"(SIG (f B A -> C))(RULES f(x, y) -> y)(COMMENT c)",
       "C,B,A | f | x,y | f:B A->C | f(?x,?y)=>?y\n"},
      {U"(PROBLEM COMMUTATION)(VAR x)(RULES f(x) -> x)(RULES g -> h)",
       "0 | f | x | f:0->0 | f(?x)=>?x\n0 | g,h |  | g:->0,h:->0 | g=>h\n"},
      {U"( PROBLEM\tCOMMUTATION )(COMMENT (c))(VAR x)(RULES f(x) -> x)(COMMENT)(RULES g -> h)"
       U"(COMMENT)",
       "0 | f | x | f:0->0 | f(?x)=>?x\n0 | g,h |  | g:->0,h:->0 | g=>h\n"},
      {U"(PROBLEMCOMMUTATION)(RULES a -> b)(VAR y)(SIG (g 1))(RULES g(y) -> y)",
       "0 | a,b |  | a:->0,b:->0 | a=>b\n0 | g | y | g:0->0 | g(?y)=>?y\n"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(ProblemFile, ParseErrors) {
  // Blanks are called "white space" where none has been read yet and "space" after one. A tab
  // moves to the next stop, so in "\r\n\t(RULES a)" the bracket is at column 9 and the ")" at 17;
  // a lone \r counts one column. When the special forms fail, the error comes from the plain form,
  // hence the complaints about "P" or "S" at column 2. Numbers are compared by value, ignoring
  // leading zeros, and long ones are cut to 24 digits in the message. The arity sum is checked as
  // it grows: 600000 twice fails at the second number.
  const Case cases[] = {
      {U"", "\"t\" (line 1, column 1):\nunexpected end of input\nexpecting white space or \"(\""},
      {U"  \n ", "\"t\" (line 2, column 2):\nunexpected end of input\nexpecting space or \"(\""},
      {U"(RULES a->b)",
       "\"t\" (line 1, column 12):\nunexpected \")\"\nexpecting white space, \"(\" or \"->\""},
      {U"(VAR f)(RULES f(a) -> a)",
       "\"t\" (line 1, column 16):\nunexpected \"(\"\nexpecting white space or \"->\""},
      {U"(RULES f(a,) -> a)",
       "\"t\" (line 1, column 12):\nunexpected \")\"\nexpecting white space"},
      {U"(RULES f(a -> a)",
       "\"t\" (line 1, column 12):\nunexpected \"-\"\nexpecting space, \"(\", \",\" or \")\""},
      {U"(RULES a -> )", "\"t\" (line 1, column 13):\nunexpected \")\"\nexpecting space or term"},
      {U"(PROBLEM COMMUTATION)(RULES a -> b)",
       "\"t\" (line 1, column 2):\nunexpected \"P\"\nexpecting white space or \"RULES\""},
      {U"(COMMENT c)(RULES a -> b)",
       "\"t\" (line 1, column 2):\nunexpected \"C\"\nexpecting white space or \"RULES\""},
      {U"(RULES a -> b)(RULES c -> d)",
       "\"t\" (line 1, column 16):\nunexpected \"R\"\nexpecting white space or \"COMMENT\""},
      {U"(SIG (f 1))(VAR x)(RULES f(x) -> x)",
       "\"t\" (line 1, column 13):\nunexpected \"V\"\nexpecting white space or \"RULES\""},
      {U"(VAR x)(COMMENT c)(RULES f(x) -> x)",
       "\"t\" (line 1, column 9):\nunexpected \"C\"\nexpecting white space or \"RULES\""},
      {U"(SIG (f2))(RULES a -> b)",
       "\"t\" (line 1, column 2):\nunexpected \"S\"\nexpecting white space or \"RULES\""},
      {U"(RULES a -> b) x",
       "\"t\" (line 1, column 16):\nunexpected 'x'\nexpecting space, \"(\" or end of input"},
      {U"(RULES a -> b)(COMMENT a (b",
       "\"t\" (line 1, column 28):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {U"(RULES a -> b)(COMMENT a (", "\"t\" (line 1, column 27):\nunexpected end of "
                                      "input\nexpecting white space, \"(\" or \")\""},
      {U"(RULES a -> b)(COMMENT a ( ",
       "\"t\" (line 1, column 28):\nunexpected end of input\nexpecting space, \"(\" or \")\""},
      {U"(RULES a -> b)(COMMENT a ) b)",
       "\"t\" (line 1, column 28):\nunexpected 'b'\nexpecting space or end of input"},
      {U"\r\n\t(RULES a)",
       "\"t\" (line 2, column 17):\nunexpected \")\"\nexpecting white space, \"(\" or \"->\""},
      {U"(RULES a\r)",
       "\"t\" (line 1, column 10):\nunexpected \")\"\nexpecting space, \"(\" or \"->\""},
      {U"(SIG (f 99999999999999999999))(RULES a -> b)",
       "\"t\" (line 1, column 9):\nnumber too large: 99999999999999999999 (the largest number "
       "allowed is 9223372036854775807)"},
      {U"(SIG (f 0000000000000000000000000009223372036854775808))(RULES a -> b)",
       "\"t\" (line 1, column 9):\nnumber too large: 000000000000000000000000... (46 digits) (the "
       "largest number allowed is 9223372036854775807)"},
      {U"(SIG (f 0000000000000000000000000009223372036854775807))(RULES a -> b)",
       "\"t\" (line 1, column 9):\nsignature too large: its arities add up to more than 1000000"},
      {U"(SIG (f 600000) (g 600000))(RULES a -> b)",
       "\"t\" (line 1, column 20):\nsignature too large: its arities add up to more than 1000000"},
  };
  check(std::begin(cases), std::end(cases));
}

// Requires the parser to use up the whole text, so leftover input is an error too. The value is
// dropped; callers compare just "ok" or the message.
template <class X>
std::string parseWith(const P::Parser<X>& p, const std::u32string& text) {
  P::Result<X> r = P::parseText(p << P::eof(), "t", text);
  return r ? std::string("ok") : P::renderParseError(r.error());
}

TEST(ProblemFile, SectionErrors) {
  // Keywords are case sensitive.
  EXPECT_EQ(parseWith(R::trs::varSection(), U"(var x)"),
            "\"t\" (line 1, column 2):\nunexpected \"v\"\nexpecting white space or \"VAR\"");
  EXPECT_EQ(parseWith(R::trs::varSection(), U"(VAR x -> y)"),
            "\"t\" (line 1, column 8):\nunexpected \"-\"\nexpecting \")\"");
  EXPECT_EQ(parseWith(R::trs::varSection(), U"(VAR x, y)"),
            "\"t\" (line 1, column 7):\nunexpected \",\"\nexpecting \")\"");
  // Sort names may contain "->", so A->B is read as one word and the arrow is still missing at the
  // ")". The arrow must have blanks on both sides, as the next check shows for ->B.
  EXPECT_EQ(parseWith(R::trs::sortDecl(), U"(f A->B)"),
            "\"t\" (line 1, column 8):\nunexpected \")\"\nexpecting \"->\"");
  EXPECT_EQ(parseWith(R::trs::sortDecl(), U"(f A ->B)"),
            "\"t\" (line 1, column 9):\nunexpected \")\"\nexpecting \"->\"");
  EXPECT_EQ(parseWith(R::trs::problemHeader(), U"(PROBLEM TERMINATION)"),
            "\"t\" (line 1, column 10):\nunexpected \"T\"\nexpecting space or \"COMMUTATION\"");
  // The signature section backtracks as a unit: the reader stands again at its "(".
  auto sigOrNothing = P::skip(R::trs::plainSigSection()) | P::skip(P::string("(SIG (f2))"));
  // The second alternative gets its turn only if the first fails without consuming input. "ok"
  // therefore proves that the failed section gave back its opening bracket.
  EXPECT_EQ(parseWith(sigOrNothing, U"(SIG (f2))"), "ok");
}

// One signature entry: the symbol and its arity, parted by white space (digits belong to
// identifiers, so "f2" is one symbol with no arity behind it).
TEST(ProblemFile, ArityDeclarationPairsASymbolWithItsArity) {
  // A tab between symbol and arity, and blanks inside the brackets, are accepted.
  P::Result<R::trs::ArityDecl> r = P::parseText(R::trs::arityDecl() << P::eof(), "t", U"( f\t2 )");
  ASSERT_TRUE(r) << P::renderParseError(r.error());
  EXPECT_EQ(r.value(), (R::trs::ArityDecl{"f", 2}));
  EXPECT_EQ(parseWith(R::trs::arityDecl(), U"(f2)"),
            "\"t\" (line 1, column 4):\nunexpected \")\"\nexpecting white space");
}

// The comment reader keeps its own stack; its errors must be those of the recursive grammar.
TEST(ProblemFile, CommentAgreesWithTheCombinatorGrammar) {
  // Skipping the blanks after a bracket matters for the messages: it decides whether "space" or
  // "white space" is listed as expected.
  auto tok = [](char32_t c) { return P::skip(P::char_(c)) << P::spaces(); };
  // The plain recursive definition: a comment is a sequence of bracketed comments and runs of
  // other characters. fix hands the parser to its own body to close the recursion.
  P::Parser<P::Unit> reference = P::fix<P::Unit>([=](P::Parser<P::Unit> self) {
    auto group = tok(U'(') >> self >> tok(U')');
    auto run = P::skip(P::many1(P::noneOf(U"()")));
    return P::skip(P::many(group | run));
  });
  // Both readers are tried inside the COMMENT section and, below, on their own, because the
  // surrounding section adds its own expectations to an error.
  auto fast = R::trs::section("COMMENT", R::trs::comment()) << P::eof();
  auto slow = R::trs::section("COMMENT", reference) << P::eof();
  auto fastBody = R::trs::comment() << P::eof();
  auto slowBody = reference << P::eof();
  // Three "(" and two ")" among eight characters make brackets frequent, so short texts often
  // nest, close too early or stay open.
  const std::u32string alphabet = U"((()) a\n";
  // The seed is fixed and the standard defines this generator's output. Taking remainders
  // directly, without a library distribution, gives the same texts on each platform.
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    std::u32string text;
    // Lengths run from 0 to 11, so the empty text is covered.
    std::size_t n = rng() % 12;
    for (std::size_t k = 0; k < n; ++k)
      text += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(parseWith(fastBody, text), parseWith(slowBody, text)) << P::encodeUtf8(text);
    // No closing bracket is added; the random part has to supply it, so both complete and
    // unfinished sections occur.
    text = U"(COMMENT" + text;
    ASSERT_EQ(parseWith(fast, text), parseWith(slow, text)) << P::encodeUtf8(text);
  }
}

TEST(ProblemFile, DeepNestingIsRead) {
  // Deep enough that a reader using one call frame per level would run out of stack.
  constexpr std::size_t depth = 1000000;
  std::u32string term;
  for (std::size_t i = 0; i < depth; ++i)
    term += U"s(";
  term += U"x" + std::u32string(depth, U')');
  std::vector<R::Problem> ps = R::parseProblemText("t", U"(VAR x)(RULES " + term + U" -> x)");
  ASSERT_EQ(ps.size(), 1u);
  // A million uses of s still give one symbol.
  EXPECT_EQ(ps[0].symbols, std::vector<std::string>{"s"});
  // Here the count is per occurrence, so it confirms that no level of the term was lost.
  EXPECT_EQ(T::funsWithArity(ps[0].rules.at(0).lhs).size(), depth);
  std::u32string comment = std::u32string(depth, U'(') + std::u32string(depth, U')');
  EXPECT_EQ(read(U"(RULES a -> b)(COMMENT " + comment + U")"), "0 | a,b |  | a:->0,b:->0 | a=>b\n");
  // Leaving out the last ")" moves the error to the end of the text: 23 characters before the
  // comment and 1999999 in it put the end at column 2000023.
  EXPECT_EQ(read(U"(RULES a -> b)(COMMENT " + comment.substr(0, 2 * depth - 1)),
            "\"t\" (line 1, column 2000023):\nunexpected end of input\nexpecting \"(\" or \")\"");
}

TEST(ProblemFile, FileErrors) {
  // The process id keeps test runs going on at the same time from sharing files.
  auto dir = std::filesystem::temp_directory_path() /
             ("quorlin-problem-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Returns a fixed text when nothing is thrown, so a missing error shows up as an ordinary
  // mismatch.
  auto fatalOf = [](const std::string& path) -> std::string {
    try {
      R::parseProblemFile(path);
    } catch (const quorlin::FatalError& e) {
      return e.what();
    }
    return "no error";
  };
  std::string missing = (dir / "none.trs").string();
  EXPECT_EQ(fatalOf(missing), missing + ": openFile: does not exist (No such file or directory)");
  EXPECT_EQ(fatalOf(dir.string()),
            dir.string() + ": openFile: inappropriate type (is a directory)");
  std::string bad = (dir / "bad.trs").string();
  // The temporary stream is destroyed at the end of the statement, which closes the file before it
  // is read. The byte C3 starts a two-byte character but ")" cannot continue it; twelve bytes
  // precede it, hence offset 12.
  std::ofstream(bad) << "(RULES a -> \xC3)";
  EXPECT_EQ(fatalOf(bad), bad + ": invalid UTF-8 text (cannot decode the bytes at offset 12)");
  std::string good = (dir / "good.trs").string();
  // A symbol outside ASCII, written as its three UTF-8 bytes, must come back unchanged.
  std::ofstream(good) << "(VAR x)\n(RULES\n  f(x) -> \xE2\x88\x80\n)\n";
  std::vector<R::Problem> ps = R::parseProblemFile(good);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(show(ps[0]), "0 | f,\xE2\x88\x80 | x | f:0->0,\xE2\x88\x80:->0 | f(?x)=>\xE2\x88\x80");
  std::string broken = (dir / "broken.trs").string();
  std::ofstream(broken) << "(VAR x)\n(RULES\n  f(x) ->\n";
  EXPECT_EQ(fatalOf(broken),
            "\"" + broken +
                "\" (line 4, column 1):\nunexpected end of input\nexpecting space or term");
  std::filesystem::remove_all(dir);
}

// The direct reader of the plain form takes the common texts and gives every other one to the
// grammar, which then decides alone; the value read is the grammar's either way.
TEST(ProblemFile, DirectReaderHandsOverWhatItCannotVouchFor) {
  // The flag says whether the direct reader is expected to produce a problem itself; false means
  // it returns nothing and leaves the text to the grammar.
  struct HandOver {
    const char* text;
    bool direct;
  };
  // The false rows include valid files as well as faulty ones: handing over says that the text is
  // outside the direct reader's range, not that it is wrong.
  const HandOver cases[] = {
      {"(VAR x y)\n(RULES f(x, g(y)) -> h(y, c)\n  g(x) -> x)\n(COMMENT generated (x))\n", true},
      {"(SIG (f 2) (a 0) (f 2) (f 1))(RULES f(a, a) -> a)", true},
      {"(VAR x)(RULES f(g(f(a))) -> x f(x)->f(x,x) f ( ) -> f)", true},
      {"(RULES a -> b)(COMMENTtext) \t", true}, // the keyword is a prefix: as the grammar
      {"(SIG(f 1))(RULES a ->>)", true},        // "->" then the symbol ">"
      {"(VARxy)(RULES xy -> a)", false},        // a keyword glued to a word
      {"(SIG)(RULES f(x) -> x)", false},        // a many-sorted file
      {"(PROBLEM COMMUTATION)(RULES a -> b)(RULES c -> d)", false},
      {"(VAR \xCE\xB1)(RULES f(\xCE\xB1) -> \xCE\xB1)", false}, // a name beyond ASCII
      {"(RULES a -> b)\xC2\xA0", false},                        // white space beyond ASCII
      {"(SIG (f 99999999999999999999))(RULES a -> b)", false},  // the grammar's errors
      {"(SIG (f 600000) (g 600000))(RULES a -> b)", false},
      {"(RULES a -> b) x", false},
      {"(RULES f(a,) -> a)", false},
      {"(VAR x)(RULES x(a) -> x)", false},
      {"(RULES -> -> a)", false},
  };
  const P::Parser<std::vector<R::Problem>> grammar = R::trs::problemFile();
  for (const HandOver& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<R::Problem> direct = R::trs::readPlainFast(c.text);
    EXPECT_EQ(direct.has_value(), c.direct);
    // The direct reader takes the raw bytes, the grammar the decoded text.
    const std::optional<std::u32string> text = P::decodeUtf8(c.text);
    ASSERT_TRUE(text);
    P::Result<std::vector<R::Problem>> g = P::runParser(grammar, P::makeInput("t", *text));
    // The reference result, built in the format of read(): one line per problem, or the error
    // message.
    std::string expected;
    if (g) {
      for (const R::Problem& p : g.value())
        expected += show(p) + "\n";
    } else {
      expected = P::renderParseError(g.error());
    }
    // The public entry must agree with the grammar on every row, whichever reader took the text.
    EXPECT_EQ(read(*text), expected);
    // Rows that were handed over have no direct value to compare. For the others, agreeing with
    // the grammar matters more than speed: a differing value would change the problem without an
    // error.
    if (direct) {
      EXPECT_EQ(show(*direct) + "\n", expected);
    }
  }
}

} // namespace
