#pragma once
// Memory jobs: the whole flow between an Intel HEX file and a memory of the chip, shared by
// every front end. Write: load the file, place a serial number, write, verify by read-back and
// report the first difference. Verify: compare the chip with a file. Read: read the whole memory
// and save it. A MemoryJob carries each front end's rules (clock, erase, verify, byte counts,
// serial number, hooks); the messages are the core's own and go through the message sink.
// File errors and failed block reads of a write or read raise flashet::Error (after the link was
// closed); a failed read-back during a verification is reported and gives false instead, unless
// the job asks for it to be raised as well.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/hooks.h"
#include "hex/vtx_hex_file.h"

namespace flashet {

enum class Memory { kFlash, kEEPROM };

// "Flash" or "EEPROM", as the messages name them.
const char* MemoryName(Memory memory);
// The current device's size of that memory, in bytes.
int64_t MemorySize(Memory memory);

// How many bytes a verification reads back for a file image of `length` bytes.
enum class VerifyCount {
  kFileLength,        // the image's length (0 reads the whole memory)
  kFileLengthInBlocks,  // the length rounded up to whole 32-byte blocks
};

// A number placed into the image before it is written: `width` bytes of `value`, least
// significant first, at `address`, when address + width < limit (otherwise nothing is placed).
struct SerialPlacement {
  uint32_t address = 0;
  uint32_t value = 0;
  int width = 4;
  int64_t limit = 0;
};

struct MemoryJob {
  Memory memory = Memory::kFlash;
  std::string file_name;
  // The SPI clock index set before the job; nothing keeps the clock the programmer has.
  std::optional<int> spi_clock;
  // A read goes on when the clock could not be set (the core has said so); a write or a
  // verification never does.
  bool read_despite_clock_failure = false;
  bool erase_first = false;  // flash writes only: erase the chip before writing
  bool verify = false;       // writes only: verify by read-back after a successful write
  VerifyCount verify_count = VerifyCount::kFileLength;
  std::optional<SerialPlacement> serial;
  TransferHooks hooks;
  // A failed block read during a verification raises its error (the window shows it in its
  // error box) instead of giving kReadFailed (the command line's exit codes rest on that).
  bool verify_read_errors_raise = false;
};

// The outcome of comparing the chip with a file image.
enum class VerifyOutcome { kEqual, kDiffers, kReadFailed };
struct Verification {
  VerifyOutcome outcome = VerifyOutcome::kReadFailed;
  // The line the log shows: "<Memory> memory verification succeded." or "<Memory> memory content
  // (0xCC) differs from file content (0xFF) at address 0xA."; empty when the read failed (the
  // core has logged why).
  std::string text;
};

// Logs the verification's line, green when equal and red naming the first difference (a failed
// read has been logged by the core already). True only when the chip equals the file.
bool LogVerification(const Verification& verification);

// Sets the job's clock when it names one. False when that failed.
bool SetJobClock(const MemoryJob& job);

// Places the job's serial number, if it has one, into `image`.
void PlaceSerialNumber(const MemoryJob& job, TVTXHexFile& image);

// The job's file (Intel HEX or AVR ELF, see memory_image_file.h) loaded into a new image, with
// the serial number placed. Throws the file's error.
std::unique_ptr<TVTXHexFile> LoadJobImage(const MemoryJob& job);

// Sets the clock, writes `image` and verifies it when the job asks. False when the clock could
// not be set (nothing is written), the write failed or was cancelled, the read-back failed or
// the chip differs from the image. Logs the verification's line.
bool WriteMemoryImage(const MemoryJob& job, const TVTXHexFile& image);

// Writes only the bytes [first, image.GetSize()) of `image` into the job's EEPROM (a serial
// number without a file, say) and keeps every other byte as the chip holds it: the blocks from
// the start of the memory through the last one holding those bytes are read from the chip, the
// bytes are placed over them and the blocks written back, then verified when the job asks.
// Calibration data and the like stay. The clock is the caller's (SetJobClock is not run). False
// when the read, the write or the verification failed or was cancelled (nothing is written
// after a failed read); a failed block read raises its error as a read does.
bool WriteEEPROMBytesOverChip(const MemoryJob& job, const TVTXHexFile& image, int64_t first);

// SetJobClock, LoadJobImage, then the write and verification of WriteMemoryImage. The clock comes
// first: a file is not even loaded for a programmer that does not answer.
bool WriteMemoryFromFile(const MemoryJob& job);

// Reads back as many bytes as the job's VerifyCount gives for `file_image` and compares. Logs
// nothing of its own: the caller shows the text where its front end shows such lines. A failed
// block read gives kReadFailed, or raises when the job says so.
Verification CompareMemoryWithImage(const MemoryJob& job, const TVTXHexFile& file_image);

// Sets the clock, loads the file and compares the chip with it, logging the verification's line
// (success as kind 2, a difference as kind 1). True when they are equal.
bool VerifyMemoryWithFile(const MemoryJob& job);

// Sets the clock, reads the whole memory and saves it to the job's file. False when the read
// failed or was cancelled (no file is written then).
bool ReadMemoryToFile(const MemoryJob& job);

}  // namespace flashet
