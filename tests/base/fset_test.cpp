/*
 * Exercises sets in three representations: plain finite sets, predicate sets from `Collect_set`,
 * and complements. Small helpers turn int lists into sets or expected element lists, and most
 * results are read back through `sorted_list_of_set`, so contents, order and absence of duplicates
 * are checked together. Sets given by a predicate or complement are mostly probed by membership or
 * cut down to finite ones first, because listing their elements is fatal. The closing tests fix
 * the order between sets and the precondition of `from_sorted_unique`.
 */
#include "base/fatal.hpp"
#include "base/fset.hpp"
#include "base/fset_relations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorlin {
namespace {

using NS = FSet<Nat>;
using Pair = std::pair<Nat, Nat>;

NS s(std::vector<int> xs) {
  std::vector<Nat> v(xs.begin(), xs.end());
  return fset_of_list(std::move(v));
}

// Keeps order and repetitions as written, unlike the set builder above, so an expected list must
// already be ascending and free of duplicates.
std::vector<Nat> l(std::vector<int> xs) { return std::vector<Nat>(xs.begin(), xs.end()); }

// Expects `body` to end the run with `message`.
template <class Body>
void expect_fatal(Body&& body, const std::string& message) {
  // The message must match exactly. Any exception other than `FatalError` passes through and fails
  // the calling test.
  try {
    body();
    ADD_FAILURE() << "no fatal error; expected: " << message;
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(FSet, BuildFromUnsortedListWithDuplicates) {
  NS a = s({5, 1, 3, 1, 5, 0});
  EXPECT_EQ(sorted_list_of_set(a), l({0, 1, 3, 5}));
  EXPECT_EQ(card(a), Nat(4));
  EXPECT_TRUE(is_empty(NS()));
  EXPECT_FALSE(is_empty(a));
  EXPECT_EQ(NS::singleton(Nat(2)), s({2}));
}

TEST(FSet, MemberInsertRemove) {
  NS a = s({1, 3});
  EXPECT_TRUE(member(Nat(1), a));
  EXPECT_TRUE(member(3, a)) << "elements convert to the element type";
  EXPECT_EQ(insert(0, a), s({0, 1, 3}));
  EXPECT_FALSE(member(Nat(2), a));
  NS b = insert(Nat(2), a);
  EXPECT_EQ(sorted_list_of_set(b), l({1, 2, 3}));
  EXPECT_EQ(sorted_list_of_set(a), l({1, 3})) << "the original set is unchanged";
  // `same_object` tests identity, which is stronger than equality: an insertion that changes
  // nothing must hand back the same set, not an equal copy. Removing an absent element below has
  // the same rule.
  EXPECT_TRUE(insert(Nat(3), a).same_object(a)) << "inserting a member returns the set";
  EXPECT_EQ(sorted_list_of_set(remove(Nat(1), b)), l({2, 3}));
  EXPECT_TRUE(remove(Nat(9), b).same_object(b));
  EXPECT_EQ(sorted_list_of_set(b), l({1, 2, 3}));
}

TEST(FSet, InsertIntoUnsharedRvalueUpdatesInPlaceInvisibly) {
  NS a;
  // Moving the set in leaves the insertion free to reuse its storage. Counting down puts each new
  // element in front of those already there.
  for (int i = 10; i > 0; --i) a = insert(Nat(i), std::move(a));
  NS keep = a;
  // `keep` was copied from `a` beforehand, so even an insertion from an rvalue must not write into
  // storage the two may share; otherwise 0 would show up in `keep`.
  NS b = insert(Nat(0), std::move(a));
  EXPECT_EQ(sorted_list_of_set(keep), l({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(card(b), Nat(11));
}

struct SetOpCase {
  const char* name;
  std::vector<int> a, b;
  std::vector<int> uni, inter, diff;
  // `sub` expects a to be contained in b, not the reverse; `eq` is checked through both `set_eq`
  // and the operator.
  bool sub, eq;
};

TEST(FSet, UnionIntersectionDifferenceSubsetEquality) {
  const SetOpCase cases[] = {
      {"both empty", {}, {}, {}, {}, {}, true, true},
      {"empty left", {}, {1}, {1}, {}, {}, true, false},
      {"disjoint", {1, 3}, {2, 4}, {1, 2, 3, 4}, {}, {1, 3}, false, false},
      {"overlap", {1, 2, 3}, {2, 3, 4}, {1, 2, 3, 4}, {2, 3}, {1}, false, false},
      {"subset", {2}, {1, 2, 3}, {1, 2, 3}, {2}, {}, true, false},
      {"equal", {1, 2}, {2, 1}, {1, 2}, {1, 2}, {}, true, true},
  };
  for (const auto& c : cases) {
    NS a = s(c.a), b = s(c.b);
    EXPECT_EQ(sorted_list_of_set(sup_set(a, b)), l(c.uni)) << c.name;
    EXPECT_EQ(sorted_list_of_set(inf_set(a, b)), l(c.inter)) << c.name;
    EXPECT_EQ(sorted_list_of_set(minus_set(a, b)), l(c.diff)) << c.name;
    EXPECT_EQ(subset_eq(a, b), c.sub) << c.name;
    EXPECT_EQ(set_eq(a, b), c.eq) << c.name;
    EXPECT_EQ(a == b, c.eq) << c.name;
  }
}

TEST(FSet, QuantifiersFilterFoldImage) {
  NS a = s({1, 2, 3, 4});
  auto even = [](const Nat& n) { return (n % Nat(2)).is_zero(); };
  EXPECT_FALSE(ball(a, even));
  EXPECT_TRUE(bex(a, even));
  // Over the empty set the universal test holds and the existential one fails, whatever the
  // predicate.
  EXPECT_TRUE(ball(NS(), even));
  EXPECT_FALSE(bex(NS(), even));
  EXPECT_EQ(sorted_list_of_set(filter(even, a)), l({2, 4}));
  // The fold is not commutative, so it also fixes the visiting order: ascending gives 1, 12, 123,
  // 1234, while descending would give 4321.
  EXPECT_EQ(set_fold([](const Nat& x, Nat acc) { return acc * Nat(10) + x; }, a, Nat(0)),
            Nat(1234));
  // image: elements that become equal occur once, in the result's own order.
  auto half = image([](const Nat& n) { return n / Nat(2); }, a);
  // The halves are 0, 1, 1, 2, and the repeated 1 is kept once.
  EXPECT_EQ(sorted_list_of_set(half), l({0, 1, 2}));
  auto tagged = image([](const Nat& n) { return std::string(n.to_string()); }, s({10, 9}));
  // The results are ordered as text, so "10" precedes "9" although 9 is the smaller number.
  EXPECT_EQ(sorted_list_of_set(tagged), (std::vector<std::string>{"10", "9"}));
}

FSet<Pair> rel(std::vector<std::pair<int, int>> ps) {
  std::vector<Pair> v;
  for (auto [a, b] : ps) v.emplace_back(Nat(a), Nat(b));
  return fset_of_list(std::move(v));
}

TEST(FSet, RelationalCompositionAndTransitiveClosure) {
  auto r = rel({{1, 2}, {2, 3}, {2, 4}});
  auto q = rel({{2, 7}, {3, 8}, {5, 9}});
  // (1,2) joins (2,7) and (2,3) joins (3,8). The pair (2,4) finds no partner and (5,9) is never
  // reached, so neither contributes.
  EXPECT_EQ(relcomp(r, q), rel({{1, 7}, {2, 8}}));
  EXPECT_EQ(trancl(r), rel({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}}));
  auto cyc = rel({{1, 2}, {2, 1}});
  // A cycle must end the closure and relate each node to itself: 1 to 2 to 1 gives (1,1).
  EXPECT_EQ(trancl(cyc), rel({{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
  EXPECT_EQ(trancl(rel({})), rel({}));
  // A long chain: n (n + 1) / 2 pairs.
  std::vector<std::pair<int, int>> chain;
  for (int i = 0; i < 60; ++i) chain.emplace_back(i, i + 1);
  // The 60 edges link 61 nodes, and each node reaches all later ones: 60 + 59 + ... + 1 = 1830
  // pairs.
  EXPECT_EQ(card(trancl(rel(chain))), Nat(60 * 61 / 2));
}

TEST(FSet, CollectSetAnswersMembershipAndIntersection) {
  auto evens = NS::Collect_set([](const Nat& n) { return (n % Nat(2)).is_zero(); });
  EXPECT_TRUE(member(Nat(4), evens));
  EXPECT_FALSE(member(Nat(5), evens));
  // Intersecting with a finite set gives a listable result whichever side the predicate set is on,
  // since the finite side supplies the candidates.
  EXPECT_EQ(sorted_list_of_set(inf_set(s({1, 2, 3, 4}), evens)), l({2, 4}));
  EXPECT_EQ(sorted_list_of_set(inf_set(evens, s({1, 2, 3, 4}))), l({2, 4}));
  EXPECT_EQ(sorted_list_of_set(minus_set(s({1, 2, 3, 4}), evens)), l({1, 3}));
  EXPECT_TRUE(subset_eq(s({2, 8}), evens));
  EXPECT_FALSE(subset_eq(s({2, 3}), evens));
  // Insertion and removal yield new sets here too; `evens` must keep its own membership, as the
  // line after next checks.
  auto more = insert(Nat(7), evens);
  EXPECT_TRUE(member(Nat(7), more));
  EXPECT_FALSE(member(Nat(7), evens));
  EXPECT_FALSE(member(Nat(4), remove(Nat(4), evens)));
  auto u = sup_set(evens, s({3}));
  EXPECT_TRUE(member(Nat(3), u));
  EXPECT_TRUE(member(Nat(6), u));
  EXPECT_FALSE(member(Nat(5), u));
}

TEST(FSet, ComplementAnswersMembershipAndIntersection) {
  auto not13 = NS::Complement(s({1, 3}));
  EXPECT_FALSE(member(Nat(1), not13));
  EXPECT_TRUE(member(Nat(2), not13));
  EXPECT_EQ(sorted_list_of_set(inf_set(s({1, 2, 3, 4}), not13)), l({2, 4}));
  // Subtracting a complement leaves exactly the excluded elements that the finite set holds: 2
  // goes, 1 and 3 stay.
  EXPECT_EQ(sorted_list_of_set(minus_set(s({1, 2, 3}), not13)), l({1, 3}));
  // Complementing twice returns to a finite set, not just one with equal membership, so the
  // equality below can be tested.
  EXPECT_TRUE(NS::Complement(not13).is_finite());
  EXPECT_EQ(NS::Complement(not13), s({1, 3}));
  // Adding 1 to the complement of {1, 3} leaves only 3 excluded.
  auto bigger = sup_set(not13, s({1}));
  EXPECT_TRUE(member(Nat(1), bigger));
  EXPECT_FALSE(member(Nat(3), bigger));
  EXPECT_FALSE(member(Nat(2), minus_set(not13, s({2}))));
  // Complements reverse inclusion: {1} lies within {1, 2}, so the complement of {1, 2} lies within
  // that of {1}.
  EXPECT_TRUE(subset_eq(NS::Complement(s({1, 2})), NS::Complement(s({1}))));
}

// The message tells which representation was asked for its elements, except that
// `sorted_list_of_set` uses one message for both. Comparing reports that same message, even though
// its other argument is finite. Changing any of these texts breaks the exact match.
TEST(FSet, OperationsThatNeedElementsOfPredicateSetsAreFatal) {
  auto all = NS::Collect_set([](const Nat&) { return true; });
  auto co = NS::Complement(s({1}));
  expect_fatal([&] { (void)image([](const Nat& n) { return n; }, all); }, "image Collect_set");
  expect_fatal([&] { (void)card(all); }, "image Collect_set");
  expect_fatal([&] { (void)ball(all, [](const Nat&) { return true; }); }, "image Collect_set");
  expect_fatal([&] { (void)is_empty(all); }, "image Collect_set");
  expect_fatal([&] { (void)image([](const Nat& n) { return n; }, co); },
               "set_fold_cfi not supported on Complement");
  expect_fatal([&] { (void)card(co); }, "set_fold_cfi not supported on Complement");
  expect_fatal([&] { (void)bex(co, [](const Nat&) { return true; }); },
               "set_fold_cfi not supported on Complement");
  expect_fatal([&] { (void)sorted_list_of_set(all); }, "function sorted_list_of_set");
  expect_fatal([&] { (void)sorted_list_of_set(co); }, "function sorted_list_of_set");
  expect_fatal([&] { (void)compare(all, s({1})); }, "function sorted_list_of_set");
}

struct ContainerOrderCase {
  const char* name;
  std::vector<int> a, b;
  Ordera expected;
};

// This is not the lexicographic order of the sorted lists, which would put {1, 2} before {2}. The
// rows fit another rule: take the smallest element found in just one of the sets, and the set
// holding it is the greater. For {1, 3} and {1, 2} that element is 2, so {1, 2} is greater.
TEST(FSet, ContainerSetOrderOfPlainSets) {
  const ContainerOrderCase cases[] = {
      {"empty sets", {}, {}, Eqa},
      {"empty before non-empty", {}, {0}, Lt},
      {"{1} before {1, 2}", {1}, {1, 2}, Lt},
      {"{2} before {1, 2}", {2}, {1, 2}, Lt},
      {"{1, 3} before {1, 2}", {1, 3}, {1, 2}, Lt},
      {"equal however built", {3, 1, 2}, {2, 3, 1, 1}, Eqa},
      {"proper subset first", {1, 3}, {1, 2, 3}, Lt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(s(c.a), s(c.b)), c.expected) << c.name;
    EXPECT_EQ(compare(s(c.b), s(c.a)), invert(c.expected)) << c.name;
  }
}

TEST(FSet, SetsOfSetsAreKeyedByTheContainerOrder) {
  FSet<NS> ss;
  ss = insert(s({1, 2}), ss);
  ss = insert(s({2}), ss);
  ss = insert(s({}), ss);
  // Equal to the first set inserted, so it must not add a fourth element; the insertion order also
  // differs from the expected order.
  ss = insert(s({2, 1}), ss);
  auto xs = sorted_list_of_set(ss);
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs[0], s({}));
  EXPECT_EQ(xs[1], s({2}));
  EXPECT_EQ(xs[2], s({1, 2}));
}

// Debug builds check the order a caller of from_sorted_unique promises.
TEST(FSetFromSortedUnique, DebugBuildsRejectABrokenOrder) {
  // The argument is a precondition, strictly ascending without repeats. With `NDEBUG` defined the
  // two rejections below are not compiled, so callers cannot rely on the check there.
  EXPECT_EQ(FSet<int>::from_sorted_unique({1, 2, 5}).size(), 3u);
#ifndef NDEBUG
  EXPECT_THROW(FSet<int>::from_sorted_unique({2, 1}), FatalError);
  EXPECT_THROW(FSet<int>::from_sorted_unique({1, 1}), FatalError);
#endif
}

} // namespace
} // namespace quorlin
