#pragma once
// The one exception type of Flashet. Its text is exactly what the user reads: front ends show
// it as it stands (the window in an error box, the command line on standard error).
#include <stdexcept>
#include <string>

namespace flashet {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace flashet
