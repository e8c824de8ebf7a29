// The virtual programmer's transport: the four exports of hidport.so over a chip folder.
// CUSBDevice loads the folder named by FLASHET_SIM_CHIP, CUSBWrite hands each report to the
// firmware, CUSBRead takes the answers from a queue as a HID input queue would, and
// CUSBDisconnect writes the folder back. The state is library-wide, as in the real transport.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "transport/hidport_abi.h"
#include "platform/error.h"
#include "sim/chip_state.h"
#include "sim/firmware.h"
#include "sim/timing.h"
#include "sim/trace_log.h"

namespace flashet::sim {
namespace {

constexpr uint32_t kVendorId = 0x16D0;
constexpr uint32_t kProductId = 0x0026;
// A HID input queue holds a bounded number of reports; older ones are dropped first.
constexpr size_t kReplyQueueLimit = 64;

void Complain(const std::string& line) { std::fprintf(stderr, "flashet-sim: %s\n", line.c_str()); }

// One open programmer: the chip as loaded, the firmware acting on it, the replies not yet read.
class OpenProgrammer {
 public:
  OpenProgrammer(std::string folder, ChipState chip)
      : folder_(std::move(folder)), saved_(chip), chip_(std::move(chip)), firmware_(chip_) {
    if (chip_.trace) trace_ = std::make_unique<TraceLog>(folder_ + "/trace.log");
  }
  // A real chip keeps what was programmed even when the host never says goodbye: the folder is
  // written back also when the library is released without CUSBDisconnect.
  ~OpenProgrammer() {
    try {
      SaveChipFolderChanges(folder_, chip_, saved_);
    } catch (const std::exception& failure) {
      Complain(std::string("cannot save the chip: ") + failure.what());
    }
  }
  OpenProgrammer(const OpenProgrammer&) = delete;
  OpenProgrammer& operator=(const OpenProgrammer&) = delete;

  int32_t Write(const uint8_t* report, int32_t length) {
    if (!CountReport()) return 0;
    if (report == nullptr || length < 2 || length > kReportSize || report[0] != 0) return 0;
    Report request{};
    std::memcpy(request.data(), report, static_cast<size_t>(length));
    if (trace_) trace_->Sent(request.data(), request.size());
    WaitForReport(chip_.faults.timing);
    std::optional<Report> reply = firmware_.Handle(request);
    WaitForIsp(chip_.faults.timing, firmware_.last_work(), chip_.spi_clock);
    if (reply) {
      if (replies_.size() == kReplyQueueLimit) replies_.pop_front();
      replies_.push_back(*reply);
    }
    return 1;
  }

  int32_t Read(uint8_t* buffer, int32_t length) {
    if (!CountReport()) return 0;
    const int64_t read_index = chip_.reads_since_fault++;
    if (read_index == chip_.faults.lose_reply) {
      if (!replies_.empty()) replies_.pop_front();
      WaitForMissingReply(chip_.faults.timing);
      return 0;
    }
    if (replies_.empty() || buffer == nullptr || length <= 0) {
      WaitForMissingReply(chip_.faults.timing);
      return 0;
    }
    const Report reply = replies_.front();
    replies_.pop_front();
    const size_t delivered = std::min(static_cast<size_t>(length), reply.size());
    std::memcpy(buffer, reply.data(), delivered);
    if (trace_) trace_->Received(reply.data(), reply.size());
    WaitForReport(chip_.faults.timing);
    return 1;
  }

 private:
  // Counts one report towards the unplug fault; false once the programmer is gone.
  bool CountReport() {
    if (IsUnplugged(chip_)) return false;
    ++chip_.reports_since_fault;
    return true;
  }

  std::string folder_;
  ChipState saved_;
  ChipState chip_;
  Firmware firmware_;
  std::deque<Report> replies_;
  std::unique_ptr<TraceLog> trace_;
};

std::unique_ptr<OpenProgrammer> open_programmer;

int32_t Connect(uint32_t vendor_id, uint32_t product_id) {
  open_programmer.reset();
  if (vendor_id != kVendorId || product_id != kProductId) return 0;
  const char* folder = std::getenv("FLASHET_SIM_CHIP");
  if (folder == nullptr || *folder == '\0') {
    Complain("FLASHET_SIM_CHIP names no chip folder, so no virtual programmer is attached.");
    return 0;
  }
  try {
    ChipState chip = LoadChipFolder(folder);
    if (chip.faults.no_programmer || IsUnplugged(chip)) return 0;
    open_programmer = std::make_unique<OpenProgrammer>(folder, std::move(chip));
    return 1;
  } catch (const std::exception& failure) {
    Complain(failure.what());
    return 0;
  }
}

}  // namespace
}  // namespace flashet::sim

extern "C" {

__attribute__((visibility("default"))) int32_t CUSBDevice(uint32_t vendor_id,
                                                          uint32_t product_id) {
  return flashet::sim::Connect(vendor_id, product_id);
}

__attribute__((visibility("default"))) int32_t CUSBWrite(const uint8_t* report, int32_t length) {
  auto& programmer = flashet::sim::open_programmer;
  return programmer ? programmer->Write(report, length) : 0;
}

__attribute__((visibility("default"))) int32_t CUSBRead(uint8_t* buffer, int32_t length) {
  auto& programmer = flashet::sim::open_programmer;
  return programmer ? programmer->Read(buffer, length) : 0;
}

__attribute__((visibility("default"))) int32_t CUSBDisconnect() {
  flashet::sim::open_programmer.reset();
  return 1;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&CUSBDevice), CUSBDeviceFunction>);
static_assert(std::is_same_v<decltype(&CUSBWrite), CUSBWriteFunction>);
static_assert(std::is_same_v<decltype(&CUSBRead), CUSBReadFunction>);
static_assert(std::is_same_v<decltype(&CUSBDisconnect), CUSBDisconnectFunction>);
