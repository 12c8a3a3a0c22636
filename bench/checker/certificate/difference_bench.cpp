// Benchmarks of the replay's difference (a subset construction of N driven by P's rules), at n
// and 4n for growth: the meet minus the join of one deep rule (an empty difference), and the
// complement of a step relation over a random ground system (a nonempty one).
#include "checker/certificate/builtins.hpp"
#include "checker/certificate/check.hpp"
#include "checker/certificate/conjunction.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Symbol S(const std::string& s) { return Symbol::from_utf8(s); }
Term<> C(const std::string& c) { return Fun(S(c), {}); }

// The automaton of the two-track relation over the systems, as the replay holds it.
Dense_ta relation_flat(Check_env& env, const Rr2_rel& rel) {
  const Formula f = FRR2(rel, 1, 0);
  std::optional<Results> rs = Results{};
  rs = check_step(env, std::move(rs), make_step(Nat(0), IRR2(rel, 1, 0), f, {}));
  return rs ? rs->back().tracked->reg->get_dense(env.symbols(), 2) : Dense_ta{};
}

// g(...g(a, b)..., b) -> a nested n deep, with or without the second argument (f(...f(a)...)).
// The plain construction paired every state set of the join with every state of the meet:
// about 3 n^2 rules and n^3 time for the binary rule.
void deep_rule_difference(benchmark::State& state, bool binary) {
  const int n = static_cast<int>(state.range(0));
  Term<> l = C("a");
  for (int i = 0; i < n; ++i)
    l = binary ? Fun(S("g"), {std::move(l), C("b")}) : Fun(S("f"), {std::move(l)});
  const Rule_sets systems{FSet<Trs_rule>::from_list({Trs_rule(std::move(l), C("a"))})};
  const Signature sig = Signature::from_list(
      {{S("a"), Nat(0)}, {S("b"), Nat(0)}, {S("f"), Nat(1)}, {S("g"), Nat(2)}});
  Check_env env(sig, systems);
  const Dense_ta meet = relation_flat(env, r2Meet({Fwd(0)}));
  const Dense_ta join = relation_flat(env, r2Join({Fwd(0)}));
  const std::vector<Nat> tracks{Nat(0), Nat(1)};
  std::size_t rules = 0;
  for (auto _ : state)
    rules = dense::difference(meet, tracks, join, tracks).rule_count();
  state.counters["rules_in"] = static_cast<double>(meet.rule_count() + join.rule_count());
  state.counters["rules_out"] = static_cast<double>(rules);
}
void BM_DifferenceDeepBinary(benchmark::State& state) { deep_rule_difference(state, true); }
void BM_DifferenceDeepUnary(benchmark::State& state) { deep_rule_difference(state, false); }
BENCHMARK(BM_DifferenceDeepBinary)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DifferenceDeepUnary)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The complement of the one-step relation of n random ground rules over c0 .. c7, f and g.
void BM_DifferenceComplementStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(42);
  auto term = [&]() -> Term<> {
    auto c = [&] { return C("c" + std::to_string(gen() % 8)); };
    switch (gen() % 3) {
    case 0:
      return c();
    case 1:
      return Fun(S("f"), {c()});
    default:
      return Fun(S("g"), {c(), c()});
    }
  };
  std::vector<Trs_rule> rs;
  for (int i = 0; i < n; ++i)
    rs.emplace_back(term(), term());
  const Rule_sets systems{FSet<Trs_rule>::from_list(std::move(rs))};
  std::vector<Signature_entry> entries{{S("f"), Nat(1)}, {S("g"), Nat(2)}};
  for (int i = 0; i < 8; ++i)
    entries.emplace_back(S("c" + std::to_string(i)), Nat(0));
  const Signature sig = Signature::from_list(std::move(entries));
  Check_env env(sig, systems);
  const Dense_ta step = relation_flat(env, r2Step({Fwd(0)}));
  std::size_t rules = 0;
  for (auto _ : state)
    rules = dense::complement(sig, step).rule_count();
  state.counters["rules_in"] = static_cast<double>(step.rule_count());
  state.counters["rules_out"] = static_cast<double>(rules);
}
BENCHMARK(BM_DifferenceComplementStep)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
