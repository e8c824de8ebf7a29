// The memory jobs every front end runs: what the chip holds after a write, the exact lines of a
// verification, the byte count a verification reads back, the serial number's placement and its
// bound, and that a file is loaded before the chip is touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/link.h"
#include "core/memory_jobs.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/chip/virtual_chip.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The cases work in the same order: SaveImage puts a HEX file into files_, Job points a job at it,
// and the write, read or verification then runs against the virtual chip. gtest builds a new
// fixture object for each test, so no test sees the files of another.
class MemoryJobTest : public VirtualChipTest {
 protected:
  void SetUp() override { UseDevice("ATmega328P"); }

  // `size` bytes of a varied pattern saved as a HEX file.
  std::string SaveImage(const std::string& name, int64_t size, uint32_t seed) {
    TVTXHexFile image;
    FillImage(image, size, seed);
    const std::string path = files_.file(name);
    image.SaveToFile(path);
    return path;
  }

  // Fields not set here keep MemoryJob's own defaults, so a test sets just the options it is
  // about, such as erase_first or verify.
  static MemoryJob Job(Memory memory, const std::string& file_name) {
    MemoryJob job;
    job.memory = memory;
    job.file_name = file_name;
    return job;
  }

  TempDir files_;
};

TEST_F(MemoryJobTest, WriteWithVerificationLeavesTheFileOnTheChipAndSaysSo) {
  // 1000 bytes are 31 blocks of 32 and 8 bytes more, so the last block is only partly filled.
  MemoryJob job = Job(Memory::kFlash, SaveImage("app.hex", 1000, 1));
  job.erase_first = true;
  job.verify = true;
  ASSERT_TRUE(WriteMemoryFromFile(job));
  EXPECT_THAT(Messages(), Contains(LoggedMessage{"Flash memory verification succeded.", 2, 1}));

  TVTXHexFile expected;
  expected.LoadFromFile(job.file_name);
  TVTXHexFile flash;
  // The chip's content is taken from the virtual chip itself, so this check does not rest on the
  // job's own verification. CompareWith reports the first difference through address, which serves
  // only the failure text.
  chip().DumpFlash(flash);
  int64_t address = -1;
  EXPECT_TRUE(flash.CompareWith(expected, address)) << "differs at " << address;
}

TEST_F(MemoryJobTest, VerificationNamesTheFirstDifferenceInTheExactWords) {
  MemoryJob job = Job(Memory::kEEPROM, SaveImage("data.hex", 100, 2));
  ASSERT_TRUE(WriteMemoryFromFile(job));
  TVTXHexFile changed;
  changed.LoadFromFile(job.file_name);
  const uint8_t old_byte = changed.GetByte(0x4B);
  // An XOR with a nonzero value changes any byte, so file and chip differ at 0x4B whatever the
  // pattern holds there: 0x00 would become 0x5A. Offset 0x4B is 75, inside the 100 bytes written.
  changed.SetByte(static_cast<uint8_t>(old_byte ^ 0x5A), 0x4B);
  job.file_name = files_.file("changed.hex");
  changed.SaveToFile(job.file_name);

  EXPECT_FALSE(VerifyMemoryWithFile(job));
  char expected[96];
  // The chip's byte comes first and the changed file's second. Both stay within 0xFF, so each
  // prints as two digits and the text is 78 characters long, which fits the buffer with its
  // terminator.
  std::snprintf(expected, sizeof expected,
                "EEPROM memory content (0x%02X) differs from file content (0x%02X) at address 0x4B.",
                old_byte, old_byte ^ 0x5A);
  EXPECT_THAT(Messages(), Contains(LoggedMessage{expected, 1, 1}));
}

struct VerifyCountCase {
  const char* name;
  VerifyCount rule;
  int64_t file_length;
  int expected_maximum;  // the progress bar's maximum is the read's byte count / 32
};

class VerifyCountTest : public MemoryJobTest,
                        public ::testing::WithParamInterface<VerifyCountCase> {};

TEST_P(VerifyCountTest, ReadsBackTheCountTheRuleGives) {
  const VerifyCountCase& c = GetParam();
  MemoryJob job = Job(Memory::kFlash, SaveImage("app.hex", c.file_length, 3));
  job.erase_first = true;
  ASSERT_TRUE(WriteMemoryFromFile(job));
  // The hooks are attached after the write, so the recorder sees the verification's progress
  // alone. ElementsAre with one value also demands that the maximum is set exactly once.
  RecordingHooks recorder;
  job.hooks = recorder.hooks();
  job.verify_count = c.rule;
  EXPECT_TRUE(VerifyMemoryWithFile(job));
  EXPECT_THAT(recorder.maxima(), ElementsAre(c.expected_maximum));
}

// 33 bytes read as they are give 33 / 32 = 1. Rounded up to whole blocks they become 64 bytes and
// give 2, while 64 bytes are whole blocks already and must not gain a third.
INSTANTIATE_TEST_SUITE_P(
    Rules, VerifyCountTest,
    ::testing::Values(VerifyCountCase{"FileLength", VerifyCount::kFileLength, 33, 1},
                      VerifyCountCase{"WholeBlocks", VerifyCount::kFileLengthInBlocks, 33, 2},
                      VerifyCountCase{"WholeBlocksExact", VerifyCount::kFileLengthInBlocks, 64, 2}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct SerialCase {
  const char* name;
  uint32_t address;
  int width;
  int64_t limit;
  bool placed;
};

class SerialPlacementTest : public MemoryJobTest,
                            public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialPlacementTest, PlacesTheNumberOnlyBelowTheLimit) {
  const SerialCase& c = GetParam();
  MemoryJob job = Job(Memory::kEEPROM, SaveImage("data.hex", 16, 4));
  // The number is stored lowest byte first, so 0xA1B2C3D4 starts with 0xD4, then 0xC3. With a
  // width of 2 those two bytes are all that is placed.
  job.serial = SerialPlacement{c.address, 0xA1B2C3D4, c.width, c.limit};
  const auto image = LoadJobImage(job);
  TVTXHexFile file;
  file.LoadFromFile(job.file_name);
  const uint8_t first = image->GetByte(c.address);
  if (c.placed) {
    EXPECT_EQ(first, 0xD4);
    EXPECT_EQ(image->GetByte(c.address + 1), 0xC3);
    // The byte just past the number must still be the file's: for address 4 and width 4 that is
    // byte 8.
    EXPECT_EQ(image->GetByte(c.address + static_cast<uint32_t>(c.width)),
              file.GetByte(c.address + static_cast<uint32_t>(c.width)));
  } else {
    // A number that does not fit is left out as a whole and without an error: the load still
    // returns an image, equal to the file.
    int64_t address = -1;
    EXPECT_TRUE(image->CompareWith(file, address)) << "changed at " << address;
  }
}

// Address plus width must stay below the limit: 1019 + 4 = 1023 is placed, 1020 + 4 = 1024 is not.
// Address 40 lies past the 16 bytes of the file, which is no obstacle.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SerialPlacementTest,
    ::testing::Values(SerialCase{"InsideTheFile", 4, 4, 1024, true},
                      SerialCase{"BeyondTheFile", 40, 2, 1024, true},
                      SerialCase{"EndsJustBelowTheLimit", 1019, 4, 1024, true},
                      SerialCase{"ReachesTheLimit", 1020, 4, 1024, false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(MemoryJobTest, ABadFileStopsTheWriteBeforeTheChipIsTouched) {
  MemoryJob job = Job(Memory::kFlash, files_.file("missing.hex"));
  chip().StartTrace();
  EXPECT_THROW(LoadJobImage(job), Error);
  EXPECT_TRUE(chip().Requests().empty());
}

// The job has two faults, no programmer and no file, and the outcome shows which is met first.
// Loading the file first would throw, as the test above shows, instead of returning false.
TEST_F(MemoryJobTest, AClockThatCannotBeSetStopsAWriteBeforeItsFileIsLoaded) {
  chip().Fault("--no-programmer");
  MemoryJob job = Job(Memory::kFlash, files_.file("missing.hex"));
  job.spi_clock = 3;
  EXPECT_FALSE(WriteMemoryFromFile(job));  // no throw: the missing file was never opened
  EXPECT_THAT(Texts(), Contains("Programmer not found!"));
}

TEST_F(MemoryJobTest, ReadSavesTheWholeMemoryAndAFailedReadSavesNothing) {
  const MemoryJob written = Job(Memory::kEEPROM, SaveImage("data.hex", 200, 5));
  ASSERT_TRUE(WriteMemoryFromFile(written));
  MemoryJob read = Job(Memory::kEEPROM, files_.file("read.hex"));
  ASSERT_TRUE(ReadMemoryToFile(read));
  TVTXHexFile saved;
  saved.LoadFromFile(read.file_name);
  // Only 200 bytes were written, yet the saved file spans the whole EEPROM: its size follows the
  // device, not the data.
  EXPECT_EQ(saved.GetSize(), MemorySize(Memory::kEEPROM));

  chip().Fault("--fail-read-block", "3");
  // A new name is needed because the successful read above has already created read.hex, which
  // would make the check for a missing file meaningless.
  read.file_name = files_.file("failed.hex");
  EXPECT_THROW(ReadMemoryToFile(read), Error);
  EXPECT_FALSE(std::filesystem::exists(read.file_name));
}

TEST_F(MemoryJobTest, AFailedReadBackFailsTheVerificationWithoutAnError) {
  MemoryJob job = Job(Memory::kFlash, SaveImage("app.hex", 256, 6));
  job.erase_first = true;
  ASSERT_TRUE(WriteMemoryFromFile(job));
  // The fault is set after the write has succeeded, so it can only hit the read of the
  // verification.
  chip().Fault("--fail-read-block", "0");
  EXPECT_FALSE(VerifyMemoryWithFile(job));
  EXPECT_THAT(Texts(), Contains("Reading Flash failed!"));
  EXPECT_THAT(Texts(), Not(Contains("Flash memory verification succeded.")));
}

TEST_F(MemoryJobTest, AFailedReadBackRaisesWhenTheJobAsksForIt) {
  MemoryJob job = Job(Memory::kFlash, SaveImage("app.hex", 256, 6));
  job.erase_first = true;
  ASSERT_TRUE(WriteMemoryFromFile(job));
  chip().Fault("--fail-read-block", "0");
  // With the same image and the same fault as in the test above, this flag alone turns the false
  // result into a BlockReadError.
  job.verify_read_errors_raise = true;
  EXPECT_THROW(VerifyMemoryWithFile(job), BlockReadError);
}

// A number written without a file: the chip's EEPROM (calibration data, say) stays but for the
// number's own bytes, whether or not the number straddles two blocks.
TEST_F(MemoryJobTest, BytesWrittenOverTheChipChangeOnlyThemselves) {
  const MemoryJob filled = Job(Memory::kEEPROM, SaveImage("calibration.hex", 995, 9));
  ASSERT_TRUE(WriteMemoryFromFile(filled));
  // In blocks of 32 bytes, 0x11C (284) fills offsets 28 to 31 and ends exactly with its block.
  // 0x3E (62) puts two bytes in one block and two in the next, and 0 is the very start.
  for (const int64_t address : {int64_t{0x11C}, int64_t{0x3E}, int64_t{0}}) {
    SCOPED_TRACE(address);
    TVTXHexFile expected;
    // The expectation is taken from the chip anew in each round, so the numbers written in earlier
    // rounds must survive too.
    chip().DumpEEPROM(expected);
    TVTXHexFile number;
    number.WriteValue(address, 0xA1B2C3D4, 4, 1024);
    expected.WriteValue(address, 0xA1B2C3D4, 4, 1024);
    MemoryJob job = Job(Memory::kEEPROM, "");
    job.verify = true;
    ASSERT_TRUE(WriteEEPROMBytesOverChip(job, number, address));
    EXPECT_THAT(Texts(), Contains("EEPROM memory verification succeded."));
    TVTXHexFile eeprom;
    chip().DumpEEPROM(eeprom);
    int64_t difference = -1;
    EXPECT_TRUE(eeprom.CompareWith(expected, difference)) << "first difference at " << difference;
  }
}

}  // namespace
}  // namespace flashet::test
