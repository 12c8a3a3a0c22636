// The generic entries on their own: bound-name lists, what `formula` leaves
// to its caller, the host's environment read (when, how often, changing
// between reads), runs inside a host's grammar at the host's position, and
// parsers shared between runs.
#include "src/formula/grammar/generic.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/formula/notation/templates.hpp"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorlin::notation {
namespace {

namespace P = quorlin::parsing;
using namespace quorlin::model;

std::u32string decode(const std::string& s) { return P::decodeUtf8(s).value(); }

ExtensionFunction constant(Int n) {
  return [n](Property) { return n; };
}

// Runs p on the text from line 1, column 1 of "<formula>"; shows the value
// and the position where p stopped, or the rendered error.
std::string runShow(const Parser<Formula>& p, const std::string& text, std::any env = {}) {
  auto withPosition = P::sequence<std::string>(
      [p, pos = P::getPosition()](P::Seq& s) -> std::optional<std::string> {
        std::optional<Formula> f = s(p);
        if (!f) return std::nullopt;
        std::optional<P::SourcePos> at = s(pos);
        if (!at) return std::nullopt;
        return render(*f) + " @" + std::to_string(at->line) + ":" + std::to_string(at->column);
      });
  P::Result<std::string> r = P::parseText(withPosition, "<formula>", decode(text), std::move(env));
  return r ? r.value() : P::renderParseError(r.error());
}

std::string unbound(int column, const std::string& name) {
  return "\"<formula>\" (line 1, column " + std::to_string(column) + "):\nunexpected variable `" +
         name + "': closed formula expected";
}

const std::string step = "FRR2 (R2Step [Fwd 0])";

// A host that counts its reads; the count it hands out is the number of the
// read, so a value shows which read it came from.
struct CountingHost {
  std::shared_ptr<int> reads = std::make_shared<int>(0);
  Host host() const {
    return Host{P::map(P::pure(Unit{}), [reads = reads](Unit) {
      Int n = ++*reads;
      return ExtensionFunction([n](Property) { return n; });
    })};
  }
};

TEST(GenericGrammarBoundNames, ListsResolveToTheirFirstPosition) {
  Host h = constantHost(constant(2));
  struct Row {
    std::vector<Name> names;
    std::string text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {{U"x", U"y"}, "x -> y", step + " 0 1 @1:7"},
      {{U"y"}, "forall x (x -> y)", "FForall (" + step + " 0 1) @1:18"},
      {{}, "forall x, y (x -> y)", "FForall (FForall (" + step + " 1 0)) @1:21"},
      {{}, "exists x, x (x = x)", "FExists (FExists (FRR2 R2Eq 0 0)) @1:20"},
      {{U"y", U"x", U"y"}, "y = x", "FRR2 R2Eq 0 1 @1:6"},
      {{U"x", U"y"}, "[0, 2] x -> y", "FRestrict (" + step + " 0 1) [0,2] @1:14"},
      {{U"x", U"y"}, "[0] [1] x = y", "FRestrict (FRestrict (FRR2 R2Eq 0 1) [1]) [0] @1:14"},
      {{U"x"}, "CR(x) & x = x", "FAnd [" + render(crTermTemplate(0)) + ",FRR2 R2Eq 0 0] @1:14"},
      {{U"x", U"y"},
       "forall x (x -> y) & x = y",
       "FAnd [FForall (" + step + " 0 2),FRR2 R2Eq 0 1] @1:26"},
      {{U"x"}, "x -> y", unbound(6, "y")},
      {{U"x"},
       "[] x -> x",
       "\"<formula>\" (line 1, column 2):\nunexpected \"]\"\nexpecting white space or digit"},
      {{U"x"},
       "forall y y -> x",
       "\"<formula>\" (line 1, column 10):\nunexpected \"y\"\nexpecting space, \",\" or \"(\""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(runShow(formula(h, r.names), r.text), r.expected) << r.text;
  // qelmFormula binds nothing.
  EXPECT_EQ(runShow(qelmFormula(h), "x -> y"), unbound(1, "x"));
}

TEST(GenericGrammarEntries, FormulaLeavesTheRestToItsCaller) {
  Host h = constantHost(constant(5));
  const std::string cr5 = render(FExtendSig(crTemplate(), 5));
  // After the formula and its trailing white space; whatever follows is the caller's.
  EXPECT_EQ(runShow(formula(h, {U"x", U"y"}), "x -> y )"), step + " 0 1 @1:8");
  EXPECT_EQ(runShow(formula(h), "CR x"), cr5 + " @1:4");
  EXPECT_EQ(runShow(formula(h), "CR\n\n  (x)"), cr5 + " @3:3");
  EXPECT_EQ(runShow(qelmFormula(h), "  CR  "), cr5 + " @1:7");
  EXPECT_EQ(runShow(qelmFormula(h), "CR x"),
            "\"<formula>\" (line 1, column 4):\nunexpected 'x'\nexpecting space, \"&\", "
            "\"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or end of "
            "input");
  EXPECT_EQ(runShow(qelmFormula(h), "forall x (x -> x) )").substr(0, 48),
            "\"<formula>\" (line 1, column 19):\nunexpected ')'\n");
  EXPECT_EQ(runShow(qelmFormula(h), ""),
            P::renderParseError(parseFormula(constant(5), "").error()));

  // `formula` skips no white space in front: it fails there without consuming.
  for (const char* text : {" CR", "", ")"}) {
    P::Context c(P::makeInput("<formula>", decode(text)), {});
    P::Reply<Formula> r = formula(h).run(c);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.consumed) << text;
    EXPECT_EQ(c.state.offset, 0u) << text;
  }
}

TEST(GenericGrammarEnvironment, CountsComeFromEachKeywordsOwnRead) {
  auto counts = [](Property p) -> Int {
    switch (p) {
    case Property::UNC:
      return 1;
    case Property::CR:
      return 2;
    default:
      return 9;
    }
  };
  Host h = constantHost(counts);
  EXPECT_EQ(runShow(qelmFormula(h), "UNC"), render(FExtendSig(uncTemplate(), 1)) + " @1:4");
  EXPECT_EQ(runShow(qelmFormula(h), "CR"), render(FExtendSig(crTemplate(), 2)) + " @1:3");
  for (Int n : {Int{0}, Int{3}, Int{-4}, Int{9223372036854775807}})
    EXPECT_EQ(runShow(qelmFormula(constantHost(constant(n))), "CR"),
              render(FExtendSig(crTemplate(), n)) + " @1:3");
  // The body of a quantifier reads the same host.
  EXPECT_EQ(runShow(qelmFormula(constantHost(constant(4))), "forall x (CR)"),
            "FForall (" + render(FExtendSig(crTemplate(), 4)) + ") @1:14");
  // "diamond" keeps its fixed count.
  EXPECT_EQ(runShow(qelmFormula(constantHost(constant(7))), "diamond"),
            render(openDiamondTemplate(stepFwd0())) + " @1:8");
  // No open form: the same value under any environment.
  const std::string text = "forall x, y (x ->* y & GCR & CR(x) | [1] WN)";
  EXPECT_EQ(runShow(qelmFormula(constantHost(constant(0))), text),
            runShow(qelmFormula(constantHost(constant(100))), text));
}

// Every try of an open form reads the environment, before its keyword; no
// other alternative reads it, and no answer is kept.
TEST(GenericGrammarEnvironment, ReadsPerTryAndNeverCached) {
  struct Row {
    std::vector<Name> names;
    std::string text;
    int reads;
    std::string expected; // with the count of the read that reached it
  };
  const std::string sn = render(snTemplate()), gcr = render(crTemplate());
  auto cr = [](Int n) { return render(FExtendSig(crTemplate(), n)); };
  const std::vector<Row> rows = {
      {{}, "GCR", 0, gcr + " @1:4"},
      {{}, "SN", 3, sn + " @1:3"}, // UNC, CR, NFP
      {{}, "UNC", 1, render(FExtendSig(uncTemplate(), 1)) + " @1:4"},
      {{}, "CR", 2, cr(2) + " @1:3"}, // the second read gives the count
      {{}, "NFP", 3, render(FExtendSig(nfpTemplate(), 3)) + " @1:4"},
      {{U"x", U"y"}, "x -> y", 8, step + " 0 1 @1:7"}, // UNC, CR, NFP, Com, LCom, UN, WCR, SCR
      {{U"x"}, "CR(x)", 0, render(crTermTemplate(0)) + " @1:6"},
      {{U"x"}, "CR(y)", 2, cr(2) + " @1:3"}, // the group gives "CR" back
      {{}, "forall x (CR(x))", 8, "FForall (" + render(crTermTemplate(0)) + ") @1:17"},
      // An environment that changes between reads: each keyword takes its own read.
      {{}, "CR & CR", 4, "FAnd [" + cr(2) + "," + cr(4) + "] @1:8"},
      {{}, "Com([0],[1])", 4, render(FExtendSig(commutationTemplate({0}, {1}), 4)) + " @1:13"},
      {{},
       "LCom([0],[1])",
       5,
       render(FExtendSig(localCommutationTemplate({0}, {1}), 5)) + " @1:14"},
      {{}, "SCR", 8, render(FExtendSig(strongConfluenceTemplate(defaultStepPair()), 8)) + " @1:4"},
  };
  for (const Row& r : rows) {
    CountingHost counting;
    EXPECT_EQ(runShow(formula(counting.host(), r.names), r.text), r.expected) << r.text;
    EXPECT_EQ(*counting.reads, r.reads) << r.text;
  }
  // One parser, run again: the reads start afresh from the host's state.
  CountingHost counting;
  Parser<Formula> p = formula(counting.host());
  EXPECT_EQ(runShow(p, "CR"), cr(2) + " @1:3");
  EXPECT_EQ(runShow(p, "CR"), cr(4) + " @1:3");
}

TEST(GenericGrammarEnvironment, ReadPiecesConsumeNothing) {
  Host h = constantHost(constant(6));
  P::Result<ExtensionFunction> f =
      P::parseText(readExtensionFunction(h) << endOfInput(), "<formula>", U"");
  ASSERT_TRUE(f);
  EXPECT_EQ(f.value()(Property::SCR), 6);
  const std::vector<std::pair<Property, Formula>> forms = {
      {Property::UNC, uncTemplate()}, {Property::CR, crTemplate()}, {Property::NFP, nfpTemplate()}};
  for (const auto& [p, t] : forms) {
    P::Result<Formula> r =
        P::parseText(extendedPropertyFormula(h, p) << endOfInput(), "<formula>", U"");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), FExtendSig(t, 6));
  }
  EXPECT_THROW(extendedPropertyFormula(h, Property::COM), FatalError);

  Parser<Unit> punctuation = openParenToken() >> commaToken() >> closeParenToken() << endOfInput();
  EXPECT_TRUE(P::parseText(punctuation, "<formula>", U"( ,\n)  "));
  P::Result<Unit> missing = P::parseText(punctuation, "<formula>", U"(]");
  ASSERT_FALSE(missing);
  EXPECT_EQ(P::renderParseError(missing.error()),
            "\"<formula>\" (line 1, column 2):\nunexpected \"]\"\nexpecting white space or \",\"");
}

// The host's own state in the run's environment, read through its own type.
struct HostState {
  std::string name;
  Int count;
};

TEST(GenericGrammarHost, RunsInsideTheHostsGrammarAtItsPosition) {
  Host h = projectingHost<std::shared_ptr<HostState>>(
      [](const std::shared_ptr<HostState>& s) { return constant(s->count); });
  auto state = std::make_shared<HostState>(HostState{"demo", 3});
  // The host reads "check:" and then a formula with its names bound.
  Parser<Formula> check = P::string("check:") >> P::spaces() >> formula(h, {U"t"});
  auto run = [&](const std::string& text) {
    P::Result<Formula> r = P::runParser(check, P::makeInput("host.txt", decode(text)),
                                        std::any(state), P::RunOptions{formulaNestingLimit});
    return r ? render(r.value()) : P::renderParseError(r.error());
  };
  EXPECT_EQ(run("check:  CR(t) & CR"),
            "FAnd [" + render(crTermTemplate(0)) + "," + render(FExtendSig(crTemplate(), 3)) + "]");
  EXPECT_EQ(run("check:\n\n  forall x (x -> y)"),
            "\"host.txt\" (line 3, column 18):\nunexpected variable `y': closed formula expected");
  EXPECT_EQ(run("check:\tx"),
            "\"host.txt\" (line 1, column 9):\nunexpected variable `x': closed formula expected");
  // The environment of another type is an internal error, not a wrong count.
  EXPECT_THROW((void)P::runParser(check, P::makeInput("host.txt", U"check: CR"), std::any(3)),
               FatalError);
  // The run-environment host reads an extension function held by the run.
  EXPECT_EQ(runShow(qelmFormula(runEnvironmentHost()), "NFP", std::any(constant(8))),
            render(FExtendSig(nfpTemplate(), 8)) + " @1:4");
}

// Parsers from two calls are independent; one parser may run nested inside
// itself (through the host's read) and from several threads at once.
TEST(GenericGrammarSharing, IndependentNestedAndConcurrentRuns) {
  Host h = constantHost(constant(2));
  Parser<Formula> xy = formula(h, {U"x", U"y"});
  Parser<Formula> z = formula(h, {U"z"});
  EXPECT_EQ(runShow(xy, "x -> y"), step + " 0 1 @1:7");
  EXPECT_EQ(runShow(z, "x -> y"), unbound(1, "x"));
  EXPECT_EQ(runShow(xy, "forall z (z = x)"), "FForall (FRR2 R2Eq 0 1) @1:17");
  EXPECT_EQ(runShow(z, "z = z"), "FRR2 R2Eq 0 0 @1:6");

  // A host whose ninth read (the first inside the quantifier body below)
  // runs the same parser on another text, where z is not bound.
  auto slot = std::make_shared<Parser<Formula>>();
  auto reads = std::make_shared<int>(0);
  auto inner = std::make_shared<std::string>();
  Host nesting{Parser<ExtensionFunction>::make([slot, reads, inner](P::Context& c) {
    if (++*reads == 9) {
      P::Context other(P::makeInput("inner", U"z -> x"), {});
      P::Reply<Formula> r = slot->run(other);
      *inner = r.ok ? render(*r.value) : other.toParseError(r.error).messages.at(0).text;
    }
    return P::Reply<ExtensionFunction>::success(false, constant(2), c.unknownError());
  })};
  *slot = formula(nesting, {U"x", U"y"});
  EXPECT_EQ(runShow(*slot, "forall z (z -> x)"), "FForall (" + step + " 0 1) @1:18");
  EXPECT_EQ(*inner, "variable `z': closed formula expected");
  *slot = Parser<Formula>(); // the host no longer refers to the parser

  // Threads sharing one parser each read their own texts correctly.
  Parser<Formula> shared = formula(h, {U"x"});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::string text = "forall a" + std::to_string(t) + " (exists b (a" + std::to_string(t) +
                           " -> x & b = x & CR))";
        std::string expected = "FForall (FExists (FAnd [" + step + " 1 2,FRR2 R2Eq 0 2," +
                               render(FExtendSig(crTemplate(), 2)) +
                               "])) @1:" + std::to_string(text.size() + 1);
        if (runShow(shared, text) != expected) ++wrong;
      }
    });
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace quorlin::notation
