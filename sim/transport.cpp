// The virtual programmer's transport: the four exports of hidport.so over a chip folder.
// CUSBDevice loads the folder named by FLASHET_SIM_CHIP, CUSBWrite hands each report to the
// firmware, CUSBRead takes the answers from a queue as a HID input queue would, and
// CUSBDisconnect writes the folder back. The state is library-wide, as in the real transport.
// The chip folder is the programmer's device path and its last name the serial number, so
// FLASHET_PROGRAMMER and the listing export behave as they do with real programmers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "transport/hidport_abi.h"
#include "transport/programmer_choice.h"
#include "transport/programmer_list_abi.h"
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
  OpenProgrammer(std::unique_ptr<ChipFolderLock> lock, std::string folder, ChipState chip)
      : lock_(std::move(lock)),
        folder_(std::move(folder)),
        pulled_marker_(PulledChipMarker(folder_)),
        saved_(chip),
        chip_(std::move(chip)),
        firmware_(chip_) {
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
    if (!chip_.faults.no_chip && PulledChipMarked(pulled_marker_)) {
      chip_.faults.no_chip = true;
    }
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

  // First, so it is let go last: after the folder was written back.
  std::unique_ptr<ChipFolderLock> lock_;
  std::string folder_;
  std::string pulled_marker_;
  ChipState saved_;
  ChipState chip_;
  Firmware firmware_;
  std::deque<Report> replies_;
  std::unique_ptr<TraceLog> trace_;
};

std::unique_ptr<OpenProgrammer> open_programmer;

// The chip folder named in the environment, or nothing when none is.
const char* ChipFolder() {
  const char* folder = std::getenv("FLASHET_SIM_CHIP");
  return folder == nullptr || *folder == '\0' ? nullptr : folder;
}

// The last name of the folder ("/bench/socket-1/" gives "socket-1").
std::string SerialNumberOf(const std::string& folder) {
  std::filesystem::path path(folder);
  if (!path.has_filename()) path = path.parent_path();
  return path.filename().string();
}

bool IsAttached(const ChipState& chip) { return !chip.faults.no_programmer && !IsUnplugged(chip); }

int32_t Connect(uint32_t vendor_id, uint32_t product_id) {
  open_programmer.reset();
  if (vendor_id != kVendorId || product_id != kProductId) return 0;
  const char* folder = ChipFolder();
  if (folder == nullptr) {
    Complain("FLASHET_SIM_CHIP names no chip folder, so no virtual programmer is attached.");
    return 0;
  }
  if (const std::optional<std::string> wanted = WantedProgrammer();
      wanted && !IsWantedProgrammer(*wanted, SerialNumberOf(folder), folder)) {
    Complain(std::string(kProgrammerChoiceVariable) + " asks for " + *wanted +
             ", but the virtual programmer is " + folder + " (serial number " +
             SerialNumberOf(folder) + ").");
    return 0;
  }
  try {
    auto lock = std::make_unique<ChipFolderLock>(folder);
    ChipState chip = LoadChipFolder(folder);
    if (!IsAttached(chip)) return 0;
    open_programmer = std::make_unique<OpenProgrammer>(std::move(lock), folder, std::move(chip));
    return 1;
  } catch (const std::exception& failure) {
    Complain(failure.what());
    return 0;
  }
}

// The one virtual programmer, when it is attached: the open one, or a folder that loads.
bool List(uint32_t vendor_id, uint32_t product_id, CUSBListCallback found, void* context) {
  if (found == nullptr) return false;
  if (vendor_id != kVendorId || product_id != kProductId) return true;
  const char* folder = ChipFolder();
  if (folder == nullptr) return true;
  if (!open_programmer) {
    try {
      if (!IsAttached(LoadChipFolder(folder))) return true;
    } catch (const std::exception& failure) {
      Complain(failure.what());
      return true;
    }
  }
  found(context, SerialNumberOf(folder).c_str(), folder);
  return true;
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

__attribute__((visibility("default"))) int32_t CUSBList(uint32_t vendor_id, uint32_t product_id,
                                                        CUSBListCallback found, void* context) {
  try {
    return flashet::sim::List(vendor_id, product_id, found, context) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;  // an exception must not cross into a caller that only speaks C
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&CUSBDevice), CUSBDeviceFunction>);
static_assert(std::is_same_v<decltype(&CUSBWrite), CUSBWriteFunction>);
static_assert(std::is_same_v<decltype(&CUSBRead), CUSBReadFunction>);
static_assert(std::is_same_v<decltype(&CUSBDisconnect), CUSBDisconnectFunction>);
static_assert(std::is_same_v<decltype(&CUSBList), CUSBListFunction>);
