// quorlin: certifies a claimed answer about rewrite systems by replaying its certificate.
//   quorlin ANSWER FORMULA CERTIFICATE TRS_FILE...
#include "driver/driver.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quorlin::driver::run(args, std::cout, std::cerr);
}
