/*
 * Turns what the readers produced into the checker's arguments and runs the checker on them. The
 * signature, rule sets, answer and formula are built first by one shared helper, so both forms of
 * certificate start from the same frame. A whole certificate is then translated completely before
 * the check begins, while a stepwise one is wrapped in a source that translates a step when the
 * checker asks for it. In both cases the translator that handled the formula goes on to handle the
 * steps, so it has to outlive them.
 */
#include "driver/check.hpp"

#include "base/fatal.hpp"
#include "checker/certificate/checker.hpp"
#include "driver/names.hpp"
#include "driver/translate.hpp"
#include "src/util/open_terms.hpp"

#include <algorithm>
#include <variant>

namespace quorlin::driver {

// With n = 2, a list holding c0 and f, and c2 in `taken`, the loop skips c0 and c2 and the result
// is c1, c3, c0, f.
SignatureList extendSig(std::int64_t n, const SignatureList& list,
                        const std::set<std::string>& taken) {
  if (n <= 0) return list;
  std::set<std::string> used = taken;
  for (const auto& entry : list)
    used.insert(entry.first);
  SignatureList out;
  // The loop counts names accepted, not names tried, and ends because `used` is finite. The cast
  // is sound because n is positive here.
  for (std::uint64_t i = 0; out.size() < static_cast<std::uint64_t>(n); ++i) {
    std::string name = "c" + std::to_string(i);
    if (used.count(name) == 0) out.emplace_back(std::move(name), 0);
  }
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

// Only one level is removed, so an extension nested directly inside another stays in the result.
model::Formula stripOuterExtension(const model::Formula& f) {
  if (const auto* e = f.get_if<model::formula::FExtendSig>()) return e->f;
  return f;
}

// The set is taken by value: a caller that passes a named set keeps its own unchanged, and one
// that moves it in avoids the copy.
zep::Signature insertSignatureEntry(const zep::Signature_entry& e, zep::Signature sig) {
  return insert(e, std::move(sig));
}

FSet<zep::Trs_rule> insertRule(const zep::Trs_rule& r, FSet<zep::Trs_rule> rules) {
  return insert(r, std::move(rules));
}

// The arity is the number of argument sorts. A symbol declared with two arities keeps two entries,
// since whole pairs are compared.
SignatureList signatureList(const std::vector<readers::Problem>& systems) {
  SignatureList out;
  for (const readers::Problem& p : systems)
    for (const auto& [symbol, argSorts, result] : p.signature)
      out.emplace_back(symbol, static_cast<std::int64_t>(argSorts.size()));
  // Byte order of UTF-8 text is the order of its code points.
  std::sort(out.begin(), out.end());
  // `std::unique` drops only neighbouring equals, so it relies on the sort above.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Both sides of each rule are walked in full, and variables are left out.
std::set<std::string> ruleSymbols(const std::vector<readers::Problem>& systems) {
  std::set<std::string> out;
  for (const readers::Problem& p : systems)
    for (const terms::Rule& r : p.rules)
      for (const terms::Term* side : {&r.lhs, &r.rhs})
        terms::forEachPreOrder(*side, [&out](const terms::Term& t) {
          if (t.isFun()) out.insert(t.symbol());
        });
  return out;
}

std::vector<terms::Rule> allRules(const std::vector<readers::Problem>& systems) {
  std::vector<terms::Rule> out;
  for (const readers::Problem& p : systems)
    out.insert(out.end(), p.rules.begin(), p.rules.end());
  return out;
}

namespace {

// The inputs other than the certificate's, the formula translated by `translate`.
CheckerInputs frameInputs(const std::vector<readers::Problem>& systems, bool answer,
                          const CertifiableFormula& formula, Translator& translate) {
  CheckerInputs in;
  SymbolTable names;

  SignatureList sig = signatureList(systems);
  if (const auto* prop = std::get_if<notation::PropertyReading>(&formula))
    sig = extendSig(readers::neededExtension(allRules(systems), prop->property), sig,
                    ruleSymbols(systems));
  // The list is sorted apart from the fresh constants in front: building the set sorts once.
  std::vector<zep::Signature_entry> entries;
  entries.reserve(sig.size());
  for (const auto& [symbol, arity] : sig)
    entries.emplace_back(names(symbol), nat_of_int(arity));
  in.signature = fset_of_list(std::move(entries));

  // A system without rules still adds an empty set, so positions in `in.systems` match those in
  // `systems`.
  for (const readers::Problem& p : systems) {
    std::vector<zep::Trs_rule> rules;
    rules.reserve(p.rules.size());
    for (const terms::Rule& r : p.rules)
      rules.emplace_back(termToZEP(r.lhs, names), termToZEP(r.rhs, names));
    in.systems.push_back(fset_of_list(std::move(rules)));
  }

  in.answer = answer;
  // Only a property form loses its outer extension; a plain formula goes to the translator as it
  // stands.
  if (const auto* prop = std::get_if<notation::PropertyReading>(&formula))
    in.formula = translate.formula(stripOuterExtension(prop->formula));
  else
    in.formula = translate.formula(std::get<model::Formula>(formula));
  return in;
}

// The steps of a certificate read step by step, each translated when the check first asks for
// it. Only the step asked for last is held.
class TranslatedSteps final : public zep::Step_source {
public:
  // Both arguments are kept by reference and must outlive this object.
  TranslatedSteps(const readers::StepwiseCertificate& certificate, Translator& translate)
      : certificate_(certificate), translate_(translate) {}
  std::size_t size() const override { return certificate_.size(); }
  // The returned reference holds until a call with another index replaces the step. Asking for 0,
  // 0, 1, 0 translates three times.
  const zep::Step& at(std::size_t i) override {
    // `index_` starts at 0, so without the test of `current_` a first request for step 0 would
    // read an empty optional.
    if (!current_ || index_ != i) {
      current_ = translate_.step(certificate_.step(i));
      index_ = i;
      // The step's reader nodes were read for it alone.
      translate_.forgetReaderNodes();
    }
    return *current_;
  }

private:
  const readers::StepwiseCertificate& certificate_;
  Translator& translate_;
  std::optional<zep::Step> current_;
  std::size_t index_ = 0;
};

} // namespace

CheckerInputs checkerInputs(const std::vector<readers::Problem>& systems, bool answer,
                            const CertifiableFormula& formula,
                            const model::Certificate& certificate) {
  Translator translate;
  CheckerInputs in = frameInputs(systems, answer, formula, translate);
  zep::Certificate c = translate.certificate(certificate);
  in.steps = std::move(c.steps);
  in.claim = c.claim;
  in.concludingIndex = std::move(c.final_step);
  return in;
}

std::optional<bool> check(const std::vector<readers::Problem>& systems, bool answer,
                          const CertifiableFormula& formula, const model::Certificate& certificate,
                          const zep::Check_options& options) {
  CheckerInputs in = checkerInputs(systems, answer, formula, certificate);
  return zep::check_certificate_string(in.signature, in.systems, in.answer, in.formula, in.steps,
                                       in.claim, in.concludingIndex, options);
}

std::optional<bool> check(const std::vector<readers::Problem>& systems, bool answer,
                          const CertifiableFormula& formula,
                          const readers::StepwiseCertificate& certificate,
                          const zep::Check_options& options) {
  // A certificate available whole goes to the other overload, which translates everything up
  // front.
  if (const model::Certificate* whole = certificate.whole())
    return check(systems, answer, formula, *whole, options);
  Translator translate;
  CheckerInputs in = frameInputs(systems, answer, formula, translate);
  translate.forgetReaderNodes();
  // Translating every step would meet the extension; the steps are translated later.
  if (certificate.extension()) fatal(extensionBelowRootMessage);
  TranslatedSteps steps(certificate, translate);
  return zep::check_certificate_steps(in.signature, in.systems, in.answer, in.formula, steps,
                                      claim2ZEPClaim(certificate.claim()),
                                      nat_of_int(certificate.concludingIndex()), options);
}

} // namespace quorlin::driver
