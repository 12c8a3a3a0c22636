// A certificate read for a check that may want only some of its steps.
//
// Reading the whole text stays the first thing done, so that every error of the reader comes
// before any check; but when the direct reader (fast.hpp) takes the text, only the places of the
// steps are kept, and each step's value is built when it is asked for. A check whose frame fails
// then builds one step of a long certificate, and a replay holds one step's reader values at a
// time. A text the direct reader declines is read by the grammar, whole, as before.
#pragma once

#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"
#include "platform/parsing/parser.hpp"
#include "src/certificate/fast.hpp"
#include "src/formula/model/model.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace quorlin::readers {

class StepwiseCertificate {
public:
  // Steps built beforehand.
  explicit StepwiseCertificate(model::Certificate whole);
  // Steps built from `text` when asked for; the layout is the direct reader's of that text.
  StepwiseCertificate(std::shared_ptr<const std::string> text, cert::CertificateLayout layout);

  std::size_t size() const;
  // Step i (i < size()): the value the whole certificate holds there.
  model::Step step(std::size_t i) const;
  model::Claim claim() const;
  model::Int concludingIndex() const;
  // The whole certificate when it was built beforehand, else null.
  const model::Certificate* whole() const { return whole_ ? &*whole_ : nullptr; }
  // Whether some step's formula holds a signature extension (for steps not built beforehand).
  bool extension() const { return layout_.extension; }

private:
  std::optional<model::Certificate> whole_;
  std::shared_ptr<const std::string> text_;
  cert::CertificateLayout layout_;
};

// The certificate of `input`, read as parseCertificate reads it (the same value, the same
// errors), its steps left unbuilt where the direct reader takes the text.
parsing::Result<StepwiseCertificate> parseCertificateStepwise(const parsing::Input& input);

} // namespace quorlin::readers
