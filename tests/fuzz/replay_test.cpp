// Replays every stored fuzzing input through its harness: the regression inputs of mended faults
// (tests/fuzz/TARGET) and the seed corpora (fuzz/corpus/TARGET). A fault that comes back crashes
// or fails here, in the normal build, without clang or a fuzzing engine.
//
// Each input is also timed: scripts/fuzz starts every run by executing the stored inputs, under
// the sanitizers and with the target's libFuzzer timeout (fuzz/timeouts), and an input slower
// than that timeout stops every run as a "timeout" finding before it fuzzes at all. The
// processor time of an input here, times the fuzzing build's slowdown, must stay within the
// timeout (in the optimised build without sanitizers). The slowdown is taken high
// (docs/performance.md, "Fuzzing", measures it), so an input that fails here is several times too
// slow for fuzzing, not one on the edge.
#include "fuzz/differential.hpp"
#include "fuzz/harnesses.hpp"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quorlin::fuzz {
namespace {

namespace fs = std::filesystem;

using Harness = int (*)(const std::uint8_t*, std::size_t);

#if defined(QUORLIN_REPLAY_TIMED)
constexpr bool timed = true;
#else
constexpr bool timed = false; // a sanitizer or unoptimised build: the scale does not hold
#endif

// How many times slower an input runs in the fuzzing build (clang -O1, AddressSanitizer,
// UndefinedBehaviorSanitizer, coverage) than here, with room to spare over the measured figure.
constexpr double fuzzingSlowdown = 60;

// The libFuzzer timeout of each target, in seconds (fuzz/timeouts, which scripts/fuzz reads).
std::map<std::string, double> fuzzTimeouts() {
  std::ifstream in(fs::path(QUORLIN_SOURCE_DIR) / "fuzz/timeouts");
  std::map<std::string, double> timeouts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string target;
    double seconds = 0;
    if (fields >> target >> seconds) timeouts[target] = seconds;
  }
  return timeouts;
}

// Processor time of this process (all its threads: a run may read on a large-stack thread).
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<fs::path> storedInputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* dir : {"tests/fuzz/", "fuzz/corpus/"}) {
    fs::path root = fs::path(QUORLIN_SOURCE_DIR) / dir / target;
    if (!fs::is_directory(root)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(root))
      // tests/fuzz/differential holds case texts, which differential_tests replays, not inputs.
      if (e.is_regular_file() && e.path().extension() != ".case") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Feeds every stored input of the target to the harness, each within the target's timeout
// scaled to this build; returns how many there were.
std::size_t replay(const std::string& target, Harness harness) {
  const std::map<std::string, double> timeouts = fuzzTimeouts();
  const auto timeout = timeouts.find(target);
  EXPECT_NE(timeout, timeouts.end()) << "fuzz/timeouts has no line for " << target;
  const double seconds = timeout == timeouts.end() ? 0 : timeout->second;
  const double limit = seconds / fuzzingSlowdown;
  std::vector<fs::path> files = storedInputs(target);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double start = processSeconds();
    EXPECT_EQ(harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    const double took = processSeconds() - start;
    if (timed) {
      EXPECT_LE(took, limit) << "too slow for the fuzzing timeout of " << target << " (" << seconds
                             << " s at " << fuzzingSlowdown << " times this build's time)";
    }
  }
  return files.size();
}

TEST(FuzzReplay, Problem) { EXPECT_GT(replay("problem", fuzz_problem), 0u); }
TEST(FuzzReplay, Certificate) { EXPECT_GT(replay("certificate", fuzz_certificate), 0u); }
TEST(FuzzReplay, Formula) { EXPECT_GT(replay("formula", fuzz_formula), 0u); }
#if defined(QUORLIN_FUZZ_RUN)
TEST(FuzzReplay, Run) { EXPECT_GT(replay("run", fuzz_run), 0u); }
TEST(FuzzReplay, RunBuilt) { EXPECT_GT(replay("run_built", fuzz_run_built), 0u); }
// The libFuzzer body traps on a finding; here a finding fails with its text.
int differentialCase(const std::uint8_t* data, std::size_t size) {
  if (size > maxRunInputBytes) return 0;
  DifferentialReport r = checkDifferentialCase(generateDifferentialCase(data, size));
  for (const std::string& f : r.findings)
    ADD_FAILURE() << f;
  return 0;
}
TEST(FuzzReplay, Differential) { EXPECT_GT(replay("differential", differentialCase), 0u); }
#endif

// The harnesses take no input for a reader that is longer than their cap, and no bytes at all.
TEST(FuzzReplay, EmptyAndOversizedInputs) {
  std::string big(maxInputBytes + 1, '(');
  for (Harness h : {fuzz_problem, fuzz_certificate, fuzz_formula}) {
    EXPECT_EQ(h(nullptr, 0), 0);
    EXPECT_EQ(h(reinterpret_cast<const std::uint8_t*>(big.data()), big.size()), 0);
  }
}

} // namespace
} // namespace quorlin::fuzz
