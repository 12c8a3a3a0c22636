/*
 * Checks the term reader against fixed results and against a second grammar for the same language.
 * Both are given the same word and variable parsers, and outcome() turns a value or an error into
 * one string, so values and error texts are compared in the same way. A table pins the wording,
 * random short texts search for disagreements, and the last test reads a million levels with the
 * reader alone.
 */
#include "platform/terms/reader.hpp"

#include <gtest/gtest.h>

#include <random>

namespace P = quorlin::parsing;
namespace T = quorlin::terms;
using P::Parser;
using T::Term;

namespace {

// Whatever is not white space, a parenthesis or a comma belongs to a word, so a->b is a single
// symbol.
bool identChar(char32_t c) { return !P::isSpaceChar(c) && c != U'(' && c != U')' && c != U','; }

Parser<std::string> ident() {
  auto word = P::map(P::many1(P::satisfy(identChar)), [](const std::vector<char32_t>& cs) {
    return P::encodeUtf8({cs.data(), cs.size()});
  });
  // A token takes the white space behind it, so the next one starts right at its first character.
  // Space in front of a token is not skipped here.
  return word << P::spaces();
}

// Variables are the words that begin with x.
Parser<std::string> variable() {
  Parser<std::string> id = ident();
  return P::sequence<std::string>([id](P::Seq& s) -> std::optional<std::string> {
    auto w = s(id);
    // The word and its trailing space are already consumed when this check rejects it, so a caller
    // that wants an alternative must be able to go back. many1 guarantees a first character to
    // look at.
    if (!w || (*w)[0] != 'x') return std::nullopt;
    return w;
  });
}

// The same grammar written with recursive combinators: the reference for the reader's errors.
Parser<Term> referenceTerm() {
  auto tok = [](char32_t ch) { return P::skip(P::char_(ch)) << P::spaces(); };
  Parser<std::string> sym = ident();
  Parser<std::string> var = variable();
  return P::fix<Term>([=](Parser<Term> self) {
    // A missing list and an empty one both give an empty vector, so f and f() read as the same
    // term.
    auto args =
        P::option(std::vector<Term>{}, P::between(tok(U'('), tok(U')'), P::sepBy(self, tok(U','))));
    auto fun = P::sequence<Term>([=](P::Seq& s) -> std::optional<Term> {
      auto f = s(sym);
      if (!f) return std::nullopt;
      auto as = s(args);
      if (!as) return std::nullopt;
      return Term::Fun(*f, std::move(*as));
    });
    // try_ gives the word back when it does not begin with x, and fun then reads it again as a
    // symbol. A variable takes no argument list, which is why f(x(a)) fails at the second
    // parenthesis, in column 4.
    return P::try_(P::map(var, [](std::string v) { return Term::Var(std::move(v)); })) | fun;
  });
}

std::string show(const Term& t) {
  return T::fold(
      t, [](const std::string& v) { return "?" + v; },
      [](const std::string& s, std::vector<std::string> args) {
        std::string out = s;
        if (args.empty()) return out;
        out += "(";
        for (std::size_t i = 0; i < args.size(); ++i)
          out += (i ? "," : "") + args[i];
        return out + ")";
      });
}

template <class X>
std::string outcome(const Parser<X>& p, const std::u32string& text) {
  P::Result<X> r = P::parseText(p, "t", text);
  if (r) return "ok: " + show(r.value());
  return P::renderParseError(r.error());
}

Parser<Term> reader() { return T::termReader(ident(), variable()); }

struct Case {
  const char32_t* text;
  const char* result;
};

TEST(TermReader, Cases) {
  const Case cases[] = {
      {U"f(x, g(a), x2)", "ok: f(?x,g(a),?x2)"},
      {U"f ( x , a ) ", "ok: f(?x,a)"},
      {U"f()", "ok: f"},
      {U"x", "ok: ?x"},
      {U"a->b", "ok: a->b"},
      {U"", "\"t\" (line 1, column 1):\nunexpected end of input\nexpecting term"},
      {U")", "\"t\" (line 1, column 1):\nunexpected \")\"\nexpecting term"},
      {U"f(a,)", "\"t\" (line 1, column 5):\nunexpected \")\"\nexpecting white space"},
      {U"f(a, )", "\"t\" (line 1, column 6):\nunexpected \")\"\nexpecting space"},
      {U"f(a b)",
       "\"t\" (line 1, column 5):\nunexpected \"b\"\nexpecting space, \"(\", \",\" or \")\""},
      {U"f(a, b c)", "\"t\" (line 1, column 8):\nunexpected \"c\"\nexpecting \",\" or \")\""},
      {U"f(x(a))",
       "\"t\" (line 1, column 4):\nunexpected \"(\"\nexpecting white space, \",\" or \")\""},
      {U"f(", "\"t\" (line 1, column 3):\nunexpected end of input\nexpecting white space or \")\""},
  };
  Parser<Term> p = reader();
  // The reader's errors say "expecting term" at the start of a term, so the reference needs that
  // label for its texts to match.
  Parser<Term> ref = P::label(referenceTerm(), "term");
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(p, c.text), c.result) << P::encodeUtf8(c.text);
    EXPECT_EQ(outcome(ref, c.text), c.result) << P::encodeUtf8(c.text);
  }
}

TEST(TermReader, AgreesWithTheCombinatorGrammar) {
  // The space is listed twice and is therefore drawn about twice as often as another character.
  const std::u32string alphabet = U"fxa(),  \n";
  // The seed is fixed, so a text that fails comes up again on the next run.
  std::mt19937 rng(20261216);
  Parser<Term> p = reader() << P::eof();
  Parser<Term> ref = P::label(referenceTerm(), "term") << P::eof();
  // The unlabelled pair is compared as well, since a label replaces what was expected at the start
  // of a term and could hide a difference there.
  Parser<Term> inner = T::unlabelledTermReader(ident(), variable()) << P::eof();
  Parser<Term> innerRef = referenceTerm() << P::eof();
  for (int i = 0; i < 8000; ++i) {
    std::u32string text;
    std::size_t n = rng() % 14;
    for (std::size_t k = 0; k < n; ++k)
      text += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(outcome(p, text), outcome(ref, text)) << P::encodeUtf8(text);
    ASSERT_EQ(outcome(inner, text), outcome(innerRef, text)) << P::encodeUtf8(text);
  }
}

TEST(TermReader, ReadsVeryDeepTerms) {
  constexpr std::size_t depth = 1000000;
  std::u32string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += U"s(";
  text += U"x";
  text += std::u32string(depth, U')');
  P::Result<Term> r = P::parseText(reader() << P::eof(), "t", text);
  ASSERT_TRUE(r);
  // The count covers function symbols but not the variable x, so it equals the depth if no level
  // was lost.
  EXPECT_EQ(T::funsWithArity(r.value()).size(), depth);
  P::Result<Term> unclosed = P::parseText(reader(), "t", text.substr(0, text.size() - 1));
  ASSERT_FALSE(unclosed);
  // An opening "s(" takes two columns, x one and a closing parenthesis one, 3 * depth + 1 in
  // total. Without the last parenthesis the text has 3 * depth characters, and the error stands
  // one column behind them.
  EXPECT_EQ(unclosed.error().pos.column, static_cast<std::int64_t>(3 * depth + 1));
}

} // namespace
