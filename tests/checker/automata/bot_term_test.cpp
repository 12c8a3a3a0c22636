#include "checker/automata/bot_term_named.hpp"

#include "checker/automata/lists_of_length.hpp"
#include "checker/automata/term_signature.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

// Reads "f(x, g(a))": names x, y, z are variables, "_" is Bot; everything else is a symbol.
class Reader {
public:
  explicit Reader(std::string s) : s_(std::move(s)) {}
  Term<> term() {
    std::string name = word();
    if (name == "x" || name == "y" || name == "z") return Var(Symbol::from_utf8(name));
    std::vector<Term<>> args;
    if (peek('(')) {
      ++i_;
      do
        args.push_back(term());
      while (next(','));
      expect(')');
    }
    return Fun(Symbol::from_utf8(name), std::move(args));
  }
  Bot_term<> bot() {
    std::string name = word();
    if (name == "_") return Bot();
    std::vector<Bot_term<>> args;
    if (peek('(')) {
      ++i_;
      do
        args.push_back(bot());
      while (next(','));
      expect(')');
    }
    return BFun(Symbol::from_utf8(name), std::move(args));
  }

private:
  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ')
      ++i_;
  }
  bool peek(char c) {
    skip();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool next(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }
  void expect(char c) { EXPECT_TRUE(next(c)) << s_; }
  std::string word() {
    skip();
    std::size_t b = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
      ++i_;
    return s_.substr(b, i_ - b);
  }
  std::string s_;
  std::size_t i_ = 0;
};

Term<> T(const char* s) { return Reader(s).term(); }
Bot_term<> B(const char* s) { return Reader(s).bot(); }
std::vector<Bot_term<>> Bs(std::vector<const char*> ss) {
  std::vector<Bot_term<>> out;
  for (const char* s : ss)
    out.push_back(B(s));
  return out;
}

std::string fatal_text(const auto& body) {
  try {
    body();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(BotTerm, Conversion) {
  EXPECT_EQ(term_to_bot_term(T("f(x, a)")), B("f(_, a)"));
  EXPECT_EQ(term_to_bot_term(T("x")), B("_"));
  EXPECT_EQ(term_pair_to_bot_terms({T("f(x)"), T("g(y, b)")}),
            std::make_pair(B("f(_)"), B("g(_, b)")));
  EXPECT_EQ(proper_subterms_bot({T("f(x, g(a))")}), Bs({"_", "g(a)", "a"}));
  EXPECT_TRUE(proper_subterms_bot({T("x"), T("a")}).empty());
  EXPECT_EQ(proper_subterms_bot({T("f(a)"), T("f(a)")}), Bs({"a", "a"}));
  EXPECT_EQ(proper_subterm_bot_terms({T("g(f(a), b)")}), Bs({"f(a)", "a", "b"}));
}

// Terms are handles to shared nodes: one node may stand at several positions, and each position
// is a subterm of its own.
TEST(BotTerm, ProperSubtermsOfSharedNodes) {
  const Term<> ga = T("g(a)");
  EXPECT_EQ(proper_subterms_bot({Fun(Symbol::from_utf8("f"), {ga, ga})}),
            Bs({"g(a)", "a", "g(a)", "a"}));
  const Term<> hxb = T("h(x, b)");
  const Term<> k = Fun(Symbol::from_utf8("k"), {hxb, hxb});
  EXPECT_EQ(proper_subterms_bot({Fun(Symbol::from_utf8("f"), {k, hxb, k})}),
            Bs({"k(h(_, b), h(_, b))", "h(_, b)", "_", "b", "h(_, b)", "_", "b", "h(_, b)", "_",
                "b", "k(h(_, b), h(_, b))", "h(_, b)", "_", "b", "h(_, b)", "_", "b"}));
}

TEST(BotTerm, CompatibilityAndJoin) {
  EXPECT_TRUE(bot_term_compatible(B("f(_, a)"), B("f(b, _)")));
  EXPECT_EQ(bot_term_sup(B("f(_, a)"), B("f(b, _)")), B("f(b, a)"));
  EXPECT_FALSE(bot_term_compatible(B("f(a)"), B("f(b)")));
  EXPECT_FALSE(bot_term_compatible(B("f(_)"), B("f(_, _)")));
  EXPECT_EQ(fatal_text([] { bot_term_sup(B("f(_)"), B("g(_)")); }), "undefined");
  EXPECT_EQ(fatal_text([] { bot_term_sup(B("f(_)"), B("f(_, _)")); }), "undefined");
  EXPECT_EQ(fatal_text([] { bot_term_sup(B("h(f(a), _)"), B("h(f(b), c)")); }), "undefined");
  for (const char* t : {"_", "a", "f(_, g(b))"}) {
    EXPECT_EQ(bot_term_sup(B("_"), B(t)), B(t));
    EXPECT_EQ(bot_term_sup(B(t), B("_")), B(t));
  }
  EXPECT_EQ(bot_term_sup_opt(std::nullopt, B("a")), std::nullopt);
  EXPECT_EQ(bot_term_sup_opt(B("a"), std::nullopt), std::nullopt);
  EXPECT_EQ(bot_term_sup_opt(B("f(a)"), B("f(b)")), std::nullopt);
  EXPECT_EQ(bot_term_sup_opt(B("f(a, _)"), B("f(_, b)")), Bot_term_opt(B("f(a, b)")));
}

TEST(BotTerm, ListHelper) {
  EXPECT_EQ(bot_term_list_helper({T("f(x)")}), Bs({"_"}));
  EXPECT_EQ(bot_term_list_helper({T("f(a)")}), Bs({"_", "a"}));
  EXPECT_EQ(bot_term_list_helper({}), Bs({"_"}));
  EXPECT_EQ(bot_term_list_helper({T("f(g(x, a), g(b, y))")}),
            Bs({"_", "b", "g(b, _)", "a", "g(_, a)", "g(b, a)"}));
  // Saturation keeps the last occurrence and records an incompatible join as Nothing once.
  std::vector<Bot_term_opt> sat = bot_term_sup_saturate({B("f(a)"), B("f(b)")});
  EXPECT_EQ(sat, (std::vector<Bot_term_opt>{B("f(a)"), B("f(b)"), std::nullopt}));
  EXPECT_TRUE(bot_term_sup_saturate({}).empty());
}

// The state of a normal-form automaton for a node with symbol f and argument states: the join
// of the hole patterns below the candidate. With the left-hand side g(f(a), f(b)), the candidate
// f(_) is compatible with both f(a) and f(b), which are not compatible with each other; joining
// by compatibility would end the run, the instance order gives the right state.
TEST(BotTerm, JoinBelowACandidateForTheLeftSideGFaFb) {
  const Term<> lhs = T("g(f(a), f(b))");
  const std::vector<Bot_term<>> patterns = proper_subterms_bot({lhs});
  const std::vector<Bot_term<>> states = bot_term_list_helper({lhs});
  EXPECT_EQ(states, Bs({"_", "f(a)", "a", "f(b)", "b"}));
  EXPECT_TRUE(bot_term_compatible(B("f(_)"), B("f(a)")));
  EXPECT_TRUE(bot_term_compatible(B("f(_)"), B("f(b)")));
  EXPECT_EQ(fatal_text([] { bot_term_sup(B("f(a)"), B("f(b)")); }), "undefined");
  // Every candidate BFun f [q] over the states, and the constants, gets a defined state.
  const Symbol f = Symbol::from_utf8("f");
  for (const auto& q : states) {
    Bot_term<> c = BFun(f, {q});
    Bot_term<> t = bot_term_sup_below(patterns, c);
    EXPECT_TRUE(bot_term_instance_le(t, c));
    EXPECT_NE(std::find(states.begin(), states.end(), t), states.end());
  }
  EXPECT_EQ(bot_term_sup_below(patterns, B("f(_)")), B("_"));
  EXPECT_EQ(bot_term_sup_below(patterns, B("f(a)")), B("f(a)"));
  EXPECT_EQ(bot_term_sup_below(patterns, B("a")), B("a"));
  EXPECT_EQ(bot_term_sup_below(patterns, B("c")), B("_"));
}

TEST(BotTerm, InstanceOrder) {
  EXPECT_TRUE(bot_term_instance_le(B("_"), B("f(a)")));
  EXPECT_TRUE(bot_term_instance_le(B("f(_, a)"), B("f(b, a)")));
  EXPECT_FALSE(bot_term_instance_le(B("f(a)"), B("f(_)")));
  EXPECT_FALSE(bot_term_instance_le(B("f(a)"), B("_")));
  EXPECT_FALSE(bot_term_instance_le(B("f(_)"), B("f(_, _)")));
  EXPECT_FALSE(bot_term_instance_le(B("f(a)"), B("g(a)")));
}

TEST(BotTerm, DeepTermsNeedNoDeepStack) {
  const int n = 1000000;
  Term<> t = Fun(Symbol::from_utf8("a"), {});
  for (int i = 0; i < n; ++i)
    t = Fun(Symbol::from_utf8("f"), {t});
  Bot_term<> b = term_to_bot_term(t);
  EXPECT_TRUE(bot_term_compatible(b, b));
  EXPECT_TRUE(bot_term_instance_le(b, b));
  Bot_term<> s = bot_term_sup(b, term_to_bot_term(Fun(Symbol::from_utf8("f"), {Var(Symbol())})));
  EXPECT_TRUE(bot_term_instance_le(s, b) && bot_term_instance_le(b, s));
  using E = Signature_entry;
  EXPECT_TRUE(symbols_within(t, FSet<E>::from_list({E(Symbol::from_utf8("f"), Nat(1)),
                                                    E(Symbol::from_utf8("a"), Nat(0))})));
  EXPECT_TRUE(term_vars(t).empty());
}

TEST(TermSignature, SymbolsWithArity) {
  using E = Signature_entry;
  EXPECT_EQ(term_signature(T("f(x, g)")), FSet<E>::from_list({E(Symbol::from_utf8("f"), Nat(2)),
                                                              E(Symbol::from_utf8("g"), Nat(0))}));
  EXPECT_TRUE(term_signature(T("x")).empty());
  EXPECT_EQ(trs_rule_signature(T("f(x)"), T("f(f(x), y)")).size(), 2u);
  EXPECT_EQ(trs_rule_signature({T("a"), T("b")}).size(), 2u);
}

TEST(TermSignature, SymbolsWithinASignatureAndVariables) {
  using E = Signature_entry;
  const Symbol f = Symbol::from_utf8("f"), g = Symbol::from_utf8("g");
  const FSet<E> sig = FSet<E>::from_list({E(f, Nat(2)), E(g, Nat(0)), E(g, Nat(1))});
  EXPECT_TRUE(symbols_within(T("f(x, g)"), sig));
  EXPECT_TRUE(symbols_within(T("f(g(x), f(g, g))"), sig));
  EXPECT_TRUE(symbols_within(T("x"), FSet<E>()));
  // A symbol outside, or inside with another arity, deep in the term.
  EXPECT_FALSE(symbols_within(T("f(x, f(g, h))"), sig));
  EXPECT_FALSE(symbols_within(T("f(x, f(g, f(x)))"), sig));
  EXPECT_FALSE(symbols_within(T("f(x, g(x, x))"), sig));
  EXPECT_EQ(term_vars(T("f(x, g(x, y))")),
            FSet<Symbol>::from_list({Symbol::from_utf8("x"), Symbol::from_utf8("y")}));
  EXPECT_TRUE(term_vars(T("a")).empty());
}

// ---- Pattern DAG
// ---------------------------------------------------------------------------------

// A random term over a, b, f/1, g/2 and the variable x, of depth at most `depth`.
Term<> random_pattern_term(std::mt19937& rng, int depth) {
  const unsigned pick = rng() % 8;
  if (pick < 2) return Var(Symbol::from_utf8("x"));
  if (depth == 0 || pick < 4) return Fun(Symbol::from_utf8(pick % 2 ? "a" : "b"), {});
  if (pick < 6) return Fun(Symbol::from_utf8("f"), {random_pattern_term(rng, depth - 1)});
  return Fun(Symbol::from_utf8("g"),
             {random_pattern_term(rng, depth - 1), random_pattern_term(rng, depth - 1)});
}

// The pattern of a DAG node as a tree value, built bottom-up on an explicit stack.
Bot_term<> tree_of(const Pattern_dag& dag, Pattern_dag::Id root) {
  std::vector<Bot_term<>> trees(dag.size());
  auto built = [&](Pattern_dag::Id x) { return dag.is_bot(x) || trees[x].is_node(); };
  std::vector<Pattern_dag::Id> stack{root};
  while (!stack.empty()) {
    const Pattern_dag::Id x = stack.back();
    bool ready = true;
    for (Pattern_dag::Id a : dag.args(x))
      if (!built(a)) {
        stack.push_back(a);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    if (built(x)) continue;
    std::vector<Bot_term<>> kids;
    for (Pattern_dag::Id a : dag.args(x))
      kids.push_back(trees[a]);
    trees[x] = BFun(dag.sym(x), std::move(kids));
  }
  return dag.is_bot(root) ? Bot<Symbol>() : trees[root];
}

// Interned patterns against their tree values: one number per distinct pattern, the positions
// of `proper_subterms_bot`, labels in the `Bot_term` order (also after many insertions at one
// place force the labels to be spread again), and joins equal to `bot_term_sup`.
TEST(PatternDag, AgreesWithTreeValues) {
  std::mt19937 rng(7);
  Pattern_dag dag;
  std::vector<Pattern_dag::Id> ids;
  std::vector<Bot_term<>> trees;
  for (int round = 0; round < 400; ++round) {
    const Term<> t = random_pattern_term(rng, 4);
    std::vector<Pattern_dag::Id> pos;
    const Pattern_dag::Id root = dag.of_term(t, &pos);
    ASSERT_EQ(tree_of(dag, root), term_to_bot_term(t));
    std::vector<Bot_term<>> subs; // the function positions below the root
    for (const Bot_term<>& b : proper_subterms_bot({t}))
      if (!b.is_bot()) subs.push_back(b);
    ASSERT_EQ(pos.size(), t.is_var() ? 0 : subs.size() + 1);
    for (std::size_t i = 1; i < pos.size(); ++i)
      EXPECT_EQ(tree_of(dag, pos[i]), subs[i - 1]);
    ids.push_back(root);
    trees.push_back(term_to_bot_term(t));
  }
  // f(f(...)) chains inserted between b and f(a) (g sorts after f): each new one lands just
  // above the last, so the labels between two neighbours run out.
  Term<> chain = Fun(Symbol::from_utf8("b"), {});
  for (int k = 0; k < 200; ++k) {
    chain = Fun(Symbol::from_utf8("f"), {chain});
    ids.push_back(dag.of_term(chain));
    trees.push_back(term_to_bot_term(chain));
  }
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = 0; j < ids.size(); j += 7) {
      const Ordera c = Compare<Bot_term<>>{}(trees[i], trees[j]);
      ASSERT_EQ(ids[i] == ids[j], c == Ordera::Eqa) << i << " " << j;
      ASSERT_EQ(dag.label(ids[i]) < dag.label(ids[j]), c == Ordera::Lt) << i << " " << j;
      if (bot_term_compatible(trees[i], trees[j])) {
        EXPECT_EQ(tree_of(dag, dag.sup(ids[i], ids[j])), bot_term_sup(trees[i], trees[j]));
      }
    }
}

// A pattern nested 10^5 deep is interned, joined and ordered without deep recursion.
TEST(PatternDag, DeepPatterns) {
  Pattern_dag dag;
  Term<> t = Var(Symbol::from_utf8("x"));
  Term<> u = Fun(Symbol::from_utf8("a"), {});
  for (int k = 0; k < 100000; ++k) {
    t = Fun(Symbol::from_utf8("f"), {t});
    u = Fun(Symbol::from_utf8("f"), {u});
  }
  const Pattern_dag::Id x = dag.of_term(t), y = dag.of_term(u);
  EXPECT_EQ(dag.sup(x, y), y);
  EXPECT_LT(dag.label(x), dag.label(y)); // f^n(Bot) before f^n(a): Bot comes first
}

} // namespace
} // namespace quorlin::zep
