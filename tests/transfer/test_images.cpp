/*
 * Generates repeatable image data and records how a transfer uses its hooks. The hooks all point
 * into one recorder, so each callback logs its call there and may set the cancel byte handed to
 * the transfer.
 */
#include "tests/transfer/test_images.h"

#include <vector>

namespace flashet::test {

void FillImage(TVTXHexFile& image, int64_t size, uint32_t seed,
               const std::vector<std::pair<int64_t, int64_t>>& blank) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint32_t state = seed * 2654435761U + 1U;
  for (int64_t address = 0; address < size; ++address) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every run; the top
    // byte is taken because the low bits of such a generator repeat quickly.
    state = state * 1664525U + 1013904223U;
    uint8_t value = static_cast<uint8_t>(state >> 24);
    // The first byte of every block is never 0xFF, so only the ranges asked for are blank.
    if (address % 32 == 0 && value == 0xFF) value = 0x00;
    bytes[static_cast<size_t>(address)] = value;
  }
  for (const auto& [begin, end] : blank) {
    // Ranges are half-open and clipped to the image: {128, 256} with size 200 blanks 128 to 199.
    for (int64_t address = begin; address < end && address < size; ++address) {
      bytes[static_cast<size_t>(address)] = 0xFF;
    }
  }
  image.WriteBytes(bytes.data(), size, 0);
}

TransferHooks RecordingHooks::hooks() {
  TransferHooks hooks;
  hooks.pump = this;
  // Holds a pointer into this object, so the recorder must outlive the transfer.
  hooks.cancel = &cancel_;
  hooks.progress_bar = this;
  hooks.progress = ProgressSink{&RecordingHooks::Progress, this};
  return hooks;
}

void RecordingHooks::ProcessMessages() {
  ++pump_calls_;
  // Counting starts at 1, so the default of 0 requests no cancel.
  if (pump_calls_ == cancel_on_pump_) cancel_ = 1;
}

void RecordingHooks::SetMaximum(int maximum) { maxima_.push_back(maximum); }

void RecordingHooks::SetPosition(int position) { positions_.push_back(position); }

void RecordingHooks::Progress(void* context, int32_t percent) {
  auto& self = *static_cast<RecordingHooks*>(context);
  self.percents_.push_back(percent);
  if (static_cast<int>(self.percents_.size()) == self.cancel_on_progress_) self.cancel_ = 1;
}

}  // namespace flashet::test
