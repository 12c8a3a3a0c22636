// Replays every stored fuzzing input through its harness: the regression inputs of mended faults
// (tests/fuzz/TARGET) and the seed corpora (fuzz/corpus/TARGET). A fault that comes back crashes
// or fails here, in the normal build, without clang or a fuzzing engine.
#include "fuzz/harnesses.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorlin::fuzz {
namespace {

namespace fs = std::filesystem;

using Harness = int (*)(const std::uint8_t*, std::size_t);

std::vector<fs::path> storedInputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* dir : {"tests/fuzz/", "fuzz/corpus/"}) {
    fs::path root = fs::path(QUORLIN_SOURCE_DIR) / dir / target;
    if (!fs::is_directory(root)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Feeds every stored input of the target to the harness; returns how many there were.
std::size_t replay(const std::string& target, Harness harness) {
  std::vector<fs::path> files = storedInputs(target);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  return files.size();
}

TEST(FuzzReplay, Problem) { EXPECT_GT(replay("problem", fuzz_problem), 0u); }
TEST(FuzzReplay, Certificate) { EXPECT_GT(replay("certificate", fuzz_certificate), 0u); }
TEST(FuzzReplay, Formula) { EXPECT_GT(replay("formula", fuzz_formula), 0u); }
#if defined(QUORLIN_FUZZ_RUN)
TEST(FuzzReplay, Run) { EXPECT_GT(replay("run", fuzz_run), 0u); }
TEST(FuzzReplay, RunBuilt) { EXPECT_GT(replay("run_built", fuzz_run_built), 0u); }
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
