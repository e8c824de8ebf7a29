#include "sim/timing.h"

#include <array>
#include <thread>

#include "transport/hidport_abi.h"
#include "transport/spi_clock.h"

namespace flashet::sim {
namespace {

constexpr std::chrono::milliseconds kReportTime{1};

}  // namespace

int64_t SpiClockHz(uint8_t index) {
  return index < kSPIClockHz.size() ? kSPIClockHz[index] : kSPIClockHz.back();
}

std::chrono::microseconds IspDuration(const IspWork& work, uint8_t index) {
  const int64_t shifting = (work.bits * 1'000'000 + SpiClockHz(index) - 1) / SpiClockHz(index);
  return std::chrono::microseconds(shifting + work.busy_micros);
}

void WaitForReport(Timing timing) {
  if (timing != Timing::kOff) std::this_thread::sleep_for(kReportTime);
}

void WaitForIsp(Timing timing, const IspWork& work, uint8_t clock_index) {
  if (timing == Timing::kIsp) std::this_thread::sleep_for(IspDuration(work, clock_index));
}

void WaitForMissingReply(Timing timing) {
  if (timing != Timing::kOff) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kReportReadTimeoutMs));
  }
}

}  // namespace flashet::sim
