// Reading a certificate file as a run of the program does: once, in a fresh process, from the
// file's bytes to the model value (read, UTF-8 check, parse). Figures for n and 4n steps; the
// counters give the least wall and processor times over the runs and the least peak resident
// size above the size before the read, also as a multiple of the file's size.
//
// Nothing in this process parses (the parsing layer's worker thread would not survive the forks).
#include "bench/src/certificate/generate.hpp"
#include "bench/src/util/fresh_process.hpp"
#include "src/certificate/certificate.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

namespace parsing = quorlin::parsing;

void BM_CertificateFile(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::string path = quorlin::bench::writeInChild(
      std::to_string(n) + ".cert", [n] { return quorlin::bench::generateCertificate(n); });
  struct stat st {};
  stat(path.c_str(), &st);
  quorlin::bench::freshRuns(
      state,
      [&] {
        parsing::Result<quorlin::model::Certificate> r = quorlin::readers::parseCertificate(
            parsing::decodeInput("Certificate", parsing::readTextFile(path)));
        return r && r.value().steps().size() == n;
      },
      static_cast<double>(st.st_size));
  std::remove(path.c_str());
}
BENCHMARK(BM_CertificateFile)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
