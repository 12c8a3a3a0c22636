// The program's memory policy: how the C library's allocator is set up for a batch run.
//
// quorlin is a batch program whose automata build large temporary vectors again and again. With
// the allocator's defaults every block above the mmap threshold is mapped fresh from the system
// on each call, page-faulted page by page and unmapped on free, and every thread gets an arena
// of its own. The policy keeps freed memory in the process instead:
//  - no block is served by its own mapping (all come from the heap and go back to it);
//  - the heap is never trimmed, and grows by a generous pad at a time;
//  - one arena for every thread (the readers' large-stack worker shares the main heap, which
//    is warm, instead of growing a cold arena of its own; the threads never allocate at once).
// Sanitizer builds keep the sanitizers' own allocator: the policy is then a no-op.
//
// The policy applies itself before `main` in every executable that links quorlin_base (the
// library's link options keep the object that does it); `apply_memory_policy` is there for a
// main that wants to say so, and for threads that must not allocate before it is in place.
#pragma once

namespace quorlin {

// Sets the allocator up as above. Idempotent and thread-safe; cheap after the first call.
void apply_memory_policy() noexcept;

} // namespace quorlin
