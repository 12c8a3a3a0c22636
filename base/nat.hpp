// Unbounded natural numbers.
//
// Invariants:
// - A `Nat` is immutable. A value that fits a 64-bit word is held inline (no allocation, no GMP
//   call); a larger value is held as a shared, reference-counted GMP integer. The representation
//   is canonical: the GMP form is used exactly for values above 2^64 - 1, so equality and order
//   of a word against a GMP value need no GMP call.
// - Arithmetic never wraps: results that leave the word range move to GMP; a result that would
//   be negative (`-` below zero), a division by zero and a conversion of a value that does not
//   fit the target type are fatal errors (base/fatal.hpp). `monus` is the truncated
//   subtraction of naturals (0 when the subtrahend is larger).
#pragma once

#include "base/compare.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quorlin {

class Nat {
public:
  constexpr Nat() noexcept = default;

  // From any integer; a negative value is a fatal error.
  template <std::integral I>
  Nat(I value) { // NOLINT(google-explicit-constructor): numbers read naturally as Nat
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) negative_value();
    }
    small_ = static_cast<std::uint64_t>(value);
  }

  // Copy, move and destruction of a word value are inline and touch no reference count; only
  // the GMP form calls out of line (retain_big / release_big).
  Nat(const Nat& other) noexcept : small_(other.small_), big_(other.big_) {
    if (big_) [[unlikely]]
      retain_big();
  }
  Nat(Nat&& other) noexcept : small_(other.small_), big_(other.big_) {
    other.big_ = nullptr;
    other.small_ = 0;
  }
  Nat& operator=(const Nat& other) noexcept {
    if (this != &other) {
      if (other.big_) [[unlikely]]
        other.retain_big();
      if (big_) [[unlikely]]
        release_big();
      small_ = other.small_;
      big_ = other.big_;
    }
    return *this;
  }
  Nat& operator=(Nat&& other) noexcept {
    if (this != &other) {
      if (big_) [[unlikely]]
        release_big();
      small_ = other.small_;
      big_ = other.big_;
      other.big_ = nullptr;
      other.small_ = 0;
    }
    return *this;
  }
  ~Nat() {
    if (big_) [[unlikely]]
      release_big();
  }

  // Parses a decimal numeral (digits only, at least one); absent on anything else.
  static std::optional<Nat> from_string(std::string_view decimal);
  // 2^exponent.
  static Nat pow2(std::uint64_t exponent);

  // Whether the value fits a 64-bit word (no GMP representation).
  bool is_small() const noexcept { return big_ == nullptr; }
  bool is_zero() const noexcept { return big_ == nullptr && small_ == 0; }
  // The value as a word, when it fits.
  std::optional<std::uint64_t> to_u64() const noexcept {
    if (big_) return std::nullopt;
    return small_;
  }
  // The value as a size or index; fatal error "natural number too large" when it does not fit.
  std::size_t to_size() const;
  // Decimal text.
  std::string to_string() const;
  // A hash value consistent with equality.
  std::size_t hash() const noexcept;

  friend bool operator==(const Nat& a, const Nat& b) noexcept {
    if (a.big_ == nullptr && b.big_ == nullptr) return a.small_ == b.small_;
    if (a.big_ == nullptr || b.big_ == nullptr) return false;
    return equal_big(a, b);
  }
  friend Ordera compare_nat_values(const Nat& a, const Nat& b) noexcept {
    if (a.big_ == nullptr && b.big_ == nullptr) return compare_numeric(a.small_, b.small_);
    if (a.big_ == nullptr) return Ordera::Lt;
    if (b.big_ == nullptr) return Ordera::Gt;
    return compare_big(a, b);
  }
  friend bool operator<(const Nat& a, const Nat& b) noexcept {
    return compare_nat_values(a, b) == Ordera::Lt;
  }
  friend bool operator>(const Nat& a, const Nat& b) noexcept { return b < a; }
  friend bool operator<=(const Nat& a, const Nat& b) noexcept { return !(b < a); }
  friend bool operator>=(const Nat& a, const Nat& b) noexcept { return !(a < b); }

  friend Nat operator+(const Nat& a, const Nat& b) {
    std::uint64_t r;
    if (a.big_ == nullptr && b.big_ == nullptr && !__builtin_add_overflow(a.small_, b.small_, &r))
      return Nat(r);
    return add_big(a, b);
  }
  // Checked subtraction: fatal error "natural number subtraction below zero" when b > a.
  friend Nat operator-(const Nat& a, const Nat& b) {
    if (a.big_ == nullptr && b.big_ == nullptr) {
      if (b.small_ > a.small_) negative_value();
      return Nat(a.small_ - b.small_);
    }
    return sub_big(a, b);
  }
  friend Nat operator*(const Nat& a, const Nat& b) {
    std::uint64_t r;
    if (a.big_ == nullptr && b.big_ == nullptr && !__builtin_mul_overflow(a.small_, b.small_, &r))
      return Nat(r);
    return mul_big(a, b);
  }
  // Floor division and remainder; fatal error "division by zero" when b is 0.
  friend Nat operator/(const Nat& a, const Nat& b) { return divmod(a, b, true); }
  friend Nat operator%(const Nat& a, const Nat& b) { return divmod(a, b, false); }

  Nat& operator+=(const Nat& b) { return *this = *this + b; }
  Nat& operator-=(const Nat& b) { return *this = *this - b; }
  Nat& operator*=(const Nat& b) { return *this = *this * b; }
  Nat& operator++() { return *this = *this + Nat(1); }

  // Truncated subtraction: a - b when b <= a, otherwise 0.
  friend Nat monus(const Nat& a, const Nat& b) { return b < a ? a - b : Nat(); }
  // The successor, a + 1.
  Nat succ() const { return *this + Nat(1); }

private:
  struct Big;

  // Reference counting of the GMP form; both require big_ != nullptr. release_big drops this
  // reference (freeing the value with the last one) and leaves big_ dangling: the caller
  // overwrites it or is being destroyed.
  void retain_big() const noexcept;
  void release_big() noexcept;
  [[noreturn]] static void negative_value();
  static bool equal_big(const Nat& a, const Nat& b) noexcept;
  static Ordera compare_big(const Nat& a, const Nat& b) noexcept;
  static Nat add_big(const Nat& a, const Nat& b);
  static Nat sub_big(const Nat& a, const Nat& b);
  static Nat mul_big(const Nat& a, const Nat& b);
  static Nat divmod(const Nat& a, const Nat& b, bool quotient);
  static Nat from_big(Big* big) noexcept; // takes ownership; canonicalises

  std::uint64_t small_ = 0;
  Big* big_ = nullptr; // non-null exactly when the value exceeds 2^64 - 1
};

std::ostream& operator<<(std::ostream& out, const Nat& n);

template <>
struct Compare<Nat> {
  Ordera operator()(const Nat& a, const Nat& b) const noexcept { return compare_nat_values(a, b); }
};

} // namespace quorlin

template <>
struct std::hash<quorlin::Nat> {
  std::size_t operator()(const quorlin::Nat& n) const noexcept { return n.hash(); }
};
