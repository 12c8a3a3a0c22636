// The in-process entry points: `run` over an argument vector and `runTexts` over texts in
// memory, with their output captured.
#include "driver/driver.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quorlin::driver {
namespace {

// Step 1 builds on step 0 through (exists 0), and the last line claims that step 1 is nonempty.
const char* nfCert = "(0 (rr1 (nf (0)) 0) (rr1 (nf (0)) 0))\n"
                     "(1 (exists 0) (exists (rr1 (nf (0)) 0)))\n(nonempty 1)\n";

struct Captured {
  int status;
  std::string out;
  std::string err;
};

// Uses fresh streams per call, so output can be compared exactly with nothing left over from an
// earlier run.
Captured texts(const std::string& answer, const std::string& formula, const TextFile& cert,
               const std::vector<TextFile>& trs) {
  std::ostringstream out, err;
  int status = runTexts("quorlin", answer, formula, cert, trs, out, err);
  return {status, out.str(), err.str()};
}

TEST(DriverRun, TextsInMemory) {
  const TextFile cert{"nf.cert", nfCert};
  const TextFile ground{"g.trs", "(RULES a -> b)"};
  const TextFile loop{"loop.trs", "(RULES a -> a)"};
  // With a -> b the constant b is a normal form, so the formula holds and "yes" is certified.
  Captured c = texts("yes", "exists x (NF(x))", cert, {ground});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "Certified\n");
  EXPECT_EQ(c.err, "");
  // With a -> a the sole constant rewrites to itself, so no normal form exists and the nonempty
  // claim fails.
  EXPECT_EQ(texts("YES", "exists x (NF(x))", cert, {loop}).out, "Wrong result\n");
  EXPECT_EQ(texts("no", "exists x (NF(x))", cert, {ground}).out, "Invalid Certificate\n");

  c = texts("maybe", "exists x (NF(x))", cert, {ground});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, std::string(answerMessage) + "\n" + usageLine + "\n");
  // The answer is invalid here too, but the unreadable certificate is reported first and stdout
  // stays empty.
  c = texts("maybe", "exists x (NF(x))", TextFile{"gone.cert", std::nullopt}, {ground});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "quorlin: gone.cert: openFile: does not exist (No such file or directory)\n");
  c = texts("yes", "exists x (NF(x))", cert, {TextFile{"bad.trs", "(RULES a"}});
  // rfind(..., 0) == 0 is a prefix test that leaves the parser's own wording open. "(RULES a" has
  // 8 characters, so input ends at column 9.
  EXPECT_EQ(c.err.rfind("quorlin: \"bad.trs\" (line 1, column 9):\n", 0), 0u) << c.err;
  c = texts("yes", "exists x (NF(x))", TextFile{"c.cert", "(nonempty"}, {ground});
  EXPECT_EQ(c.err.rfind("quorlin: \"Certificate\" (line 1, column 10):\n", 0), 0u) << c.err;
  c = texts("yes", "exists x (NF(x))", cert, {TextFile{"bin.trs", "(RULES a -> \xFF)"}});
  // "(RULES a -> " fills offsets 0 to 11, which puts the bad byte at 12.
  EXPECT_EQ(c.err, "quorlin: bin.trs: invalid UTF-8 text (cannot decode the bytes at offset 12)\n");
  EXPECT_EQ(texts("yes", "exists x (NF(x))", cert, {}).out, std::string(usageLine) + "\n");
}

TEST(DriverRun, ArgumentVector) {
  std::ostringstream out, err;
  // Too few arguments print the usage line but still return 0, unlike an unknown answer.
  EXPECT_EQ(run({"/usr/bin/quorlin", "yes", "x"}, out, err), 0);
  EXPECT_EQ(out.str(), std::string(usageLine) + "\n");
  std::ostringstream out2, err2;
  // Messages start with the last component of the program path, here "q".
  EXPECT_EQ(run({"bin/q", "yes", "exists x (NF(x))", "/nonexistent/c.cert", "t.trs"}, out2, err2),
            1);
  EXPECT_EQ(err2.str(),
            "q: /nonexistent/c.cert: openFile: does not exist (No such file or directory)\n");
  // Repeated runs on one thread reuse its large-stack worker.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        texts("yes", "exists x (NF(x))", TextFile{"c", nfCert}, {TextFile{"t", "(RULES a -> b)"}})
            .out,
        "Certified\n");
}

} // namespace
} // namespace quorlin::driver
