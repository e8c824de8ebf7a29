#pragma once
// Flash and EEPROM transfers between a TVTXHexFile image and the chip, in 32-byte blocks, one
// command report per block, following the current device's geometry. They log a start line,
// progress dots and an empty line, and take optional hooks that keep a window responsive: a
// message pump, a cancel byte, a progress bar and a ProgressProc. The command line passes none.
#include <cstdint>

#include "platform/error.h"

class TVTXHexFile;

namespace flashet {

// The window's pending-message processing, called between blocks.
class MessagePump {
 public:
  virtual ~MessagePump() = default;
  virtual void ProcessMessages() = 0;
};

// The window's progress bar.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
};

// What a read throws when the programmer answers a block read with a failure status:
// "Reading Flash failed!" or "Reading EEPROM failed!". Its own type, so that a caller that can
// go on after a failed read (a verification, say) tells it from every other error.
class BlockReadError : public Error {
 public:
  using Error::Error;
};

// cdecl; one percentage.
using ProgressProcType = void (*)(int32_t percent);

// Every pointer may be null. `cancel` points at the caller's byte: non-zero stops the transfer
// at its next check. A byte_count of 0 reads the whole memory. A failed block read logs and
// then throws Error("Reading Flash failed!") / Error("Reading EEPROM failed!") after the frame
// was closed (BlockReadError). A write returns false when a report could not be sent.
bool WriteFlashMemory(TVTXHexFile& image, bool erase_first, MessagePump* pump,
                      const uint8_t* cancel, ProgressBar* progress_bar, bool own_link,
                      ProgressProcType progress_proc);
bool ReadFlashMemory(TVTXHexFile& image, MessagePump* pump, const uint8_t* cancel,
                     int64_t byte_count, ProgressBar* progress_bar, bool own_link,
                     ProgressProcType progress_proc);
bool WriteEEPROMMemory(TVTXHexFile& image, MessagePump* pump, const uint8_t* cancel,
                       ProgressBar* progress_bar, bool own_link, ProgressProcType progress_proc);
bool ReadEEPROMMemory(TVTXHexFile& image, MessagePump* pump, const uint8_t* cancel,
                      int64_t byte_count, ProgressBar* progress_bar, bool own_link,
                      ProgressProcType progress_proc);

}  // namespace flashet
