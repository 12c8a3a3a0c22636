// A ceiling on the memory of a run, so that running out of memory is an error the program
// reports rather than a signal that kills it.
//
// Without a ceiling, a run that needs more memory than the machine has grows until the kernel's
// out-of-memory killer ends it (SIGKILL: no message, no exit status of ours). Under a ceiling,
// the allocation that would cross it fails instead; `new` throws std::bad_alloc, and the
// program's top level (`run_guarded`) reports "<program>: out of memory" with status 1.
#pragma once

#include <cstdint>

namespace quorlin {

// Caps the address space of the process at the memory available when it is called (available
// RAM plus free swap), unless a lower limit is already in force. A no-op in sanitizer builds,
// whose shadow memory reserves far more address space than any machine has. Returns the limit
// in force afterwards (0 when there is none).
std::uint64_t cap_address_space() noexcept;

} // namespace quorlin
