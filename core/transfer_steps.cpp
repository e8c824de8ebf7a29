#include "core/transfer_steps.h"

#include <cmath>

#include "core/message.h"
#include "hex/vtx_hex_file.h"

namespace flashet::transfer {

int64_t CeilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

int32_t Percent(int64_t index, int64_t divisor) {
  if (divisor == 0) return 100;
  // nearbyint under the default rounding mode rounds halves to even.
  return static_cast<int32_t>(
      std::nearbyint(static_cast<double>(index) / static_cast<double>(divisor) * 100.0));
}

void LogDot() { Message(".", kMessagePlain, false); }

void LogEmptyLine() { Message("", kMessagePlain); }

void LogCancelled() { Message("Operation cancelled by user!", kMessageError); }

bool CancelRequested(const uint8_t* cancel) { return cancel != nullptr && *cancel != 0; }

bool FitsImage(int64_t blocks) { return blocks * kBlockSize <= TVTXHexFile::ImageCapacity; }

int64_t ReadCount(int64_t byte_count, int64_t whole_memory) {
  if (byte_count == 0) return whole_memory;
  return static_cast<int64_t>(static_cast<uint64_t>(byte_count) & 0xFFFFFFFFU);
}

}  // namespace flashet::transfer
