// The production record's own rules: the exact line (RFC 4180 quoting, UTC time with
// milliseconds, the serial number's digits), the header only at the start of an empty file, the
// SHA-256 of a file's bytes, and the errors a front end shows.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "core/production_record.h"
#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

ProductionRecord Sample() {
  ProductionRecord record;
  // 2026-01-02T03:04:05.678Z
  record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767323045678));
  record.program = "FlashetCmd";
  record.programmer = "A1B2C3";
  record.device = "ATtiny85";
  record.signature = "1E930B";
  record.operations = {"erase", "flash", "verify"};
  record.flash_file = "fw.hex";
  record.flash_sha256 = "ab";
  record.ok = true;
  record.seconds = 1.23456;
  return record;
}

std::string ReadAll(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

TEST(ProductionRecordLine, HoldsTheColumnsInOrder) {
  EXPECT_EQ(FormatProductionRecord(Sample()),
            "2026-01-02T03:04:05.678Z,FlashetCmd,A1B2C3,ATtiny85,1E930B,erase+flash+verify,"
            "fw.hex,ab,,,,ok,,1.235\r\n");
  ProductionRecord failed = Sample();
  failed.ok = false;
  failed.message = "Chip not found!";
  failed.serial_number = 0x12AB;
  EXPECT_EQ(FormatProductionRecord(failed),
            "2026-01-02T03:04:05.678Z,FlashetCmd,A1B2C3,ATtiny85,1E930B,erase+flash+verify,"
            "fw.hex,ab,,,000012AB,failed,Chip not found!,1.235\r\n");
  failed.serial_digits = 4;
  EXPECT_NE(FormatProductionRecord(failed).find(",12AB,failed,"), std::string::npos);
}

TEST(ProductionRecordLine, QuotesFieldsThatHoldTheSeparatorsAndDoublesQuotes) {
  struct Case {
    std::string message;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"plain text.", "plain text."},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ProductionRecord record = Sample();
    record.ok = false;
    record.message = c.message;
    const std::string line = FormatProductionRecord(record);
    EXPECT_NE(line.find(",failed," + c.field + ",1.235\r\n"), std::string::npos) << line;
  }
}

TEST(ProductionRecordFile, TheHeaderStartsAnEmptyFileOnly) {
  TempDir dir;
  const std::string header = ProductionRecordHeader();
  const std::string line = FormatProductionRecord(Sample());
  struct Case {
    const char* name;
    const char* existing;  // nullptr: no file yet
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"new file", nullptr, header + line},
      {"empty file", "", header + line},
      {"file with records", "x\r\n", "x\r\n" + line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".csv");
    if (c.existing != nullptr) std::ofstream(path, std::ios::binary) << c.existing;
    AppendProductionRecord(path, Sample());
    EXPECT_EQ(ReadAll(path), c.expected);
  }
  EXPECT_EQ(header,
            "time,program,programmer,device,signature,operations,flash_file,flash_sha256,"
            "eeprom_file,eeprom_sha256,serial_number,result,message,seconds\r\n");
}

TEST(ProductionRecordFile, FailuresCarryTheTextTheUserReads) {
  try {
    AppendProductionRecord("/nonexistent-flashet/log.csv", Sample());
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 "Production record could not be written to '/nonexistent-flashet/log.csv': No "
                 "such file or directory.");
  }
  try {
    FileSha256("/nonexistent-flashet/fw.hex");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot read file '/nonexistent-flashet/fw.hex': No such file or directory.");
  }
}

TEST(ProductionRecordDigest, IsTheSha256OfTheFilesBytes) {
  TempDir dir;
  const std::string path = dir.file("abc.hex");
  std::ofstream(path, std::ios::binary) << "abc";
  // The FIPS 180-2 test vector for "abc".
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(FileSha256(path), abc);
  EXPECT_EQ(Sha256Hex("abc", 3), abc);
  const std::string empty = dir.file("empty.hex");
  std::ofstream(empty, std::ios::binary).close();
  EXPECT_EQ(FileSha256(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace flashet::test
