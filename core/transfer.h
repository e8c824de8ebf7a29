#pragma once
// Flash and EEPROM transfers between a TVTXHexFile image and the chip, in 32-byte blocks, one
// command report per block, following the current device's geometry. They log a start line,
// progress dots and an empty line, and take optional hooks that keep a window responsive: a
// message pump, a cancel byte, a progress bar and a progress routine (TransferHooks). The command
// line passes none.
#include <cstdint>

#include "core/hooks.h"
#include "platform/error.h"

namespace flashet {

class TVTXHexFile;

// What a read throws when the programmer answers a block read with a failure status:
// "Reading Flash failed!" or "Reading EEPROM failed!". Its own type, so that a caller that can
// go on after a failed read (a verification, say) tells it from every other error.
class BlockReadError : public Error {
 public:
  using Error::Error;
};

// A byte_count of 0 reads the whole memory. A failed block read logs and then throws
// Error("Reading Flash failed!") / Error("Reading EEPROM failed!") after the frame was closed
// (BlockReadError). A write returns false when a report could not be sent, and throws before
// any report when the image was built for another device (core/transfer_image_device.h).
bool WriteFlashMemory(const TVTXHexFile& image, bool erase_first,
                      const TransferHooks& hooks = {});
bool ReadFlashMemory(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks = {});
// ReadFlashMemory for the read-back after an erase-first write: of the same blocks, only those
// in which `written` holds a byte other than 0xFF are read; the others stay 0xFF in `image`.
// The write sent nothing for them and the erase left them blank. The log, the progress and the
// cancel checks are those of ReadFlashMemory.
bool ReadFlashBlocksHoldingData(TVTXHexFile& image, const TVTXHexFile& written,
                                int64_t byte_count, const TransferHooks& hooks = {});
bool WriteEEPROMMemory(const TVTXHexFile& image, const TransferHooks& hooks = {});
bool ReadEEPROMMemory(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks = {});

}  // namespace flashet
