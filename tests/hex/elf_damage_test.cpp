// Damaged AVR ELF files, made by changing one field of a real avr-gcc build (attiny85_blink.elf:
// 5280 bytes, three program headers at 52, thirteen section headers at 4760, .text at 0x94,
// .eeprom at 0x13C, the device note at 0x150): each gives its one line, or, where only the build's
// device name is damaged, the flash all the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "hex/elf_image.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/hex/hex_files.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

constexpr uint32_t kSegments = 52;
constexpr uint32_t kSections = 4760;

void SetHalf(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void SetWord(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

struct Damage {
  const char* name;
  ElfMemory memory;
  std::function<void(std::string&)> change;
  std::string reason;  // after "File '<path>' is not a readable ELF file: "; a whole line after '='
};

const Damage kDamages[] = {
    {"SixtyFourBit", ElfMemory::kFlash, [](std::string& b) { b[4] = 2; },
     "it is a 64-bit file; AVR files are 32-bit."},
    {"BigEndian", ElfMemory::kFlash,
     [](std::string& b) {
       b[5] = 2;
       b[18] = 0;
       b[19] = 83;
     },
     "it is big-endian; AVR files are little-endian."},
    {"ProgramHeadersOfAnotherSize", ElfMemory::kFlash, [](std::string& b) { SetHalf(b, 42, 40); },
     "its program headers are 40 bytes each, not 32."},
    {"SectionHeadersOfAnotherSize", ElfMemory::kFlash, [](std::string& b) { SetHalf(b, 46, 32); },
     "its section headers are 32 bytes each, not 40."},
    {"ProgramHeadersOverlapTheELFHeader", ElfMemory::kFlash, [](std::string& b) { SetWord(b, 28, 20); },
     "its program headers overlap its ELF header."},
    {"SectionHeadersOverlapTheELFHeader", ElfMemory::kFlash, [](std::string& b) { SetWord(b, 32, 0); },
     "its section headers overlap its ELF header."},
    {"SectionHeadersOverlapTheProgramHeaders", ElfMemory::kFlash,
     [](std::string& b) { SetWord(b, 32, kSegments + 40); },
     "its section headers overlap its program headers."},
    {"ProgramHeadersBeyondTheEnd", ElfMemory::kFlash, [](std::string& b) { SetWord(b, 28, 5270); },
     "it is 5280 bytes long, too short for its 3 program headers."},
    {"SegmentBeyondTheEnd", ElfMemory::kFlash,
     [](std::string& b) { SetWord(b, kSegments + 16, 0x2000); },
     "it is 5280 bytes long, too short for segment 0 (0x2000 bytes at offset 0x94)."},
    // An offset near 4 GiB that would wrap around in 32-bit arithmetic to inside the file.
    {"SegmentOffsetWrappingAround", ElfMemory::kFlash,
     [](std::string& b) { SetWord(b, kSegments + 4, 0xFFFFFFF0); },
     "it is 5280 bytes long, too short for segment 0 (0xA8 bytes at offset 0xFFFFFFF0)."},
    {"EEPROMSectionBeyondTheEnd", ElfMemory::kEEPROM,
     [](std::string& b) { SetWord(b, kSections + 3 * 40 + 20, 0x10000); },
     "it is 5280 bytes long, too short for section 3 (0x10000 bytes at offset 0x13C)."},
    {"SectionHeadersCutShortForEEPROM", ElfMemory::kEEPROM,
     [](std::string& b) { b.resize(kSections + 40); },
     "it is 4800 bytes long, too short for its 13 section headers."},
    {"FlashBeyondTheImage", ElfMemory::kFlash,
     [](std::string& b) { SetWord(b, kSegments + 12, 0x7FFF0); },
     "=Out of range. File contains data for address 0x7FFF0."},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedElf : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedElf, SaysWhatIsWrong) {
  const Damage& damage = GetParam();
  TempDir dir;
  std::string bytes = ReadText(std::string(FLASHET_FIRMWARE_DIR) + "/attiny85_blink.elf");
  ASSERT_EQ(bytes.size(), 5280u);
  damage.change(bytes);
  const std::string path = dir.file("damaged.elf");
  WriteText(path, bytes);
  TVTXHexFile image;
  std::string error;
  try {
    LoadElfImage(path, damage.memory, image);
  } catch (const Error& caught) {
    error = caught.what();
  }
  const std::string expected = damage.reason.starts_with("=")
                                   ? damage.reason.substr(1)
                                   : "File '" + path + "' is not a readable ELF file: " + damage.reason;
  EXPECT_EQ(error, expected);
}

std::string DamageName(const ::testing::TestParamInfo<Damage>& damage) { return damage.param.name; }

INSTANTIATE_TEST_SUITE_P(Fields, DamagedElf, ::testing::ValuesIn(kDamages), DamageName);

// The device name is a help, not the image: where only its note or the section names are
// damaged, the flash loads and no device is claimed.
TEST(DamagedElfDeviceNote, LeavesTheFlashAndNamesNoDevice) {
  const struct {
    const char* name;
    std::function<void(std::string&)> change;
  } damages[] = {
      {"NamesTableIndexOutOfRange", [](std::string& b) { SetHalf(b, 50, 200); }},
      {"NoteDescriptionPastTheSection", [](std::string& b) { SetWord(b, 0x154, 0xFFFFFFF0); }},
      {"NoteOwnerPastTheSection", [](std::string& b) { SetWord(b, 0x150, 0xFFFFFFF0); }},
      {"SectionNameOutsideTheNamesTable", [](std::string& b) { SetWord(b, kSections + 5 * 40, 0x1000); }},
  };
  const std::string original = std::string(FLASHET_FIRMWARE_DIR) + "/attiny85_blink.elf";
  TVTXHexFile whole;
  LoadElfImage(original, ElfMemory::kFlash, whole);
  ASSERT_EQ(whole.GetBuildTarget().device, "attiny85");
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    std::string bytes = ReadText(original);
    damage.change(bytes);
    const std::string path = dir.file("damaged.elf");
    WriteText(path, bytes);
    TVTXHexFile image;
    LoadElfImage(path, ElfMemory::kFlash, image);
    EXPECT_EQ(image.GetBuildTarget().device, "");
    ASSERT_EQ(image.GetSize(), whole.GetSize());
    for (int64_t address = 0; address < whole.GetSize(); ++address) {
      ASSERT_EQ(image.GetByte(address), whole.GetByte(address)) << "at 0x" << std::hex << address;
    }
  }
}

}  // namespace
}  // namespace flashet::test
