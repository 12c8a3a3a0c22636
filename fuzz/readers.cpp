// The reader harnesses: each reads the input with one reader and, on success, walks the value
// the way the program would (rendering, comparison, the open-term analysis); on failure it
// renders the parse error, as the fatal message would. The rewrite-system and certificate
// harnesses also hold each direct reader to the grammar it stands in for.
#include "fuzz/harnesses.hpp"

#include "base/fatal.hpp"
#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"
#include "src/certificate/certificate.hpp"
#include "src/certificate/fast.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorlin::fuzz {
namespace {

std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Renders a result the way the program's messages would show it.
template <class T, class OnValue>
void visitResult(const parsing::Result<T>& r, OnValue onValue) {
  if (r.ok())
    onValue(r.value());
  else
    (void)parsing::renderParseError(r.error());
}

void checkFormula(const model::Formula& f) {
  if (model::render(f).empty()) __builtin_trap();
}

// The direct readers answer for the grammar: whatever they read, the grammar reads alike.
void checkDirectProblemReader(std::string_view text) {
  if (!parsing::validUtf8(text)) return;
  const std::optional<readers::Problem> direct = readers::trs::readPlainFast(text);
  if (!direct) return;
  const parsing::Result<std::vector<readers::Problem>> g =
      parsing::runParser(readers::trs::problemFile(), parsing::decodeInput("<fuzz>", text));
  if (!g.ok() || g.value().size() != 1) __builtin_trap();
  const readers::Problem& p = g.value()[0];
  if (!(p.sorts == direct->sorts && p.symbols == direct->symbols && p.vars == direct->vars &&
        p.signature == direct->signature && p.rules == direct->rules))
    __builtin_trap();
}

// The layout is taken exactly where the whole read is, and each step read at its offset is the
// whole read's step.
void checkCertificateLayout(std::string_view text,
                            const std::optional<model::Certificate>& direct) {
  const std::optional<readers::cert::CertificateLayout> layout =
      readers::cert::readLayoutDirect(text);
  if (layout.has_value() != direct.has_value()) __builtin_trap();
  if (!direct) return;
  const model::List<model::Step>& steps = direct->steps();
  if (layout->stepOffsets.size() != steps.size() || layout->claim != direct->claim() ||
      layout->concludingIndex != direct->concludingIndex())
    __builtin_trap();
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (!(readers::cert::readStepDirect(text, layout->stepOffsets[i]) == steps[i]))
      __builtin_trap();
}

void checkDirectCertificateReader(std::string_view text) {
  const std::optional<model::Certificate> direct = readers::cert::readCertificateDirect(text);
  checkCertificateLayout(text, direct);
  if (!direct) return;
  const parsing::Result<model::Certificate> g =
      parsing::runParser(readers::certificate(), parsing::decodeInput("Certificate", text));
  if (!g.ok() || !(g.value() == *direct)) __builtin_trap();
}

} // namespace

int fuzz_problem(const std::uint8_t* data, std::size_t size) {
  if (size > maxInputBytes) return 0;
  try {
    checkDirectProblemReader(bytesOf(data, size));
    parsing::Input input = parsing::decodeInput("<fuzz>", bytesOf(data, size));
    std::vector<readers::Problem> problems =
        readers::parseProblemText(input.sourceName, *parsing::decodeUtf8(*input.text));
    if (problems.empty() || problems.size() > 2) __builtin_trap();
    for (const readers::Problem& p : problems) {
      (void)readers::isMonadic(p.rules);
      (void)readers::isVarSep(p.rules);
      readers::ExtensionFunction ext = readers::neededExtension(p.rules);
      for (readers::Property q : readers::allProperties)
        if (ext(q) != readers::neededExtension(p.rules, q)) __builtin_trap();
    }
  } catch (const FatalError&) {
    // Invalid UTF-8 or a parse error: the program's fatal message.
  }
  return 0;
}

int fuzz_certificate(const std::uint8_t* data, std::size_t size) {
  if (size > maxInputBytes) return 0;
  try {
    checkDirectCertificateReader(bytesOf(data, size));
    visitResult(readers::parseCertificateText(bytesOf(data, size)),
                [](const model::Certificate& c) {
                  if (model::render(c).empty()) __builtin_trap();
                });
  } catch (const FatalError&) {
    // Invalid UTF-8.
  }
  return 0;
}

int fuzz_formula(const std::uint8_t* data, std::size_t size) {
  if (size > maxInputBytes) return 0;
  std::string_view text = bytesOf(data, size);
  // Counts that vary with the input, so that every count is read somewhere.
  notation::ExtensionFunction ext = [size](notation::Property p) {
    return static_cast<std::int64_t>((size + static_cast<std::size_t>(p)) % 3);
  };
  try {
    parsing::Result<notation::CertifiableResult> certifiable =
        notation::parseCertifiableFormula(ext, text);
    parsing::Result<model::Formula> plain = notation::parseFormula(ext, text);
    // A formula reading of the certifiable top level is the plain reading of the text.
    visitResult(certifiable, [&](const notation::CertifiableResult& r) {
      if (const auto* reading = std::get_if<notation::PropertyReading>(&r)) {
        checkFormula(reading->formula);
      } else {
        const model::Formula& f = std::get<model::Formula>(r);
        checkFormula(f);
        if (!plain.ok() || !(f == plain.value())) __builtin_trap();
      }
    });
    visitResult(plain, checkFormula);
  } catch (const FatalError&) {
    // Invalid UTF-8.
  }
  return 0;
}

} // namespace quorlin::fuzz
