// Construction statistics for benchmark builds: per named construction, how often it ran, its
// time, and the largest automaton it built (states and rules).
//
// Compiled in only when the build defines QUORLIN_STATS=1 (CMake option QUORLIN_STATS); the
// program then prints the table on standard error at exit when the environment variable
// QUORLIN_STATS is set. In every other build the scope and the calls are empty and vanish, so
// the program's behaviour never depends on them.
//
// Use:
//   stats::Scope s("replay.iand");      // times the enclosing block; names start with their layer
//   ... build ...
//   s.size(states, rules);              // the automaton this construction built
//   stats::intermediate("replay.iand", states, rules);  // a temporary inside it
#pragma once

#include <cstddef>
#include <map>
#include <string>

#ifndef QUORLIN_STATS
#define QUORLIN_STATS 0
#endif

#if QUORLIN_STATS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#endif

namespace quorlin::stats {

#if QUORLIN_STATS

namespace detail {

struct Entry {
  std::size_t calls = 0;
  double seconds = 0;
  std::size_t max_states = 0, max_rules = 0; // of one result
  std::size_t max_inner_rules = 0;           // largest intermediate automaton
};

class Registry {
public:
  static Registry& get() {
    static Registry r;
    return r;
  }
  void add(const char* name, double secs, std::size_t states, std::size_t rules, bool counted) {
    std::lock_guard<std::mutex> lock(m_);
    Entry& e = entries_[name];
    if (counted) {
      ++e.calls;
      e.seconds += secs;
    }
    e.max_states = std::max(e.max_states, states);
    e.max_rules = std::max(e.max_rules, rules);
  }
  std::map<std::string, std::size_t> calls() {
    std::lock_guard<std::mutex> lock(m_);
    std::map<std::string, std::size_t> out;
    for (const auto& [name, e] : entries_)
      out.emplace(name, e.calls);
    return out;
  }
  void inner(const char* name, std::size_t rules) {
    std::lock_guard<std::mutex> lock(m_);
    Entry& e = entries_[name];
    e.max_inner_rules = std::max(e.max_inner_rules, rules);
  }
  ~Registry() {
    if (!std::getenv("QUORLIN_STATS")) return;
    std::size_t largest = 0;
    std::fprintf(stderr, "%-28s %8s %12s %12s %12s %12s\n", "construction", "calls", "ms",
                 "max states", "max rules", "max inner");
    for (const auto& [name, e] : entries_) {
      std::fprintf(stderr, "%-28s %8zu %12.2f %12zu %12zu %12zu\n", name.c_str(), e.calls,
                   e.seconds * 1000, e.max_states, e.max_rules, e.max_inner_rules);
      largest = std::max({largest, e.max_rules, e.max_inner_rules});
    }
    std::fprintf(stderr, "largest automaton built: %zu rules\n", largest);
  }

private:
  std::mutex m_;
  std::map<std::string, Entry> entries_;
};

} // namespace detail

class Scope {
public:
  explicit Scope(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  void size(std::size_t states, std::size_t rules) {
    states_ = states;
    rules_ = rules;
  }
  ~Scope() {
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start_;
    detail::Registry::get().add(name_, d.count(), states_, rules_, true);
  }

private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
  std::size_t states_ = 0, rules_ = 0;
};

inline void intermediate(const char* name, std::size_t /*states*/, std::size_t rules) {
  detail::Registry::get().inner(name, rules);
}

inline constexpr bool enabled = true;

// How often each construction ran so far (for tools that attribute constructions to inputs).
inline std::map<std::string, std::size_t> call_counts() { return detail::Registry::get().calls(); }

#else

class Scope {
public:
  explicit Scope(const char*) noexcept {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  void size(std::size_t, std::size_t) noexcept {}
};

inline void intermediate(const char*, std::size_t, std::size_t) noexcept {}

inline constexpr bool enabled = false;

inline std::map<std::string, std::size_t> call_counts() { return {}; }

#endif

} // namespace quorlin::stats
