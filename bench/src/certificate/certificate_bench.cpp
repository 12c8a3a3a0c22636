// Reading certificates: time for n and 4n steps (linear growth expected), and the cost of a
// keyword form whose keyword stands late in its table, with the dispatching keyword trial
// against a plain trial of every entry in turn.
//
// Inputs are generated with a fixed seed. The parse runs on the parsing layer's own worker
// thread, so every figure is wall-clock time.
#include "src/certificate/certificate.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <sys/resource.h>

namespace {

namespace cert = quorlin::readers::cert;
namespace parsing = quorlin::parsing;

// A certificate of n steps mixing every kind of form, with size forms on most steps.
std::string generateCertificate(std::size_t n) {
  std::mt19937 rng(20261216);
  auto num = [&](std::size_t bound) { return std::to_string(rng() % (bound == 0 ? 1 : bound)); };
  std::string text;
  text.reserve(n * 120);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string idx = std::to_string(i);
    switch (rng() % 5) {
    case 0: {
      const std::string rel = "(comp (inverse (step (" + num(4) + "))) (join (0 " + num(4) + "-)))";
      text += "(" + idx + " (rr2 " + rel + " 0 1)\n  (rr2 " + rel + " 0 1)";
      break;
    }
    case 1:
      text += "(" + idx + " (and (" + num(i) + " " + num(i) + "))\n  (and ((rr1 (nf (" + num(3) +
              ")) 0) (not (rr2 (gtt (gtc (root-step (0 1-))) non-root strictparallel) 0 1))))";
      break;
    case 2:
      text += "(" + idx + " (not " + num(i) +
              ")\n  (not (exists (rr1 (proj 2 (product (terms) (nf (0 1)))) 0)))";
      break;
    case 3:
      text += "(" + idx + " (replace distrib-and-or (0 1) " + num(i) +
              ")\n  (or ((true) (false) (extend-sig 2 (true))))";
      break;
    default:
      text += "(" + idx + " (rename " + num(i) +
              " (1 0))\n  (forall (restrict (rr2 (step* (0)) 0 1) (0 1)))";
      break;
    }
    if (rng() % 4 != 0) text += " (size " + num(1000) + " " + num(1000) + " " + num(100) + ")";
    text += ")\n";
  }
  text += "(empty " + std::to_string(n == 0 ? 0 : n - 1) + ")\n";
  return text;
}

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ReadCertificate(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const parsing::Input input = parsing::decodeInput("Certificate", generateCertificate(n));
  for (auto _ : state) {
    parsing::Result<quorlin::model::Certificate> r = quorlin::readers::parseCertificate(input);
    if (!r) {
      state.SkipWithError(parsing::renderParseError(r.error()).c_str());
      break;
    }
    if (r.value().steps().size() != n) state.SkipWithError("certificate not read");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(static_cast<benchmark::IterationCount>(n));
  state.counters["text_bytes"] = static_cast<double>(input.text->size());
  state.counters["max_rss_KiB"] = static_cast<double>(maxResidentKiB());
  state.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadCertificate)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->UseRealTime();

// Relation forms whose keyword is the last of the 27 of their table.
std::string lateKeywordForms(std::size_t n) {
  std::string text = "(";
  for (std::size_t i = 0; i < n; ++i)
    text += "(join (0 1)) ";
  return text + ")";
}

// The plain trial: every entry's keyword is tried in turn, each failure building an error.
parsing::Parser<quorlin::model::RR2_rel> plainRr2() {
  std::vector<parsing::Parser<quorlin::model::RR2_rel>> entries;
  for (const auto& e : cert::rr2Keywords())
    entries.push_back(cert::keyword(e.keyword) >> e.arguments);
  return parsing::between(cert::openParen(), cert::closeParen(),
                          parsing::choice(std::move(entries)));
}

template <bool Plain>
void BM_LateKeyword(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const parsing::Input input = parsing::decodeInput("Certificate", lateKeywordForms(n));
  const parsing::Parser<quorlin::model::RR2_rel> rel = Plain ? plainRr2() : cert::rr2Rel();
  const auto list = cert::parenthesisedList1(rel);
  for (auto _ : state) {
    auto r = parsing::runParser(list, input);
    if (!r || r.value().size() != n) state.SkipWithError("forms not read");
    benchmark::DoNotOptimize(r);
  }
  state.counters["forms_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LateKeyword<true>)
    ->Name("BM_LateKeyword/plain_trial")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LateKeyword<false>)
    ->Name("BM_LateKeyword/dispatch")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
