#include "driver/driver.hpp"

#include "base/fatal.hpp"
#include "driver/check.hpp"
#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"
#include "platform/parsing/parser.hpp"
#include "src/certificate/certificate.hpp"
#include "src/certificate/stepwise.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <algorithm>
#include <cerrno>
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

// Writes `text` and flushes it. A line that cannot be written (a full device, a closed or
// broken standard output) is a fatal error: a lost verdict must not pass for success.
void emit(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text << std::flush;
  if (out) return;
  const int e = errno;
  out.clear();
  fatal(e != 0 ? parsing::ioFailureMessage("<stdout>", "hPutStr", e)
               : std::string("<stdout>: hPutStr: the output could not be written"));
}

void usage(std::ostream& out) { emit(out, std::string(usageLine) + '\n'); }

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
};

[[noreturn]] void missingInMemory(const std::string& name) {
  fatal(name + ": openFile: does not exist (No such file or directory)");
}

// The certificate between its opening (step 2) and the reading of its text (step 7).
class OpenedCertificate {
public:
  explicit OpenedCertificate(const Source& s) : name_(s.name) {
    if (!s.inMemory) {
      file_.emplace(s.name);
    } else if (!s.text) {
      missingInMemory(s.name);
    } else {
      text_ = &*s.text;
    }
  }
  const std::string& name() const noexcept { return name_; }
  // The length of its text, when known before it is read.
  std::optional<std::size_t> size() const noexcept {
    return file_ ? file_->size() : std::optional<std::size_t>(text_->size());
  }
  std::string read() { return file_ ? file_->readAll() : *text_; }

private:
  std::string name_;
  std::optional<parsing::OpenFile> file_;
  const std::string* text_ = nullptr;
};

std::vector<readers::Problem> readProblems(const Source& s) {
  if (!s.inMemory) return readers::parseProblemFile(s.name);
  if (!s.text) missingInMemory(s.name);
  // Bytes that are not UTF-8 are a fatal error here; the reader takes the code points.
  parsing::Input input = parsing::decodeInput(s.name, *s.text);
  return readers::parseProblemText(s.name, *parsing::decodeUtf8(*input.text));
}

[[noreturn]] void parseFailure(const parsing::ParseError& e) {
  fatal(parsing::renderParseError(e));
}

// Steps 3 to 9, after the certificate file was opened: inputs in their fixed order, then the
// verdict.
int certify(const std::string& answerText, const std::string& formulaText, OpenedCertificate& cert,
            const std::vector<Source>& trsFiles, std::ostream& out,
            const zep::Check_options& options) {
  std::optional<bool> answer = getAnswer(answerText);
  if (!answer) {
    emit(out, std::string(answerMessage) + '\n');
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

  // The certificate's text is read only now. Bytes that are not UTF-8 are reported under the
  // file's name; the parse under "Certificate".
  parsing::Input certInput = parsing::decodeInput(cert.name(), cert.read());
  certInput.sourceName = std::string(readers::certificateSourceName);
  parsing::Result<readers::StepwiseCertificate> certificate =
      readers::parseCertificateStepwise(certInput);
  if (!certificate) parseFailure(certificate.error());

  std::optional<bool> verdict =
      check(systems, *answer, formula.value(), certificate.value(), options);
  emit(out, std::string(!verdict   ? "Invalid Certificate"
                        : *verdict ? "Certified"
                                   : "Wrong result") +
                '\n');
  return 0;
}

// The stack the run's worker needs: enough for the deepest formula and certificate their
// lengths allow (the rewrite-system reader keeps explicit stacks). A certificate whose length
// is unknown (a pipe, a device) gets the certificate reader's whole nesting limit.
std::size_t runStack(const std::string& formula, const OpenedCertificate& cert) {
  const std::size_t certBytes = cert.size().value_or(parsing::maxWorkerStack);
  return std::max(parsing::stackForNesting(formula.size(), notation::formulaNestingLimit),
                  parsing::stackForNesting(certBytes, parsing::defaultNestingLimit));
}

// The whole run after the argument count was checked. The certificate file is opened here
// (step 2); the other steps run on a worker whose stack is sized for the inputs, where deep
// values are parsed, translated, checked and freed. Fatal errors are reported on `err`.
int guarded(const std::string& program, const std::string& answer, const std::string& formula,
            const Source& certSource, const std::vector<Source>& trsFiles, std::ostream& out,
            std::ostream& err, const zep::Check_options& options = {}) {
  int status = run_guarded(err, program, [&] {
    OpenedCertificate cert(certSource);
    int s = 1;
    parsing::runWithStack(runStack(formula, cert),
                          [&] { s = certify(answer, formula, cert, trsFiles, out, options); });
    return s;
  });
  err.flush();
  return status;
}

// The usage line alone (a short command line).
int usageOnly(const std::string& program, std::ostream& out, std::ostream& err) {
  return run_guarded(err, program, [&] {
    usage(out);
    return 0;
  });
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 5) return usageOnly(programName(args), out, err);
  Source cert{args[3], false, std::nullopt};
  std::vector<Source> trsFiles;
  for (std::size_t i = 4; i < args.size(); ++i)
    trsFiles.push_back(Source{args[i], false, std::nullopt});
  return guarded(programName(args), args[1], args[2], cert, trsFiles, out, err);
}

int runTexts(const std::string& program, const std::string& answer, const std::string& formula,
             const TextFile& certificate, const std::vector<TextFile>& trsFiles, std::ostream& out,
             std::ostream& err) {
  return runTexts(program, answer, formula, certificate, trsFiles, out, err, {});
}

int runTexts(const std::string& program, const std::string& answer, const std::string& formula,
             const TextFile& certificate, const std::vector<TextFile>& trsFiles, std::ostream& out,
             std::ostream& err, const zep::Check_options& options) {
  if (trsFiles.empty()) return usageOnly(program, out, err);
  Source cert{certificate.name, true, certificate.text};
  std::vector<Source> sources;
  for (const TextFile& f : trsFiles)
    sources.push_back(Source{f.name, true, f.text});
  return guarded(program, answer, formula, cert, sources, out, err, options);
}

} // namespace quorlin::driver
