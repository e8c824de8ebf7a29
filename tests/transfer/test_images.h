#pragma once
// Images and hook recorders the transfer tests share.
#include <cstdint>
#include <string>
#include <vector>

#include "core/transfer.h"
#include "hex/vtx_hex_file.h"

namespace flashet::test {

// Stores `size` bytes from address 0: a varied pattern from `seed` in which no 32-byte block
// is blank, with the byte ranges of `blank` (begin, end) stored as 0xFF.
void FillImage(TVTXHexFile& image, int64_t size, uint32_t seed,
               const std::vector<std::pair<int64_t, int64_t>>& blank = {});

// The hooks of a transfer, recording what the transfer did with them. The cancel byte can be
// set from the pump or from the progress routine once they were called a given number of times.
class RecordingHooks : public MessagePump, public ProgressBar {
 public:
  RecordingHooks() = default;
  RecordingHooks(const RecordingHooks&) = delete;
  RecordingHooks& operator=(const RecordingHooks&) = delete;

  void ProcessMessages() override;
  void SetMaximum(int maximum) override;
  void SetPosition(int position) override;

  // Every hook of a transfer pointing here, the link owned by the transfer.
  TransferHooks hooks();

  // Sets the cancel byte during the n-th call (from 1) of the pump or of the progress routine.
  void CancelOnPump(int call) { cancel_on_pump_ = call; }
  void CancelOnProgress(int call) { cancel_on_progress_ = call; }

  int pump_calls() const { return pump_calls_; }
  const std::vector<int>& maxima() const { return maxima_; }
  const std::vector<int>& positions() const { return positions_; }
  const std::vector<int32_t>& percents() const { return percents_; }

 private:
  static void Progress(void* context, int32_t percent);

  uint8_t cancel_ = 0;
  int pump_calls_ = 0;
  int cancel_on_pump_ = 0;
  int cancel_on_progress_ = 0;
  std::vector<int> maxima_;
  std::vector<int> positions_;
  std::vector<int32_t> percents_;
};

}  // namespace flashet::test
