// quorlin: certifies a claimed answer about rewrite systems by replaying its certificate.
//   quorlin ANSWER FORMULA CERTIFICATE TRS_FILE...
#include "base/memory_limit.hpp"
#include "driver/driver.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Running out of memory then fails an allocation, reported as a fatal error.
  quorlin::cap_address_space();
  std::vector<std::string> args(argv, argv + argc);
  return quorlin::driver::run(args, std::cout, std::cerr);
}
