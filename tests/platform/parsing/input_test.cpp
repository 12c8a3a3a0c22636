/*
 * Checks the path from raw bytes to parser input: strict UTF-8 decoding, reading files by name or
 * through an already open handle, and the character classes. Errors are compared as whole strings,
 * so any change of wording in a fatal message shows up here. The file tests each work in a
 * temporary directory named after the process id, which keeps parallel runs apart, and remove it
 * at the end.
 */
#include "platform/parsing/input.hpp"

#include "base/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace P = quorlin::parsing;

namespace {

TEST(DecodeUtf8, AcceptsValidAndRejectsMalformed) {
  // The four characters take one, two, three and four bytes.
  EXPECT_EQ(P::decodeUtf8("a\xC3\xA9\xE2\x88\x80\xF0\x9F\x98\x80"),
            std::u32string(U"a\u00e9\u2200\U0001F600"));
  struct Bad {
    const char* bytes;
    std::size_t offset;
  };
  // The offset is where the bad sequence starts, not where decoding got stuck: the truncated
  // "\xE2\x88" after "x" gives 1. The rows also cover an overlong form, a surrogate (U+D800), a
  // value above U+10FFFF and a lone continuation byte.
  for (const Bad& b : {Bad{"ab\xFF", 2}, Bad{"\xC0\x80", 0}, Bad{"x\xE2\x88", 1},
                       Bad{"\xED\xA0\x80", 0}, Bad{"\xF4\x90\x80\x80", 0}, Bad{"\x80", 0}}) {
    // No row expects 99, so a decoder that leaves the offset unset fails the comparison.
    std::size_t at = 99;
    EXPECT_FALSE(P::decodeUtf8(b.bytes, &at)) << b.bytes;
    EXPECT_EQ(at, b.offset) << b.bytes;
  }
}

TEST(DecodeInput, InvalidBytesAreFatalNamingTheSource) {
  try {
    P::decodeInput("rules.trs", "(RULES \xFF)");
    FAIL();
  } catch (const quorlin::FatalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "rules.trs: invalid UTF-8 text (cannot decode the bytes at offset 7)");
  }
}

// A read that wrongly succeeds yields "no error", which matches none of the expected messages.
std::string fatalText(const std::string& path) {
  try {
    P::readTextFile(path);
  } catch (const quorlin::FatalError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ReadTextFile, FileErrors) {
  auto dir =
      std::filesystem::temp_directory_path() / ("quorlin-input-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string missing = (dir / "missing.trs").string();
  EXPECT_EQ(fatalText(missing), missing + ": openFile: does not exist (No such file or directory)");
  EXPECT_EQ(fatalText(dir.string()),
            dir.string() + ": openFile: inappropriate type (is a directory)");
  std::string locked = (dir / "locked.trs").string();
  std::ofstream(locked) << "(RULES)";
  ::chmod(locked.c_str(), 0);
  if (::access(locked.c_str(), R_OK) != 0) { // root reads anything
    EXPECT_EQ(fatalText(locked), locked + ": openFile: permission denied (Permission denied)");
  }
  std::string ok = (dir / "ok.trs").string();
  std::ofstream(ok) << "(RULES a -> b)\n";
  EXPECT_EQ(P::readTextFile(ok), "(RULES a -> b)\n");
  std::string loop = (dir / "loop.trs").string();
  // The relative target resolves inside the link's own directory, so the link points at itself.
  std::filesystem::create_symlink("loop.trs", loop);
  EXPECT_EQ(fatalText(loop),
            loop + ": openFile: symbolic link loop (Too many levels of symbolic links)");
  EXPECT_EQ(fatalText(""),
            "(empty file name): openFile: does not exist (No such file or directory)");
  std::filesystem::remove_all(dir);
}

// A file is opened at one moment and read at another: what is read is the file that was
// opened, whatever happened to its name in between.
TEST(OpenFile, ReadsTheFileItOpened) {
  auto dir =
      std::filesystem::temp_directory_path() / ("quorlin-open-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string name = (dir / "c.cert").string();
  std::ofstream(name) << "(nonempty 0)\n";
  P::OpenFile file(name);
  EXPECT_EQ(file.size(), std::optional<std::size_t>(13));
  // Removing the name first matters: writing to it directly would truncate the very file that is
  // open, instead of creating a second one.
  std::filesystem::remove(name);
  std::ofstream(name) << "other";
  EXPECT_EQ(file.readAll(), "(nonempty 0)\n");
  P::OpenFile device("/dev/null");
  // A device has no size to report, which differs from size 0, and reading it must still work.
  EXPECT_EQ(device.size(), std::nullopt);
  EXPECT_EQ(device.readAll(), "");
  std::filesystem::remove_all(dir);
}

TEST(CharClasses, SpacesAndLetters) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u00a0', U'\u1680', U'\u2000',
                     U'\u200a', U'\u202f', U'\u205f', U'\u3000'})
    EXPECT_TRUE(P::isSpaceChar(c)) << static_cast<int>(c);
  // U+0085 and U+2028 have Unicode's White_Space property but must not count as spaces here.
  for (char32_t c : {U'\u0085', U'\u200b', U'\u2028', U'a', U'\u001c'})
    EXPECT_FALSE(P::isSpaceChar(c)) << static_cast<int>(c);
  EXPECT_TRUE(P::isLetterChar(U'\u00e9'));
  EXPECT_FALSE(P::isLetterChar(U'1'));
  EXPECT_TRUE(P::isAlphaNumChar(U'\u0663')); // Arabic-Indic digit three
  EXPECT_FALSE(P::isAlphaNumChar(U'_'));
  EXPECT_FALSE(P::isDigitChar(U'\u0663'));
}

} // namespace
