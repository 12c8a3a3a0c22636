// Reading certificates: time for n and 4n steps (linear growth expected), and the cost of a
// keyword form whose keyword stands late in its table, with the dispatching keyword trial
// against a plain trial of every entry in turn.
//
// Inputs are generated with a fixed seed. The parse runs on the parsing layer's own worker
// thread, so every figure is wall-clock time.
#include "bench/src/certificate/generate.hpp"
#include "src/certificate/certificate.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>

namespace {

namespace cert = quorlin::readers::cert;
namespace parsing = quorlin::parsing;

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ReadCertificate(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const parsing::Input input =
      parsing::decodeInput("Certificate", quorlin::bench::generateCertificate(n));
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
    ->MeasureProcessCPUTime()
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
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LateKeyword<false>)
    ->Name("BM_LateKeyword/dispatch")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
