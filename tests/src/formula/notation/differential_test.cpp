// Differential test of the three readers: several thousand mutated certificates, formulas and
// rewrite-system files, each read by the current code and compared with stored expectations (a
// hash of the rendered value or of the rendered error, one line per case).
//
// The seeds are the files in differential/ (texts taken from the reader tests and examples/);
// the mutations are drawn from a fixed-seed generator of our own, so every run and every
// machine sees the same cases. The expectations were written by the readers before they were
// rewritten for speed; a change of any value, message or position shows up as a mismatch.
//
// To write the expectations anew (only when a reader's observable behaviour is meant to
// change), run the test binary with QUORLIN_WRITE_DIFFERENTIAL=1.
#include "base/fatal.hpp"
#include "src/certificate/certificate.hpp"
#include "src/certificate/fast.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quorlin {
namespace {

namespace P = quorlin::parsing;
namespace R = quorlin::readers;
namespace C = quorlin::readers::cert;
namespace N = quorlin::notation;

const std::string dataDir =
    std::string(QUORLIN_SOURCE_DIR) + "/tests/src/formula/notation/differential/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The seeds of one corpus file: texts separated by lines "%%".
std::vector<std::string> seeds(const std::string& name) {
  std::string all = readFile(dataDir + name);
  std::vector<std::string> out;
  const std::string sep = "\n%%\n";
  std::size_t from = 0;
  for (;;) {
    std::size_t at = all.find(sep, from);
    if (at == std::string::npos) {
      std::string last = all.substr(from);
      if (!last.empty() && last.back() == '\n') last.pop_back();
      out.push_back(last);
      return out;
    }
    out.push_back(all.substr(from, at - from));
    from = at + sep.size();
  }
}

// splitmix64: the same draws on every platform.
struct Draws {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Positions at code-point boundaries of UTF-8 text.
std::size_t boundary(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
    ++i;
  return i;
}

std::string mutate(const std::string& seed, const std::vector<std::string>& all,
                   const std::vector<std::string>& vocab, Draws& d) {
  std::string s = seed;
  const std::size_t rounds = 1 + d.below(2);
  for (std::size_t k = 0; k < rounds; ++k) {
    const std::size_t at = boundary(s, d.below(s.size() + 1));
    const std::size_t to = boundary(s, at + 1 + d.below(8));
    switch (d.below(26)) {
    case 0:
    case 1:
    case 2: // delete a span
      s.erase(at, to - at);
      break;
    case 3:
    case 4:
    case 5:
    case 6: // insert a token
      s.insert(at, vocab[d.below(vocab.size())]);
      break;
    case 7:
    case 8:
    case 9: // replace a span by a token
      s.replace(at, to - at, vocab[d.below(vocab.size())]);
      break;
    case 10:
    case 11: // duplicate a span
      s.insert(at, s.substr(at, to - at));
      break;
    case 12: // truncate
      s.erase(at);
      break;
    case 13: { // swap with the span behind
      std::size_t end = boundary(s, to + 1 + d.below(8));
      std::string a = s.substr(at, to - at), b = s.substr(to, end - to);
      s.replace(at, end - at, b + a);
      break;
    }
    case 14:
    case 15: { // this text up to here, another seed from a place on
      const std::string& other = all[d.below(all.size())];
      s = s.substr(0, at) + other.substr(boundary(other, d.below(other.size() + 1)));
      break;
    }
    case 16: { // a repeated token: nesting, long lists
      std::string t = vocab[d.below(vocab.size())];
      std::string rep;
      for (std::size_t i = 0, n = 2 + d.below(40); i < n; ++i)
        rep += t;
      s.insert(at, rep);
      break;
    }
    case 17: // a stray byte: sometimes not UTF-8
      s.insert(at, 1, static_cast<char>(d.below(256)));
      break;
    case 18: // letter case of one ASCII character flipped
      if (at < s.size() && std::isalpha(static_cast<unsigned char>(s[at])))
        s[at] = static_cast<char>(s[at] ^ 0x20);
      break;
    case 19: // a token at the end
      s += vocab[d.below(vocab.size())];
      break;
    case 20:
    case 21:
    case 22: { // white space next to white space or a parenthesis: usually harmless
      static const char* const blanks[] = {" ", "\n", "\t", "  ", "\r\n", "\u00A0"};
      for (std::size_t i = at; i < s.size(); ++i) {
        if (s[i] == ' ' || s[i] == '(' || s[i] == ')' || s[i] == '\n') {
          s.insert(i, blanks[d.below(6)]);
          break;
        }
      }
      break;
    }
    default: // one digit changed: usually harmless
      for (std::size_t i = at; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
          s[i] = static_cast<char>('0' + d.below(10));
          break;
        }
      }
      break;
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Outcomes as text

template <class T>
std::string outcome(const P::Result<T>& r, const std::function<std::string(const T&)>& show) {
  return r ? "ok " + show(r.value()) : "error " + P::renderParseError(r.error());
}

// Runs f; a fatal error (text that is not UTF-8, a rewrite-system parse error) is its outcome.
std::string guarded(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const FatalError& e) {
    return std::string("fatal ") + e.what();
  }
}

std::string join(const std::vector<std::string>& xs, const char* sep = ",") {
  std::string out;
  for (std::size_t i = 0; i < xs.size(); ++i)
    out += (i ? sep : "") + xs[i];
  return out;
}

std::string showTerm(const terms::Term& t) {
  return terms::fold(
      t, [](const std::string& v) { return "?" + v; },
      [](const std::string& f, std::vector<std::string> args) {
        return args.empty() ? f : f + "(" + join(args) + ")";
      });
}

std::string showProblem(const R::Problem& p) {
  std::vector<std::string> sig, rules;
  for (const auto& [f, args, result] : p.signature)
    sig.push_back(f + ":" + join(args, " ") + "->" + result);
  for (const terms::Rule& r : p.rules)
    rules.push_back(showTerm(r.lhs) + "=>" + showTerm(r.rhs));
  return join(p.sorts) + " | " + join(p.symbols) + " | " + join(p.vars) + " | " + join(sig) +
         " | " + join(rules);
}

template <class T>
std::string renderValue(const T& x) {
  if constexpr (std::is_integral_v<T>)
    return std::to_string(x);
  else
    return model::render(x);
}

template <class T>
std::string certForm(const C::Parser<T>& p, const std::string& text) {
  return guarded([&] {
    return outcome<T>(P::runParser(p, P::decodeInput("Certificate", text)), renderValue<T>);
  });
}

std::string readCertificate(const std::string& text, std::size_t variant) {
  std::string out = guarded([&] {
    return outcome<model::Certificate>(R::parseCertificateText(text),
                                       renderValue<model::Certificate>);
  });
  // The forms on their own (they need not read the whole text), the formula as a whole text.
  out += "\n" + certForm(C::formula(), text);
  out += "\n" + certForm(C::rr2Rel(), text);
  out += "\n" + certForm(C::rr1Rel(), text);
  out += "\n" + certForm(C::inferenceForm(), text);
  out += "\n" + certForm(C::gttRel(), text);
  if (variant % 2 == 0) out += "\n" + certForm(C::formulaForm(), text);
  return out;
}

// Defined with the other vocabularies below.
extern const std::vector<std::string> certificateVocab;

// The direct reader's layout of a text: taken exactly when the direct reader takes the text,
// with its claim item, and each step read at its offset equal to the direct reader's step; its
// extension flag tells whether some step's formula holds a signature extension.
void expectLayoutOfDirectValue(const std::string& text,
                               const std::optional<model::Certificate>& direct) {
  const std::optional<C::CertificateLayout> layout = C::readLayoutDirect(text);
  ASSERT_EQ(layout.has_value(), direct.has_value()) << text;
  if (!direct) return;
  const model::List<model::Step>& steps = direct->steps();
  ASSERT_EQ(layout->stepOffsets.size(), steps.size()) << text;
  EXPECT_EQ(layout->claim, direct->claim()) << text;
  EXPECT_EQ(layout->concludingIndex, direct->concludingIndex()) << text;
  bool extension = false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_TRUE(C::readStepDirect(text, layout->stepOffsets[i]) == steps[i]) << text << "\n" << i;
    extension =
        extension || model::render(steps[i].formula).find("FExtendSig") != std::string::npos;
  }
  EXPECT_EQ(layout->extension, extension) << text;
}

// The direct certificate reader (tried first by `parseCertificate`) against the grammar alone,
// on the certificate cases of the corpus (the same seeds, draws and mutations as in `runAll`)
// and on four times as many further mutants: wherever the direct reader gives a value, the
// grammar reads the text to an equal value. The direct reader must also take most of the texts
// the grammar reads, or it would be no faster.
TEST(ReaderDifferential, DirectCertificateReaderGivesTheGrammarsValues) {
  const std::vector<std::string> ss = seeds("certificates.txt");
  Draws d{0xC0FFEE01};            // the certificate corpus's seed in `corpora`
  const std::size_t perSeed = 16; // and its mutants per seed
  Draws more{0xD1EC7001};
  std::size_t cases = 0, grammarValues = 0, directValues = 0;
  for (const std::string& s : ss) {
    std::vector<std::string> texts{s};
    for (std::size_t k = 0; k < perSeed; ++k)
      texts.push_back(mutate(s, ss, certificateVocab, d));
    for (std::size_t k = 0; k < 4 * perSeed; ++k)
      texts.push_back(mutate(s, ss, certificateVocab, more));
    for (const std::string& text : texts) {
      ++cases;
      const std::optional<model::Certificate> direct = C::readCertificateDirect(text);
      std::optional<P::Result<model::Certificate>> grammar;
      try {
        grammar.emplace(P::runParser(R::certificate(), P::decodeInput("Certificate", text)));
      } catch (const FatalError&) {
        // not UTF-8: no value
      }
      const bool grammarOk = grammar && grammar->ok();
      grammarValues += grammarOk;
      expectLayoutOfDirectValue(text, direct);
      if (!direct) continue;
      ++directValues;
      ASSERT_TRUE(grammarOk) << "the direct reader took a text the grammar rejects:\n" << text;
      EXPECT_TRUE(*direct == grammar->value()) << text << "\n--- direct:\n"
                                               << model::render(*direct) << "\n--- grammar:\n"
                                               << model::render(grammar->value());
    }
  }
  EXPECT_GT(cases, 15000u);
  EXPECT_GT(grammarValues, 600u); // about one case in twenty-four is a valid certificate
  // The grammar's values that the direct reader leaves to it are texts with non-ASCII white
  // space (68 of 777).
  EXPECT_GE(directValues * 100, grammarValues * 85)
      << directValues << " of " << grammarValues << " values read directly";
  std::printf("direct reader: %zu of %zu values (%zu cases)\n", directValues, grammarValues, cases);
}

std::string readProblem(const std::string& text) {
  return guarded([&] {
    std::optional<std::u32string> decoded = P::decodeUtf8(text);
    if (!decoded) return std::string("not UTF-8");
    std::string out = "ok";
    for (const R::Problem& p : R::parseProblemText("t.trs", *decoded))
      out += "\n" + showProblem(p);
    return out;
  });
}

model::Int distinctCount(R::Property p) { return 10 + static_cast<model::Int>(p); }

std::string readFormula(const std::string& text) {
  std::string certifiable = guarded([&] {
    return outcome<N::CertifiableResult>(
        N::parseCertifiableFormula(distinctCount, text), [](const N::CertifiableResult& r) {
          if (const auto* p = std::get_if<N::PropertyReading>(&r))
            return "property " + std::string(R::propertyName(p->property)) + " " +
                   model::render(p->formula);
          return "formula " + model::render(std::get<model::Formula>(r));
        });
  });
  std::string plain = guarded([&] {
    return outcome<model::Formula>(N::parseFormulaPrime(text), renderValue<model::Formula>);
  });
  return certifiable + "\n" + plain;
}

// FNV-1a, 64 bits, shown as 12 hexadecimal digits.
std::string hashOf(const std::string& s) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%012llx", static_cast<unsigned long long>(h >> 16));
  return buf;
}

struct Corpus {
  const char* file;
  std::size_t perSeed;
  std::uint64_t seed;
  std::vector<std::string> vocab;
  std::function<std::string(const std::string&, std::size_t)> read;
};

const std::vector<std::string> certificateVocab = {"(",
                                                   ")",
                                                   " ",
                                                   "\n",
                                                   "\t",
                                                   "(",
                                                   ")",
                                                   " ",
                                                   "0",
                                                   "1",
                                                   "2",
                                                   "7",
                                                   "-",
                                                   "12",
                                                   "99999999999999999999",
                                                   "9223372036854775807",
                                                   "9223372036854775808",
                                                   "rr1",
                                                   "rr2",
                                                   "and",
                                                   "or",
                                                   "not",
                                                   "forall",
                                                   "exists",
                                                   "extend-sig",
                                                   "true",
                                                   "false",
                                                   "restrict",
                                                   "rename",
                                                   "nnf",
                                                   "replace",
                                                   "distrib-and-or",
                                                   "distrib-or-and",
                                                   "gtt",
                                                   "id",
                                                   "product",
                                                   "inverse",
                                                   "union",
                                                   "inter",
                                                   "diff",
                                                   "comp",
                                                   "equality",
                                                   "reflcl",
                                                   "step",
                                                   "step=",
                                                   "parallel-step",
                                                   "step+",
                                                   "step*",
                                                   "step!",
                                                   "stepsnf",
                                                   "root-step",
                                                   "root-step=",
                                                   "root-step+",
                                                   "root-step*",
                                                   "non-root-step",
                                                   "non-root-step=",
                                                   "non-root-step+",
                                                   "non-root-step*",
                                                   "meet",
                                                   "join",
                                                   "terms",
                                                   "nf",
                                                   "inf",
                                                   "proj",
                                                   "fin",
                                                   "aunion",
                                                   "atc",
                                                   "gtc",
                                                   "acomp",
                                                   "gcomp",
                                                   "gstep+",
                                                   "e",
                                                   "root",
                                                   ">=",
                                                   ">",
                                                   "non-root",
                                                   "any",
                                                   "single",
                                                   "parallel",
                                                   "strictparallel",
                                                   "size",
                                                   "empty",
                                                   "nonempty",
                                                   "(size 1 2 3)",
                                                   "(step (0))",
                                                   "(true)",
                                                   "(terms)",
                                                   "\u2200",
                                                   "\u00A0",
                                                   "\u2003",
                                                   "\u00E9",
                                                   "x",
                                                   "(empty 0)",
                                                   "(0 (rr1 (terms) 0) (rr1 (terms) 0))",
                                                   "\r",
                                                   "\x7F",
                                                   "'",
                                                   "\""};

const std::vector<std::string> problemVocab = {"(",
                                               ")",
                                               ",",
                                               " ",
                                               "\n",
                                               "\t",
                                               "(",
                                               ")",
                                               ",",
                                               " ",
                                               "->",
                                               "-> ",
                                               "VAR",
                                               "SIG",
                                               "RULES",
                                               "COMMENT",
                                               "PROBLEM",
                                               "COMMUTATION",
                                               "(VAR x)",
                                               "(RULES a -> b)",
                                               "(COMMENT c)",
                                               "(SIG (f 2))",
                                               "(f Nat -> Nat)",
                                               "x",
                                               "y",
                                               "f",
                                               "f(",
                                               "g(x)",
                                               "a",
                                               "0",
                                               "2",
                                               "Nat",
                                               "99999999999999999999",
                                               "1000001",
                                               "9223372036854775807",
                                               "\u2200",
                                               "\u00A0",
                                               "\u00E9",
                                               "\"",
                                               "'",
                                               "\x7F",
                                               "-",
                                               ">"};

const std::vector<std::string> formulaVocab = {"(",         ")",
                                               "[",         "]",
                                               ",",         " ",
                                               "\n",        "\t",
                                               "(",         ")",
                                               " ",         "exists",
                                               "\u2203",    "forall",
                                               "\u2200",    "<=>",
                                               "\u21D4",    "=>",
                                               "\u21D2",    "|",
                                               "\u2228",    "&",
                                               "\u2227",    "~",
                                               "\u00AC",    "->",
                                               "\u2192",    "-||->",
                                               "\u21FB",    "CR",
                                               "WCR",       "SCR",
                                               "NFP",       "UN",
                                               "UNC",       "SN",
                                               "WN",        "NF",
                                               "Inf",       "Fin",
                                               "diamond",   "Com",
                                               "LCom",      "GCR",
                                               "GWCR",      "GSCR",
                                               "GNFP",      "GUN",
                                               "GUNC",      "Gdiamond",
                                               "GCom",      "GLCom",
                                               "->e+",      "->\u03B5*",
                                               "\u2192e=",  "->be",
                                               "->+",       "->*",
                                               "->=",       "->!",
                                               "<->*",      "\u2194",
                                               "+e<-",      "*be<-",
                                               "=<-",       "!<-",
                                               "<-!",       "<-||-",
                                               "<-",        "\u2190",
                                               "join",      "\u2193",
                                               "meet",      "\u2191",
                                               "=",         "x",
                                               "y",         "z",
                                               "x2",        "\u03B1",
                                               "0",         "1",
                                               "[0]",       "[1,0]",
                                               "07",        "99999999999999999999",
                                               "x -> y",    "forall x (",
                                               "exists y ", "\u00A0",
                                               "'",         "\"",
                                               "\x7F"};

const std::vector<Corpus>& corpora() {
  static const std::vector<Corpus> cs = {
      {"certificates.txt", 16, 0xC0FFEE01, certificateVocab, readCertificate},
      {"trs.txt", 30, 0xC0FFEE02, problemVocab,
       [](const std::string& t, std::size_t) { return readProblem(t); }},
      {"formulas.txt", 12, 0xC0FFEE03, formulaVocab,
       [](const std::string& t, std::size_t) { return readFormula(t); }},
  };
  return cs;
}

// Every case of every corpus: (input, outcome). The seeds themselves come first.
std::vector<std::pair<std::string, std::string>> runAll() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Corpus& c : corpora()) {
    std::vector<std::string> ss = seeds(c.file);
    Draws d{c.seed};
    std::size_t n = 0;
    for (const std::string& s : ss) {
      out.emplace_back(s, c.read(s, n++));
      for (std::size_t k = 0; k < c.perSeed; ++k) {
        std::string m = mutate(s, ss, c.vocab, d);
        out.emplace_back(m, c.read(m, n++));
      }
    }
  }
  return out;
}

TEST(ReaderDifferential, ValuesAndErrorsMatchTheStoredExpectations) {
  // Every parse also runs normally after its quiet pass, which must take the same path.
  P::setVerifyQuietPasses(true);
  const std::vector<std::pair<std::string, std::string>> cases = runAll();
  P::setVerifyQuietPasses(false);
  const std::string expectedPath = dataDir + "expected.txt";
  std::size_t errors = 0;
  std::size_t values = 0;
  for (const auto& [in, result] : cases) {
    for (std::size_t at = result.find("ok"); at != std::string::npos;
         at = result.find("ok", at + 1))
      if (at == 0 || result[at - 1] == '\n') ++values;
    for (const char* e : {"error ", "fatal "})
      for (std::size_t at = result.find(e); at != std::string::npos; at = result.find(e, at + 1))
        if (at == 0 || result[at - 1] == '\n') ++errors;
  }
  if (std::getenv("QUORLIN_WRITE_DIFFERENTIAL")) {
    std::ofstream out(expectedPath, std::ios::binary);
    for (const auto& [in, result] : cases)
      out << hashOf(result) << "\n";
    GTEST_SKIP() << "wrote " << cases.size() << " expectations (" << values << " values, " << errors
                 << " errors)";
  }
  std::istringstream expected(readFile(expectedPath));
  std::string line;
  std::size_t i = 0, mismatches = 0;
  while (std::getline(expected, line) && i < cases.size()) {
    if (line != hashOf(cases[i].second) && ++mismatches <= 10)
      ADD_FAILURE() << "case " << i << " differs\n--- input:\n"
                    << cases[i].first << "\n--- outcome now:\n"
                    << cases[i].second;
    ++i;
  }
  EXPECT_EQ(i, cases.size()) << "expectations missing";
  EXPECT_FALSE(std::getline(expected, line)) << "more expectations than cases";
  EXPECT_EQ(mismatches, 0u);
  // The mutations must exercise both sides: values and errors.
  EXPECT_GT(cases.size(), 6000u);
  EXPECT_GT(errors, cases.size() / 2);
  EXPECT_GT(values, cases.size() / 8);
}

// The direct reader of the plain form against the grammar, separately, on every rewrite-system
// case: wherever the direct reader gives a value, the grammar gives the same one. Most valid
// files are in the plain form; the direct reader must take most of them.
TEST(ReaderDifferential, DirectPlainReaderAgreesWithTheGrammar) {
  const Corpus& trs = corpora()[1];
  std::vector<std::string> texts;
  {
    std::vector<std::string> ss = seeds(trs.file);
    Draws d{trs.seed};
    for (const std::string& s : ss) {
      texts.push_back(s);
      for (std::size_t k = 0; k < trs.perSeed; ++k)
        texts.push_back(mutate(s, ss, trs.vocab, d));
    }
  }
  const P::Parser<std::vector<R::Problem>> grammar = R::trs::problemFile();
  std::size_t utf8 = 0, grammarValues = 0, grammarPlain = 0, accepted = 0, mismatches = 0;
  for (const std::string& text : texts) {
    if (!P::validUtf8(text)) continue;
    ++utf8;
    const std::optional<R::Problem> direct = R::trs::readPlainFast(text);
    const P::Result<std::vector<R::Problem>> g = P::runParser(grammar, P::decodeInput("t", text));
    if (g) {
      ++grammarValues;
      // Plain texts: the grammar's value is one problem with the single sort "0".
      if (g.value().size() == 1 && g.value()[0].sorts == std::vector<std::string>{"0"})
        ++grammarPlain;
    }
    if (!direct) continue;
    ++accepted;
    const bool same =
        g && g.value().size() == 1 && showProblem(g.value()[0]) == showProblem(*direct) &&
        g.value()[0].symbols == direct->symbols && g.value()[0].vars == direct->vars &&
        g.value()[0].signature == direct->signature && g.value()[0].rules == direct->rules;
    if (!same && ++mismatches <= 10)
      ADD_FAILURE() << "the direct reader accepts, the grammar "
                    << (g ? "reads another value" : "fails") << "\n--- input:\n"
                    << text << "\n--- direct:\n"
                    << showProblem(*direct);
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(utf8, 2000u);
  // Most plain values go the direct way (346 of 422 when written; the rest have glued keywords,
  // non-ASCII names or spaces, empty signature sections, ...).
  EXPECT_GT(accepted * 4, grammarPlain * 3)
      << accepted << " accepted of " << grammarPlain << " plain values (" << grammarValues
      << " values, " << utf8 << " UTF-8 texts)";
  std::printf(
      "direct plain reader: %zu accepted of %zu plain values (%zu values, %zu UTF-8 texts)\n",
      accepted, grammarPlain, grammarValues, utf8);
}

} // namespace
} // namespace quorlin
