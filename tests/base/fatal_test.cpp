/*
 * Checks that a fatal error carries its message unchanged in a `FatalError`, and how `run_guarded`
 * maps outcomes to a status and an error stream.
 */
#include "base/fatal.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quorlin {
namespace {

TEST(Fatal, ThrowsWithMessage) {
  try {
    fatal("image Collect_set");
    // Without this a returning `fatal` would let the test pass unchecked.
    FAIL() << "fatal returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "image Collect_set");
  }
}

TEST(Fatal, GuardedRunReportsProgramAndMessage) {
  std::ostringstream err;
  // The lambda names its result type because its body has no return statement to deduce `int`
  // from.
  int status = run_guarded(err, "quorlin", []() -> int { fatal("boom"); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "quorlin: boom\n");
}

TEST(Fatal, GuardedRunPassesStatusThrough) {
  std::ostringstream err;
  EXPECT_EQ(run_guarded(err, "quorlin", [] { return 0; }), 0);
  EXPECT_TRUE(err.str().empty());
}

} // namespace
} // namespace quorlin
