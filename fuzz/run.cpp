// The whole-run harness: one input cut into the command line's texts, run through the driver
// (readers, translation, checker) with a work budget, and the printed outcome checked against
// the program's contract.
#include "fuzz/harnesses.hpp"

#include "base/work_budget.hpp"
#include "driver/driver.hpp"
#include "fuzz/choices.hpp"

#include <algorithm>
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

// Runs the texts through the driver under the work budget and names the outcome.
RunOutcome runOutcome(const std::string& answer, const std::string& formula,
                      const std::string& certificate, const std::vector<std::string>& texts) {
  std::vector<driver::TextFile> systems;
  for (std::size_t i = 0; i < texts.size(); ++i)
    systems.push_back({"trs" + std::to_string(i + 1), texts[i]});
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  try {
    WorkBudgetScope budget(runWorkBudget);
    status = driver::runTexts("quorlin", answer, formula, {"certificate", certificate}, systems,
                              out, err);
  } catch (const WorkBudgetExceeded&) {
    return RunOutcome::OverBudget; // too hard a certificate for fuzzing: not a finding
  }
  if (!expectedOutcome(status, out.str(), err.str())) return RunOutcome::Unexpected;
  if (out.str() == "Certified\n") return RunOutcome::Certified;
  if (out.str() == "Wrong result\n") return RunOutcome::WrongResult;
  if (out.str() == "Invalid Certificate\n") return RunOutcome::InvalidCertificate;
  if (status == 0) return RunOutcome::Usage;
  if (err.str().empty()) return RunOutcome::AnswerMessage;
  return err.str().find("\" (line ") != std::string::npos ? RunOutcome::ParseError
                                                          : RunOutcome::FatalError;
}

// A rewrite system of one to four rules. Their right sides are ground (the checker takes no
// rule whose sides share a variable); a left side may hold the variables x and y, once each.
std::string makeSystem(Choices& c) {
  std::string text = "(VAR x y)\n(RULES\n";
  const unsigned rules = 1 + c.pick(4);
  for (unsigned r = 0; r < rules; ++r) {
    std::vector<std::string> vars;
    if (c.pick(4) == 0) vars = {"x", "y"};
    std::string lhs = makeTerm(c, 1 + static_cast<int>(c.pick(2)), vars, true, false);
    std::vector<std::string> none;
    std::string rhs = makeTerm(c, static_cast<int>(c.pick(3)), none, false, false);
    text += "  " + lhs + " -> " + rhs + "\n";
  }
  return text + ")\n";
}

// A closed formula in the notation and the certificate that derives it step by step.
class FormulaBuilder {
public:
  explicit FormulaBuilder(Choices& c) : c_(c) {}

  struct Built {
    std::string notation;
    std::string formula; // the certificate's spelling
    std::size_t step;    // the step that derives it
  };

  Built formula(unsigned depth, unsigned budget) {
    if (depth == 0) return exists(0, budget); // closed: a binder before any variable
    unsigned k = c_.pick(budget == 0 ? 3 : 7);
    switch (k) {
    case 0:
    case 1:
    case 2:
      return atom(k, depth);
    case 3: {
      Built f = formula(depth, budget - 1);
      return step("~(" + f.notation + ")", "(not " + f.formula + ")",
                  "(not " + std::to_string(f.step) + ")");
    }
    case 4:
    case 5: {
      Built f = formula(depth, budget / 2);
      Built g = formula(depth, budget / 2);
      const char* op = k == 4 ? "&" : "|";
      const char* word = k == 4 ? "and" : "or";
      return step("(" + f.notation + ") " + op + " (" + g.notation + ")",
                  std::string("(") + word + " (" + f.formula + " " + g.formula + "))",
                  std::string("(") + word + " (" + std::to_string(f.step) + " " +
                      std::to_string(g.step) + "))");
    }
    default:
      return exists(depth, budget - 1);
    }
  }

  const std::string& steps() const noexcept { return steps_; }
  std::size_t count() const noexcept { return count_; }

private:
  Built exists(unsigned depth, unsigned budget) {
    Built f = formula(depth + 1, budget);
    return step("exists x" + std::to_string(depth) + " (" + f.notation + ")",
                "(exists " + f.formula + ")", "(exists " + std::to_string(f.step) + ")");
  }

  // A normal form, a step or a sequence of steps between bound variables.
  Built atom(unsigned kind, unsigned depth) {
    unsigned i = c_.pick(depth);
    unsigned j = c_.pick(depth);
    auto name = [depth](unsigned index) { return "x" + std::to_string(depth - 1 - index); };
    std::string f;
    std::string n;
    if (kind == 0) {
      n = "NF(" + name(i) + ")";
      f = "(rr1 (nf (0)) " + std::to_string(i) + ")";
    } else {
      n = name(i) + (kind == 1 ? " -> " : " ->* ") + name(j);
      f = std::string("(rr2 (") + (kind == 1 ? "step" : "step*") + " (0)) " + std::to_string(i) +
          " " + std::to_string(j) + ")";
    }
    return step(n, f, f);
  }

  Built step(std::string notation, std::string formula, const std::string& inference) {
    steps_ += "(" + std::to_string(count_) + " " + inference + " " + formula + ")\n";
    return Built{std::move(notation), std::move(formula), count_++};
  }

  Choices& c_;
  std::string steps_;
  std::size_t count_ = 0;
};

} // namespace

const char* outcomeName(RunOutcome o) noexcept {
  switch (o) {
  case RunOutcome::Ignored:
    return "ignored";
  case RunOutcome::OverBudget:
    return "over budget";
  case RunOutcome::Certified:
    return "Certified";
  case RunOutcome::WrongResult:
    return "Wrong result";
  case RunOutcome::InvalidCertificate:
    return "Invalid Certificate";
  case RunOutcome::Usage:
    return "usage line";
  case RunOutcome::AnswerMessage:
    return "answer message";
  case RunOutcome::ParseError:
    return "parse error";
  case RunOutcome::FatalError:
    return "other fatal error";
  case RunOutcome::Unexpected:
    break;
  }
  return "UNEXPECTED";
}

RunOutcome classifyRun(const std::uint8_t* data, std::size_t size) {
  if (size > maxRunInputBytes) return RunOutcome::Ignored;
  std::vector<std::string> parts = cutInput({reinterpret_cast<const char*>(data), size});
  if (parts.size() < 4) return RunOutcome::Ignored; // no rewrite system: only the usage line
  return runOutcome(parts[0], parts[1], parts[2],
                    std::vector<std::string>(parts.begin() + 3, parts.end()));
}

RunOutcome classifyBuiltRun(const std::uint8_t* data, std::size_t size) {
  if (size > maxRunInputBytes) return RunOutcome::Ignored;
  Choices c(data, size);
  static constexpr const char* answers[] = {"yes", "no", "YES", "No"};
  const unsigned a = c.pick(4);
  std::vector<std::string> systems = {makeSystem(c)};
  if (c.pick(8) == 0) systems.push_back(makeSystem(c));
  FormulaBuilder b(c);
  FormulaBuilder::Built f = b.formula(0, 1 + c.pick(12));
  // The claim that fits the answer, now and then the other one.
  const bool nonempty = (a % 2 == 0) != (c.pick(8) == 0);
  const std::size_t back = std::min<std::size_t>(c.pick(8) == 0 ? 1 : 0, b.count() - 1);
  std::string certificate = b.steps() + (nonempty ? "(nonempty " : "(empty ") +
                            std::to_string(b.count() - 1 - back) + ")\n";
  return runOutcome(answers[a], f.notation, certificate, systems);
}

int fuzz_run(const std::uint8_t* data, std::size_t size) {
  if (classifyRun(data, size) == RunOutcome::Unexpected) __builtin_trap();
  return 0;
}

int fuzz_run_built(const std::uint8_t* data, std::size_t size) {
  if (classifyBuiltRun(data, size) == RunOutcome::Unexpected) __builtin_trap();
  return 0;
}

} // namespace quorlin::fuzz
