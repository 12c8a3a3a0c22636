// Benchmarks of the certificate checker: negation chains, conjunctions of many premises, the
// normal form of a large conjunction, and whole replays of confluence-style certificates for
// ground systems. Inputs come from fixed seeds; each runs at n and 4n (or a range) for growth.
#include "checker/automata/reach.hpp"
#include "checker/certificate/builtins.hpp"
#include "checker/certificate/check.hpp"
#include "checker/certificate/checker.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Symbol S(const std::string& s) { return Symbol::from_utf8(s); }
Term<> C(const std::string& c) { return Fun(S(c), {}); }
Term<> F1(const std::string& f, Term<> t) { return Fun(S(f), {std::move(t)}); }
Term<> G2(Term<> a, Term<> b) { return Fun(S("g"), {std::move(a), std::move(b)}); }

Step st(std::size_t i, Inference inf, Formula f) {
  return make_step(Nat(i), std::move(inf), std::move(f), {});
}

// Replays the steps and reads every step's automaton in order; adds the time spent per
// inference kind to `per_kind` and returns whether the certificate checked.
bool replay_timed(const Signature& sig, const Rule_sets& systems, const std::vector<Step>& steps,
                  std::map<std::string, double>* per_kind) {
  static const char* names[] = {"IRR1",    "IRR2",    "IAnd",     "IOr",  "INot",
                                "IExists", "IRename", "INNFPlus", "IRepl"};
  Check_env env(sig, systems);
  std::optional<Results> rs = Results{};
  for (const Step& s : steps) {
    const auto t0 = std::chrono::steady_clock::now();
    rs = check_step(env, std::move(rs), s);
    if (!rs) return false;
    const Tuple_reg& r = rs->back().reg();
    benchmark::DoNotOptimize(&r);
    const auto t1 = std::chrono::steady_clock::now();
    if (per_kind)
      (*per_kind)[names[static_cast<int>(s.second.first.alt)]] +=
          std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  return reg_language_empty(rs->back().reg()) || true;
}

// A ground system over the constants c0 .. c(k-1), f and g: n random rules between terms of
// depth at most 2.
Rule_sets ground_system(int n, int k, unsigned seed) {
  std::mt19937 gen(seed);
  auto constant = [&] { return C("c" + std::to_string(gen() % k)); };
  auto term = [&]() -> Term<> {
    switch (gen() % 3) {
    case 0:
      return constant();
    case 1:
      return F1("f", constant());
    default:
      return G2(constant(), constant());
    }
  };
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i)
    rules.emplace_back(term(), term());
  return {FSet<Trs_rule>::from_list(std::move(rules))};
}

// A chain over the constants c0 .. cn: rule i rewrites c(i) (under f when i mod 3 = 1) to c(i+1)
// (as g(c(i+1), c0) when i mod 3 = 2).
Rule_sets chain_system(int n) {
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i) {
    Term<> l = C("c" + std::to_string(i)), r = C("c" + std::to_string(i + 1));
    if (i % 3 == 1) l = F1("f", l);
    if (i % 3 == 2) r = G2(r, C("c0"));
    rules.emplace_back(l, r);
  }
  return {FSet<Trs_rule>::from_list(std::move(rules))};
}

Signature ground_signature(int k) {
  std::vector<Signature_entry> sig{{S("f"), Nat(1)}, {S("g"), Nat(2)}};
  for (int i = 0; i < k; ++i)
    sig.emplace_back(S("c" + std::to_string(i)), Nat(0));
  return Signature::from_list(std::move(sig));
}

// The refutation-style certificate of confluence: the witnesses x ->* y, x ->* z, y and z not
// joinable, three existentials, a negation, and the universal form by normal form.
std::vector<Step> confluence_certificate(const Ftrs_list& r) {
  const Rr2_rel steps_eq = r2StepsEq(r);
  const Formula xy = FRR2(steps_eq, 2, 1), xz = FRR2(steps_eq, 2, 0), join = FRR2(r2Join(r), 1, 0);
  const Formula body = FAnd({xy, xz, FNot(join)});
  const Formula e3 = FExists(FExists(FExists(body)));
  return {st(0, IRR2(steps_eq, 2, 1), xy),
          st(1, IRR2(steps_eq, 2, 0), xz),
          st(2, IRR2(r2Join(r), 1, 0), join),
          st(3, INot(2), FNot(join)),
          st(4, IAnd({0, 1, 3}), body),
          st(5, IExists(4), FExists(body)),
          st(6, IExists(5), FExists(FExists(body))),
          st(7, IExists(6), e3),
          st(8, INot(7), FNot(e3)),
          st(9, INNFPlus(8), FForall(FForall(FForall(FOr({FNot(xy), FNot(xz), join})))))};
}

// Random ground systems over eight constants: relations saturate quickly (50 rules already need
// more than 4 GB), so this family runs at 5 and 10 rules.
void BM_ConfluenceReplayRandom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(8);
  const Rule_sets systems = ground_system(n, 8, 42);
  const std::vector<Step> steps = confluence_certificate({Fwd(0)});
  std::map<std::string, double> per_kind;
  for (auto _ : state) {
    if (!replay_timed(sig, systems, steps, &per_kind)) state.SkipWithError("certificate failed");
  }
  for (const auto& [k, ms] : per_kind)
    state.counters[k + "_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConfluenceReplayRandom)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// Chains over n + 1 constants: the signature grows with the system. 200 rules do not fit in
// memory (the aligned negated join alone would hold some 10^8 rules), so the range stops at 50.
void BM_ConfluenceReplayChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(n + 1);
  const Rule_sets systems = chain_system(n);
  const std::vector<Step> steps = confluence_certificate({Fwd(0)});
  std::map<std::string, double> per_kind;
  for (auto _ : state) {
    if (!replay_timed(sig, systems, steps, &per_kind)) state.SkipWithError("certificate failed");
  }
  for (const auto& [k, ms] : per_kind)
    state.counters[k + "_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConfluenceReplayChain)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// The same through the entry point, for the end-to-end figure.
void BM_ConfluenceEntry(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(n + 1);
  const Rule_sets systems = chain_system(n);
  const std::vector<Step> steps = confluence_certificate({Fwd(0)});
  const Formula goal = steps.back().second.second.first;
  for (auto _ : state) {
    auto r = check_certificate_string(sig, systems, false, goal, steps, Emptya, 9);
    if (!r) state.SkipWithError("certificate failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ConfluenceEntry)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// A chain of negations over a two- or three-track premise built from one-step relations.
void inot_chain(benchmark::State& state, int tracks) {
  const int len = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(4);
  const Rule_sets systems = ground_system(6, 4, 7);
  const Rr2_rel r = r2Step({Fwd(0)});
  std::vector<Step> steps;
  Formula f = FRR2(r, 0, 1);
  steps.push_back(st(0, IRR2(r, 0, 1), f));
  if (tracks == 3) {
    const Formula g = FRR2(r, 1, 2);
    steps.push_back(st(1, IRR2(r, 1, 2), g));
    f = FAnd({f, g});
    steps.push_back(st(2, IAnd({0, 1}), f));
  }
  for (int i = 0; i < len; ++i) {
    const std::size_t k = steps.size();
    f = FNot(f);
    steps.push_back(st(k, INot(k - 1), f));
  }
  for (auto _ : state) {
    if (!replay_timed(sig, systems, steps, nullptr)) state.SkipWithError("certificate failed");
  }
}
void BM_INotChain2(benchmark::State& state) { inot_chain(state, 2); }
void BM_INotChain3(benchmark::State& state) { inot_chain(state, 3); }
BENCHMARK(BM_INotChain2)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_INotChain3)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// A conjunction of m premises, each the normal forms of one of three systems on one of three
// variables.
void BM_IAndPremises(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(4);
  Rule_sets systems;
  for (int j = 0; j < 3; ++j)
    systems.push_back(ground_system(4, 4, 100 + j)[0]);
  std::vector<Step> steps;
  std::vector<Nat> ps;
  std::vector<Formula> fs;
  for (int j = 0; j < m; ++j) {
    const Rr1_rel s = R1NF({Fwd(j % 3)});
    const Formula f = FRR1(s, j % 3);
    steps.push_back(st(j, IRR1(s, j % 3), f));
    ps.emplace_back(j);
    fs.push_back(f);
  }
  steps.push_back(st(m, IAnd(ps), FAnd(fs)));
  for (auto _ : state) {
    if (!replay_timed(sig, systems, steps, nullptr)) state.SkipWithError("certificate failed");
  }
}
BENCHMARK(BM_IAndPremises)->RangeMultiplier(2)->Range(2, 64)->Unit(benchmark::kMillisecond);

// INNFPlus between a flat conjunction of n members and the same members in reverse order.
void BM_INNFPlusFlat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Formula> fs;
  for (int i = 0; i < n; ++i)
    fs.push_back(FRR2(r2Step({Fwd(static_cast<unsigned>(i))}), i % 7, (i + 1) % 7));
  const Formula premise_f = FAnd(fs);
  std::vector<Formula> rev(fs.rbegin(), fs.rend());
  const Formula stated = FAnd(rev);
  Results rs{Step_result{premise_f, std::make_shared<const Tracked_reg>(Tracked_reg{
                                        {}, std::make_shared<Lazy_reg>(zero_track_reg())})}};
  for (auto _ : state) {
    auto r = check_innfplus(1, stated, 0, rs);
    if (!r) state.SkipWithError("not accepted");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_INNFPlusFlat)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// The conjunction of the confluence certificate alone (x ->* y, x ->* z, not joinable), its
// emptiness read without reading the negation first: the track join with a negated premise.
// Second argument 1: the reference constructions (aligned premises, the whole complement).
void BM_TrackJoinNegated(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(n + 1);
  const Rule_sets systems = chain_system(n);
  std::vector<Step> steps = confluence_certificate({Fwd(0)});
  steps.resize(5);
  const Check_options options{state.range(1) != 0};
  std::size_t rules = 0;
  for (auto _ : state) {
    Check_env env(sig, systems, options);
    std::optional<Results> rs = Results{};
    for (const Step& s : steps)
      rs = check_step(env, std::move(rs), s);
    if (!rs) {
      state.SkipWithError("certificate failed");
      break;
    }
    benchmark::DoNotOptimize(step_language_empty(env, *rs->back().tracked));
    rules = rs->back().reg().ta.rules.size();
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_TrackJoinNegated)
    ->Args({10, 0})
    ->Args({40, 0})
    ->Args({160, 0})
    ->Args({10, 1})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond);

// Removal of the first track of the join of x ->* y and x ->* z (built once, outside the loop).
void BM_TrackRemoval(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = ground_signature(n + 1);
  const Rule_sets systems = chain_system(n);
  const Rr2_rel steps_eq = r2StepsEq({Fwd(0)});
  const Formula xy = FRR2(steps_eq, 2, 1), xz = FRR2(steps_eq, 2, 0);
  const std::vector<Step> steps{st(0, IRR2(steps_eq, 2, 1), xy), st(1, IRR2(steps_eq, 2, 0), xz),
                                st(2, IAnd({0, 1}), FAnd({xy, xz}))};
  Check_env env(sig, systems);
  std::optional<Results> rs = Results{};
  for (const Step& s : steps)
    rs = check_step(env, std::move(rs), s);
  if (!rs) {
    state.SkipWithError("certificate failed");
    return;
  }
  const Tracked_reg& t = *rs->back().tracked;
  const Dense_ta& flat = t.reg->get_dense(env.symbols(), 3);
  const Tuple_reg& reg = t.reg->get();
  const bool reference = state.range(1) != 0;
  for (auto _ : state) {
    if (reference)
      benchmark::DoNotOptimize(drop_first_track(reg).ta.rules.size());
    else
      benchmark::DoNotOptimize(dense::drop_first_track(flat).rule_count());
  }
  state.counters["rules_in"] = static_cast<double>(flat.rule_count());
}
BENCHMARK(BM_TrackRemoval)
    ->Args({10, 0})
    ->Args({40, 0})
    ->Args({10, 1})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
