#include "base/fatal.hpp"

#include <ostream>

namespace quorlin {

void fatal(const std::string& message) { throw FatalError(message); }

void report_fatal(std::ostream& err, const std::string& program, const FatalError& e) {
  err << program << ": " << e.what() << '\n';
  err.flush();
}

} // namespace quorlin
