#include "core/memory_jobs.h"

#include <algorithm>

#include "core/device_database.h"
#include "core/link.h"
#include "core/memory_image_file.h"
#include "core/message.h"
#include "core/transfer.h"
#include "core/transfer_steps.h"
#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

// Fills `image` from address 0 with `byte_count` bytes of the chip (0 = the whole memory).
bool ReadMemory(const MemoryJob& job, TVTXHexFile& image, int64_t byte_count) {
  return job.memory == Memory::kFlash ? ReadFlashMemory(image, byte_count, job.hooks)
                                      : ReadEEPROMMemory(image, byte_count, job.hooks);
}

int64_t VerifyByteCount(const MemoryJob& job, int64_t length) {
  if (job.verify_count == VerifyCount::kFileLength) return length;
  return transfer::CeilDiv(length, transfer::kBlockSize) * transfer::kBlockSize;
}

Verification Compare(const MemoryJob& job, const TVTXHexFile& file_image, bool after_write);

bool WriteAndVerify(const MemoryJob& job, const TVTXHexFile& image) {
  job.hooks.phase(TransferPhase::kWriting);
  const bool written = job.memory == Memory::kFlash
                           ? WriteFlashMemory(image, job.erase_first, job.hooks)
                           : WriteEEPROMMemory(image, job.hooks);
  if (!written) return false;
  if (!job.verify) return true;
  job.hooks.phase(TransferPhase::kVerifying);
  return LogVerification(Compare(job, image, true));
}

// Fills `chip_image` with the chip's bytes a verification of `file_image` compares. Right after
// an erase-first flash write only the blocks the write sent are read: the rest was blank in the
// image and the erase left it blank, so a bootloader at the end of flash costs its own blocks,
// not the whole memory's.
bool ReadBack(const MemoryJob& job, TVTXHexFile& chip_image, const TVTXHexFile& file_image,
              bool after_write) {
  const int64_t count = VerifyByteCount(job, file_image.GetSize());
  if (after_write && job.memory == Memory::kFlash && job.erase_first) {
    return ReadFlashBlocksHoldingData(chip_image, file_image, count, job.hooks);
  }
  return ReadMemory(job, chip_image, count);
}

Verification Compare(const MemoryJob& job, const TVTXHexFile& file_image, bool after_write) {
  TVTXHexFile chip_image;
  try {
    if (!ReadBack(job, chip_image, file_image, after_write)) return {};
  } catch (const BlockReadError&) {
    if (job.verify_read_errors_raise) throw;
    // The core has said so; the chip may well hold the file, but nobody can vouch for it, and
    // the caller goes on to its next step.
    return {};
  }
  const std::string name = MemoryName(job.memory);
  int64_t address = 0;
  if (chip_image.CompareWith(file_image, address)) {
    return {VerifyOutcome::kEqual, name + " memory verification succeded."};
  }
  return {VerifyOutcome::kDiffers, name + " memory content (0x" +
                                       HexByte(chip_image.GetByte(address)) +
                                       ") differs from file content (0x" +
                                       HexByte(file_image.GetByte(address)) + ") at address 0x" +
                                       HexText(address) + "."};
}

}  // namespace

bool LogVerification(const Verification& verification) {
  switch (verification.outcome) {
    case VerifyOutcome::kEqual:
      Message(verification.text, kMessageSuccess);
      return true;
    case VerifyOutcome::kDiffers:
      Message(verification.text, kMessageError);
      return false;
    case VerifyOutcome::kReadFailed:
      return false;
  }
  return false;
}

const char* MemoryName(Memory memory) { return memory == Memory::kFlash ? "Flash" : "EEPROM"; }

int64_t MemorySize(Memory memory) {
  return memory == Memory::kFlash ? static_cast<int64_t>(GetFlashMemorySize())
                                  : static_cast<int64_t>(GetEEPROMMemorySize());
}

bool SetJobClock(const MemoryJob& job) { return !job.spi_clock || SetSPIClock(*job.spi_clock); }

void PlaceSerialNumber(const MemoryJob& job, TVTXHexFile& image) {
  if (!job.serial) return;
  const SerialPlacement& serial = *job.serial;
  image.WriteValue(serial.address, serial.value, serial.width, serial.limit);
}

std::unique_ptr<TVTXHexFile> LoadJobImage(const MemoryJob& job) {
  auto image = std::make_unique<TVTXHexFile>();
  LoadMemoryImage(job.memory, job.file_name, *image);
  PlaceSerialNumber(job, *image);
  return image;
}

bool WriteMemoryImage(const MemoryJob& job, const TVTXHexFile& image) {
  if (!SetJobClock(job)) return false;
  return WriteAndVerify(job, image);
}

bool WriteEEPROMBytesOverChip(const MemoryJob& job, const TVTXHexFile& image, int64_t first) {
  if (job.memory != Memory::kEEPROM) throw Error("Internal error: only EEPROM bytes are written over the chip.");
  const int64_t end = image.GetSize();
  if (first < 0 || first >= end) throw Error("Internal error: no EEPROM bytes to write.");
  TVTXHexFile merged;
  // Whole blocks, so the write that follows sends the chip's own bytes around the new ones.
  const int64_t blocks_end = transfer::CeilDiv(end, transfer::kBlockSize) * transfer::kBlockSize;
  if (!ReadMemory(job, merged, std::min(blocks_end, MemorySize(Memory::kEEPROM)))) return false;
  for (int64_t address = first; address < end; ++address) merged.SetByte(image.GetByte(address), address);
  return WriteAndVerify(job, merged);
}

bool WriteMemoryFromFile(const MemoryJob& job) {
  if (!SetJobClock(job)) return false;
  const std::unique_ptr<TVTXHexFile> image = LoadJobImage(job);
  return WriteAndVerify(job, *image);
}

Verification CompareMemoryWithImage(const MemoryJob& job, const TVTXHexFile& file_image) {
  return Compare(job, file_image, false);
}

bool VerifyMemoryWithFile(const MemoryJob& job) {
  if (!SetJobClock(job)) return false;
  const std::unique_ptr<TVTXHexFile> image = LoadJobImage(job);
  return LogVerification(CompareMemoryWithImage(job, *image));
}

bool ReadMemoryToFile(const MemoryJob& job) {
  // A failure is reported by the core.
  if (!SetJobClock(job) && !job.read_despite_clock_failure) return false;
  TVTXHexFile image;
  if (!ReadMemory(job, image, MemorySize(job.memory))) return false;
  image.SaveToFile(job.file_name);
  return true;
}

}  // namespace flashet
