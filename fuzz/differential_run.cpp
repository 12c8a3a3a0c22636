// differential_run --seeds A..B [--jobs N] [--seconds S]
// differential_run --bytes FILE
//
// Runs the differential harness (fuzz/differential.hpp) on the cases that the seeds A to B
// stand for, in N worker processes (a crash takes one case, not the run), and prints a summary
// line: cases, runs, runs over the work budget, findings. Each finding is printed with its seed
// and the case in the stored form (tests/fuzz/differential/ replays such files), followed by the
// two certificates for reading. With --seconds the workers start no case after S seconds.
//
// In a statistics build (QUORLIN_STATS) the runner also prints the reach table: for each
// construction scope of the replay, how many cases reached it, and the fast paths that none did.
//
// --bytes runs the one case that a file of bytes stands for (a finding of the libFuzzer target
// fuzz_differential) and prints it in the stored form, with its findings.
//
// Exit status: 0 without findings, 1 with findings, 2 for a bad command line.
#include "base/stats.hpp"
#include "fuzz/differential.hpp"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quorlin::fuzz;

// The fast paths of the dense replay and the constructions beneath them, by statistics scope.
constexpr const char* kFastPaths[] = {
    "replay.iand",
    "replay.iand.emptiness",
    "replay.iand.all_tuples",
    "replay.iand.eliminate.project",
    "replay.iexists",
    "replay.inot",
    "replay.ior",
    "replay.irr1",
    "replay.irr1.normal_forms_empty",
    "replay.irr2",
    "replay.irr2.diagonal",
    "replay.irr2.product",
    "replay.reduce",
    "replay.reduce.forward",
    "replay.relation",
    "replay.relation.operand",
    "replay.relation.constant_pairs",
    "replay.relation.difference",
    "replay.relation.difference.over_budget",
    "replay.relation.with_epsilons",
    "replay.composition",
    "replay.composition.difference",
    "replay.composition.difference.over_budget",
    "replay.composition.with_epsilons",
    "automata.witness",
    "automata.witness.minus",
    "automata.join",
    "automata.join_difference",
    "automata.subset.join",
    "automata.subset.composition",
    "automata.subset.walked",
    "automata.subset.wide_kept",
    "automata.difference",
    "automata.difference.same_tracks",
    "automata.complement",
    "automata.difference.obligations",
    "automata.drop_first_track",
    "relations.dense_composition",
    "relations.dense_composition.difference",
    "relations.gtt_reduce",
    "relations.nf_dense",
    "relations.proj_dense",
    "relations.inf_dense",
    "relations.steps.any_parallel_eps_dense",
};

struct Options {
  std::uint64_t first = 0, last = 0;
  unsigned jobs = 1;
  double seconds = 0; // 0: no limit
};

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    try {
      if (a == "--seeds") {
        const std::size_t dots = v.find("..");
        if (dots == std::string::npos) return false;
        o.first = std::stoull(v.substr(0, dots));
        o.last = std::stoull(v.substr(dots + 2));
      } else if (a == "--jobs") {
        o.jobs = static_cast<unsigned>(std::stoul(v));
      } else if (a == "--seconds") {
        o.seconds = std::stod(v);
      } else {
        return false;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return o.first <= o.last && o.jobs >= 1;
}

// A worker's record of one case, written to its file as the case goes:
//   "S seed" before it, "D seed runs overBudget findings" after it, the finding's text between
//   "F seed" and "E"; at the end "T scope cases" lines of the reach table.
void worker(const Options& o, unsigned k, std::uint64_t from, const std::string& path,
            std::chrono::steady_clock::time_point deadline) {
  std::ofstream out(path, std::ios::app);
  std::map<std::string, std::size_t> reach;
  for (std::uint64_t seed = from; seed <= o.last; seed += o.jobs) {
    if (o.seconds > 0 && std::chrono::steady_clock::now() > deadline) break;
    out << "S " << seed << std::endl;
    const auto start = std::chrono::steady_clock::now();
    const std::map<std::string, std::size_t> before = quorlin::stats::call_counts();
    DifferentialReport r;
    DifferentialCase c;
    try {
      std::vector<std::uint8_t> bytes = seedBytes(seed);
      c = generateDifferentialCase(bytes.data(), bytes.size());
      r = checkDifferentialCase(c);
    } catch (const std::exception& e) {
      r.findings.push_back(std::string("the case threw: ") + e.what());
    }
    for (const auto& [name, calls] : quorlin::stats::call_counts()) {
      auto it = before.find(name);
      if (it == before.end() || it->second < calls) ++reach[name];
    }
    if (!r.findings.empty()) {
      out << "F " << seed << "\n";
      out << "# seed " << seed << "\n";
      for (const std::string& f : r.findings)
        out << "# finding: " << f << "\n";
      out << renderCase(c);
      out << "%% certificate (plain derivation, claim yes)\n" << r.plainCertificate;
      out << "%% certificate (varied derivation, claim yes)\n" << r.variedCertificate;
      out << "E\n";
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    out << "D " << seed << " " << r.runs << " " << r.overBudget << " " << r.findings.size() << " "
        << took.count() << " " << (c.truth ? 1 : 0) << std::endl;
  }
  for (const auto& [name, cases] : reach)
    out << "T " << name << " " << cases << "\n";
  out << "Q" << std::endl;
  (void)k;
}

struct Totals {
  std::size_t cases = 0, runs = 0, overBudget = 0, findings = 0;
  std::size_t known = 0; // cases whose truth brute force computed
  double slowest = 0;    // seconds
  std::uint64_t slowestSeed = 0;
  std::map<std::string, std::size_t> reach;
  std::string findingText;
};

// Reads a worker's file. Returns the seed of a case it started and did not finish (a crash), or
// none; `finished` tells whether the worker got to its end.
std::optional<std::uint64_t> collect(const std::string& path, Totals& t, bool& finished) {
  std::ifstream in(path);
  std::string line;
  std::optional<std::uint64_t> open;
  finished = false;
  bool inFinding = false;
  while (std::getline(in, line)) {
    if (inFinding) {
      if (line == "E") {
        inFinding = false;
        t.findingText += "\n";
      } else {
        t.findingText += line + "\n";
      }
      continue;
    }
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "S") {
      std::uint64_t seed = 0;
      s >> seed;
      open = seed;
    } else if (tag == "D") {
      std::uint64_t seed = 0;
      std::size_t runs = 0, over = 0, findings = 0;
      double took = 0;
      int known = 0;
      s >> seed >> runs >> over >> findings >> took >> known;
      t.known += static_cast<std::size_t>(known);
      if (took > t.slowest) {
        t.slowest = took;
        t.slowestSeed = seed;
      }
      ++t.cases;
      t.runs += runs;
      t.overBudget += over;
      t.findings += findings;
      open.reset();
    } else if (tag == "F") {
      inFinding = true;
    } else if (tag == "T") {
      std::string name;
      std::size_t cases = 0;
      s >> name >> cases;
      t.reach[name] += cases;
    } else if (tag == "Q") {
      finished = true;
    }
  }
  return open;
}

// The case of a file of bytes, printed in the stored form with its findings.
int runBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "differential_run: cannot read " << path << "\n";
    return 2;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  DifferentialCase c = generateDifferentialCase(bytes.data(), bytes.size());
  DifferentialReport r = checkDifferentialCase(c);
  for (const std::string& f : r.findings)
    std::cout << "# finding: " << f << "\n";
  std::cout << renderCase(c);
  std::cout << "%% certificate (plain derivation, claim yes)\n" << r.plainCertificate;
  std::cout << "%% certificate (varied derivation, claim yes)\n" << r.variedCertificate;
  return r.findings.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--bytes") return runBytes(argv[2]);
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::cerr << "usage: differential_run --seeds A..B [--jobs N] [--seconds S]\n"
                 "       differential_run --bytes FILE\n";
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(o.seconds * 1000.0));
  const std::string base = "/tmp/differential_run." + std::to_string(getpid());
  Totals t;
  // Each worker k takes the seeds first + k, first + k + jobs, ...; a worker that dies is
  // started again after the case it died on, which counts as a finding.
  std::vector<std::uint64_t> next(o.jobs);
  for (unsigned k = 0; k < o.jobs; ++k)
    next[k] = o.first + k;
  std::vector<bool> done(o.jobs, false);
  for (;;) {
    std::map<pid_t, unsigned> running;
    for (unsigned k = 0; k < o.jobs; ++k) {
      if (done[k] || next[k] > o.last) {
        done[k] = true;
        continue;
      }
      const std::string path = base + "." + std::to_string(k);
      std::remove(path.c_str());
      std::cout.flush();
      const pid_t pid = fork();
      if (pid == 0) {
        worker(o, k, next[k], path, deadline);
        std::fflush(nullptr);
        _exit(0);
      }
      if (pid < 0) {
        std::perror("differential_run: fork");
        return 2;
      }
      running[pid] = k;
    }
    if (running.empty()) break;
    while (!running.empty()) {
      int status = 0;
      const pid_t pid = wait(&status);
      if (pid < 0) break;
      auto it = running.find(pid);
      if (it == running.end()) continue;
      const unsigned k = it->second;
      running.erase(it);
      const std::string path = base + "." + std::to_string(k);
      bool finished = false;
      std::optional<std::uint64_t> crashed = collect(path, t, finished);
      std::remove(path.c_str());
      if (finished) {
        done[k] = true;
        continue;
      }
      if (!crashed) {
        done[k] = true; // died before its first case: nothing to retry
        ++t.findings;
        t.findingText += "# worker " + std::to_string(k) + " died before its first case\n\n";
        continue;
      }
      ++t.cases;
      ++t.findings;
      std::vector<std::uint8_t> bytes = seedBytes(*crashed);
      t.findingText += "# seed " + std::to_string(*crashed) + "\n# finding: the worker died (" +
                       (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(WEXITSTATUS(status))) +
                       ")\n" + renderCase(generateDifferentialCase(bytes.data(), bytes.size())) +
                       "\n";
      next[k] = *crashed + o.jobs;
    }
  }
  std::cout << t.findingText;
  std::cout << "differential: " << t.cases << " cases (" << t.known << " with brute-force truth), "
            << t.runs << " runs, " << t.overBudget << " over budget, " << t.findings
            << " findings (slowest case: seed " << t.slowestSeed << ", " << t.slowest << " s)\n";
  if (quorlin::stats::enabled) {
    std::cout << "reach (cases per construction scope):\n";
    for (const auto& [name, cases] : t.reach)
      std::cout << "  " << name << " " << cases << "\n";
    std::set<std::string> missing;
    for (const char* p : kFastPaths)
      if (t.reach.count(p) == 0) missing.insert(p);
    std::cout << "fast paths no case reached:";
    for (const std::string& m : missing)
      std::cout << " " << m;
    std::cout << (missing.empty() ? " none\n" : "\n");
  }
  return t.findings == 0 ? 0 : 1;
}
