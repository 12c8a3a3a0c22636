/*
 * Serves a certificate's steps either from a fully built value or by reading each one from the
 * text on request, with `whole_` deciding which source every accessor uses.
 */
#include "src/certificate/stepwise.hpp"

#include "src/certificate/certificate.hpp"

#include <utility>

namespace quorlin::readers {

StepwiseCertificate::StepwiseCertificate(model::Certificate whole) : whole_(std::move(whole)) {}

// Leaves `whole_` empty, which selects reading on request; sharing the text keeps it alive for
// later `step` calls.
StepwiseCertificate::StepwiseCertificate(std::shared_ptr<const std::string> text,
                                         cert::CertificateLayout layout)
    : text_(std::move(text)), layout_(std::move(layout)) {}

std::size_t StepwiseCertificate::size() const {
  return whole_ ? whole_->steps().size() : layout_.stepOffsets.size();
}

// The index is not checked. Without a built certificate, each call reads the step again from its
// offset, so callers should keep a value they need twice.
model::Step StepwiseCertificate::step(std::size_t i) const {
  if (whole_) return whole_->steps()[i];
  return cert::readStepDirect(*text_, layout_.stepOffsets[i]);
}

model::Claim StepwiseCertificate::claim() const { return whole_ ? whole_->claim() : layout_.claim; }

model::Int StepwiseCertificate::concludingIndex() const {
  return whole_ ? whole_->concludingIndex() : layout_.concludingIndex;
}

parsing::Result<StepwiseCertificate> parseCertificateStepwise(const parsing::Input& input) {
  // An empty layout is not an error yet: the grammar then reads the same input and supplies the
  // value or the error.
  if (std::optional<cert::CertificateLayout> layout = cert::readLayoutDirect(*input.text))
    return parsing::Result<StepwiseCertificate>(
        StepwiseCertificate(input.text, std::move(*layout)));
  parsing::Result<model::Certificate> whole = parsing::runParser(certificate(), input);
  if (!whole) return parsing::Result<StepwiseCertificate>(whole.error());
  return parsing::Result<StepwiseCertificate>(StepwiseCertificate(std::move(whole.value())));
}

} // namespace quorlin::readers
