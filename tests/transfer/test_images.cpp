#include "tests/transfer/test_images.h"

#include <vector>

namespace flashet::test {
namespace {

// The hooks of the running test: a ProgressProc is a plain function.
TransferHooks* active_hooks = nullptr;

}  // namespace

void FillImage(TVTXHexFile& image, int64_t size, uint32_t seed,
               const std::vector<std::pair<int64_t, int64_t>>& blank) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint32_t state = seed * 2654435761U + 1U;
  for (int64_t address = 0; address < size; ++address) {
    state = state * 1664525U + 1013904223U;
    uint8_t value = static_cast<uint8_t>(state >> 24);
    // The first byte of every block is never 0xFF, so only the ranges asked for are blank.
    if (address % 32 == 0 && value == 0xFF) value = 0x00;
    bytes[static_cast<size_t>(address)] = value;
  }
  for (const auto& [begin, end] : blank) {
    for (int64_t address = begin; address < end && address < size; ++address) {
      bytes[static_cast<size_t>(address)] = 0xFF;
    }
  }
  image.WriteBytes(bytes.data(), size, 0);
}

TransferHooks::TransferHooks() { active_hooks = this; }

TransferHooks::~TransferHooks() { active_hooks = nullptr; }

void TransferHooks::ProcessMessages() {
  ++pump_calls_;
  if (pump_calls_ == cancel_on_pump_) cancel_ = 1;
}

void TransferHooks::SetMaximum(int maximum) { maxima_.push_back(maximum); }

void TransferHooks::SetPosition(int position) { positions_.push_back(position); }

void TransferHooks::Progress(int32_t percent) {
  if (active_hooks == nullptr) return;
  active_hooks->percents_.push_back(percent);
  if (static_cast<int>(active_hooks->percents_.size()) == active_hooks->cancel_on_progress_) {
    active_hooks->cancel_ = 1;
  }
}

}  // namespace flashet::test
