// plain_certificate ANSWER FORMULA TRS_FILE...
//
// Prints a certificate, in the certificate file syntax, that is derived plainly from the formula
// as quorlin reads it for these rewrite systems: an atom is one relation step, negation,
// conjunction and the existential quantifier are one step each, a disjunction is the negated
// conjunction of the negated members and a universal quantifier the negated existential of the
// negated body. One normal-form step restates the formula when the derived one differs, and the
// claim follows the answer (nonempty for yes, empty for no).
//
// The formula, the rewrite systems and the fresh constants of property forms are read by the
// driver's own functions, so the certificate is the one a real run checks; the derivation itself
// is driver/derivation.hpp's.
#include "base/fatal.hpp"
#include "driver/derivation.hpp"
#include "platform/parsing/parser.hpp"
#include "src/problem/parse.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace quorlin::bench {

namespace {

int generate(const std::string& answerText, const std::string& formulaText,
             const std::vector<std::string>& trsFiles) {
  // Any letter case, as quorlin takes it.
  std::string lower = answerText;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower != "yes" && lower != "no") fatal("ANSWER must be yes or no");
  const bool answer = lower == "yes";

  std::vector<readers::Problem> systems;
  for (const std::string& path : trsFiles)
    for (readers::Problem& p : readers::parseProblemFile(path))
      systems.push_back(std::move(p));

  std::string out =
      driver::plainDerivation(driver::checkerFormula(systems, formulaText)).certificate(answer);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

} // namespace quorlin::bench

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "Usage: plain_certificate ANSWER FORMULA TRS_FILE...\n";
    return 2;
  }
  std::vector<std::string> files(argv + 3, argv + argc);
  int status = 1;
  quorlin::parsing::runWithLargeStack([&] {
    status = quorlin::run_guarded(std::cerr, "plain_certificate", [&] {
      return quorlin::bench::generate(argv[1], argv[2], files);
    });
  });
  return status;
}
