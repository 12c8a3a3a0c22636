// Lazy automata: what debug and sanitizer builds refuse to record or read at the dense
// boundaries, and the forms a relation record hands out for each of its sources.
#include "fixture.hpp"
#include "random_certificates.hpp"

#include "base/fatal.hpp"
#include "checker/certificate/check_env.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/pair_ops.hpp"

#include <memory>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

#ifndef NDEBUG
// A dense automaton recorded with epsilon pairs or broken invariants, or read over other tracks
// or with another symbol table (its entries would name other symbols), ends the run.
TEST(LazyReg, DenseBoundariesAreCheckedInDebugBuilds) {
  auto table = std::make_shared<Symbol_table>();
  Dense_ta a(table, 1);
  const dense::Sym s = table->entry(sym("a"));
  a.add_states(1);
  a.add_rule(&s, nullptr, 0, 0);
  a.set_finals({0});
  Lazy_reg ok(std::make_shared<const Dense_ta>(a));
  EXPECT_EQ(ok.get_dense(table, 1).rule_count(), 1u);
  EXPECT_THROW(ok.get_dense(table, 2), FatalError);
  EXPECT_THROW(ok.get_dense(std::make_shared<Symbol_table>(), 1), FatalError);

  Dense_ta with_eps = a;
  with_eps.set_eps({{0, 0}});
  EXPECT_THROW(Lazy_reg(std::make_shared<const Dense_ta>(with_eps)), FatalError);
  auto broken = Lazy_reg::deferred({}, "test.broken", [a]() {
    Dense_ta b = a;
    b.set_finals({3});
    return b;
  });
  EXPECT_THROW(broken->get_dense(table, 1), FatalError);
}
#endif

// A two-track dense automaton read back in pair order (its tracks exchanged when `reversed`) has
// the language of `want`.
void expect_pair_language(const Dense_ta& d, bool reversed, const Rr2_reg& want) {
  const Rr2_reg got = dense::pair_reg_of(d, reversed);
  EXPECT_TRUE(rr2_difference_empty(got, want));
  EXPECT_TRUE(rr2_difference_empty(want, got));
}

// Every form a relation record hands out, either way round, has the language of its value
// automaton (built last, by the reference constructions): transducer steps, an epsilon form, built
// automata, and compositions of them with each operand read either way, one of them a chain whose
// operand is itself an unbuilt composition (and one three deep). The difference searched beside a
// composition of built automata agrees with the difference of the values, against subtracted
// relations with and without epsilon pairs.
TEST(LazyPair, EveryFormHasTheRelationsLanguage) {
  using P = Lazy_pair;
  const Signature sig = signature_of(bsig());
  const Gtt_rel step = ARoot({Fwd(Nat(0))}), star = GTrancl(step);
  std::mt19937 gen(7);
  int searched = 0, with_epsilons = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<Trs_rule> rules;
    for (int part = 0; part < 2; ++part) {
      const FSet<Trs_rule> some = random_system(gen);
      rules.insert(rules.end(), some.elements().begin(), some.elements().end());
    }
    const Rule_sets systems{trs(std::move(rules))};
    Check_env env(sig, systems);
    const auto& table = env.symbols();
    const auto& shared = env.shared_systems();
    auto make = [&](P::Source source, std::shared_ptr<P> eps = nullptr) {
      return std::make_shared<P>(sig, shared, std::move(source), std::move(eps));
    };
    const std::shared_ptr<P> one = env.gtt_parallel_pair(step), many = env.gtt_parallel_pair(star);
    ASSERT_TRUE(one && many);
    const std::shared_ptr<P> built_one = make(P::Built{one->dense(table, false)});
    const std::shared_ptr<P> built_many = make(P::Built{many->dense(table, false)});
    const std::shared_ptr<P> eps_form = make(P::Epsilon_form{star});
    // The closure's automaton with its transducer's epsilon form beside it, as a composition's
    // operand has it.
    const std::shared_ptr<P> built_many_eps = make(P::Built{many->dense(table, false)}, eps_form);
    std::vector<std::shared_ptr<P>> records = {
        make(P::Composition{make(P::Composition{one, many}), many, true, false}),
        // Three deep, inverted inside: composed densely all the way.
        make(P::Composition{
            many,
            make(P::Composition{make(P::Composition{one, many, false, true}), one, true, false}),
            false, true}),
        one, many, built_one, eps_form};
    for (const bool i : {false, true})
      for (const bool j : {false, true}) {
        records.push_back(make(P::Composition{built_many, built_one, i, j}));
        records.push_back(make(P::Composition{one, many, i, j}));
        records.push_back(make(P::Composition{built_one, built_many_eps, i, j}));
      }
    const std::shared_ptr<const Dense_ta> negs[2] = {one->dense(table, false),
                                                     eps_form->dense_with_epsilons(table, false)};
    for (std::size_t k = 0; k < records.size(); ++k) {
      P* r = records[k].get();
      std::shared_ptr<const Dense_ta> d[2], e[2];
      std::optional<bool> diff[2][2];
      // Each way round made first by every source (the other way is then its tracks exchanged).
      for (const bool rev : {k % 2 == 0, k % 2 != 0}) {
        d[rev] = r->dense(table, rev);
        EXPECT_EQ(r->dense(table, rev), d[rev]); // made once, then shared
        EXPECT_TRUE(d[rev]->eps().empty());
        if (r->has_dense_with_epsilons()) e[rev] = r->dense_with_epsilons(table, rev);
        for (std::size_t n = 0; n < 2; ++n)
          diff[rev][n] = r->difference_empty(table, *negs[n], rev);
      }
      const Rr2_reg& want = r->get();
      for (const bool rev : {false, true}) {
        expect_pair_language(*d[rev], rev, want);
        if (e[rev]) {
          expect_pair_language(*e[rev], rev, want);
          with_epsilons += !e[rev]->eps().empty();
        }
        for (std::size_t n = 0; n < 2; ++n)
          if (const std::optional<bool> got = diff[rev][n]) {
            ++searched;
            EXPECT_EQ(*got, rr2_difference_empty(rev ? inverse_reg(want) : want,
                                                 dense::pair_reg_of(*negs[n], false)));
          }
      }
    }
  }
  // The cases the test is for did occur.
  EXPECT_GT(searched, 0);
  EXPECT_GT(with_epsilons, 0);
}

} // namespace
} // namespace quorlin::zep::test
