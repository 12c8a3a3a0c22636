// End-to-end tests: the real `quorlin` executable, run as a user runs it, with its standard
// output, standard error and exit status observed.
#include "base/sanitizer.hpp"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string usage = "Usage: ./quorlin ANSWER FORMULA CERTIFICAT TRS_FILES..\n";
const std::string answerMessage = "ANSWER must be either YES or NO\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

constexpr bool instrumented = quorlin::addressSanitized;

// Where the child's standard output goes.
enum class Stdout { File, Full, Closed, BrokenPipe };

struct RunOptions {
  std::string argv0 = QUORLIN_EXE;
  std::string exe = QUORLIN_EXE;
  bool unprivileged = false;      // as an unprivileged user (the tests may run as root)
  std::uint64_t addressSpace = 0; // a limit on the address space in bytes; 0: none
  Stdout stdoutTo = Stdout::File;
};

// Runs the executable as a user would and collects what it printed.
Outcome runQuorlinWith(const std::vector<std::string>& args, const RunOptions& o) {
  fs::path dir = fs::temp_directory_path();
  std::string outPath = (dir / ("quorlin-e2e-out-" + std::to_string(getpid()))).string();
  std::string errPath = (dir / ("quorlin-e2e-err-" + std::to_string(getpid()))).string();
  pid_t pid = fork();
  if (pid == 0) {
    // Standard error first, so that a closed standard output stays closed.
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (e < 0 || dup2(e, 2) < 0) _exit(126);
    if (e != 2) close(e);
    int o1 = -1;
    int pipeEnds[2] = {-1, -1};
    switch (o.stdoutTo) {
    case Stdout::File:
      o1 = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stdout::Full:
      o1 = open("/dev/full", O_WRONLY);
      break;
    case Stdout::Closed:
      close(1);
      break;
    case Stdout::BrokenPipe:
      if (pipe(pipeEnds) != 0) _exit(126);
      close(pipeEnds[0]);
      o1 = pipeEnds[1];
      signal(SIGPIPE, SIG_DFL); // quorlin ignores the signal itself
      break;
    }
    if (o.stdoutTo != Stdout::Closed && (o1 < 0 || dup2(o1, 1) < 0)) _exit(126);
    if (o.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    if (o.addressSpace != 0) {
      rlimit limit{o.addressSpace, o.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(o.argv0.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(o.exe.c_str(), argv.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return r;
}

// Runs the executable with argv[0] = `argv0` and the given arguments.
Outcome runQuorlin(const std::vector<std::string>& args, const std::string& argv0 = QUORLIN_EXE) {
  RunOptions o;
  o.argv0 = argv0;
  return runQuorlinWith(args, o);
}

// A fresh directory of input files, readable by everyone.
class QuorlinRun : public ::testing::Test {
protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "quorlin-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    return path;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string example(const std::string& rel) const {
    return std::string(QUORLIN_SOURCE_DIR) + "/examples/" + rel;
  }

  fs::path dir_;
};

// Rewrite systems and certificates of the tests.
const char* groundTrs = "(RULES a -> b a -> c)\n";
const char* loopTrs = "(RULES a -> a)\n";
// exists x (NF(x)): claimed nonempty.
const char* nfExistsCert = "(0 (rr1 (nf (0)) 0) (rr1 (nf (0)) 0) (size 3 2 0))\n"
                           "(1 (exists 0) (exists (rr1 (nf (0)) 0)) (size 3 2 0))\n"
                           "(nonempty 1)\n";
const char* nfExists = "exists x (NF(x))";

std::string openFailure(const std::string& path, const std::string& what) {
  return "quorlin: " + path + ": openFile: " + what + "\n";
}
const std::string missing = "does not exist (No such file or directory)";
const std::string directory = "inappropriate type (is a directory)";
const std::string denied = "permission denied (Permission denied)";

TEST_F(QuorlinRun, ShortCommandLinePrintsUsage) {
  std::string cert = file("c.cert", nfExistsCert);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"yes"}, {"yes", nfExists}, {"yes", nfExists, cert}}) {
    Outcome r = runQuorlin(args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(QuorlinRun, AnswerWords) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  for (const char* word : {"yes", "YES", "Yes", "yEs", "no", "NO", "No", "nO"}) {
    Outcome r = runQuorlin({word, nfExists, cert, trs});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_TRUE(r.out == "Certified\n" || r.out == "Invalid Certificate\n" ||
                r.out == "Wrong result\n")
        << word << ": " << r.out;
    EXPECT_EQ(r.err, "") << word;
  }
  for (const char* word : {"y", "yes ", " no", "", "ja", "nein", "yess", "n\u00D6"}) {
    Outcome r = runQuorlin({word, nfExists, cert, trs});
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.out, answerMessage + usage) << word;
    EXPECT_EQ(r.err, "") << word;
  }
}

// Only the first fault met is reported: certificate file opened, answer, rewrite-system files
// in order, formula, certificate text.
TEST_F(QuorlinRun, StepOrderDecidesWhichFaultIsReported) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string badCert = file("bad.cert", "(0 (rr1 (nf (0)) 0)");
  std::string binCert = file("bin.cert", std::string("(nonempty 1)\n\xC3\x28", 15));
  std::string trs = file("g.trs", groundTrs);
  std::string badTrs = file("bad.trs", "(RULES a -> )");
  std::string none = path("none.trs");
  std::string noCert = path("none.cert");
  const std::string badTrsError =
      "quorlin: \"" + badTrs +
      "\" (line 1, column 13):\nunexpected \")\"\nexpecting space or term\n";
  const std::string badFormulaError =
      "quorlin: \"<formula>\" (line 1, column 16):\nunexpected variable `y': closed formula "
      "expected\n";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"certificate file before answer",
       {"maybe", nfExists, noCert, trs},
       1,
       "",
       openFailure(noCert, missing)},
      {"answer before rewrite-system files",
       {"maybe", nfExists, cert, none},
       1,
       answerMessage + usage,
       ""},
      {"rewrite-system file before formula",
       {"yes", "forall x (x -> y)", cert, badTrs},
       1,
       "",
       badTrsError},
      {"first rewrite-system file first",
       {"yes", nfExists, cert, badTrs, none},
       1,
       "",
       badTrsError},
      {"missing rewrite-system file before formula",
       {"yes", "(", cert, trs, none},
       1,
       "",
       openFailure(none, missing)},
      {"formula before certificate text",
       {"yes", "forall x (x -> y)", badCert, trs},
       1,
       "",
       badFormulaError},
      // The certificate's text is read only after the formula: an endless one is never read
      // when an earlier step fails, and its bytes are decoded last.
      {"answer before certificate text",
       {"maybe", nfExists, "/dev/zero", trs},
       1,
       answerMessage + usage,
       ""},
      {"missing rewrite-system file before certificate text",
       {"yes", nfExists, "/dev/zero", none},
       1,
       "",
       openFailure(none, missing)},
      {"rewrite-system file before certificate bytes",
       {"yes", nfExists, binCert, badTrs},
       1,
       "",
       badTrsError},
      {"formula before certificate bytes",
       {"yes", "forall x (x -> y)", binCert, trs},
       1,
       "",
       badFormulaError},
      {"certificate bytes last",
       {"yes", nfExists, binCert, trs},
       1,
       "",
       "quorlin: " + binCert + ": invalid UTF-8 text (cannot decode the bytes at offset 13)\n"},
  };
  for (const Row& row : rows) {
    Outcome r = runQuorlin(row.args);
    EXPECT_EQ(r.status, row.status) << row.name;
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.err, row.err) << row.name;
  }
}

// Files that cannot be opened, read or decoded.
TEST_F(QuorlinRun, FilesThatCannotBeRead) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  std::string secretCert = file("secret.cert", nfExistsCert);
  std::string secretTrs = file("secret.trs", groundTrs);
  fs::permissions(secretCert, fs::perms::none);
  fs::permissions(secretTrs, fs::perms::none);
  std::string binCert = file("bin.cert", std::string("(nonempty 1)\n\xC3\x28", 15));
  std::string binTrs = file("bin.trs", std::string("(RULES a -> \xFF)", 14));
  std::string d = dir_.string();
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"missing certificate",
       {"yes", nfExists, path("no.cert"), trs},
       openFailure(path("no.cert"), missing)},
      {"certificate directory", {"yes", nfExists, d, trs}, openFailure(d, directory)},
      {"missing rewrite system",
       {"yes", nfExists, cert, trs, path("no.trs")},
       openFailure(path("no.trs"), missing)},
      {"rewrite-system directory", {"no", nfExists, cert, d}, openFailure(d, directory)},
      {"certificate not UTF-8",
       {"yes", nfExists, binCert, trs},
       "quorlin: " + binCert + ": invalid UTF-8 text (cannot decode the bytes at offset 13)\n"},
      {"rewrite system not UTF-8",
       {"yes", nfExists, cert, binTrs},
       "quorlin: " + binTrs + ": invalid UTF-8 text (cannot decode the bytes at offset 12)\n"},
      {"formula not UTF-8",
       {"yes", "exists x (NF(x)) \xFF", cert, trs},
       "quorlin: <formula>: invalid UTF-8 text (cannot decode the bytes at offset 17)\n"},
  };
  for (const Row& row : rows) {
    Outcome r = runQuorlin(row.args);
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_EQ(r.err, row.err) << row.name;
  }
  // Without read permission (run unprivileged: the owner may be root). The unprivileged user
  // runs a copy of the program in the test's own directory, which everyone may enter: the
  // build tree may lie where that user cannot go (a home directory of mode 700).
  RunOptions o;
  o.unprivileged = true;
  o.exe = o.argv0 = path("quorlin");
  fs::copy_file(QUORLIN_EXE, o.exe);
  fs::permissions(o.exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  Outcome r = runQuorlinWith({"yes", nfExists, secretCert, trs}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, openFailure(secretCert, denied));
  r = runQuorlinWith({"yes", nfExists, cert, secretTrs}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, openFailure(secretTrs, denied));
}

// Files the system cannot open as text get a message that says why; a text too large for the
// memory the run may use names its file.
TEST_F(QuorlinRun, FilesOfTheWrongKind) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  std::string loop = path("loop.trs");
  fs::create_symlink("loop.trs", loop);
  std::string socketPath = path("s.trs");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"symbolic link loop",
       {"yes", nfExists, cert, loop},
       openFailure(loop, "symbolic link loop (Too many levels of symbolic links)")},
      {"socket as certificate",
       {"yes", nfExists, socketPath, trs},
       openFailure(socketPath, "inappropriate type (is a socket)")},
      {"socket as rewrite system",
       {"yes", nfExists, cert, socketPath},
       openFailure(socketPath, "inappropriate type (is a socket)")},
      {"empty certificate name",
       {"yes", nfExists, "", trs},
       openFailure("(empty file name)", missing)},
      {"empty rewrite-system name",
       {"yes", nfExists, cert, ""},
       openFailure("(empty file name)", missing)},
  };
  for (const Row& row : rows) {
    Outcome r = runQuorlin(row.args);
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_EQ(r.err, row.err) << row.name;
  }
  close(fd);
  if (instrumented) return; // no address-space limit under the sanitizers
  RunOptions o;
  o.addressSpace = std::uint64_t{300} << 20;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"yes", nfExists, cert, "/dev/zero"}, {"yes", nfExists, "/dev/zero", trs}}) {
    Outcome r = runQuorlinWith(args, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorlin: /dev/zero: hGetContents: resource exhausted (out of memory)\n");
  }
}

// Parse errors are rendered with the source name, line and column and the message lines.
TEST_F(QuorlinRun, ParseErrorsAreRenderedExactly) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  struct Row {
    const char* name;
    std::string formula;
    std::string certText;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"unbound variable", "forall x (x -> y)", nfExistsCert,
       "\"<formula>\" (line 1, column 16):\nunexpected variable `y': closed formula expected\n"},
      {"formula over two lines", "forall x\n (x -> x", nfExistsCert,
       "\"<formula>\" (line 2, column 9):\nunexpected end of input\nexpecting letter or digit, "
       "white space, \"&\", \"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", "
       "\"\\8660\" or \")\"\n"},
      {"empty formula", "", nfExistsCert,
       "\"<formula>\" (line 1, column 1):\nunexpected end of input\nexpecting white space, "
       "\"UNC\", \"CR\", \"NFP\", \"Com\", \"LCom\", \"UN\", \"WCR\", \"SCR\", \"diamond\", "
       "\"~\", \"\\172\", \"(\", \"WN\", \"SN\", \"NF\", \"Inf\", \"Fin\", \"GUNC\", \"GCR\", "
       "\"GNFP\", \"GCom\", \"GLCom\", \"GUN\", \"GWCR\", \"GSCR\", \"Gdiamond\", \"forall\", "
       "\"\\8704\", \"exists\", \"\\8707\", \"[\" or letter\n"},
      {"certificate keyword, after a tab", nfExists, "(0 (rr1 (nf (0)) 0)\n\t(rr1 (nx (0)) 0))",
       "\"Certificate\" (line 2, column 15):\nunexpected \"n\"\nexpecting white space, "
       "\"terms\", \"nf\", \"inf\", \"proj\", \"union\", \"inter\", \"diff\" or \"fin\"\n"},
      {"text after the certificate", nfExists, std::string(nfExistsCert) + "(empty 0)",
       "\"Certificate\" (line 4, column 1):\nunexpected '('\nexpecting space or end of input\n"},
      {"empty certificate", nfExists, "",
       "\"Certificate\" (line 1, column 1):\nunexpected end of input\nexpecting white space or "
       "\"(\"\n"},
  };
  for (const Row& row : rows) {
    std::string c = file("row.cert", row.certText);
    Outcome r = runQuorlin({"yes", row.formula, c, trs});
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_EQ(r.err, "quorlin: " + row.err) << row.name;
  }
}

// The program's name in fatal errors is the last component of its path.
TEST_F(QuorlinRun, ProgramNameFromTheInvokingPath) {
  std::string trs = file("g.trs", groundTrs);
  std::string none = path("none.cert");
  EXPECT_EQ(runQuorlin({"yes", nfExists, none, trs}, "/opt/tools/certify").err,
            "certify: " + none + ": openFile: " + missing + "\n");
  EXPECT_EQ(runQuorlin({"yes", nfExists, none, trs}, "").err,
            "quorlin: " + none + ": openFile: " + missing + "\n");
}

std::string crCertificate(const char* claim) {
  const std::string peak = "(comp (step (0-)) (step* (0)))";
  const std::string valley = "(comp (step* (0)) (step* (0-)))";
  const std::string p = "(rr2 " + peak + " 0 1)", v = "(rr2 " + valley + " 0 1)";
  const std::string both = "(and (" + p + " (not " + v + ")))";
  return "(0 " + p + " " + p + ")\n(1 " + v + " " + v + ")\n(2 (not 1) (not " + v + "))\n" +
         "(3 (and (0 2)) " + both + ")\n(4 (exists 3) (exists " + both + "))\n" +
         "(5 (exists 4) (exists (exists " + both + ")))\n" + "(6 (not 5) (not (exists (exists " +
         both + "))))\n" + "(7 (nnf 6) (forall (forall (or ((not " + p + ") " + v + ")))))\n(" +
         claim + " 7)\n";
}

// Every verdict, and the checker's refusals, each printed as one line with exit status 0.
TEST_F(QuorlinRun, Verdicts) {
  std::string nf = file("nf.cert", nfExistsCert);
  std::string crYes = file("cr-yes.cert", crCertificate("nonempty"));
  std::string crNo = file("cr-no.cert", crCertificate("empty"));
  std::string ground = file("g.trs", groundTrs);
  std::string loop = file("loop.trs", loopTrs);
  std::string joins = file("joins.trs", "(RULES a -> b a -> c b -> d c -> d)");
  std::string shared = file("shared.trs", "(VAR x) (RULES f(x) -> g(x) a -> b)");
  std::string nonLinear = file("nonlinear.trs", "(VAR x) (RULES f(x, x) -> a)");
  std::string beyond =
      file("beyond.cert",
           std::string(nfExistsCert)
               .replace(std::string(nfExistsCert).find("(nonempty 1)"), 12, "(nonempty 2)"));
  std::string nf1 = file("nf1.cert", "(0 (rr1 (nf (1)) 0) (rr1 (nf (1)) 0))\n"
                                     "(1 (exists 0) (exists (rr1 (nf (1)) 0)))\n(nonempty 1)\n");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* verdict;
  };
  const std::vector<Row> rows = {
      {"normal form exists", {"yes", nfExists, nf, ground}, "Certified"},
      {"no normal form", {"yes", nfExists, nf, loop}, "Wrong result"},
      {"claim does not fit the answer", {"no", nfExists, nf, ground}, "Invalid Certificate"},
      {"confluent", {"yes", "CR", crYes, joins}, "Certified"},
      {"not confluent", {"no", "CR", crNo, ground}, "Certified"},
      {"confluence denied wrongly", {"no", "CR", crNo, joins}, "Wrong result"},
      {"concluding formula differs", {"yes", "GCR", nf, ground}, "Invalid Certificate"},
      {"concluding index beyond the steps",
       {"yes", nfExists, beyond, ground},
       "Invalid Certificate"},
      {"variable shared between sides", {"yes", nfExists, nf, shared}, "Invalid Certificate"},
      {"repeated variable", {"yes", nfExists, nf, nonLinear}, "Invalid Certificate"},
      // The same file twice is two rewrite systems, numbers 0 and 1.
      {"second copy of a file", {"yes", "[1] exists x (NF(x))", nf1, ground, ground}, "Certified"},
      {"no system 1", {"yes", "[1] exists x (NF(x))", nf1, ground}, "Invalid Certificate"},
  };
  for (const Row& row : rows) {
    Outcome r = runQuorlin(row.args);
    EXPECT_EQ(r.status, 0) << row.name;
    EXPECT_EQ(r.out, std::string(row.verdict) + "\n") << row.name;
    EXPECT_EQ(r.err, "") << row.name << ": " << r.err;
  }
}

// The shipped examples certify as the README shows.
TEST_F(QuorlinRun, ShippedExamples) {
  auto formula = [this](const std::string& name) {
    std::string text = slurp(example("formulas/" + name));
    return text.substr(0, text.find_last_not_of('\n') + 1);
  };
  const std::string nf = formula("normal-form-exists.formula");
  const std::string cr = formula("confluence.formula");
  struct Row {
    std::vector<std::string> args;
    const char* verdict;
  };
  const std::vector<Row> rows = {
      {{"yes", nf, example("certificates/normal-form-exists.cert"), example("trs/commutation.trs")},
       "Certified"},
      {{"yes", cr, example("certificates/confluence.cert"), example("trs/confluent.trs")},
       "Certified"},
      {{"yes", nf, example("certificates/normal-form-exists.cert"), example("trs/loop.trs")},
       "Wrong result"},
      {{"no", nf, example("certificates/normal-form-exists.cert"), example("trs/commutation.trs")},
       "Invalid Certificate"},
  };
  // Also in an address space of 64 MB (not under the sanitizers, whose shadow memory needs
  // terabytes of it).
  std::vector<std::uint64_t> limits = {0};
  if (!instrumented) limits.push_back(std::uint64_t{64} << 20);
  for (std::uint64_t limit : limits) {
    RunOptions o;
    o.addressSpace = limit;
    for (const Row& row : rows) {
      Outcome r = runQuorlinWith(row.args, o);
      EXPECT_EQ(r.status, 0) << row.args[1] << " " << row.args[3] << " " << limit << r.err;
      EXPECT_EQ(r.out, std::string(row.verdict) + "\n") << row.args[1] << " " << row.args[3];
    }
  }
}

// A verdict, the usage line or the answer message that cannot be written is an error, never a
// silent success.
TEST_F(QuorlinRun, LostOutputIsAnError) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  const std::vector<std::pair<Stdout, std::string>> outputs = {
      {Stdout::Full, "resource exhausted (No space left on device)"},
      {Stdout::Closed, "invalid argument (Bad file descriptor)"},
      {Stdout::BrokenPipe, "resource vanished (Broken pipe)"},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"yes", nfExists, cert, trs}, {"yes"}, {"maybe", nfExists, cert, trs}};
  for (const auto& [to, reason] : outputs) {
    RunOptions o;
    o.stdoutTo = to;
    for (const std::vector<std::string>& args : runs) {
      Outcome r = runQuorlinWith(args, o);
      EXPECT_EQ(r.status, 1) << reason << " " << args.size();
      EXPECT_EQ(r.err, "quorlin: <stdout>: hPutStr: " + reason + "\n") << args.size();
    }
  }
}

// Running out of memory ends with "out of memory" and status 1 at every limit, whatever the
// run was doing (reading, translating or freeing deep values); never with a signal.
TEST_F(QuorlinRun, OutOfMemoryAtAnyLimit) {
  if (instrumented) GTEST_SKIP() << "no address-space limit under the sanitizers";
  const std::size_t depth = 1000000;
  std::string deep =
      file("deep.trs", "(RULES " + repeat("f(", depth) + "a" + repeat(")", depth) + " -> a)\n");
  std::string terms = file("t.cert", "(0 (rr1 (terms) 0) (rr1 (terms) 0))\n"
                                     "(1 (exists 0) (exists (rr1 (nf (0)) 0)))\n(nonempty 1)\n");
  const std::string negations = repeat("(not ", 30) + "(rr1 (nf (0)) 0)" + repeat(")", 30);
  std::string steps;
  for (int i = 0; i < 50000; ++i)
    steps += "(" + std::to_string(i) + " (rr1 (nf (0)) 0) " + negations + ")\n";
  std::string many = file("many.cert", steps + "(nonempty 0)\n");
  std::string trs = file("g.trs", groundTrs);
  const std::vector<std::vector<std::string>> runs = {{"yes", nfExists, terms, deep},
                                                      {"yes", nfExists, many, trs}};
  for (std::uint64_t mb : {64, 150, 250, 350, 450}) {
    RunOptions o;
    o.addressSpace = mb << 20;
    for (const std::vector<std::string>& args : runs) {
      Outcome r = runQuorlinWith(args, o);
      if (r.status == 0) {
        EXPECT_EQ(r.out, "Invalid Certificate\n") << mb << " MB " << args[2];
      } else {
        EXPECT_EQ(r.status, 1) << mb << " MB " << args[2] << ": " << r.err.substr(0, 300);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("quorlin: ") && r.err.ends_with("out of memory\n"))
            << mb << " MB " << args[2] << ": " << r.err.substr(0, 300);
      }
    }
  }
}

// A property keyword extends the signature by the fresh constants its open-term check needs:
// here the system declares no constant at all, so only the property form can pass the frame.
// Fresh constants avoid every symbol of the rules, declared or not: a rule using an undeclared
// c0 stays outside the signature.
TEST_F(QuorlinRun, FreshConstantsOfAPropertyKeyword) {
  std::string crNo = file("cr-no.cert", crCertificate("empty"));
  std::string open = file("open.trs", "(VAR x y z) (SIG (g 2) (h 1)) (RULES g(x, y) -> h(z))");
  std::string usesC0 =
      file("c0.trs", "(VAR x y z) (SIG (g 2) (h 1)) (RULES g(x, y) -> h(z) h(c0) -> c0)");
  EXPECT_EQ(runQuorlin({"no", "CR", crNo, open}).out, "Certified\n");
  EXPECT_EQ(runQuorlin({"no", "GCR", crNo, open}).out, "Invalid Certificate\n");
  EXPECT_EQ(runQuorlin({"no", "CR", crNo, usesC0}).out, "Invalid Certificate\n");
}

// A chain of 60 operands joined by "<=>" reads as a tree of about 2^60 nodes but is held shared:
// the run translates and compares it without unfolding it.
TEST_F(QuorlinRun, SharedEquivalenceChain) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  std::string chain = "exists x (x -> x";
  for (int i = 1; i < 60; ++i)
    chain += i % 2 ? " <=> x ->* x" : " <=> x -> x";
  Outcome r = runQuorlin({"yes", chain + ")", cert, trs});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Invalid Certificate\n");
}

// A signature extension below the root of the formula, or anywhere in a step's formula, ends
// the run with a fatal error.
TEST_F(QuorlinRun, SignatureExtensionBelowTheRootIsFatal) {
  std::string trs = file("g.trs", "(VAR x y z) (SIG (g 2) (h 1)) (RULES g(x, y) -> h(z))");
  std::string cert = file("c.cert", nfExistsCert);
  std::string extCert =
      file("ext.cert", "(0 (rr1 (nf (0)) 0) (extend-sig 1 (rr1 (nf (0)) 0)))\n(nonempty 0)\n");
  // In a step that the check never reads (behind the concluding one), read by the direct
  // reader and, behind a no-break space, by the grammar.
  const std::string unread = "(0 (rr1 (nf (0)) 0) (rr1 (nf (0)) 0))\n"
                             "(1 (exists 0) (exists (rr1 (nf (0)) 0)))\n"
                             "(2 (not 0) (not (extend-sig 1 (rr1 (nf (0)) 0))))";
  std::string lateExtCert = file("late.cert", unread + "\n(nonempty 1)\n");
  std::string grammarExtCert = file("grammar.cert", unread + "\u00A0(nonempty 1)\n");
  const std::string fatal = "quorlin: Signature extension below the root is not supported\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"yes", "~CR", cert, trs},
                                             {"yes", "(CR)", cert, trs},
                                             {"no", "exists x (NF(x)) | UNC", cert, trs},
                                             {"yes", nfExists, extCert, trs},
                                             {"yes", nfExists, lateExtCert, trs},
                                             {"no", nfExists, lateExtCert, trs},
                                             {"yes", nfExists, grammarExtCert, trs}}) {
    Outcome r = runQuorlin(args);
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "") << args[1];
    EXPECT_EQ(r.err, fatal) << args[1];
  }
}

// The deepest formulas one command-line argument can hold (at most 128 KiB) are read,
// translated, compared and freed. Instrumented builds, whose frames are larger, may instead
// stop the parse with its clean "nested too deeply" error.
TEST_F(QuorlinRun, DeepestFormulaOfOneArgument) {
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  const std::size_t room = 131071 - std::string(nfExists).size();
  // Parentheses leave the formula as it is: the certificate proves it.
  const std::vector<std::pair<std::string, std::string>> formulas = {
      {repeat("(", room / 2) + nfExists + repeat(")", room / 2), "Certified\n"},
      {repeat("~", room) + nfExists, "Invalid Certificate\n"},
      {repeat("~(", room / 3) + nfExists + repeat(")", room / 3), "Invalid Certificate\n"},
  };
  for (const auto& [f, verdict] : formulas) {
    ASSERT_LE(f.size(), 131071u);
    Outcome r = runQuorlin({"yes", f, cert, trs});
    if (instrumented && r.status == 1) {
      EXPECT_NE(r.err.find("input nested too deeply"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, verdict);
    EXPECT_EQ(r.err, "");
  }
}

// The nesting a formula may have does not depend on the address space: one nested 10000 deep
// is read under 250 MB as without a limit.
TEST_F(QuorlinRun, DeepFormulaInASmallAddressSpace) {
  if (instrumented) GTEST_SKIP() << "no address-space limit under the sanitizers";
  std::string cert = file("c.cert", nfExistsCert);
  std::string trs = file("g.trs", groundTrs);
  RunOptions o;
  o.addressSpace = std::uint64_t{250} << 20;
  const std::vector<std::pair<std::string, std::string>> formulas = {
      {repeat("(", 10000) + nfExists + repeat(")", 10000), "Certified\n"},
      {repeat("~", 10000) + nfExists, "Invalid Certificate\n"},
  };
  for (const auto& [f, verdict] : formulas) {
    Outcome r = runQuorlinWith({"yes", f, cert, trs}, o);
    EXPECT_EQ(r.status, 0) << f.substr(0, 3) << ": " << r.err.substr(0, 300);
    EXPECT_EQ(r.out, verdict) << f.substr(0, 3);
  }
}

// A certificate at the reader's nesting limit, whose concluding formula equals the given one
// down to its last level: the comparison, the checker and the destruction survive it.
TEST_F(QuorlinRun, DeepestCertificate) {
  const std::size_t depth = 10000;
  std::string trs = file("g.trs", groundTrs);
  std::string deep =
      repeat("(not ", depth - 1) + "(exists (rr1 (nf (0)) 0))" + repeat(")", depth - 1);
  std::string cert = file("deep.cert", "(0 (rr1 (nf (0)) 0) " + deep + ")\n(nonempty 0)\n");
  std::string formula = repeat("~", depth - 1) + nfExists;
  Outcome r = runQuorlin({"yes", formula, cert, trs});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.out, "Invalid Certificate\n");
  // One level more is a parse error.
  std::string deeper =
      file("deeper.cert", "(0 (rr1 (nf (0)) 0) (not " + deep + "))\n(nonempty 0)\n");
  r = runQuorlin({"yes", "~" + formula, deeper, trs});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"Certificate\" (line 1, column "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("input nested too deeply: more than 10000 levels"), std::string::npos);
}

// The rewrite-system reader has no nesting limit: rules nested far deeper than any stack frame
// budget are translated, ordered, checked against the signature and freed without recursion.
// (The certificate fails at its first step, before any automaton is built for the rules.) A
// moderately deep rule is also certified.
TEST_F(QuorlinRun, DeepRuleTerms) {
  auto deepTrs = [this](std::size_t depth) {
    return file("deep.trs",
                "(RULES " + repeat("f(", depth) + "a" + repeat(")", depth) + " -> a a -> b)\n");
  };
  std::string failing = file("fail.cert", "(0 (rr1 (terms) 0) (rr1 (nf (0)) 0))\n"
                                          "(1 (exists 0) (exists (rr1 (nf (0)) 0)))\n"
                                          "(nonempty 1)\n");
  Outcome r = runQuorlin({"yes", nfExists, failing, deepTrs(200000)});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.out, "Invalid Certificate\n");
  EXPECT_EQ(r.err, "");

  std::string cert = file("c.cert", nfExistsCert);
  r = runQuorlin({"yes", nfExists, cert, deepTrs(1000)});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.out, "Certified\n");
}

} // namespace
