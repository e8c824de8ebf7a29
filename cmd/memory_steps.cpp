#include "cmd/memory_steps.h"

#include <cstdint>
#include <cstdio>

#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"

namespace flashet::cmd {
namespace {

const char* MemoryName(Memory memory) { return memory == Memory::kFlash ? "Flash" : "EEPROM"; }

int64_t MemorySize(Memory memory) {
  return memory == Memory::kFlash ? static_cast<int64_t>(GetFlashMemorySize())
                                  : static_cast<int64_t>(GetEEPROMMemorySize());
}

// Fills `image` from address 0 with `byte_count` bytes of the chip (0 = the whole memory).
bool ReadMemory(Memory memory, TVTXHexFile& image, int64_t byte_count) {
  return memory == Memory::kFlash
             ? ReadFlashMemory(image, nullptr, nullptr, byte_count, nullptr, true, nullptr)
             : ReadEEPROMMemory(image, nullptr, nullptr, byte_count, nullptr, true, nullptr);
}

std::string HexText(uint64_t value, int min_digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", min_digits, static_cast<unsigned long long>(value));
  return text;
}

// Reads back as many bytes as the file image holds and compares; reports the outcome.
bool Verify(Memory memory, const TVTXHexFile& file_image) {
  TVTXHexFile chip_image;
  try {
    if (!ReadMemory(memory, chip_image, file_image.GetSize())) return false;
  } catch (const BlockReadError&) {
    // The core has said so; the chip may well hold the file, but nobody can vouch for it, and
    // the run goes on to its next step.
    return false;
  }
  int64_t address = 0;
  if (chip_image.CompareWith(file_image, address)) {
    Message(std::string(MemoryName(memory)) + " memory verification succeded.", kMessageSuccess);
    return true;
  }
  Message(std::string(MemoryName(memory)) + " memory content (0x" +
              HexText(chip_image.GetByte(address), 2) + ") differs from file content (0x" +
              HexText(file_image.GetByte(address), 2) + ") at address 0x" +
              HexText(static_cast<uint64_t>(address), 1) + ".",
          kMessageError);
  return false;
}

}  // namespace

bool ReadMemoryToFile(Memory memory, const std::string& file_name, const RunSettings& settings) {
  SetSPIClock(settings.spi_clock);  // a failure is reported by the core; the read still runs
  TVTXHexFile image;
  if (!ReadMemory(memory, image, MemorySize(memory))) return false;
  image.SaveToFile(file_name);
  return true;
}

bool WriteMemoryFromFile(Memory memory, const std::string& file_name, const RunSettings& settings) {
  if (!SetSPIClock(settings.spi_clock)) return false;
  TVTXHexFile image;
  image.LoadFromFile(file_name);
  if (settings.serial && settings.serial->memory == memory) {
    const SerialNumber& serial = *settings.serial;
    image.WriteValue(serial.address, serial.value, serial.width, MemorySize(memory));
  }
  const bool written =
      memory == Memory::kFlash
          ? WriteFlashMemory(image, settings.erase_before_flash_write, nullptr, nullptr, nullptr,
                             true, nullptr)
          : WriteEEPROMMemory(image, nullptr, nullptr, nullptr, true, nullptr);
  if (!written) return false;
  if (!settings.verify) return true;
  return Verify(memory, image);
}

}  // namespace flashet::cmd
