/*
 * Checks that gtt_index_lookup turns a list of forward and backward references into the union of
 * the named systems, or into nullopt if one index is out of range. A table of cases runs against
 * two small systems, and a second test passes no systems at all.
 */
#include "checker/relations/gtt_lookup.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorlin::zep::test {
namespace {

Term<> var(const char* x) { return Var(sym(x)); }
Term<> fun(const char* f, std::vector<Term<>> args = {}) { return Fun(sym(f), std::move(args)); }

FSet<Trs_rule> trs(std::vector<Trs_rule> rs) { return FSet<Trs_rule>::from_list(std::move(rs)); }

struct Lookup_case {
  std::string name;
  std::vector<Ftrs> refs;
  // nullopt expects a failed lookup; an empty set expects a successful one that yields no rules.
  std::optional<FSet<Trs_rule>> expected;
};

TEST(GttIndexLookup, SelectsAndUnitesTheNamedSystems) {
  const Trs_rule fx_a{fun("f", {var("x")}), fun("a")};
  const Trs_rule a_fx{fun("a"), fun("f", {var("x")})};
  // Its own reverse, so Fwd(0) with Bwd(0) gives three distinct rules, not four.
  const Trs_rule same{fun("b"), fun("b")};
  const Trs_rule g_b{fun("g", {var("y")}), fun("b")};
  // Two systems make 0 and 1 the valid indices, so 2 is the first rejected.
  const std::vector<FSet<Trs_rule>> systems = {trs({fx_a, same}), trs({g_b})};
  const std::vector<Lookup_case> cases = {
      {"empty reference list", {}, trs({})},
      {"forward", {Fwd(1)}, trs({g_b})},
      {"backward swaps the sides, variables stay", {Bwd(0)}, trs({a_fx, same})},
      {"both directions merge equal rules", {Fwd(0), Bwd(0)}, trs({fx_a, a_fx, same})},
      {"repetition changes nothing", {Fwd(1), Fwd(1)}, trs({g_b})},
      {"bound is strict", {Fwd(2)}, std::nullopt},
      {"backward out of range", {Bwd(2)}, std::nullopt},
      {"invalid after valid", {Fwd(0), Bwd(7)}, std::nullopt},
      {"invalid before valid", {Bwd(7), Fwd(0)}, std::nullopt},
      {"huge number", {Fwd(Nat::pow2(100))}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gtt_index_lookup(systems, c.refs), c.expected);
  }
}

TEST(GttIndexLookup, NoSystems) {
  EXPECT_EQ(gtt_index_lookup({}, {Fwd(0)}), std::nullopt);
  // With no reference there is no index to reject, so the lookup still succeeds.
  EXPECT_EQ(gtt_index_lookup({}, {}), trs({}));
}

} // namespace
} // namespace quorlin::zep::test
