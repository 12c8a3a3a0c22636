// The differential harness: generated runs replayed several ways, whose verdicts must agree.
//
// A case is a closed formula in the notation and one or two rewrite systems, generated from
// bytes; most systems have constants only, so that the formula's truth is known by brute force
// over the finite set of ground terms. Each case is replayed eight times: with the fast (dense)
// constructions and with the reference ones, claiming yes and claiming no, with the plain
// derivation and with a varied derivation of the same formula. Findings:
// - the dense and the reference replay differ;
// - yes and no are not exactly one Certified and one Wrong result;
// - the two derivations get different verdicts;
// - a derived certificate is not valid, or the run ends in a fatal error;
// - the claim that matches the brute-force truth is a Wrong result, or the false one Certified.
// A run that spends its work budget is counted and left out of the comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::fuzz {

struct DifferentialCase {
  std::string shape; // the generator's name for the kind of case
  std::string formula;
  std::vector<std::string> systems;
  std::uint64_t variation = 0; // the choices of the varied derivation
  std::optional<bool> truth;   // by brute force, when the systems have constants only
};

struct DifferentialReport {
  std::size_t runs = 0;       // replays that ended in a verdict
  std::size_t overBudget = 0; // replays that spent the work budget
  std::vector<std::string> findings;
  // The certificates of the case (plain derivation, varied derivation; claim yes).
  std::string plainCertificate, variedCertificate;
};

// The case that the bytes choose (an exhausted stream reads as zeros).
DifferentialCase generateDifferentialCase(const std::uint8_t* data, std::size_t size);

// The bytes that a runner seed stands for.
std::vector<std::uint8_t> seedBytes(std::uint64_t seed);

// Replays the case every way and compares. A case whose texts do not even read is one finding.
DifferentialReport checkDifferentialCase(const DifferentialCase& c);

// The stored form of a case: header lines "formula: ...", "variation: ...", "truth: yes|no|unknown"
// (and "shape: ..."), then each rewrite system after a line "%% system". Sections under other
// "%% ..." lines (certificates printed for reading) are ignored when a case is read back.
std::string renderCase(const DifferentialCase& c);
std::optional<DifferentialCase> parseCase(std::string_view text);

// The libFuzzer body: traps on a finding.
int fuzz_differential(const std::uint8_t* data, std::size_t size);

} // namespace quorlin::fuzz
