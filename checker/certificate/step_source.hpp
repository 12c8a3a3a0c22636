// The steps of a certificate as the check reads them: their number, then single steps by
// position. The frame reads only the concluding step; the replay reads the steps from the first
// on, in order, up to the concluding one. A source may therefore build each step when it is
// first asked for (a long certificate whose frame fails is then never built beyond one step).
#pragma once

#include "checker/values/formulas.hpp"

#include <cstddef>
#include <vector>

namespace quorlin::zep {

class Step_source {
public:
  virtual ~Step_source() = default;
  virtual std::size_t size() const = 0;
  // Step i (i < size()); the reference stays valid until the next call.
  virtual const Step& at(std::size_t i) = 0;

protected:
  Step_source() = default;
  Step_source(const Step_source&) = default;
  Step_source& operator=(const Step_source&) = default;
};

// The steps of a list built beforehand.
class Step_list final : public Step_source {
public:
  explicit Step_list(const std::vector<Step>& steps) noexcept : steps_(steps) {}
  std::size_t size() const override { return steps_.size(); }
  const Step& at(std::size_t i) override { return steps_[i]; }

private:
  const std::vector<Step>& steps_;
};

} // namespace quorlin::zep
