// Whether this build runs under AddressSanitizer. Its allocator replaces the C library's, so the
// allocator tuning, the node pool and the address-space cap stand aside there, and its larger
// frames and stack bookkeeping change how deep a parse may go.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUORLIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLIN_ADDRESS_SANITIZER 1
#endif
#endif

namespace quorlin {

#if defined(QUORLIN_ADDRESS_SANITIZER)
inline constexpr bool addressSanitized = true;
#else
inline constexpr bool addressSanitized = false;
#endif

} // namespace quorlin
