/*
 * Reduces the texts of /proc and the cgroup limit files to one number of bytes and sets it as the
 * soft RLIMIT_AS limit of the process. The parsers return nothing for text they cannot use, and
 * address_space_cap works from whichever bounds remain. cap_address_space runs the chain: it reads
 * the limit in force, gathers available memory and the least cgroup limit, and calls setrlimit
 * only when the result differs. Throughout the arithmetic, 0 stands for no limit, so RLIM_INFINITY
 * is translated on the way in.
 */
#include "base/memory_limit.hpp"
#include "base/sanitizer.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quorlin {
namespace memory_limit {
namespace {

// The lines of a text, without their newlines.
template <class Visit>
void for_each_line(std::string_view text, const Visit& visit) {
  // A final newline does not yield an extra empty line: "a\nb\n" visits "a" and "b". An empty line
  // in the middle is visited.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The whole of `s` as a decimal number.
std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars stops at the first non-digit without an error, so the end pointer must be checked
  // too: "12x" parses 12 but is rejected. A value above 64 bits sets ec.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

// The space-separated fields of a line.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    std::size_t end = line.find(' ');
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return out;
}

// A mountinfo path with its octal escapes (\040 for a space, ...) decoded.
std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A first digit of at most 3 keeps the value within a byte: \377 is 3*64 + 7*8 + 7 = 255. A
    // backslash without three such digits is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool has_item(std::string_view list, std::string_view item) {
  while (true) {
    std::size_t comma = list.find(',');
    // Whole items are compared, so "memory" is found in "cpu,memory" but not in "cpu,memoryx".
    if (list.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// The limit file in the directory of the cgroup `path` of a hierarchy mounted at `point` from
// its `root`, and in every directory above it up to the mount point; none when the cgroup lies
// outside what is mounted.
void add_limit_files(std::string_view path, const std::string& root, const std::string& point,
                     const char* file, std::vector<std::string>& out) {
  std::string rel;
  // The root "/" needs its own case: the prefix test below wants a slash right after the root,
  // which "/a" does not have at index 1.
  if (root == "/") {
    // With root "/", path "/a/b" and point "/m", the loop below emits /m/a/b/, /m/a/ and /m/, each
    // followed by the file name.
    rel = path;
  } else if (path.substr(0, root.size()) == root &&
             (path.size() == root.size() || path[root.size()] == '/')) {
    rel = path.substr(root.size());
  } else {
    return;
  }
  // A path of "/" becomes empty here, so only the mount point's own file is listed.
  while (!rel.empty() && rel.back() == '/')
    rel.pop_back();
  while (true) {
    out.push_back(point + rel + "/" + file);
    if (rel.empty()) break;
    // A non-empty rel starts with a slash, because the caller accepts only paths that do, so rfind
    // finds one and each round shortens rel until it is empty.
    rel.resize(rel.rfind('/'));
  }
}

} // namespace

std::optional<std::uint64_t> available_memory(std::string_view meminfo) {
  std::optional<std::uint64_t> available, swap;
  for_each_line(meminfo, [&](std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    // Returning from the lambda skips this line only; the scan goes on.
    if (value.size() < 3 || value.substr(value.size() - 3) != " kB") return;
    std::optional<std::uint64_t> kb = number(trim(value.substr(0, value.size() - 3)));
    // Keeps kb below 2^53, so each product is below 2^63 and the sum of the two at the end cannot
    // overflow.
    if (!kb || *kb > (UINT64_MAX >> 11)) return;
    if (key == "MemAvailable") available = *kb * 1024;
    if (key == "SwapFree") swap = *kb * 1024;
  });
  if (!available || !swap) return std::nullopt;
  return *available + *swap;
}

std::optional<std::uint64_t> cgroup_limit(std::string_view text) {
  // trim leaves newlines alone, so the text is cut at the first one: "4096\n" becomes "4096".
  std::optional<std::uint64_t> n = number(trim(trim(text).substr(0, text.find('\n'))));
  if (!n || *n >= (std::uint64_t{1} << 60)) return std::nullopt;
  return n;
}

std::vector<std::string> cgroup_limit_files(std::string_view self_cgroup,
                                            std::string_view mountinfo) {
  // The process's cgroup in the unified (v2) hierarchy and in the v1 memory hierarchy.
  std::optional<std::string_view> unified, memory;
  for_each_line(self_cgroup, [&](std::string_view line) {
    std::size_t first = line.find(':');
    // Only the first two colons separate fields; later ones belong to the path. "0::/a" gives
    // hierarchy "0", no controllers and path "/a".
    std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    std::string_view hierarchy = line.substr(0, first);
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') return;
    if (hierarchy == "0" && controllers.empty()) unified = path;
    if (has_item(controllers, "memory")) memory = path;
  });
  std::vector<std::string> out;
  bool unified_seen = false, memory_seen = false;
  for_each_line(mountinfo, [&](std::string_view line) {
    // The number of fields before the separator varies, so the type, source and options are
    // counted from the dash instead of from the start of the line.
    std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return;
    std::vector<std::string_view> before = fields(line.substr(0, dash));
    std::vector<std::string_view> after = fields(line.substr(dash + 3));
    if (before.size() < 5 || after.size() < 3) return;
    // Decoding comes after the split, since a decoded space would otherwise break a path into two
    // fields.
    std::string root = unescape(before[3]), point = unescape(before[4]);
    // Only the first mount of each hierarchy is used, so further mounts of it add no files.
    if (after[0] == "cgroup2" && unified && !unified_seen) {
      unified_seen = true;
      add_limit_files(*unified, root, point, "memory.max", out);
    } else if (after[0] == "cgroup" && has_item(after[2], "memory") && memory && !memory_seen) {
      memory_seen = true;
      add_limit_files(*memory, root, point, "memory.limit_in_bytes", out);
    }
  });
  return out;
}

std::uint64_t address_space_cap(std::optional<std::uint64_t> available,
                                std::optional<std::uint64_t> cgroup, std::uint64_t current,
                                std::uint64_t hard) {
  std::optional<std::uint64_t> bound = available;
  if (cgroup) bound = bound ? std::min(*bound, *cgroup) : *cgroup;
  std::uint64_t cap = current;
  if (bound) {
    // Three quarters rounded down, dividing first so that a huge bound cannot overflow: 7 gives
    // 1*3 + 9/4 = 5.
    std::uint64_t margined = *bound / 4 * 3 + *bound % 4 * 3 / 4;
    // A margin of 0 is not taken, because 0 would read as no limit.
    if (margined != 0 && (cap == 0 || margined < cap)) cap = margined;
  }
  if (hard != 0 && cap > hard) cap = hard;
  return cap;
}

} // namespace memory_limit

namespace {

// The text of a small file of /proc or /sys; absent when it cannot be read.
[[maybe_unused]] std::optional<std::string> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  // Reads to the end of the file instead of asking for its size, which /proc reports as 0. Past 16
  // MiB the rest is dropped and the text still counts as read.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 24))
    text.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

// The smallest memory limit of the process's cgroups; absent when none is set or readable.
[[maybe_unused]] std::optional<std::uint64_t> cgroup_memory_limit() {
  std::optional<std::string> self = read_file("/proc/self/cgroup");
  std::optional<std::string> mounts = read_file("/proc/self/mountinfo");
  if (!self || !mounts) return std::nullopt;
  std::optional<std::uint64_t> least;
  // A parent's limit binds its children as well, so the least one counts: 2 GiB under a parent of
  // 1 GiB gives 1 GiB. Files that are unreadable or unlimited are passed over.
  for (const std::string& path : memory_limit::cgroup_limit_files(*self, *mounts)) {
    std::optional<std::string> text = read_file(path);
    std::optional<std::uint64_t> limit = text ? memory_limit::cgroup_limit(*text) : std::nullopt;
    if (limit && (!least || *limit < *least)) least = limit;
  }
  return least;
}

} // namespace

std::uint64_t cap_address_space() noexcept {
  rlimit current{};
  if (getrlimit(RLIMIT_AS, &current) != 0) return 0;
  std::uint64_t limit = current.rlim_cur == RLIM_INFINITY ? 0 : current.rlim_cur;
#if !defined(QUORLIN_ADDRESS_SANITIZER)
  // Reading builds strings that may throw, and an exception leaving this noexcept function would
  // terminate the program.
  try {
    std::optional<std::string> meminfo = read_file("/proc/meminfo");
    std::uint64_t cap = memory_limit::address_space_cap(
        meminfo ? memory_limit::available_memory(*meminfo) : std::nullopt, cgroup_memory_limit(),
        limit, current.rlim_max == RLIM_INFINITY ? 0 : current.rlim_max);
    if (cap != limit) {
      // The copy keeps rlim_max, so only the soft limit changes. If setrlimit refuses, the old
      // limit is returned.
      rlimit capped = current;
      capped.rlim_cur = static_cast<rlim_t>(cap);
      if (setrlimit(RLIMIT_AS, &capped) == 0) limit = cap;
    }
  } catch (...) {
    // Memory too short to read the files: the limit in force stays.
  }
#endif
  return limit;
}

} // namespace quorlin
