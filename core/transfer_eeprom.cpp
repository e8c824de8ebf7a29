// EEPROM programming and reading in 32-byte blocks, addressed by byte address on the wire.
// EEPROM is written byte-wise by the programmer: no pages, no erase.
#include <algorithm>
#include <array>
#include <string>

#include "core/chip_report.h"
#include "core/chip_identity.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "core/transfer.h"
#include "core/transfer_image_device.h"
#include "core/transfer_steps.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace flashet {
namespace {

using transfer::CancelRequested;
using transfer::kBlockSize;
using transfer::LogCancelled;
using transfer::LogDot;
using transfer::LogEmptyLine;
using transfer::Percent;

constexpr int64_t kReadReportEvery = 4;

void SetAddress(CommandReport& report, int64_t address) {
  report[2] = static_cast<uint8_t>((address >> 8) & 0xFF);
  report[3] = static_cast<uint8_t>(address & 0xFF);
}

}  // namespace

bool WriteEEPROMMemory(const TVTXHexFile& image, const TransferHooks& hooks) {
  RefuseImageBuiltForAnotherDevice(image);
  const OwnLinkFrame frame(hooks.own_link);
  ProgressBar* const progress_bar = hooks.progress_bar;
  if (!frame.ok()) return false;
  const int64_t size = image.GetSize();
  if (size > GetEEPROMMemorySize()) {
    Message("File content is too big to fit in EEPROM.", kMessageError);
    return false;
  }
  if (!CheckChipIsSelectedDevice(hooks.own_link)) return false;
  const int64_t blocks = transfer::CeilDiv(size, kBlockSize);
  if (progress_bar != nullptr) progress_bar->SetMaximum(static_cast<int>(blocks));
  Message("Writing EEPROM.", kMessagePlain);
  std::array<uint8_t, kBlockSize> block{};
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t address = kBlockSize * b;
    image.ReadBytes(kBlockSize, block.data(), address);
    CommandReport report = NewCommandReport(CMD_WRITE_EEPROM);
    SetAddress(report, address);
    std::copy(block.begin(), block.end(), report.begin() + 4);
    Send(report);
    if (b % 2 == 0) {
      LogDot();
      if (progress_bar != nullptr) progress_bar->SetPosition(static_cast<int>(b));
      hooks.progress(Percent(b, blocks - 1));
      if (hooks.pump != nullptr) hooks.pump->ProcessMessages();
      if (CancelRequested(hooks.cancel)) {
        LogEmptyLine();
        LogCancelled();
        return false;
      }
    }
  }
  LogEmptyLine();
  return !LogUnsentReport("Writing EEPROM failed");
}

bool ReadEEPROMMemory(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks) {
  const OwnLinkFrame frame(hooks.own_link);
  ProgressBar* const progress_bar = hooks.progress_bar;
  if (!frame.ok()) return false;
  const int64_t count = transfer::ReadCount(byte_count, GetEEPROMMemorySize());
  // Rounded toward zero: a count of 0 still reads one block.
  const int64_t last_block = (count - 1) / kBlockSize;
  if (progress_bar != nullptr) progress_bar->SetMaximum(static_cast<int>(last_block));
  Message("Reading EEPROM.", kMessagePlain);
  const int64_t blocks = last_block + 1;
  if (!transfer::FitsImage(blocks)) {
    Message("Reading EEPROM failed: " + std::to_string(count) + " bytes do not fit in the image!",
            kMessageError);
    return false;
  }
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t address = kBlockSize * b;
    CommandReport report = NewCommandReport(CMD_READ_EEPROM);
    SetAddress(report, address);
    Transact(report);
    if (report[1] != 1) {
      Message("Reading EEPROM failed!", kMessageError);
      throw BlockReadError("Reading EEPROM failed!");
    }
    image.WriteBytes(report.data() + 2, kBlockSize, address);
    if (b % kReadReportEvery == 0) {
      LogDot();
      if (progress_bar != nullptr) progress_bar->SetPosition(static_cast<int>(b));
      hooks.progress(Percent(b, last_block));
      if (hooks.pump != nullptr) hooks.pump->ProcessMessages();
      if (CancelRequested(hooks.cancel)) {
        LogCancelled();
        return false;
      }
    }
  }
  LogEmptyLine();
  return true;
}

}  // namespace flashet
