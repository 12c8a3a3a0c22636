// Fatal errors: the one way a run of quorlin ends abnormally.
//
// Any layer may raise a fatal error; only the program's top level catches it,
// prints "<program>: <message>" on standard error and exits with status 1.
// Tests observe a fatal path by catching `FatalError` (or with EXPECT_THROW).
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

namespace quorlin {

class FatalError : public std::runtime_error {
public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Ends the current run with `message`. Never returns.
[[noreturn]] void fatal(const std::string& message);

// Writes "<program>: <message>\n" for a fatal error.
void report_fatal(std::ostream& err, const std::string& program, const FatalError& e);

// Writes "<program>: out of memory\n" without allocating (memory may still be short).
void report_out_of_memory(std::ostream& err, const std::string& program) noexcept;

// Runs `body` and maps its outcome to an exit status: the body's own status,
// or 1 after reporting a fatal error (or any other escaped exception) on `err`.
template <class Body>
int run_guarded(std::ostream& err, const std::string& program, Body&& body) {
  try {
    return body();
  } catch (const FatalError& e) {
    report_fatal(err, program, e);
  } catch (const std::bad_alloc&) {
    report_out_of_memory(err, program);
  } catch (const std::exception& e) {
    report_fatal(err, program, FatalError(e.what()));
  }
  return 1;
}

} // namespace quorlin
