// avr-gcc's ELF executables read into an image: flash and EEPROM exactly as avr-objcopy writes
// them to Intel HEX (flash with -R .eeprom, EEPROM with -j .eeprom and the section moved to 0),
// and one clear line for every file that cannot give the memory asked for.
#include <gtest/gtest.h>

#include <string>

#include "hex/elf_image.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/hex/hex_files.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

std::string Firmware(const std::string& name) { return std::string(FLASHET_FIRMWARE_DIR) + "/" + name; }

std::string ErrorOf(const std::string& file, ElfMemory memory) {
  TVTXHexFile image;
  try {
    LoadElfImage(file, memory, image);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

void ExpectSameImage(const TVTXHexFile& a, const TVTXHexFile& b) {
  ASSERT_EQ(a.GetSize(), b.GetSize());
  for (int64_t address = 0; address < a.GetSize(); ++address) {
    ASSERT_EQ(a.GetByte(address), b.GetByte(address)) << "at 0x" << std::hex << address;
  }
}

class ElfAsObjcopy : public ::testing::TestWithParam<std::string> {};

TEST_P(ElfAsObjcopy, FlashAndEEPROMEqualTheToolchainsHexFiles) {
  const std::string build = GetParam();
  ASSERT_TRUE(StartsWithElfMagic(Firmware(build + ".elf")));
  TVTXHexFile elf_flash;
  LoadElfImage(Firmware(build + ".elf"), ElfMemory::kFlash, elf_flash);
  TVTXHexFile hex_flash;
  hex_flash.LoadFromFile(Firmware(build + ".hex"));
  ExpectSameImage(elf_flash, hex_flash);

  TVTXHexFile elf_eeprom;
  LoadElfImage(Firmware(build + ".elf"), ElfMemory::kEEPROM, elf_eeprom);
  TVTXHexFile hex_eeprom;
  hex_eeprom.LoadFromFile(Firmware(build + ".eep.hex"));
  ExpectSameImage(elf_eeprom, hex_eeprom);
  EXPECT_GT(elf_eeprom.GetSize(), 0);

  // Each build is named after the device it was built for, as avr-gcc spells it.
  const std::string device = build.substr(0, build.find('_'));
  for (const TVTXHexFile* image : {&elf_flash, &elf_eeprom}) {
    EXPECT_EQ(image->GetBuildTarget().device, device);
    EXPECT_EQ(image->GetBuildTarget().file_name, Firmware(build + ".elf"));
  }
  EXPECT_EQ(hex_flash.GetBuildTarget().device, "");
}

INSTANTIATE_TEST_SUITE_P(Builds, ElfAsObjcopy,
                         ::testing::Values("atmega328p_data", "atmega328p_blink", "attiny85_blink",
                                           "attiny841_table", "atmega328p_fuses"));

TEST(ElfImage, ABuildWithoutEEPROMDataSaysSoButGivesItsFlash) {
  const std::string elf = Firmware("atmega2560_tables.elf");
  EXPECT_EQ(ErrorOf(elf, ElfMemory::kEEPROM), "File '" + elf + "' holds no EEPROM data!");
  // Its flash reaches beyond 64 KiB, where HEX needs extended address records and ELF does not.
  TVTXHexFile elf_flash;
  LoadElfImage(elf, ElfMemory::kFlash, elf_flash);
  TVTXHexFile hex_flash;
  hex_flash.LoadFromFile(Firmware("atmega2560_tables.hex"));
  EXPECT_GT(hex_flash.GetSize(), 0x10000);
  ExpectSameImage(elf_flash, hex_flash);
}

TEST(ElfImage, TheHostsOwnProgramIsRefusedNamingItsMachine) {
  const std::string self = "/proc/self/exe";
  ASSERT_TRUE(StartsWithElfMagic(self));
  const std::string error = ErrorOf(self, ElfMemory::kFlash);
#if defined(__x86_64__)
  EXPECT_EQ(error, "File '/proc/self/exe' is an ELF file for x86-64 (machine 62), not for AVR!");
#else
  EXPECT_TRUE(error.ends_with(", not for AVR!")) << error;
#endif
}

TEST(ElfImage, FilesThatAreNoELFOrCannotBeRead) {
  TempDir dir;
  const std::string hex = dir.file("a.hex");
  WriteText(hex, ":00000001FF\n");
  EXPECT_FALSE(StartsWithElfMagic(hex));
  const std::string short_file = dir.file("short");
  WriteText(short_file, "\x7F" "EL");
  EXPECT_FALSE(StartsWithElfMagic(short_file));
  EXPECT_FALSE(StartsWithElfMagic(dir.file("missing.elf")));

  const std::string broken = dir.file("broken.elf");
  WriteText(broken, std::string("\x7F" "ELF") + std::string(20, '\x01'));
  EXPECT_TRUE(StartsWithElfMagic(broken));
  EXPECT_EQ(ErrorOf(broken, ElfMemory::kFlash),
            "File '" + broken + "' is not a readable ELF file: it is 24 bytes long, too short for "
            "an ELF header (52 bytes).");
  EXPECT_EQ(ErrorOf(dir.file("missing.elf"), ElfMemory::kFlash),
            "Cannot open file '" + dir.file("missing.elf") + "': No such file or directory.");
}

// Whatever is damaged in a header, the line says what is wrong, never "no error".
TEST(ElfImage, DamagedFilesSayWhatIsWrong) {
  TempDir dir;
  const std::string elf = ReadText(Firmware("attiny85_blink.elf"));
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"MagicAlone", std::string("\x7F" "ELF")},
      {"HeaderCutShort", elf.substr(0, 51)},
      {"UnknownClass", elf.substr(0, 4) + '\x07' + elf.substr(5)},
      {"UnknownByteOrder", elf.substr(0, 5) + '\x07' + elf.substr(6)},
      {"ProgramHeadersCutShort", elf.substr(0, 0x40)},
      {"SegmentCutShort", elf.substr(0, 0x100)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.file(std::string(file.name) + ".elf");
    WriteText(path, file.bytes);
    const std::string error = ErrorOf(path, ElfMemory::kFlash);
    EXPECT_EQ(error.rfind("File '" + path + "' is not a readable ELF file: ", 0), 0u) << error;
    EXPECT_EQ(error.find("no error"), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with(".")) << error;
  }
}

// A file cut short before its section headers, which come last, still holds its segments: the
// flash is the build's, and no device can be told.
TEST(ElfImage, WithoutSectionHeadersTheFlashComesFromTheSegments) {
  TempDir dir;
  const std::string whole = ReadText(Firmware("atmega328p_data.elf"));
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(whole[at])); };
  const uint32_t section_headers = byte(0x20) | byte(0x21) << 8 | byte(0x22) << 16 | byte(0x23) << 24;
  ASSERT_LT(section_headers, whole.size());
  const std::string cut = dir.file("cut.elf");
  WriteText(cut, whole.substr(0, section_headers));
  TVTXHexFile flash;
  LoadElfImage(cut, ElfMemory::kFlash, flash);
  TVTXHexFile hex_flash;
  hex_flash.LoadFromFile(Firmware("atmega328p_data.hex"));
  ExpectSameImage(flash, hex_flash);
  EXPECT_EQ(flash.GetBuildTarget().device, "");
}

// A file that holds no data for the memory leaves nothing of an earlier file behind.
TEST(ElfImage, LoadingClearsTheImageFirst) {
  TVTXHexFile image;
  image.SetByte(0x12, 0x300);
  try {
    LoadElfImage(Firmware("atmega2560_tables.elf"), ElfMemory::kEEPROM, image);
  } catch (const Error&) {
  }
  EXPECT_EQ(image.GetSize(), 0);
  EXPECT_EQ(image.GetBuildTarget().device, "");
}

}  // namespace
}  // namespace flashet::test
