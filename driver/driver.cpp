#include "driver/driver.hpp"

#include "base/fatal.hpp"
#include "driver/check.hpp"
#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"
#include "platform/parsing/parser.hpp"
#include "src/certificate/certificate.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <memory>
#include <ostream>

namespace quorlin::driver {

namespace {

// The last component of the path by which the program was invoked; "quorlin" when there is
// none.
std::string programName(const std::vector<std::string>& args) {
  if (args.empty()) return "quorlin";
  const std::string& path = args.front();
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.empty() ? "quorlin" : name;
}

void usage(std::ostream& out) { out << usageLine << '\n'; }

// "yes" or "no" after lower-casing every character; absent for anything else. (No character
// outside ASCII lower-cases to a letter of either word.)
std::optional<bool> getAnswer(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "yes") return true;
  if (lower == "no") return false;
  return std::nullopt;
}

// Where an input file's text comes from: the file system, or memory.
struct Source {
  std::string name;
  bool inMemory = false;
  std::optional<std::string> text; // in memory: absent for a file that cannot be opened

  std::string read() const {
    if (!inMemory) return parsing::readTextFile(name);
    if (!text) fatal(name + ": openFile: does not exist (No such file or directory)");
    return *text;
  }
};

std::vector<readers::Problem> readProblems(const Source& s) {
  if (!s.inMemory) return readers::parseProblemFile(s.name);
  // Bytes that are not UTF-8 are a fatal error here; the reader takes the code points.
  parsing::Input input = parsing::decodeInput(s.name, s.read());
  return readers::parseProblemText(s.name, *parsing::decodeUtf8(*input.text));
}

[[noreturn]] void parseFailure(const parsing::ParseError& e) {
  fatal(parsing::renderParseError(e));
}

// The run after the argument count was checked: inputs in their fixed order, then the verdict.
int certify(const std::string& answerText, const std::string& formulaText, const Source& cert,
            const std::vector<Source>& trsFiles, std::ostream& out) {
  // The certificate file is opened before anything else is looked at; its bytes are taken
  // now and decoded and parsed after the formula.
  std::string certBytes = cert.read();

  std::optional<bool> answer = getAnswer(answerText);
  if (!answer) {
    out << answerMessage << '\n';
    usage(out);
    return 1;
  }

  std::vector<readers::Problem> systems;
  for (const Source& f : trsFiles) {
    std::vector<readers::Problem> ps = readProblems(f);
    for (readers::Problem& p : ps)
      systems.push_back(std::move(p));
  }

  // Evaluated only when the formula reader asks for a property's count.
  auto rules = std::make_shared<const std::vector<terms::Rule>>(allRules(systems));
  auto counts = std::make_shared<std::optional<readers::ExtensionFunction>>();
  readers::ExtensionFunction extension = [rules, counts](readers::Property p) {
    if (!*counts) *counts = readers::neededExtension(*rules);
    return (**counts)(p);
  };

  parsing::Result<CertifiableFormula> formula =
      notation::parseCertifiableFormula(extension, formulaText);
  if (!formula) parseFailure(formula.error());

  // Bytes that are not UTF-8 are reported under the file's name; the parse under "Certificate".
  parsing::Input certInput = parsing::decodeInput(cert.name, std::move(certBytes));
  certInput.sourceName = std::string(readers::certificateSourceName);
  parsing::Result<model::Certificate> certificate = readers::parseCertificate(certInput);
  if (!certificate) parseFailure(certificate.error());

  std::optional<bool> verdict = check(systems, *answer, formula.value(), certificate.value());
  out << (!verdict ? "Invalid Certificate" : *verdict ? "Certified" : "Wrong result") << '\n';
  return 0;
}

// The run on the parsing layer's large-stack thread: deep values are parsed, translated,
// checked and freed there. Fatal errors are reported on `err`.
int guarded(const std::string& program, const std::string& answer, const std::string& formula,
            const Source& cert, const std::vector<Source>& trsFiles, std::ostream& out,
            std::ostream& err) {
  int status = 1;
  parsing::runWithLargeStack([&] {
    status =
        run_guarded(err, program, [&] { return certify(answer, formula, cert, trsFiles, out); });
  });
  out.flush();
  err.flush();
  return status;
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 5) {
    usage(out);
    out.flush();
    return 0;
  }
  Source cert{args[3], false, std::nullopt};
  std::vector<Source> trsFiles;
  for (std::size_t i = 4; i < args.size(); ++i)
    trsFiles.push_back(Source{args[i], false, std::nullopt});
  return guarded(programName(args), args[1], args[2], cert, trsFiles, out, err);
}

int runTexts(const std::string& program, const std::string& answer, const std::string& formula,
             const TextFile& certificate, const std::vector<TextFile>& trsFiles, std::ostream& out,
             std::ostream& err) {
  if (trsFiles.empty()) {
    usage(out);
    out.flush();
    return 0;
  }
  Source cert{certificate.name, true, certificate.text};
  std::vector<Source> sources;
  for (const TextFile& f : trsFiles)
    sources.push_back(Source{f.name, true, f.text});
  return guarded(program, answer, formula, cert, sources, out, err);
}

} // namespace quorlin::driver
