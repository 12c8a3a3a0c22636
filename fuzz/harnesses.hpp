// The fuzzing harnesses: one plain function per target, fed one input as bytes.
//
// The same functions serve two callers: the libFuzzer executables of the `fuzz` preset
// (fuzz/main.cpp) and the regression test of the normal build, which replays every stored input
// (tests/fuzz/). A harness returns 0 for every input that the program handles as it should: a
// value, a parse error or a fatal error. Anything else (a crash, a sanitizer report, an escaped
// exception of another kind, a hang) is a finding.
//
// Inputs longer than `maxInputBytes` are ignored: the readers are linear, so length only adds
// time, and fuzzing should spend its executions on shapes, not on sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorlin::fuzz {

inline constexpr std::size_t maxInputBytes = 1 << 16;

// Rewrite-system text through the rewrite-system reader and the open-term analysis.
int fuzz_problem(const std::uint8_t* data, std::size_t size);

// Certificate text through the certificate reader.
int fuzz_certificate(const std::uint8_t* data, std::size_t size);

// Formula text through the notation's certifiable and plain entries.
int fuzz_formula(const std::uint8_t* data, std::size_t size);

// A whole run. The input holds the answer, the formula, the certificate and one or two
// rewrite-system texts, in this order, separated by lines "%%" (the separator below). The run
// goes through the driver's in-memory entry with a work budget of `runWorkBudget` elements of
// finite sets (base/work_budget.hpp); a run that spends it is dropped, not reported. What the
// run prints must be one of the program's outcomes: a verdict or the usage line with status 0,
// the answer message or one fatal-error line "quorlin: ..." with status 1.
inline constexpr std::string_view runSeparator = "\n%%\n";
inline constexpr std::size_t maxRunInputBytes = 1 << 14;
inline constexpr std::int64_t runWorkBudget = 2000000;
int fuzz_run(const std::uint8_t* data, std::size_t size);

// A whole run built from the bytes, so that nearly every input reaches the checker: the bytes
// are read as choices of a small generator of well-formed runs (one or two rewrite systems of
// up to four rules over a, b, f and g, ground on the right; a closed formula of normal forms, steps
// and step sequences under negation, conjunction, disjunction and existential quantifiers; the
// certificate that derives it step by step, with the claim that fits the answer, now and then
// the other one or an earlier concluding step). Same budget and oracle as `fuzz_run`.
int fuzz_run_built(const std::uint8_t* data, std::size_t size);

// The differential harness (fuzz/differential.hpp): a generated case replayed with the dense and
// the reference constructions, both claims and two derivations, against brute-force truth.
int fuzz_differential(const std::uint8_t* data, std::size_t size);

// The outcomes of a run, for the harnesses' oracle and for tallies of a corpus.
enum class RunOutcome {
  Ignored,    // too long, or no rewrite system
  OverBudget, // the work budget was spent
  Certified,
  WrongResult,
  InvalidCertificate,
  Usage,
  AnswerMessage,
  ParseError,
  FatalError, // another fatal error
  Unexpected, // not one of the program's outcomes: a finding
};
const char* outcomeName(RunOutcome o) noexcept;
RunOutcome classifyRun(const std::uint8_t* data, std::size_t size);
RunOutcome classifyBuiltRun(const std::uint8_t* data, std::size_t size);

} // namespace quorlin::fuzz
