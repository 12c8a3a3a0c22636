// A ceiling on the memory of a run, so that running out of memory is an error the program
// reports rather than a signal that kills it.
//
// Without a ceiling, a run that needs more memory than the machine has grows until the kernel's
// out-of-memory killer ends it (SIGKILL: no message, no exit status of ours). Under a ceiling,
// the allocation that would cross it fails instead; `new` throws std::bad_alloc, and the
// program's top level (`run_guarded`) reports "<program>: out of memory" with status 1.
//
// The ceiling is a limit on the address space, set at start. It leaves a margin below what the
// machine can give (a quarter of MemAvailable plus SwapFree: memory that others take while the
// run grows, and the pages of the address space the run maps but the kernel counts elsewhere),
// stays below the memory limit of the process's control group and of every group above it
// (cgroup v2's memory.max, v1's memory.limit_in_bytes), and keeps a lower limit set from
// outside (`ulimit -v`). The arithmetic and the parsing are pure functions of the files' texts,
// so that they are tested on fixtures; `cap_address_space` only reads the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin {

namespace memory_limit {

// MemAvailable plus SwapFree of a /proc/meminfo text, in bytes; absent unless both are there.
std::optional<std::uint64_t> available_memory(std::string_view meminfo);

// The memory limit of a cgroup memory file's text (memory.max or memory.limit_in_bytes), in
// bytes; absent for "max", for a value of an exbibyte or more (cgroup v1 writes "no limit" as
// the largest page-aligned 63-bit number) and for a text that is not a number.
std::optional<std::uint64_t> cgroup_limit(std::string_view text);

// The limit files that bound the memory of the process, from its own cgroup up to the root of
// each hierarchy that is mounted: cgroup v2's memory.max and v1's memory.limit_in_bytes.
// `self_cgroup` is the text of /proc/self/cgroup, `mountinfo` that of /proc/self/mountinfo.
std::vector<std::string> cgroup_limit_files(std::string_view self_cgroup,
                                            std::string_view mountinfo);

// The address-space limit to set: three quarters of the smaller of the available memory and
// the cgroup limit (each absent when unknown or unlimited), or the limit already in force
// (`current`, 0 for none) when that is lower. 0 when there is nothing to set. Never above the
// hard limit (`hard`, 0 for none).
std::uint64_t address_space_cap(std::optional<std::uint64_t> available,
                                std::optional<std::uint64_t> cgroup, std::uint64_t current,
                                std::uint64_t hard);

} // namespace memory_limit

// Caps the address space of the process as `memory_limit::address_space_cap` says, from the
// real files. A no-op in sanitizer builds, whose shadow memory reserves far more address space
// than any machine has. Returns the limit in force afterwards (0 when there is none).
std::uint64_t cap_address_space() noexcept;

} // namespace quorlin
