// quorlin: certifies a claimed answer about rewrite systems by replaying its certificate.
//   quorlin ANSWER FORMULA CERTIFICATE TRS_FILE...
#include "base/memory_limit.hpp"
#include "driver/driver.hpp"

#include <csignal>
#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Running out of memory then fails an allocation, reported as a fatal error.
  quorlin::cap_address_space();
  // A write to a closed pipe then fails with EPIPE like any failed write, and is reported as
  // one, instead of the signal ending the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::vector<std::string> args(argv, argv + argc);
    return quorlin::driver::run(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the guarded run (the argument list, or while a fatal error was
    // being reported).
    static const char message[] = "quorlin: out of memory\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
    return 1;
  }
}
