// Term-set automata: the worked examples of each construction, and their languages against brute
// force on the terms of depth at most 3 over a constant, a unary and a binary symbol.
#include "checker/relations/term_sets.hpp"

#include "checker/automata/erase.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/relations.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/nf_reference.hpp"
#include "tests/checker/relations/print.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

using PRule = Ta_rule<Nat, Pair_symbol>;

Opt_symbol o(const char* f) { return f ? Opt_symbol(sym(f)) : Opt_symbol(); }
PRule prule(const char* f, const char* g, std::vector<int> args, int target) {
  return TA_rule(Pair_symbol(o(f), o(g)), std::vector<Nat>(args.begin(), args.end()), Nat(target));
}
Rr2_reg preg(std::vector<int> fin, std::vector<PRule> rs,
             std::vector<std::pair<int, int>> ps = {}) {
  return make_reg(nats(std::move(fin)),
                  TA(FSet<PRule>::from_list(std::move(rs)), eps(std::move(ps))));
}

// Whether a term has a subterm that is an instance of a left side.
bool matches_root(const FSet<Trs_rule>& rules, const Tm<Symbol>& t);
bool reducible(const FSet<Trs_rule>& rules, const Tm<Symbol>& t) {
  if (matches_root(rules, t)) return true;
  for (const auto& k : t.kids)
    if (reducible(rules, k)) return true;
  return false;
}

// Whether a left side matches the term at its root.
bool matches_root(const FSet<Trs_rule>& rules, const Tm<Symbol>& t) {
  for (const auto& [l, r] : rules.elements()) {
    std::map<std::string, std::string> subst;
    if (match_term(l, t, subst)) return true;
  }
  return false;
}

std::string set_diff(const Universe& u, const std::vector<char>& got,
                     const std::vector<char>& want) {
  std::string out;
  for (std::size_t i = 0; i < u.size(); ++i)
    if (got[i] != want[i]) out += (got[i] ? "+" : "-") + show(u.terms[i]) + " ";
  return out;
}

template <class P>
std::vector<char> set_where(const Universe& u, const P& p) {
  std::vector<char> out;
  for (const auto& t : u.terms)
    out.push_back(p(t) ? 1 : 0);
  return out;
}

// ---- All terms and union ------------------------------------------------------------------------

TEST(TermsReg, OneStateOneRulePerEntry) {
  EXPECT_EQ(terms_reg(signature_of({{"a", 0}, {"f", 2}})),
            reg({0}, {rule("a", {}, 0), rule("f", {0, 0}, 0)}));
  EXPECT_EQ(terms_reg(signature_of({{"a", 0}, {"f", 1}, {"f", 2}})),
            reg({0}, {rule("a", {}, 0), rule("f", {0}, 0), rule("f", {0, 0}, 0)}));
  EXPECT_EQ(terms_reg(Signature()), reg({}, {}));
}

TEST(BuildRr1Reg, UnionsRenumberAtEveryLevel) {
  const Signature sig = signature_of({{"a", 0}});
  EXPECT_EQ(build_rr1_reg(sig, {}, R1Union(R1Terms(), R1Terms())),
            reg({0, 1}, {rule("a", {}, 0), rule("a", {}, 1)}));
  const auto nested = build_rr1_reg(sig, {}, R1Union(R1Union(R1Terms(), R1Terms()), R1Terms()));
  ASSERT_TRUE(nested);
  EXPECT_EQ(*nested, reg({0, 1, 2}, {rule("a", {}, 0), rule("a", {}, 1), rule("a", {}, 2)}));
  // A final state in no rule of its operand is not final in the union.
  EXPECT_EQ(rr1_union_reg(reg({0, 5}, {rule("a", {}, 0)}), reg({3}, {rule("a", {}, 3)})),
            reg({0, 1}, {rule("a", {}, 0), rule("a", {}, 1)}));
}

// ---- Normal forms -------------------------------------------------------------------------------

TEST(NfReg, WorkedExamples) {
  const FSet<Trs_rule> fa_b = trs({trs_rule(tfun("f", {tfun("a")}), tfun("b"))});
  struct Case {
    std::string name;
    Brute_signature sig;
    FSet<Trs_rule> rules;
    Reg<Nat, Symbol> expected;
  };
  const std::vector<Case> cases = {
      {"no rules",
       {{"a", 0}, {"f", 2}},
       trs({}),
       reg({0}, {rule("a", {}, 0), rule("f", {0, 0}, 0)})},
      {"no constant", {{"f", 1}}, trs({}), reg({}, {})},
      // Bot = 0, a = 1; the candidate f(a) is a redex.
      {"f(a) -> b",
       {{"a", 0}, {"b", 0}, {"f", 1}},
       fa_b,
       reg({0, 1}, {rule("a", {}, 1), rule("b", {}, 0), rule("f", {0}, 0)})},
      {"Bot unreachable", {{"a", 0}, {"f", 1}}, fa_b, reg({0}, {rule("a", {}, 0)})},
      {"backwards",
       {{"a", 0}, {"b", 0}, {"f", 1}},
       backwards(fa_b),
       reg({0}, {rule("a", {}, 0), rule("f", {0}, 0)})},
      {"variable left side",
       {{"a", 0}, {"f", 1}},
       trs({trs_rule(tvar("x"), tfun("a"))}),
       reg({}, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nf_reg(signature_of(c.sig), c.rules), c.expected);
  }
}

// Patterns f(a, _) and f(_, b) join to f(a, b) only below a node that matches both.
TEST(NfReg, LanguagesMatchBruteForce) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a");
  const Term<> x = tvar("x"), y = tvar("y");
  const std::vector<std::vector<Trs_rule>> systems = {
      {trs_rule(tfun("f", {a}), a)},
      {trs_rule(tfun("g", {x, a}), a)},
      {trs_rule(tfun("g", {tfun("f", {x}), y}), a)},
      {trs_rule(tfun("f", {tfun("f", {x})}), a)},
      {trs_rule(tfun("g", {x, tfun("g", {a, y})}), a)},
      {trs_rule(tfun("g", {tfun("f", {a}), x}), a), trs_rule(tfun("g", {y, tfun("f", {a})}), a)},
      {trs_rule(tfun("g", {tfun("g", {x, a}), y}), a),
       trs_rule(tfun("g", {tfun("g", {a, x}), a}), a), trs_rule(tfun("f", {tfun("g", {x, y})}), a)},
      {trs_rule(a, tfun("f", {a}))},
  };
  for (std::size_t k = 0; k < systems.size(); ++k) {
    SCOPED_TRACE(k);
    const FSet<Trs_rule> rules = trs(systems[k]);
    const Rr1_reg nf = nf_reg(sig, rules);
    EXPECT_EQ(set_diff(u, set_of_reg(u, nf),
                       set_where(u, [&](const Tm<Symbol>& t) { return !reducible(rules, t); })),
              "");
    // Every state is final and reached.
    EXPECT_EQ(trim_reg(nf), nf);
    EXPECT_EQ(nf.fin, ta_states(nf.ta));
  }
}

// ---- Projection ---------------------------------------------------------------------------------

TEST(ProjReg, WorkedExample) {
  // (f(a), b).
  const Rr2_reg p = preg({1}, {prule("a", nullptr, {}, 0), prule("f", "b", {0}, 1)});
  EXPECT_EQ(proj_reg(Nat(0), p), reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)}));
  // The second component keeps state 1: no renumbering.
  EXPECT_EQ(proj_reg(Nat(1), p), reg({1}, {rule("b", {}, 1)}));
  EXPECT_EQ(proj_reg(Nat(5), p), proj_reg(Nat(1), p));
  // An empty language loses every rule; the final states stay.
  const Rr2_reg empty = preg({1}, {prule("f", "b", {0}, 1)});
  EXPECT_EQ(proj_reg(Nat(0), empty), reg({1}, {}));
}

// Erasing an untrimmed automaton would read the junk rule (absent, a)(9) -> 1 as a way to drop
// the second argument of (f, g)(0, 1) -> 2 and accept f(a). No pair is accepted, since the second
// term's subtree below state 1 never completes, and the projection must accept nothing.
TEST(ProjReg, ErasesOnlyATrimmedAutomaton) {
  const Rr2_reg junk = preg(
      {2}, {prule("a", nullptr, {}, 0), prule("f", "g", {0, 1}, 2), prule(nullptr, "a", {9}, 1)});
  for (int k : {0, 1}) {
    const Rr1_reg p = proj_reg(Nat(k), junk);
    EXPECT_TRUE(p.ta.rules.empty()) << k;
  }
  // The same erasure on the untrimmed input is wrong, which is why the trim comes first.
  std::vector<Ta_rule<Nat, Opt_symbol>> first;
  for (const auto& r : junk.ta.rules)
    first.push_back(TA_rule(r.sym.first, r.args, r.target));
  const auto raw = ta_of_rule_list(
      make_reg(junk.fin, TA(FSet<Ta_rule<Nat, Opt_symbol>>::from_list(first), junk.ta.eps)));
  EXPECT_TRUE(accepts(raw, tm("f", {tm("a")})));
}

// Step relations projected: the terms with a reduct are those with a redex, the terms that are
// a reduct those with an instance of a right side (sides share no variable, so the rest of a
// redex is free). Parallel steps include zero steps: every term is both.
TEST(ProjReg, ProjectionsOfStepRelationsMatchBruteForce) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y");
  const std::vector<std::vector<Trs_rule>> systems = {
      {trs_rule(tfun("f", {a}), a)},
      {trs_rule(tfun("g", {x, a}), tfun("f", {y}))},
      {trs_rule(a, tfun("f", {a})), trs_rule(tfun("g", {tfun("f", {x}), y}), a)},
      {trs_rule(tfun("f", {x}), tfun("g", {a, y}))},
      {trs_rule(tfun("g", {tfun("g", {x, a}), y}), tfun("f", {tfun("f", {a})}))},
  };
  for (std::size_t k = 0; k < systems.size(); ++k) {
    const FSet<Trs_rule> rules = trs(systems[k]);
    const Rule_sets rs{rules};
    for (Ext_step ext : {ESingle, EStrictParallel, EParallel})
      for (Pos_step pos : {PAny, PRoot}) {
        SCOPED_TRACE(std::to_string(k) + " ext " + std::to_string(int(ext)) + " pos " +
                     std::to_string(int(pos)));
        const Rr2_rel rel = R2GTT_Rel(ARoot({Fwd(Nat(0))}), pos, ext);
        for (int c : {0, 1}) {
          const FSet<Trs_rule> sides = c == 0 ? rules : backwards(rules);
          const auto p = build_rr1_reg(sig, rs, R1Proj(Nat(c), rel));
          ASSERT_TRUE(p);
          const auto want = set_where(u, [&](const Tm<Symbol>& t) {
            if (ext == EParallel) return true;
            return pos == PRoot ? matches_root(sides, t) : reducible(sides, t);
          });
          EXPECT_EQ(set_diff(u, set_of_reg(u, *p), want), "") << "component " << c;
        }
      }
  }
}

// ---- Infinitely many related terms
// ----------------------------------------------------------------

TEST(InfReg, WorkedExamples) {
  // (a, a), (a, f(a)) only: nothing pumpable.
  const std::vector<PRule> base = {prule("a", "a", {}, 0), prule("a", "f", {1}, 0),
                                   prule(nullptr, "a", {}, 1)};
  EXPECT_EQ(inf_reg(preg({0}, base)), reg({}, {}));
  // (absent, f)(1) -> 1 pumps the second term below a.
  std::vector<PRule> pumped = base;
  pumped.push_back(prule(nullptr, "f", {1}, 1));
  EXPECT_EQ(inf_reg(preg({0}, pumped)), reg({0}, {rule("a", {}, 0)}));
  // A loop closed by an epsilon pair counts.
  std::vector<PRule> eps_loop = base;
  eps_loop.push_back(prule(nullptr, "f", {1}, 2));
  EXPECT_EQ(inf_reg(preg({0}, eps_loop, {{2, 1}})), reg({0}, {rule("a", {}, 0)}));
  // Epsilon pairs alone never pump.
  EXPECT_EQ(inf_reg(preg({0}, base, {{1, 2}, {2, 1}})), reg({}, {}));
}

// The reducts of a term under single steps (`many` false) or zero or more steps, by search:
// infinite when a step leaves a variable of a right side free, or a reduct grows beyond `cap`.
struct Reducts {
  const FSet<Trs_rule>& rules;
  bool many;
  std::size_t cap = 7;

  // The one-step reducts of t; `free_var` set when a right side has a variable of its own.
  std::vector<Tm<Symbol>> steps(const Tm<Symbol>& t, bool& free_var) const {
    std::vector<Tm<Symbol>> out;
    for (const auto& [l, r] : rules.elements()) {
      std::map<std::string, std::string> subst;
      if (!match_term(l, t, subst)) continue;
      if (!r.is_fun() || has_var(r)) {
        free_var = true;
        continue;
      }
      out.push_back(ground(r));
    }
    for (std::size_t i = 0; i < t.kids.size(); ++i)
      for (auto& k : steps(t.kids[i], free_var)) {
        Tm<Symbol> s = t;
        s.kids[i] = std::move(k);
        out.push_back(std::move(s));
      }
    return out;
  }
  static bool has_var(const Term<>& t) {
    if (t.is_var()) return true;
    for (const auto& k : t.args())
      if (has_var(k)) return true;
    return false;
  }
  static Tm<Symbol> ground(const Term<>& t) {
    Tm<Symbol> out{t.sym(), {}};
    for (const auto& k : t.args())
      out.kids.push_back(ground(k));
    return out;
  }
  bool infinite(const Tm<Symbol>& s) const {
    std::set<std::string> seen{show(s)};
    std::vector<Tm<Symbol>> work{s};
    bool first = true;
    while (!work.empty()) {
      Tm<Symbol> t = std::move(work.back());
      work.pop_back();
      bool free_var = false;
      for (auto& r : steps(t, free_var)) {
        if (Universe::term_depth(r) > cap) return true;
        if (seen.insert(show(r)).second && many) work.push_back(std::move(r));
      }
      if (free_var) return true;
      if (!many && first) return false;
      first = false;
    }
    return false;
  }
};

TEST(InfReg, TermsWithInfinitelyManyReductsMatchBruteForce) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y");
  const std::vector<std::vector<Trs_rule>> systems = {
      {trs_rule(a, tfun("f", {a}))},
      {trs_rule(tfun("f", {x}), tfun("f", {tfun("f", {a})}))},
      {trs_rule(tfun("g", {x, y}), tfun("g", {a, a})), trs_rule(tfun("f", {a}), a)},
      {trs_rule(tfun("f", {x}), a), trs_rule(a, tfun("f", {a}))},
      {trs_rule(tfun("g", {x, y}), tfun("g", {tfun("f", {a}), a}))},
      {trs_rule(tfun("f", {tfun("f", {x})}), a)},
      {trs_rule(tfun("f", {x}), tfun("g", {y, a}))},
  };
  for (std::size_t k = 0; k < systems.size(); ++k) {
    const FSet<Trs_rule> rules = trs(systems[k]);
    const Rule_sets rs{rules};
    for (bool many : {false, true}) {
      SCOPED_TRACE(std::to_string(k) + (many ? " many steps" : " one step"));
      const Rr2_rel rel = many ? R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel)
                               : R2GTT_Rel(ARoot({Fwd(Nat(0))}), PAny, ESingle);
      const auto inf = build_rr1_reg(sig, rs, R1Inf(rel));
      ASSERT_TRUE(inf);
      const Reducts red{rules, many};
      EXPECT_EQ(set_diff(u, set_of_reg(u, *inf),
                         set_where(u, [&](const Tm<Symbol>& t) { return red.infinite(t); })),
                "");
    }
  }
}

// ---- Intersection and difference
// ------------------------------------------------------------------

TEST(InterReg, WorkedExamples) {
  const Reg<Nat, Symbol> terms = reg({0}, {rule("a", {}, 0), rule("f", {0}, 0)});
  EXPECT_EQ(inter_reg(terms, terms), terms);
  EXPECT_EQ(inter_reg(reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)}),
                      reg({1}, {rule("a", {}, 0), rule("f", {0, 0}, 1)})),
            reg({}, {}));
  EXPECT_EQ(inter_reg(reg({0}, {rule("a", {}, 0)}), reg({0}, {rule("b", {}, 0)})), reg({}, {}));
  // A's epsilon pair (0, 1) lifted with B's states; a final pair no rule reaches is dropped.
  EXPECT_EQ(inter_reg(reg({1}, {rule("a", {}, 0)}, {{0, 1}}), reg({0, 7}, {rule("a", {}, 0)})),
            reg({1}, {rule("a", {}, 0)}, {{0, 1}}));
}

TEST(BuildRr1Reg, IntersectionsAndDifferencesMatchBruteForce) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y");
  const Rule_sets rs = {
      trs({trs_rule(tfun("f", {a}), a)}), trs({trs_rule(tfun("g", {x, tfun("f", {y})}), a)}),
      trs({trs_rule(tfun("g", {a, x}), a), trs_rule(tfun("f", {tfun("g", {x, y})}), a)})};
  auto nf = [&](int k) { return R1NF({Fwd(Nat(k))}); };
  auto in_nf = [&](int k, const Tm<Symbol>& t) { return !reducible(rs[k], t); };
  const Rr1_rel reducible0 = R1Proj(Nat(0), R2GTT_Rel(ARoot({Fwd(Nat(0))}), PAny, ESingle));
  struct Case {
    std::string name;
    Rr1_rel expr;
    std::function<bool(const Tm<Symbol>&)> want;
  };
  const std::vector<Case> cases = {
      {"nf0 and nf1", R1Inter(nf(0), nf(1)),
       [&](const Tm<Symbol>& t) { return in_nf(0, t) && in_nf(1, t); }},
      {"nf1 and nf2", R1Inter(nf(1), nf(2)),
       [&](const Tm<Symbol>& t) { return in_nf(1, t) && in_nf(2, t); }},
      {"terms minus nf0", R1Diff(R1Terms(), nf(0)),
       [&](const Tm<Symbol>& t) { return !in_nf(0, t); }},
      {"nf1 minus nf2", R1Diff(nf(1), nf(2)),
       [&](const Tm<Symbol>& t) { return in_nf(1, t) && !in_nf(2, t); }},
      {"nf2 minus reducible by 0", R1Diff(nf(2), reducible0),
       [&](const Tm<Symbol>& t) { return in_nf(2, t) && in_nf(0, t); }},
      {"union minus inter", R1Diff(R1Union(nf(0), nf(1)), R1Inter(nf(0), nf(1))),
       [&](const Tm<Symbol>& t) { return in_nf(0, t) != in_nf(1, t); }},
      {"x minus x", R1Diff(nf(2), nf(2)), [](const Tm<Symbol>&) { return false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = build_rr1_reg(sig, rs, c.expr);
    ASSERT_TRUE(r);
    EXPECT_EQ(set_diff(u, set_of_reg(u, *r), set_where(u, c.want)), "");
  }
  // x minus x has no rules and no final states after trimming.
  EXPECT_EQ(*build_rr1_reg(sig, rs, R1Diff(nf(2), nf(2))), reg({}, {}));
  EXPECT_EQ(*build_rr1_reg(signature_of({{"a", 0}, {"f", 1}}), {}, R1Diff(R1Terms(), R1Terms())),
            reg({}, {}));
}

// ---- Normal forms against the one-rule-per-tuple construction ---------------------------------

namespace nf_diff {

// A random linear term over {a, b, f/1, g/2, h/3} of depth at most `depth`, fresh variables.
Term<> random_term(std::mt19937& rng, int depth, int& fresh, bool allow_var) {
  const int pick = static_cast<int>(rng() % 10);
  if (allow_var && (depth == 0 || pick < 3)) return tvar(("x" + std::to_string(fresh++)).c_str());
  if (depth == 0 || pick < 5) return tfun(rng() % 2 ? "a" : "b");
  if (pick < 7) return tfun("f", {random_term(rng, depth - 1, fresh, true)});
  if (pick < 9)
    return tfun(
        "g", {random_term(rng, depth - 1, fresh, true), random_term(rng, depth - 1, fresh, true)});
  return tfun("h",
              {random_term(rng, depth - 1, fresh, true), random_term(rng, depth - 1, fresh, true),
               random_term(rng, depth - 1, fresh, true)});
}

} // namespace nf_diff

// Random linear systems, ground and not: with every tuple written out, `nf_reg` is the reference
// automaton exactly (states, their numbering, rules); with class states (the default limit and
// the smallest) it accepts the same terms.
TEST(NfReg, MatchesTupleConstructionOnRandomSystems) {
  const Brute_signature bsig = {{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 3}};
  const Universe u(bsig, 2);
  const Signature sig = signature_of(bsig);
  std::mt19937 rng(20261216);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<Trs_rule> rs;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      int fresh = 0;
      rs.push_back(trs_rule(nf_diff::random_term(rng, 3, fresh, round % 5 == 0), tfun("a")));
    }
    const FSet<Trs_rule> rules = trs(rs);
    const Rr1_reg want = nf_reference::nf_reg_reference(sig, rules);
    EXPECT_EQ(nf_reg_expanding(sig, rules, std::numeric_limits<std::size_t>::max()), want);
    const std::vector<char> lang = set_of_reg(u, want);
    for (std::size_t limit : {std::size_t{1}, std::size_t{4}, kNfExpandLimit}) {
      const Rr1_reg got = nf_reg_expanding(sig, rules, limit);
      EXPECT_EQ(set_diff(u, set_of_reg(u, got), lang), "") << limit;
      EXPECT_EQ(trim_reg(got), got);
    }
    EXPECT_EQ(
        set_diff(u, lang, set_where(u, [&](const Tm<Symbol>& t) { return !reducible(rules, t); })),
        "");
  }
}

// A symbol that no left side has takes no argument slots: with one declared between the
// symbols the left sides use the result is still the tuple construction exactly, and a declared
// arity of 10^5 gives one rule over the class of every state (a slot per argument and state would
// take gigabytes).
TEST(NfReg, SymbolsWithoutPatterns) {
  const Brute_signature bsig = {{"a", 0}, {"b", 0}, {"e", 2}, {"f", 1}, {"g", 2}, {"h", 3}};
  const Signature sig = signature_of(bsig);
  std::mt19937 rng(424242);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    int fresh = 0;
    const FSet<Trs_rule> rules =
        trs({trs_rule(nf_diff::random_term(rng, 3, fresh, round % 3 == 0), tfun("a"))});
    EXPECT_EQ(nf_reg_expanding(sig, rules, std::numeric_limits<std::size_t>::max()),
              nf_reference::nf_reg_reference(sig, rules));
  }
  const std::size_t wide = 100000;
  const Signature sig_wide = signature_of({{"a", 0}, {"b", 0}, {"h", wide}});
  const Rr1_reg nf = nf_reg(sig_wide, trs({trs_rule(tfun("a"), tfun("b"))}));
  EXPECT_LE(nf.ta.rules.size(), 4u);
  const Tm<Symbol> b = tm("b");
  Tm<Symbol> hb{sym("h"), std::vector<Tm<Symbol>>(wide, b)};
  EXPECT_TRUE(accepts(nf, hb));
  hb.kids[wide / 2] = tm("a");
  EXPECT_FALSE(accepts(nf, hb));
  EXPECT_FALSE(accepts(nf, tm("a")));
}

namespace nf_deep {

// A random ground term of depth at most `depth` over {a, b, f/1, g/2, h/3}.
Tm<Symbol> random_ground(std::mt19937& rng, int depth) {
  const int pick = static_cast<int>(rng() % 10);
  if (depth == 0 || pick < 5) return tm(rng() % 2 ? "a" : "b");
  if (pick < 7) return tm("f", {random_ground(rng, depth - 1)});
  if (pick < 9) return tm("g", {random_ground(rng, depth - 1), random_ground(rng, depth - 1)});
  return tm("h", {random_ground(rng, depth - 1), random_ground(rng, depth - 1),
                  random_ground(rng, depth - 1)});
}

// The term with its variables replaced by random small terms.
Tm<Symbol> instance(const Term<>& t, std::mt19937& rng) {
  if (t.is_var()) return random_ground(rng, 1);
  Tm<Symbol> out{t.sym(), {}};
  for (const Term<>& a : t.args())
    out.kids.push_back(instance(a, rng));
  return out;
}

// A random position of t, reached by descending into random arguments.
Tm<Symbol>* random_position(Tm<Symbol>& t, std::mt19937& rng) {
  Tm<Symbol>* at = &t;
  while (!at->kids.empty() && rng() % 8 != 0)
    at = &at->kids[rng() % at->kids.size()];
  return at;
}

} // namespace nf_deep

// Left sides nested deep with constants and variables beside the levels: at the second argument
// the states other than the few that a level needs form one large class, met again on every
// level's path. With every tuple written out the result is the tuple construction exactly; with
// class states it answers every instance of a left side, its subterms and their variations as
// the reducibility test does.
TEST(NfReg, DeepChainsMatchTupleConstruction) {
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 3}});
  const Term<> a = tfun("a"), b = tfun("b");
  auto chain = [](int n, Term<> t, const std::function<Term<>(int, Term<>)>& level) {
    for (int i = 0; i < n; ++i)
      t = level(i, std::move(t));
    return t;
  };
  auto var = [](int i) { return tvar(("x" + std::to_string(i)).c_str()); };
  const std::vector<std::pair<const char*, FSet<Trs_rule>>> systems = {
      {"ground, b beside", trs({trs_rule(chain(30, a,
                                               [&](int, Term<> t) {
                                                 return tfun("g", {t, b});
                                               }),
                                         a)})},
      {"ground, sides alternate", trs({trs_rule(chain(24, a,
                                                      [&](int i, Term<> t) {
                                                        return i % 3 == 2 ? tfun("h", {a, t, b})
                                                               : i % 2    ? tfun("g", {b, t})
                                                                          : tfun("g", {t, a});
                                                      }),
                                                b)})},
      {"two chains sharing levels", trs({trs_rule(chain(20, a,
                                                        [&](int, Term<> t) {
                                                          return tfun("g", {t, b});
                                                        }),
                                                  a),
                                         trs_rule(tfun("f", {chain(12, a,
                                                                   [&](int, Term<> t) {
                                                                     return tfun("g", {t, b});
                                                                   })}),
                                                  b)})},
      {"variables beside",
       trs({trs_rule(chain(16, b,
                           [&](int i, Term<> t) {
                             return i % 2 ? tfun("g", {t, var(i)}) : tfun("h", {var(i), t, a});
                           }),
                     a)})},
  };
  std::mt19937 rng(20261217);
  for (const auto& [name, rules] : systems) {
    SCOPED_TRACE(name);
    const Rr1_reg want = nf_reference::nf_reg_reference(sig, rules);
    EXPECT_EQ(nf_reg_expanding(sig, rules, std::numeric_limits<std::size_t>::max()), want);
    std::vector<Tm<Symbol>> samples;
    for (int k = 0; k < 200; ++k) {
      const Term<>& lhs = rules.elements()[rng() % rules.size()].first;
      Tm<Symbol> t = nf_deep::instance(lhs, rng);
      if (k % 3 == 0) *nf_deep::random_position(t, rng) = nf_deep::random_ground(rng, 2);
      if (k % 3 == 1) t = Tm<Symbol>(*nf_deep::random_position(t, rng));
      if (k % 5 == 0) t = tm("g", {t, tm(rng() % 2 ? "a" : "b")});
      samples.push_back(std::move(t));
    }
    for (std::size_t limit : {std::size_t{1}, std::size_t{4}, kNfExpandLimit}) {
      const Rr1_reg got = nf_reg_expanding(sig, rules, limit);
      EXPECT_EQ(trim_reg(got), got) << limit;
      for (const Tm<Symbol>& t : samples)
        EXPECT_EQ(accepts(got, t), !reducible(rules, t)) << limit << " " << show(t);
    }
  }
}

// A wide symbol that no pattern constrains costs one rule over a class of all states, and one
// left side over it one rule per position where it can fail.
TEST(NfReg, WideSymbolsStaySmall) {
  const Term<> a = tfun("a"), b = tfun("b");
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"f", 1}, {"h", 10}});
  const Rr1_reg free = nf_reg(sig, trs({trs_rule(tfun("f", {a}), b)}));
  EXPECT_LE(free.ta.rules.size(), 8u);
  const FSet<Trs_rule> rules =
      trs({trs_rule(tfun("h", {a, b, a, b, a, b, a, b, a, b}), tfun("c"))});
  EXPECT_LE(nf_reg_expanding(sig, rules, 1).ta.rules.size(), 20u);
  const Rr1_reg blocked = nf_reg(sig, rules);
  EXPECT_LE(blocked.ta.rules.size(), 200u);
  const Tm<Symbol> ta = tm("a"), tb = tm("b");
  auto h = [](std::vector<Tm<Symbol>> xs) { return tm("h", std::move(xs)); };
  EXPECT_FALSE(accepts(blocked, h({ta, tb, ta, tb, ta, tb, ta, tb, ta, tb})));
  EXPECT_TRUE(accepts(blocked, h({ta, tb, ta, tb, ta, tb, ta, tb, ta, ta})));
  EXPECT_TRUE(accepts(blocked, h({tb, tb, ta, tb, ta, tb, ta, tb, ta, tb})));
  EXPECT_TRUE(accepts(blocked, tm("f", {h({ta, ta, ta, ta, ta, ta, ta, ta, ta, ta})})));
  EXPECT_FALSE(accepts(blocked, tm("f", {h({ta, tb, ta, tb, ta, tb, ta, tb, ta, tb})})));
}

} // namespace
} // namespace quorlin::zep::test
