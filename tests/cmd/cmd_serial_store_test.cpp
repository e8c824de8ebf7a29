// FlashetCmd's serial numbers drawn from the account's counter, end to end on virtual chips: a
// number given twice is refused before the chip, "-n next" draws consecutive numbers whose
// records carry them, and a bench programming chip after chip never stamps a number another
// run of the account drew meanwhile.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/link.h"
#include "core/production/account_counter.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

void SetCounter(const std::string& text) {
  RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey).WriteString(kAccountCounterValue, text);
}

std::string Counter() {
  return RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey)
      .ReadString(kAccountCounterValue)
      .value_or("<none>");
}

// Nothing erased or written: only the signature was read.
void ExpectChipLeftAlone(const VirtualChip& chip) {
  for (const Command command : {CMD_CHIP_ERASE, CMD_LOAD_FLASH_PAGE, CMD_WRITE_FLASH_PAGE, CMD_WRITE_FLASH,
                                CMD_WRITE_EEPROM, CMD_SET_SPI_CLOCK}) {
    EXPECT_EQ(chip.CountRequests(command), 0) << "command " << static_cast<int>(command);
  }
  EXPECT_GT(chip.CountRequests(CMD_READ_SIGNATURE), 0);
}

class SerialStore : public ::testing::Test {
 protected:
  std::vector<std::string> Words(const std::string& number) const {
    return {"-f", Firmware("attiny85_blink.hex"), "-w", "100", "-n", number, "--log", log_};
  }

  VirtualChip chip_{"ATtiny85"};
  std::string log_ = chip_.file("production.csv");
};

TEST_F(SerialStore, TheSameNumberTwiceIsRefusedBeforeTheChipNamingTheNextUnused) {
  const ProcessResult first = chip_.RunCmd(Words("1234"));
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(NumberAt100(chip_), 0x1234u);

  chip_.Sim("create", {"--device", "ATtiny85"});  // the next chip of the bench
  chip_.StartTrace();
  const ProcessResult second = chip_.RunCmd(Words("1234"));
  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  const std::string refusal =
      "Serial number 00001234 is not above the numbers already issued; the next unused number is 00001235.";
  const std::vector<std::string> lines = SplitLines(second.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), refusal) << second.out;
  ExpectChipLeftAlone(chip_);
  EXPECT_EQ(chip_.Show("flash").rfind("0 of", 0), 0u) << "blank";
  EXPECT_EQ(Counter(), "00001235");

  const std::vector<RecordRow> rows = ReadProductionLog(log_);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].at("serial_number"), "00001234");
  EXPECT_EQ(rows[0].at("result"), "ok");
  EXPECT_EQ(rows[1].at("serial_number"), "");
  EXPECT_EQ(rows[1].at("result"), "failed");
  EXPECT_EQ(rows[1].at("message"), refusal);
}

TEST_F(SerialStore, NextTwiceGivesConsecutiveNumbersAndTheRecordsCarryThem) {
  SetCounter("000000FE");
  const ProcessResult first = chip_.RunCmd(Words("next"));
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(NumberAt100(chip_), 0xFEu);
  chip_.Sim("create", {"--device", "ATtiny85"});
  const ProcessResult second = chip_.RunCmd(Words("next"));
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(NumberAt100(chip_), 0xFFu);
  EXPECT_EQ(Counter(), "00000100");

  const std::vector<RecordRow> rows = ReadProductionLog(log_);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].at("serial_number"), "000000FE");
  EXPECT_EQ(rows[1].at("serial_number"), "000000FF");
}

TEST_F(SerialStore, NextPastTheWidthAndOnAFreshAccountIsRefusedBeforeTheChip) {
  struct Case {
    const char* name;
    std::optional<std::string> counter;
    std::vector<std::string> extra;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"fresh account", std::nullopt, {},
       "The account's serial-number counter holds no number yet; the first number must be given."},
      {"past two bytes", "00010000", {"-t"},
       "Serial number 00010000 exceeds FFFF, the largest value the serial number can hold."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.counter) SetCounter(*c.counter);
    std::vector<std::string> words = Words("next");
    words.insert(words.end(), c.extra.begin(), c.extra.end());
    chip_.StartTrace();
    const ProcessResult run = chip_.RunCmd(words);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, c.refusal)) << run.out;
    ExpectChipLeftAlone(chip_);
  }
}

// Another run of the account draws a number while the bench waits for its next chip: the
// bench's next chip gets the number after it, not the one the bench would have counted to.
TEST_F(SerialStore, ChipAfterChipDrawsFromTheCounterSoAnotherRunsNumberIsNeverStampedAgain) {
  std::vector<std::string> words = Words("000000FE");
  words.insert(words.begin(), "--each-chip");
  RunningProcess bench(StagedProgram("FlashetCmd"), words, chip_.Environment());
  ASSERT_TRUE(bench.ReadUntil("Chip 1: ATtiny85, serial number 000000FE: OK\n")) << bench.output();
  chip_.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("Waiting for a chip...\n")) << bench.output();

  VirtualChip other("ATtiny85");
  const ProcessResult other_run = other.RunCmd({"-f", Firmware("attiny85_blink.hex"), "-w", "100", "-n", "next"});
  ASSERT_EQ(other_run.exit_code, 0) << other_run.out << other_run.err;
  EXPECT_EQ(NumberAt100(other), 0xFFu);

  chip_.Sim("create", {"--device", "ATtiny85"});
  ASSERT_TRUE(bench.ReadUntil("Chip 2: ATtiny85, serial number 00000100: OK\n")) << bench.output();
  EXPECT_EQ(NumberAt100(chip_), 0x100u);
  ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
  const std::optional<int> code = bench.WaitForExit(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 0);

  const std::vector<RecordRow> rows = ReadProductionLog(log_);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].at("serial_number"), "000000FE");
  EXPECT_EQ(rows[1].at("serial_number"), "00000100");
  EXPECT_EQ(Counter(), "00000101");
}

// A refusal on the bench ends the loop: the store would refuse every chip after it as well.
TEST_F(SerialStore, ChipAfterChipEndsWhenTheStoreRefusesANumber) {
  SetCounter("00000200");
  std::vector<std::string> words = Words("000000FE");
  words.insert(words.begin(), "--each-chip");
  chip_.StartTrace();
  RunningProcess bench(StagedProgram("FlashetCmd"), words, chip_.Environment());
  const std::optional<int> code = bench.WaitForExit(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 2);
  bench.ReadUntil("no more output");
  // The result line carries the refusal, so the bench sees why without scrolling back.
  EXPECT_TRUE(HasLine(bench.output(),
                      "Chip 1: ATtiny85: FAILED: Serial number 000000FE is not above the numbers "
                      "already issued; the next unused number is 00000200."))
      << bench.output();
  EXPECT_TRUE(HasLine(bench.output(), "Programmed 1 chips: 0 OK, 1 failed.")) << bench.output();
  EXPECT_EQ(chip_.CountRequests(CMD_CHIP_ERASE), 0);
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_FLASH_PAGE), 0);
}

}  // namespace
}  // namespace flashet::test
