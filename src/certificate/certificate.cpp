/*
 * Builds the certificate grammar from small parsers to large ones and runs it on decoded text.
 * Numbers, inferences and formulas become steps, a step or a claim becomes an item, and the item
 * loop gathers the steps until a claim completes the certificate. The grammar is built once and
 * shared by the accessors, which hand out references into it. Parsing asks the direct reader first
 * and falls back to this grammar when that gives no value.
 */
#include "src/certificate/certificate.hpp"

#include "src/certificate/fast.hpp"

#include <optional>
#include <string>
#include <utility>

namespace quorlin::readers {

namespace cert {

namespace {

using model::Claim;
using model::Info;
using model::List;
using model::Step;
using Concluding = std::pair<Claim, Int>;

// Later parsers capture copies of earlier ones, so `build` must assign each field before another
// uses it.
struct TopGrammar {
  Parser<Info> sizeInfo;
  Parser<Step> inferenceStep;
  Parser<Concluding> claimItem;
  Parser<CertificateItem> certificateItem;
  Parser<model::Certificate> certificateItems;
  Parser<model::Certificate> certificate;
};

TopGrammar build() {
  TopGrammar g;

  // The word "size" is read character by character, with no delimiter test: every "(" after
  // the formula of a step must begin a size form.
  g.sizeInfo =
      parsing::label(parsing::sequence<Info>([size = parsing::literal("size") >> whiteSpace()](
                                                 parsing::Seq& s) -> std::optional<Info> {
                       // An empty optional from a lambda ends the sequence as failed. White space
                       // after the word may be absent: "(size3 5 2)" gives Size(3, 5, 2), just as
                       // "(size 3 5 2)" does.
                       if (!s(openParen()) || !s(size)) return std::nullopt;
                       std::optional<Int> a = s(natural());
                       if (!a) return std::nullopt;
                       std::optional<Int> b = s(natural());
                       if (!b) return std::nullopt;
                       std::optional<Int> c = s(natural());
                       if (!c || !s(closeParen())) return std::nullopt;
                       return model::Size(*a, *b, *c);
                     }),
                     std::string(labelSizeInfo));

  g.inferenceStep = parsing::sequence<Step>(
      [sizes = parsing::many(g.sizeInfo)](parsing::Seq& s) -> std::optional<Step> {
        std::optional<Int> index = s(natural());
        if (!index) return std::nullopt;
        std::optional<model::Inference> inference = s(inferenceForm());
        if (!inference) return std::nullopt;
        std::optional<model::Formula> f = s(formulaForm());
        if (!f) return std::nullopt;
        std::optional<List<Info>> infos = s(sizes);
        if (!infos) return std::nullopt;
        return Step{*index, std::move(*inference), std::move(*f), std::move(*infos)};
      });

  // `try_` gives back a partly matched word, so that "|" can still go on to the next alternative.
  auto word = [](std::string_view w, Claim c) {
    return token(parsing::try_(parsing::literal(w)), c);
  };
  g.claimItem = parsing::sequence<Concluding>(
      [claim = word("empty", model::Empty) |
               word("nonempty", model::Nonempty)](parsing::Seq& s) -> std::optional<Concluding> {
        std::optional<Claim> c = s(claim);
        if (!c) return std::nullopt;
        std::optional<Int> n = s(natural());
        if (!n) return std::nullopt;
        return Concluding{*c, *n};
      });

  // The first character decides: a step begins with a number, a claim with a letter. Once the
  // index is read, a failure stays a failure of the step and the claim is not tried.
  g.certificateItem =
      parsing::label(
          parsing::map(g.inferenceStep, [](Step&& st) { return CertificateItem(std::move(st)); }),
          std::string(labelInferenceStep)) |
      parsing::map(g.claimItem, [](Concluding&& c) { return CertificateItem(c); });

  // Items are read in a loop up to the claim item, one step after another: the number of steps
  // is unbounded, so no call is nested per step.
  g.certificateItems = parsing::sequence<model::Certificate>(
      [item = g.certificateItem](parsing::Seq& s) -> std::optional<model::Certificate> {
        List<Step> steps;
        for (;;) {
          if (!s(openParen())) return std::nullopt;
          std::optional<CertificateItem> it = s(item);
          if (!it || !s(closeParen())) return std::nullopt;
          // The claim is the only way out with a value: "(1 ...)(2 ...)(empty 2)" returns two
          // steps, Empty and 2, while text that ends after a step fails at the next "(".
          if (const auto* c = std::get_if<Concluding>(&*it))
            return model::Certificate(std::move(steps), c->first, c->second);
          steps.push_back(std::get<Step>(std::move(*it)));
        }
      });

  g.certificate = whiteSpace() >> g.certificateItems << endOfInput();
  return g;
}

// The local static is initialised once, even with concurrent first calls, and lives until program
// exit, so the returned references stay valid.
const TopGrammar& grammar() {
  static const TopGrammar g = build();
  return g;
}

} // namespace

const Parser<model::Step>& inferenceStep() { return grammar().inferenceStep; }
const Parser<model::Info>& sizeInfo() { return grammar().sizeInfo; }
const Parser<std::pair<model::Claim, Int>>& claimItem() { return grammar().claimItem; }
const Parser<CertificateItem>& certificateItem() { return grammar().certificateItem; }
const Parser<model::Certificate>& certificateItems() { return grammar().certificateItems; }

} // namespace cert

const parsing::Parser<model::Certificate>& certificate() { return cert::grammar().certificate; }

// Any change to the grammar must be matched in the direct reader, or this function and
// `certificate()` would disagree on the same text.
parsing::Result<model::Certificate> parseCertificate(const parsing::Input& input) {
  // The direct reader accepts only what the grammar accepts, with the grammar's value; whatever
  // it declines, the grammar reads from the start (and reports the error, if any).
  if (std::optional<model::Certificate> c = cert::readCertificateDirect(*input.text))
    return parsing::Result<model::Certificate>(std::move(*c));
  return parsing::runParser(certificate(), input);
}

parsing::Result<model::Certificate> parseCertificateText(std::string_view utf8) {
  return parseCertificate(parsing::decodeInput(std::string(certificateSourceName), utf8));
}

} // namespace quorlin::readers
