// The libFuzzer entry of one harness; QUORLIN_FUZZ_HARNESS names the harness function.
#include "fuzz/harnesses.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorlin::fuzz::QUORLIN_FUZZ_HARNESS(data, size);
}
