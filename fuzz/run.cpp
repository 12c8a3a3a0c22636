// The whole-run harness: one input cut into the command line's texts, run through the driver
// (readers, translation, checker) with a work budget, and the printed outcome checked against
// the program's contract.
#include "fuzz/harnesses.hpp"

#include "base/work_budget.hpp"
#include "driver/driver.hpp"

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::fuzz {
namespace {

// The parts of an input: answer, formula, certificate, then one or two rewrite systems. A later
// separator belongs to the second rewrite system's text.
std::vector<std::string> cutInput(std::string_view input) {
  std::vector<std::string> parts;
  while (parts.size() < 4) {
    std::size_t at = input.find(runSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + runSeparator.size());
  }
  parts.emplace_back(input);
  return parts;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Messages of the standard library's own exceptions: a fatal error that shows one of these
// escaped from code that should have reported the fault in its own words.
constexpr std::array<std::string_view, 9> libraryMessages = {
    "vector::",   "basic_string", "map::at",       "stoi",         "stol",
    "std::get: ", "bad_optional", "bad_function_", "std::bad_cast"};

// Whether what the run printed is one of the outcomes the program may have.
bool expectedOutcome(int status, const std::string& out, const std::string& err) {
  const std::string usage = std::string(driver::usageLine) + "\n";
  if (status == 0)
    return err.empty() && (out == "Certified\n" || out == "Wrong result\n" ||
                           out == "Invalid Certificate\n" || out == usage);
  if (status != 1) return false;
  if (err.empty()) return out == std::string(driver::answerMessage) + "\n" + usage;
  if (!out.empty() || !startsWith(err, "quorlin: ") || err.back() != '\n') return false;
  std::string_view message = std::string_view(err).substr(9);
  for (std::string_view m : libraryMessages)
    if (startsWith(message, m)) return false;
  return true;
}

} // namespace

int fuzz_run(const std::uint8_t* data, std::size_t size) {
  if (size > maxRunInputBytes) return 0;
  std::vector<std::string> parts = cutInput({reinterpret_cast<const char*>(data), size});
  if (parts.size() < 4) return 0; // no rewrite system: only the usage line
  std::vector<driver::TextFile> systems;
  for (std::size_t i = 3; i < parts.size(); ++i)
    systems.push_back({"trs" + std::to_string(i - 2), parts[i]});
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  try {
    WorkBudgetScope budget(runWorkBudget);
    status = driver::runTexts("quorlin", parts[0], parts[1], {"certificate", parts[2]}, systems,
                              out, err);
  } catch (const WorkBudgetExceeded&) {
    return 0; // too hard a certificate for fuzzing: not a finding
  }
  if (!expectedOutcome(status, out.str(), err.str())) __builtin_trap();
  return 0;
}

} // namespace quorlin::fuzz
