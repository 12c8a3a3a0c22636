/*
 * Carries the operations on naturals that do not fit a word. The inline operators come here when
 * an operand is a GMP value or a word result overflows; apply then computes into a fresh Big, and
 * from_big turns that into a word again if it fits. A Big is shared by reference count and is not
 * written once from_big has wrapped it, which is what lets copies share it.
 */
#include "base/nat.hpp"

#include "base/fatal.hpp"

#include <gmp.h>

#include <atomic>
#include <ostream>

namespace quorlin {

static_assert(sizeof(unsigned long) == sizeof(std::uint64_t), "GMP word path assumes LP64");

struct Nat::Big {
  Big() { mpz_init(z); }
  ~Big() { mpz_clear(z); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;

  // A natural number as a GMP operand: its shared GMP value in place, or a temporary holding
  // its word value.
  class Operand {
  public:
    // Takes no reference on a shared value, so the Nat must outlive the operand.
    explicit Operand(const Nat& n) {
      if (n.big_) {
        z_ = n.big_->z;
      } else {
        mpz_init_set_ui(tmp_, n.small_);
        z_ = tmp_;
      }
    }
    ~Operand() {
      // tmp_ is initialised only for a word value; clearing it in the shared case would touch an
      // uninitialised mpz_t.
      if (z_ == tmp_) mpz_clear(tmp_);
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    mpz_srcptr get() const noexcept { return z_; }

  private:
    mpz_t tmp_;
    mpz_srcptr z_;
  };

  // op(result, a, b) on the GMP values of a and b, as a canonical Nat.
  template <class Op>
  static Nat apply(const Nat& a, const Nat& b, Op op) {
    Operand x(a), y(b);
    Big* r = new Big;
    op(r->z, x.get(), y.get());
    return from_big(r);
  }

  mpz_t z;
  std::atomic<std::size_t> refs{1};
};

// Relaxed order is enough: the caller already holds a reference, so the count cannot reach zero
// meanwhile.
void Nat::retain_big() const noexcept { big_->refs.fetch_add(1, std::memory_order_relaxed); }

void Nat::release_big() noexcept {
  // Acquire-release makes other threads' uses of the value happen before the delete by the last
  // owner.
  if (big_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete big_;
}

void Nat::negative_value() { fatal("natural number subtraction below zero"); }

Nat Nat::from_big(Big* big) noexcept {
  Nat n;
  // Keeps the form canonical: 2^64 minus 1 fits a word again, so the Big is freed. Otherwise the
  // Nat takes over the initial reference.
  if (mpz_fits_ulong_p(big->z)) {
    n.small_ = mpz_get_ui(big->z);
    delete big;
  } else {
    n.big_ = big;
  }
  return n;
}

bool Nat::equal_big(const Nat& a, const Nat& b) noexcept {
  return a.big_ == b.big_ || mpz_cmp(a.big_->z, b.big_->z) == 0;
}

Ordera Nat::compare_big(const Nat& a, const Nat& b) noexcept {
  if (a.big_ == b.big_) return Ordera::Eqa;
  int c = mpz_cmp(a.big_->z, b.big_->z);
  return c < 0 ? Ordera::Lt : c == 0 ? Ordera::Eqa : Ordera::Gt;
}

Nat Nat::add_big(const Nat& a, const Nat& b) { return Big::apply(a, b, mpz_add); }

Nat Nat::sub_big(const Nat& a, const Nat& b) {
  // Must precede the subtraction, as mpz_sub would yield a negative value that from_big would
  // keep.
  if (b > a) negative_value();
  return Big::apply(a, b, mpz_sub);
}

Nat Nat::mul_big(const Nat& a, const Nat& b) { return Big::apply(a, b, mpz_mul); }

Nat Nat::divmod(const Nat& a, const Nat& b, bool quotient) {
  if (b.is_zero()) fatal("division by zero");
  if (a.big_ == nullptr && b.big_ == nullptr)
    return Nat(quotient ? a.small_ / b.small_ : a.small_ % b.small_);
  return Big::apply(a, b, quotient ? mpz_fdiv_q : mpz_fdiv_r);
}

std::optional<Nat> Nat::from_string(std::string_view decimal) {
  if (decimal.empty()) return std::nullopt;
  for (char c : decimal)
    if (c < '0' || c > '9') return std::nullopt;
  // Longer numerals take the GMP path even if leading zeros make them small; from_big then brings
  // them back to a word.
  if (decimal.size() <= 19) { // below 10^19 < 2^64: the word path
    std::uint64_t v = 0;
    for (char c : decimal) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return Nat(v);
  }
  std::string text(decimal);
  Big* r = new Big;
  mpz_set_str(r->z, text.c_str(), 10);
  return from_big(r);
}

Nat Nat::pow2(std::uint64_t exponent) {
  // Shifting a 64-bit word by 64 or more is undefined, so 2^64 is the first power built by setting
  // a bit.
  if (exponent < 64) return Nat(std::uint64_t{1} << exponent);
  Big* r = new Big;
  mpz_setbit(r->z, exponent);
  return from_big(r);
}

std::size_t Nat::to_size() const {
  if (big_ || small_ > static_cast<std::uint64_t>(SIZE_MAX)) fatal("natural number too large");
  return static_cast<std::size_t>(small_);
}

std::string Nat::to_string() const {
  if (!big_) return std::to_string(small_);
  // mpz_sizeinbase may be one too high in base 10, and the extra byte holds the terminating NUL;
  // the resize below trims to the real length.
  std::string s(mpz_sizeinbase(big_->z, 10) + 1, '\0');
  mpz_get_str(s.data(), 10, big_->z);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

std::size_t Nat::hash() const noexcept {
  // Equal values share one form, so the word and limb paths need not agree.
  if (!big_) return std::hash<std::uint64_t>{}(small_);
  std::size_t h = 0x9e3779b97f4a7c15ULL;
  std::size_t limbs = mpz_size(big_->z);
  for (std::size_t i = 0; i < limbs; ++i)
    h = (h ^ static_cast<std::size_t>(mpz_getlimbn(big_->z, static_cast<mp_size_t>(i)))) *
        0x100000001b3ULL;
  return h;
}

std::ostream& operator<<(std::ostream& out, const Nat& n) { return out << n.to_string(); }

} // namespace quorlin
