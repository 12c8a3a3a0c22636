/*
 * Checks natural-number arithmetic across the boundary between values that fit in a 64-bit word
 * and larger ones. Results are compared with decimal text, powers of two or values reached by
 * another route, so both representations are held to the same answers. Failure takes two forms:
 * unusable text gives an empty result, while arithmetic with no natural result throws FatalError.
 */
#include "base/fatal.hpp"
#include "base/nat.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>

namespace quorlin {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Dereferences the parse result unchecked, so the text must be a valid decimal numeral.
Nat big(const char* text) { return *Nat::from_string(text); }

TEST(Nat, SmallValuesStayInline) {
  Nat a = 42;
  EXPECT_TRUE(a.is_small());
  EXPECT_EQ(a.to_u64(), 42u);
  EXPECT_EQ(a.to_string(), "42");
  EXPECT_TRUE(Nat().is_zero());
  EXPECT_TRUE(Nat(kMax).is_small());
}

TEST(Nat, AdditionCrossesTheWordBoundaryWithoutWrapping) {
  Nat m = kMax;
  Nat s = m + Nat(1);
  EXPECT_FALSE(s.is_small());
  EXPECT_EQ(s.to_string(), "18446744073709551616");
  EXPECT_EQ(s, Nat::pow2(64));
  EXPECT_GT(s, m);
  // Back below the boundary the value is a word again (canonical form).
  Nat back = s - Nat(1);
  EXPECT_TRUE(back.is_small());
  EXPECT_EQ(back, m);
}

TEST(Nat, MultiplicationOverflowGoesToGmp) {
  // 2^40 fits in a word but its square, 2^80, does not; dividing by a must return exactly 2^40
  // with remainder 0.
  Nat a = std::uint64_t{1} << 40;
  Nat p = a * a;
  EXPECT_EQ(p, Nat::pow2(80));
  EXPECT_EQ(p.to_string(), "1208925819614629174706176");
  EXPECT_EQ(p / a, a);
  EXPECT_EQ(p % a, Nat(0));
}

struct OrderCase {
  const char* name;
  const char* a;
  const char* b;
  Ordera expected;
};

TEST(Nat, NumbersFarBeyond64BitsCompareNumerically) {
  // Text order would put "10" before "3", so these rows show that magnitude decides.
  const OrderCase cases[] = {
      {"small", "3", "10", Lt},
      {"equal small", "7", "7", Eqa},
      {"word against big", "18446744073709551615", "18446744073709551616", Lt},
      {"big against big", "1000000000000000000000000000000", "999999999999999999999999999999", Gt},
      {"equal big", "123456789012345678901234567890", "123456789012345678901234567890", Eqa},
      {"longer numeral bigger", "100000000000000000000000000000000000000000", "99", Gt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(big(c.a), big(c.b)), c.expected) << c.name;
    // Swapping the operands must turn Lt into Gt and leave Eqa alone.
    EXPECT_EQ(compare(big(c.b), big(c.a)), invert(c.expected)) << c.name;
    EXPECT_EQ(big(c.a) == big(c.b), c.expected == Eqa) << c.name;
  }
}

TEST(Nat, DecimalTextRoundTrips) {
  for (const char* s : {"0", "1", "18446744073709551615", "18446744073709551616",
                        "340282366920938463463374607431768211456"}) {
    EXPECT_EQ(big(s).to_string(), s);
    std::ostringstream out;
    out << big(s);
    EXPECT_EQ(out.str(), s);
  }
  EXPECT_FALSE(Nat::from_string(""));
  EXPECT_FALSE(Nat::from_string("-1"));
  EXPECT_FALSE(Nat::from_string("12a"));
  EXPECT_FALSE(Nat::from_string(" 1"));
}

TEST(Nat, SubtractionBelowZeroIsFatal) {
  EXPECT_THROW(Nat(3) - Nat(4), FatalError);
  // Here a word is smaller than a big operand, so the check must hold across representations too.
  EXPECT_THROW(Nat(kMax) - Nat::pow2(70), FatalError);
  // monus stops at zero where operator- throws: 3 less 4 gives 0.
  EXPECT_EQ(monus(Nat(3), Nat(4)), Nat(0));
  EXPECT_EQ(monus(Nat::pow2(70), Nat(1)) + Nat(1), Nat::pow2(70));
  try {
    (void)(Nat(0) - Nat(1));
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "natural number subtraction below zero");
  }
}

TEST(Nat, DivisionByZeroAndNegativeInputsAreFatal) {
  EXPECT_THROW(Nat(1) / Nat(0), FatalError);
  EXPECT_THROW(Nat::pow2(90) % Nat(0), FatalError);
  // A negative argument must be rejected, not wrapped to a huge unsigned value.
  EXPECT_THROW(Nat(-1), FatalError);
  EXPECT_EQ(Nat(7) / Nat(2), Nat(3));
  EXPECT_EQ(Nat(7) % Nat(2), Nat(1));
}

TEST(Nat, ConversionToSizeIsChecked) {
  EXPECT_EQ(Nat(12).to_size(), 12u);
  EXPECT_THROW(Nat::pow2(64).to_size(), FatalError);
  // For the same oversized value to_u64 returns empty, whereas to_size throws.
  EXPECT_FALSE(Nat::pow2(64).to_u64());
}

TEST(Nat, CopiesShareBigValuesAndHashConsistently) {
  Nat a = Nat::pow2(200);
  Nat b = a;
  // Reaches 2^200 by multiplication, so equality and hash must depend on the value and not on
  // shared storage.
  Nat c = Nat::pow2(199) * Nat(2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(a.hash(), c.hash());
  std::unordered_set<Nat> s{a, b, c, Nat(1)};
  // a, b and c collapse into one element; Nat(1) is the second.
  EXPECT_EQ(s.size(), 2u);
  Nat d = std::move(b);
  EXPECT_EQ(d, a);
  Nat& alias = d;
  // Self-assignment through a reference must keep the value.
  d = alias;
  EXPECT_EQ(d, a);
}

TEST(Nat, IncrementAndSuccessor) {
  Nat n = kMax;
  ++n;
  EXPECT_EQ(n, Nat::pow2(64));
  EXPECT_EQ(Nat(4).succ(), Nat(5));
  Nat m = 10;
  m += Nat(5);
  m -= Nat(3);
  m *= Nat(2);
  // 10 + 5 = 15, 15 - 3 = 12, 12 * 2 = 24.
  EXPECT_EQ(m, Nat(24));
}

} // namespace
} // namespace quorlin
