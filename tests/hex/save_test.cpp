// Saving: the exact text other tools and our own loader read, and a failed save that leaves
// the old file whole with the one error text the user reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/hex/hex_files.h"
#include "tests/support/temp_dir.h"

namespace {

using flashet::TVTXHexFile;

using flashet::test::ReadText;
using flashet::test::Record;
using flashet::test::TempDir;
using flashet::test::WriteText;

// Saves into a folder of its own and returns the text by value, so the result stays usable after
// the folder object is gone. Line ends are part of the text, and the tests compare them too.
std::string SavedText(const TVTXHexFile& image) {
  TempDir folder;
  image.SaveToFile(folder.file("out.hex"));
  return ReadText(folder.file("out.hex"));
}

// A single byte at address 0 is padded with 0xFF to a line of 16. The checksum follows from 0x10 +
// 0x12 + 15 * 0xFF = 0xF13: the low byte 0x13 needs 0xED to reach zero.
TEST(HexSave, OneByteGivesOneFullLineAndTheEnd) {
  TVTXHexFile image;
  image.SetByte(0x12, 0);
  EXPECT_EQ(SavedText(image),
            ":1000000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED\r\n:00000001FF\r\n");
}

TEST(HexSave, EmptyImageGivesOnlyTheEndRecord) {
  TVTXHexFile image;
  EXPECT_EQ(SavedText(image), ":00000001FF\r\n");
}

// Every line is a well-formed record: its checksum agrees with one computed independently.
TEST(HexSave, EveryLineIsTheRecordOfItsBlock) {
  TVTXHexFile image;
  // The size ends five bytes into a line, so the last block, at 0x30020, holds 5 random bytes and
  // 11 of padding; the loop below therefore runs to 0x30030.
  const auto bytes = flashet::test::RandomBytes(7, 0x30025);
  image.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
  const std::string text = SavedText(image);

  std::string expected;
  int64_t bank = 0;
  for (int64_t address = 0; address < 0x30030; address += 16) {
    // A segment record is expected only when the upper address bits change, so bank 0 gets none.
    // The segment counts in units of 16 bytes: bank 2 gives the bytes 20 00, and 0x2000 * 16 =
    // 0x20000.
    if ((address >> 16) != bank) {
      bank = address >> 16;
      expected += Record(2, 0, {static_cast<uint8_t>(bank << 4), 0x00}) + "\r\n";
    }
    std::vector<uint8_t> block(16);
    image.ReadBytes(16, block.data(), address);
    expected += Record(0, static_cast<int>(address & 0xFFFF), block) + "\r\n";
  }
  expected += ":00000001FF\r\n";
  EXPECT_EQ(text, expected);
  // Literal text for two bank changes, so that the check does not rest on Record alone.
  EXPECT_NE(text.find(":020000021000EC\r\n:10000000"), std::string::npos);
  EXPECT_NE(text.find(":020000023000CC\r\n:10000000"), std::string::npos);
}

// The byte sits at the end of the first block above 64 KiB. Everything below it is unset, yet is
// still written as lines of FF.
TEST(HexSave, BankRecordPrecedesTheFirstBlockAbove64K) {
  TVTXHexFile image;
  image.SetByte(0xA5, 0x1000F);
  const std::string text = SavedText(image);
  const auto bank = text.find(":020000021000EC\r\n");
  ASSERT_NE(bank, std::string::npos);
  // 17 is the length of the bank record with its CR LF; 45 is that of a full data line: 43
  // characters and the line end.
  EXPECT_EQ(text.substr(bank + 17, 45),
            Record(0, 0x0000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xA5}) +
                "\r\n");
  EXPECT_EQ(text.find(":02000002"), bank) << "only one bank record";
  // The line just before the bank record must be the last block of bank 0, at 0xFFF0.
  EXPECT_EQ(text.substr(bank - 45, 10), ":10FFF000F");
}

TEST(HexSave, SavedFilesLoadBackToTheSameImage) {
  // The sizes lie on both sides of a 16-byte line and of the 64 KiB bank, and at the full
  // capacity.
  for (const int64_t size : {int64_t{1}, int64_t{15}, int64_t{16}, int64_t{0x10000},
                             int64_t{0x10001}, TVTXHexFile::ImageCapacity}) {
    TVTXHexFile image;
    const auto bytes = flashet::test::RandomBytes(static_cast<uint32_t>(size), static_cast<size_t>(size));
    image.WriteBytes(bytes.data(), size, 0);
    TempDir folder;
    image.SaveToFile(folder.file("out.hex"));
    TVTXHexFile loaded;
    loaded.LoadFromFile(folder.file("out.hex"));
    int64_t difference = -1;
    EXPECT_TRUE(loaded.CompareWith(image, difference)) << size << " differs at " << difference;
    // The loaded size is rounded up to whole lines, 1 to 16 and 0x10001 to 0x10010, so CompareWith
    // has to treat the 0xFF padding as equal.
    EXPECT_EQ(loaded.GetSize(), (size + 15) / 16 * 16) << "whole lines of 16";
  }
}

TEST(HexSave, ReplacesAnExistingFileAndKeepsItsMode) {
  TempDir folder;
  const std::string path = folder.file("out.hex");
  // Far longer than the new text, so leftovers of the old content would show.
  WriteText(path, std::string(100000, 'x'));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  TVTXHexFile image;
  image.SetByte(0x12, 0);
  image.SaveToFile(path);
  EXPECT_EQ(ReadText(path), ":1000000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED\r\n:00000001FF\r\n");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Failures that also stop a privileged user: a missing folder, a folder where the file
// should be, a file where a folder should be.
TEST(HexSave, FailureGivesTheOneTextAndLeavesTheOldFileWhole) {
  TempDir folder;
  WriteText(folder.file("plain"), "old");
  std::filesystem::create_directory(folder.file("taken"));
  WriteText(folder.file("taken") + "/inside", "old contents");
  // The empty path belongs here too: it gives the same sentence with nothing between the quotes.
  const std::string targets[] = {folder.file("missing/out.hex"), folder.file("taken"),
                                 folder.file("plain") + "/out.hex", ""};
  TVTXHexFile image;
  image.SetByte(0x12, 0);
  for (const std::string& target : targets) {
    try {
      image.SaveToFile(target);
      FAIL() << target;
    } catch (const flashet::Error& error) {
      EXPECT_EQ(std::string(error.what()), "File '" + target + "' could not be created or accesed!");
    }
  }
  EXPECT_EQ(ReadText(folder.file("plain")), "old");
  EXPECT_EQ(ReadText(folder.file("taken") + "/inside"), "old contents");
  size_t entries = 0;
  // The iterator does not descend into folders, so only "plain" and "taken" are counted.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "no temporary file may stay behind";
}

}  // namespace
