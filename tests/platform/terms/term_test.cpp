/*
 * Builds small terms through short helpers and checks how terms are traversed, compared, mapped
 * and stored. The deep test repeats the traversals on a million levels, where one recursive call
 * per level would risk exhausting the stack. The storage test varies the number of arguments and
 * compares addresses to show that a subterm is shared and not copied.
 */
#include "platform/terms/term.hpp"

#include <gtest/gtest.h>

namespace T = quorlin::terms;
using T::Term;

namespace {

Term f(std::vector<Term> args) { return Term::Fun("f", std::move(args)); }
Term x() { return Term::Var("x"); }
Term y() { return Term::Var("y"); }
Term a() { return Term::Fun("a"); }

// fold works from the leaves upwards, so the second function receives its arguments already turned
// into strings. Constants keep their parentheses here: a prints as a().
std::string show(const Term& t) {
  return T::fold(
      t, [](const std::string& v) { return "?" + v; },
      [](const std::string& s, std::vector<std::string> args) {
        std::string out = s + "(";
        for (std::size_t i = 0; i < args.size(); ++i)
          out += (i ? "," : "") + args[i];
        return out + ")";
      });
}

TEST(Term, OccurrencesInPreOrder) {
  // This is f(g(x, a), y, x). Pre-order puts a symbol before its arguments, and x is listed twice
  // because occurrences are reported, not distinct names. That repeat is also what makes the term
  // non-linear.
  Term t = f({Term::Fun("g", {x(), a()}), y(), x()});
  EXPECT_EQ(T::vars(t), (std::vector<std::string>{"x", "y", "x"}));
  EXPECT_EQ(T::funsWithArity(t),
            (std::vector<std::pair<std::string, std::size_t>>{{"f", 3}, {"g", 2}, {"a", 0}}));
  EXPECT_FALSE(T::isLinear(t));
  EXPECT_FALSE(T::isGround(t));
  EXPECT_TRUE(T::isLinear(f({x(), y()})));
  EXPECT_TRUE(T::isGround(f({a(), a()})));
  EXPECT_EQ(T::varSet(t), (std::set<std::string>{"x", "y"}));
  EXPECT_TRUE(T::disjoint(T::varSet(f({x()})), T::varSet(y())));
  EXPECT_FALSE(T::disjoint(T::varSet(f({x(), y()})), T::varSet(y())));
}

TEST(Term, EqualityAndMapKeepShape) {
  Term t = f({Term::Fun("g", {x()}), a()});
  EXPECT_EQ(t, f({Term::Fun("g", {x()}), a()}));
  EXPECT_FALSE(t == f({Term::Fun("g", {y()}), a()}));
  // A variable and a constant with the same name are different terms.
  EXPECT_FALSE(x() == Term::Fun("x"));
  // The first argument list is a prefix of the second, so equality must also compare lengths.
  EXPECT_FALSE(f({x()}) == f({x(), x()}));
  // The mapping may change the types of names. Symbols become their lengths, so f, g and a all
  // turn into 1, while x becomes x' and the tree keeps its shape.
  auto m = T::mapTerm(
      t, [](const std::string& s) { return s.size(); },
      [](const std::string& v) { return v + "'"; });
  EXPECT_EQ(m, (T::BasicTerm<std::size_t, std::string>::Fun(
                   1, {T::BasicTerm<std::size_t, std::string>::Fun(
                           1, {T::BasicTerm<std::size_t, std::string>::Var("x'")}),
                       T::BasicTerm<std::size_t, std::string>::Fun(1)})));
  T::Rule r{f({x()}), x()};
  T::Rule same = T::mapRule(
      r, [](const std::string& s) { return s; }, [](const std::string& v) { return v; });
  EXPECT_EQ(same, r);
  EXPECT_EQ(show(t), "f(g(?x),a())");
}

TEST(Term, MillionDeepTermsAreSafe) {
  constexpr int depth = 1000000;
  Term t = x();
  for (int i = 0; i < depth; ++i)
    t = Term::Fun("s", {t});
  // The second term is built from scratch and shares no level with t, so their equality has to
  // come from the contents.
  Term u = x();
  for (int i = 0; i < depth; ++i)
    u = Term::Fun("s", {u});
  EXPECT_EQ(t, u);
  EXPECT_EQ(T::vars(t).size(), 1u);
  EXPECT_EQ(T::funsWithArity(t).size(), static_cast<std::size_t>(depth));
  // A variable counts as height 0 and an s adds one. Reading hs[0] is valid because each s here
  // has exactly one argument.
  std::size_t height = T::fold(
      t, [](const std::string&) { return std::size_t{0}; },
      [](const std::string&, std::vector<std::size_t> hs) { return hs[0] + 1; });
  EXPECT_EQ(height, static_cast<std::size_t>(depth));
  Term shared = t; // dropping one handle of a shared deep term keeps the other intact
  t = x();
  EXPECT_EQ(shared, u);
}

// Arguments live in the term's own block (beyond the pool's largest block for long lists); a
// range of arguments is copied, or moved with move iterators; the wrong accessor throws.
TEST(Term, ArgumentStorage) {
  for (std::size_t n : {0u, 1u, 2u, 27u, 28u, 300u}) {
    std::vector<Term> args;
    // Constants at even places carry their position in the name, so an argument that moved to
    // another place changes the term.
    for (std::size_t i = 0; i < n; ++i)
      args.push_back(i % 2 ? x() : Term::Fun("c" + std::to_string(i)));
    // The copy must be made first, because the move iterators below may leave the elements of args
    // emptied.
    Term copied = Term::Fun("f", args.begin(), args.end());
    Term moved =
        Term::Fun("f", std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    EXPECT_EQ(copied, moved);
    EXPECT_EQ(copied, f(std::vector<Term>(copied.args())));
    ASSERT_EQ(moved.args().size(), n);
    EXPECT_EQ(moved.args().empty(), n == 0);
    if (n > 2) {
      EXPECT_EQ(moved.args()[2].symbol(), "c2");
    }
  }
  EXPECT_THROW((void)a().var(), std::bad_variant_access);
  EXPECT_THROW((void)x().symbol(), std::bad_variant_access);
  Term shared = f({x(), x()});
  Term g = Term::Fun("g", {shared, shared});
  // Addresses are compared, not values: the variable reached through g is the same object as the
  // one reached directly, so putting shared into g did not duplicate its arguments.
  EXPECT_EQ(&g.args()[0].args()[1].var(), &shared.args()[1].var());
}

} // namespace
