#include "base/fatal.hpp"

#include <ostream>

namespace quorlin {

void fatal(const std::string& message) { throw FatalError(message); }

void report_fatal(std::ostream& err, const std::string& program, const FatalError& e) {
  err << program << ": " << e.what() << '\n';
  err.flush();
}

void report_out_of_memory(std::ostream& err, const std::string& program) noexcept {
  try {
    err.write(program.data(), static_cast<std::streamsize>(program.size()));
    err.write(": out of memory\n", 16);
    err.flush();
  } catch (...) {
    // A stream that throws on failure: nothing more can be said.
  }
}

} // namespace quorlin
