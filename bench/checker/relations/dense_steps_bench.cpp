// The step automata of a ground system handed to the replay in its dense form: the rewrite
// relation's reflexive-transitive closure ->* and the conversion relation <->* (parallel steps
// anywhere of the closed transducer) of the driver benchmark's random ground NFP system at 40
// rules, built through `build_rr2_dense` and, for comparison, through the value automaton and
// the replay's conversion (`dense::of_pair_reg`). Each build runs once in a fresh process; the
// counters give the rules and states of the result, the rules of the root-step automaton, and the
// peak resident size per rule of the result and per rule of the larger of the two.
#include "bench/src/util/fresh_process.hpp"
#include "checker/certificate/conjunction.hpp"
#include "checker/relations/dense_steps.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep {
namespace {

// random_ground(40, 3) of bench/driver/driver_bench.py (the family "random ground NFP").
const char* const kNfp40[] = {
    "a -> a",
    "g(h(c,c)) -> h(k(a,b),g(b))",
    "b -> g(h(d,a))",
    "g(k(b,d)) -> d",
    "d -> h(f(d),h(a,d))",
    "f(g(b)) -> d",
    "g(a) -> f(f(d))",
    "a -> g(h(c,c))",
    "a -> d",
    "f(a) -> d",
    "k(g(a),c) -> h(k(a,a),h(d,c))",
    "a -> d",
    "d -> f(a)",
    "k(g(a),k(a,d)) -> g(f(d))",
    "h(c,g(a)) -> b",
    "h(f(a),k(d,c)) -> c",
    "k(h(a,d),f(b)) -> b",
    "f(f(a)) -> f(b)",
    "f(g(c)) -> d",
    "k(f(a),k(b,d)) -> f(h(b,d))",
    "k(c,g(a)) -> h(h(a,d),k(d,a))",
    "h(k(a,b),f(c)) -> k(g(d),c)",
    "k(h(d,a),f(c)) -> d",
    "b -> h(d,d)",
    "k(d,b) -> b",
    "b -> f(c)",
    "h(d,k(a,b)) -> f(h(b,c))",
    "g(g(b)) -> g(g(b))",
    "a -> h(h(a,c),d)",
    "b -> b",
    "h(h(c,b),d) -> k(c,k(d,c))",
    "f(k(c,c)) -> k(a,k(d,d))",
    "h(g(c),h(d,d)) -> b",
    "c -> f(f(b))",
    "g(h(a,b)) -> a",
    "f(a) -> h(k(c,d),d)",
    "h(k(c,b),h(d,c)) -> f(h(a,c))",
    "a -> h(d,b)",
    "d -> k(h(d,c),b)",
    "a -> f(k(a,d))",
};

// A ground term in prefix notation ("h(f(a),b)"), read with an explicit stack.
Term<> parse_ground(const std::string& text) {
  struct Open {
    Symbol f;
    std::vector<Term<>> args;
  };
  std::vector<Open> stack;
  std::optional<Term<>> done;
  std::size_t i = 0;
  auto close = [&](Term<> t) {
    if (stack.empty())
      done = std::move(t);
    else
      stack.back().args.push_back(std::move(t));
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == ',') {
      ++i;
    } else if (c == ')') {
      Open o = std::move(stack.back());
      stack.pop_back();
      close(Fun(o.f, std::move(o.args)));
      ++i;
    } else {
      std::size_t j = i;
      while (j < text.size() && text[j] != '(' && text[j] != ',' && text[j] != ')' &&
             text[j] != ' ')
        ++j;
      const Symbol f = Symbol::from_utf8(text.substr(i, j - i));
      if (j < text.size() && text[j] == '(') {
        stack.push_back(Open{f, {}});
        ++j;
      } else {
        close(Fun(f, {}));
      }
      i = j;
    }
  }
  return *done;
}

std::pair<Signature, Rule_sets> nfp40() {
  std::vector<Trs_rule> rules;
  for (const char* r : kNfp40) {
    const std::string s(r);
    const std::size_t arrow = s.find(" -> ");
    rules.emplace_back(parse_ground(s.substr(0, arrow)), parse_ground(s.substr(arrow + 4)));
  }
  std::vector<Signature_entry> sig;
  for (const char* c : {"a", "b", "c", "d"})
    sig.emplace_back(Symbol::from_utf8(c), Nat(0));
  for (const char* u : {"f", "g"})
    sig.emplace_back(Symbol::from_utf8(u), Nat(1));
  for (const char* b : {"h", "k"})
    sig.emplace_back(Symbol::from_utf8(b), Nat(2));
  return {Signature::from_list(std::move(sig)),
          Rule_sets{FSet<Trs_rule>::from_list(std::move(rules))}};
}

// ->* (arg 0) or <->* (arg 1): parallel steps anywhere of the closure of the root steps.
Rr2_rel closure_relation(int conversion) {
  const std::vector<Ftrs> refs =
      conversion ? std::vector<Ftrs>{Fwd(Nat(0)), Bwd(Nat(0))} : std::vector<Ftrs>{Fwd(Nat(0))};
  return R2GTT_Rel(GTrancl(ARoot(refs)), PAny, EParallel);
}

template <class Build>
void fresh_build(benchmark::State& state, const Build& build) {
  const auto [sig, rs] = nfp40();
  const Rr2_rel r = closure_relation(static_cast<int>(state.range(0)));
  bench::freshRuns(
      state,
      [&] {
        const dense::Dense_ta a = build(sig, rs, r);
        benchmark::DoNotOptimize(a.targets().data());
        return a.rule_count() > 0;
      },
      0);
  // Sizes from one more build here, outside the measured children.
  const dense::Dense_ta a = build(sig, rs, r);
  state.counters["rules"] = static_cast<double>(a.rule_count());
  state.counters["states"] = static_cast<double>(a.states());
  state.counters["peak_bytes_per_rule"] =
      state.counters["peak_MiB"] * 1048576.0 / static_cast<double>(a.rule_count());
  // The largest automaton of the construction may be the root-step automaton of the closed
  // transducer rather than the result.
  const dense::Dense_ta root =
      dense_steps::dense_root_step(*build_gtt_pair(sig, rs, r.gtt()), &sig);
  const double largest = static_cast<double>(std::max(root.rule_count(), a.rule_count()));
  state.counters["root_rules"] = static_cast<double>(root.rule_count());
  state.counters["peak_bytes_per_largest_rule"] = state.counters["peak_MiB"] * 1048576.0 / largest;
}

void BM_Nfp40StepsDense(benchmark::State& state) {
  fresh_build(state, [](const Signature& sig, const Rule_sets& rs, const Rr2_rel& r) {
    return *build_rr2_dense(sig, rs, r, std::make_shared<dense::Symbol_table>(), false,
                            Step_transducer::as_named);
  });
}
BENCHMARK(BM_Nfp40StepsDense)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_Nfp40StepsThroughValues(benchmark::State& state) {
  fresh_build(state, [](const Signature& sig, const Rule_sets& rs, const Rr2_rel& r) {
    return dense::of_pair_reg(*build_rr2_reg(sig, rs, r), false,
                              std::make_shared<dense::Symbol_table>());
  });
}
BENCHMARK(BM_Nfp40StepsThroughValues)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
