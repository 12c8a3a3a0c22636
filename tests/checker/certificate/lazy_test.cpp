// Lazy automata at the dense boundaries: what debug and sanitizer builds refuse to record or read.
#include "fixture.hpp"

#include "base/fatal.hpp"

namespace quorlin::zep::test {
namespace {

#ifndef NDEBUG
// A dense automaton recorded with epsilon pairs or broken invariants, or read over other tracks
// or with another symbol table (its entries would name other symbols), ends the run.
TEST(LazyReg, DenseBoundariesAreCheckedInDebugBuilds) {
  auto table = std::make_shared<Symbol_table>();
  Dense_ta a(table, 1);
  const dense::Sym s = table->entry(sym("a"));
  a.states = 1;
  a.add_rule(&s, nullptr, 0, 0);
  a.finals = {0};
  Lazy_reg ok(std::make_shared<const Dense_ta>(a));
  EXPECT_EQ(ok.get_dense(table, 1).rule_count(), 1u);
  EXPECT_THROW(ok.get_dense(table, 2), FatalError);
  EXPECT_THROW(ok.get_dense(std::make_shared<Symbol_table>(), 1), FatalError);

  Dense_ta with_eps = a;
  with_eps.eps = {{0, 0}};
  EXPECT_THROW(Lazy_reg(std::make_shared<const Dense_ta>(with_eps)), FatalError);
  auto broken = Lazy_reg::deferred({}, [a]() {
    Dense_ta b = a;
    b.finals = {3};
    return b;
  });
  EXPECT_THROW(broken->get_dense(table, 1), FatalError);
}
#endif

} // namespace
} // namespace quorlin::zep::test
