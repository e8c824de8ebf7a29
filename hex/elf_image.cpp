#include "hex/elf_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hex/elf_device_note.h"
#include "hex/elf_file.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

// avr-gcc's address spaces: flash from 0, data (RAM) from 0x800000, EEPROM from 0x810000.
constexpr uint64_t kDataSpace = 0x800000;
constexpr uint64_t kEEPROMSpace = 0x810000;
constexpr uint64_t kEEPROMSpaceEnd = 0x820000;

// Refuses what lies beyond the image with the HEX loader's text, before its bytes are read.
void RefuseBeyondTheImage(uint64_t address, uint64_t size) {
  if (address + size > static_cast<uint64_t>(TVTXHexFile::ImageCapacity)) {
    throw Error("Out of range. File contains data for address 0x" +
                HexText(static_cast<int64_t>(address), 2) + ".");
  }
}

void Store(TVTXHexFile& image, const std::vector<uint8_t>& bytes, uint64_t address) {
  image.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()), static_cast<int64_t>(address));
}

// Flash: each loadable segment's file bytes at its physical address, below the data space.
bool LoadFlash(const ElfFile& elf, TVTXHexFile& image) {
  bool any = false;
  for (size_t index = 0; index < elf.Segments().size(); ++index) {
    const ElfSegment& segment = elf.Segments()[index];
    if (segment.type != kElfLoadableSegment || segment.file_size == 0 ||
        segment.physical_address >= kDataSpace) {
      continue;
    }
    RefuseBeyondTheImage(segment.physical_address, segment.file_size);
    Store(image, elf.SegmentBytes(index), segment.physical_address);
    any = true;
  }
  return any;
}

// EEPROM: the allocated sections with contents in the EEPROM space, addressed from its start.
bool LoadEEPROM(const ElfFile& elf, TVTXHexFile& image) {
  if (elf.SectionsCutShort()) throw Error(elf.SectionsCutShortError());
  bool any = false;
  for (size_t index = 0; index < elf.Sections().size(); ++index) {
    const ElfSection& section = elf.Sections()[index];
    if (section.type != kElfProgramBits || (section.flags & kElfAllocated) == 0 ||
        section.size == 0 || section.address < kEEPROMSpace || section.address >= kEEPROMSpaceEnd) {
      continue;
    }
    RefuseBeyondTheImage(section.address - kEEPROMSpace, section.size);
    Store(image, elf.SectionBytes(index), section.address - kEEPROMSpace);
    any = true;
  }
  return any;
}

}  // namespace

bool StartsWithElfMagic(const std::string& file_name) {
  const FileDescriptor file(open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return false;
  std::array<char, 4> magic{};
  ssize_t got = 0;
  do {
    got = pread(file.get(), magic.data(), magic.size(), 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(magic.size()) && std::memcmp(magic.data(), "\x7F" "ELF", 4) == 0;
}

void LoadElfImage(const std::string& file_name, ElfMemory memory, TVTXHexFile& image) {
  image.Clear();
  const ElfFile elf(file_name);
  const bool any = memory == ElfMemory::kFlash ? LoadFlash(elf, image) : LoadEEPROM(elf, image);
  if (!any) {
    throw Error("File '" + file_name + "' holds no " +
                (memory == ElfMemory::kFlash ? "Flash" : "EEPROM") + " data!");
  }
  if (const std::optional<std::string> device = ElfDeviceName(elf)) {
    image.SetBuildTarget({file_name, *device});
  }
}

}  // namespace flashet
