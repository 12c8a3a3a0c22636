#include "src/certificate/fast.hpp"

#include "src/certificate/fast_reader.hpp"

#include <new>
#include <tuple>
#include <utility>

namespace quorlin::readers::cert {

namespace direct {

Certificate Reader::certificate() {
  spaces();
  List<Step> steps;
  // Sized once: growing by doubling would touch about twice the list's memory. The count is a
  // guess for texts that are no certificate ("()()()..."), so a reservation the memory
  // ceiling refuses is skipped: the text then fails in the reading, with the grammar's error.
  try {
    steps.reserve(itemCount() - 1);
  } catch (const std::bad_alloc&) {
  }
  for (;;) {
    open();
    if (digitNext()) {
      steps.push_back(step());
      close();
      continue;
    }
    const auto [claim, concluding] = claimItem();
    return Certificate(std::move(steps), claim, concluding);
  }
}

// The rest of the claim item behind its "(", which must end the text.
std::pair<model::Claim, Int> Reader::claimItem() {
  model::Claim claim = model::Empty;
  if (skipLiteral("empty"))
    claim = model::Empty;
  else if (skipLiteral("nonempty"))
    claim = model::Nonempty;
  else
    decline();
  spaces();
  const Int concluding = natural();
  close();
  if (p_ != end_) decline();
  return {claim, concluding};
}

// The step's index, inference, formula and size forms; every "(" behind the formula begins
// a size form.
Step Reader::step() {
  seenRr1_.value.reset();
  seenRr2_.value.reset();
  const Int index = natural();
  Inference inf = inference();
  Formula f = formula();
  infos_.clear();
  while (next('(')) {
    open();
    if (!skipLiteral("size")) decline();
    spaces();
    const Int a = natural();
    const Int b = natural();
    const Int c = natural();
    close();
    infos_.push_back(model::Size(a, b, c));
  }
  if (skimming_) return Step{index, std::move(inf), std::move(f), {}};
  return Step{index, std::move(inf), std::move(f), List<Info>(infos_.begin(), infos_.end())};
}

CertificateLayout Reader::layout() {
  skimming_ = true;
  spaces();
  CertificateLayout out;
  for (;;) {
    const char* item = p_;
    open();
    if (digitNext()) {
      out.stepOffsets.push_back(static_cast<std::size_t>(item - begin_));
      static_cast<void>(step());
      close();
      continue;
    }
    std::tie(out.claim, out.concludingIndex) = claimItem();
    out.extension = sawExtension_;
    return out;
  }
}

Step Reader::stepItem() {
  open();
  Step s = step();
  if (!next(')')) decline();
  return s;
}

} // namespace direct

std::optional<CertificateLayout> readLayoutDirect(std::string_view utf8) {
  try {
    return direct::Reader(utf8).layout();
  } catch (const direct::Decline&) {
    return std::nullopt;
  }
}

model::Step readStepDirect(std::string_view utf8, std::size_t offset) {
  // The layout has read this step already, so the reader cannot decline here.
  return direct::Reader(utf8, offset).stepItem();
}

std::optional<model::Certificate> readCertificateDirect(std::string_view utf8) {
  try {
    return direct::Reader(utf8).certificate();
  } catch (const direct::Decline&) {
    return std::nullopt;
  }
}

} // namespace quorlin::readers::cert
