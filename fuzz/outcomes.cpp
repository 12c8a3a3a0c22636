// Tallies the outcomes of a whole-run corpus: fuzz_outcomes run|run_built PATH...
// Every file under each PATH (a file or a directory) is run through the harness's own reading
// of its bytes, and the number of runs per outcome is printed, so that one sees how much of a
// corpus reaches a verdict.
#include "fuzz/harnesses.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quorlin::fuzz::RunOutcome;

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "run" && std::string(argv[1]) != "run_built")) {
    std::fprintf(stderr, "usage: fuzz_outcomes run|run_built PATH...\n");
    return 2;
  }
  const bool built = std::string(argv[1]) == "run_built";
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    if (fs::is_directory(argv[i])) {
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(argv[i]);
    }
  }
  std::map<RunOutcome, std::size_t> tally;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    RunOutcome o = built ? quorlin::fuzz::classifyBuiltRun(data, bytes.size())
                         : quorlin::fuzz::classifyRun(data, bytes.size());
    ++tally[o];
    if (o == RunOutcome::Unexpected) std::printf("unexpected outcome: %s\n", f.c_str());
  }
  std::printf("%zu inputs\n", files.size());
  for (const auto& [o, n] : tally)
    std::printf("%8zu  %s\n", n, quorlin::fuzz::outcomeName(o));
  return tally.count(RunOutcome::Unexpected) != 0 ? 1 : 0;
}
