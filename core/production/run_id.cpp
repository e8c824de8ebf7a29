#include "core/production/run_id.h"

#include <random>

namespace flashet {

std::string NewRunId() {
  // The system's entropy source: two stations started in the same instant still differ.
  std::random_device entropy;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (int word = 0; word < 4; ++word) {
    uint32_t bits = entropy();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) id += kDigits[bits & 0x0F];
  }
  return id;
}

}  // namespace flashet
