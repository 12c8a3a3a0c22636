// Measuring one read the way the program does it: once, in a fresh process.
//
// Timing a reader in a loop measures the allocator's state as much as the reader: every
// iteration frees the previous value, and the next one allocates among its remains. A fresh
// process reads once from a cold heap, as a run of the program does. Each measurement forks a
// child (this process must not have parsed before: the parser's worker thread does not survive
// a fork), times the work there and hands back its wall time, its processor time (all threads)
// and its peak resident size above the size it had before the work (the peak is reset through
// /proc/self/clear_refs).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::bench {

struct FreshRun {
  bool ok = false;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0; // above the resident size before the work
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

inline double cpuSecondsNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs work() (answering whether it succeeded) in a child process.
template <class Work>
FreshRun inFreshProcess(Work work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    FreshRun r;
    const long before = statusKiB("VmRSS");
    const double cpu0 = cpuSecondsNow();
    const auto t0 = std::chrono::steady_clock::now();
    r.ok = work();
    const auto t1 = std::chrono::steady_clock::now();
    r.cpuSeconds = cpuSecondsNow() - cpu0;
    r.wallSeconds = std::chrono::duration<double>(t1 - t0).count();
    r.peakKiB = statusKiB("VmHWM") - before;
    ssize_t written = write(fds[1], &r, sizeof r);
    _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  FreshRun r;
  ssize_t got = read(fds[0], &r, sizeof r);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof r)) return {};
  return r;
}

// Writes text() to a file from a child process, so that this process never holds the text.
template <class Text>
std::string writeInChild(const std::string& name, Text text) {
  std::string path = "/tmp/quorlin-bench-" + std::to_string(getpid()) + "-" + name;
  pid_t child = fork();
  if (child == 0) {
    std::ofstream(path, std::ios::binary) << text();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return path;
}

// The benchmark loop over fresh runs: manual time is the child's wall time; the counters give
// the least processor time and the least peak over the iterations (the machine is shared: the
// least is the figure least disturbed by other work).
template <class Work>
void freshRuns(benchmark::State& state, Work work, double inputBytes) {
  double bestCpu = 1e300;
  double bestWall = 1e300;
  long bestPeak = -1;
  for (auto _ : state) {
    FreshRun r = inFreshProcess(work);
    if (!r.ok) {
      state.SkipWithError("the read failed");
      return;
    }
    state.SetIterationTime(r.wallSeconds);
    bestCpu = std::min(bestCpu, r.cpuSeconds);
    bestWall = std::min(bestWall, r.wallSeconds);
    bestPeak = bestPeak < 0 ? r.peakKiB : std::min(bestPeak, r.peakKiB);
  }
  state.counters["min_wall_ms"] = bestWall * 1e3;
  state.counters["min_cpu_ms"] = bestCpu * 1e3;
  state.counters["peak_MiB"] = static_cast<double>(bestPeak) / 1024;
  if (inputBytes > 0)
    state.counters["peak_per_input"] = static_cast<double>(bestPeak) * 1024 / inputBytes;
}

} // namespace quorlin::bench
