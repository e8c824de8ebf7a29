// Nothing on the chip changes until every check has passed: the chip in the socket is the
// selected device, every image fits its memory, fuse values keep the protected fields as this
// chip holds them. End to end on virtual chips, the chip's state before and after as the judge.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace checks_before_change {

constexpr uint8_t kChipErase = 0x06;
constexpr uint8_t kSPIInstruction = 0x02;
constexpr uint8_t kWriteLock = 0x0B;
constexpr auto kExitWait = std::chrono::seconds(20);

const std::string kWrongChip =
    "Chip ATmega168 (signature 1E 94 06) is not the selected device ATmega328P!";

// What a run may not have touched: the memories, the fuses and the lock byte.
struct ChipSnapshot {
  std::string flash, eeprom, fuses, lock;
  explicit ChipSnapshot(const VirtualChip& chip)
      : flash(chip.Show("flash")),
        eeprom(chip.Show("eeprom")),
        fuses(chip.Show("fuses")),
        lock(chip.Show("lock")) {}
  bool operator==(const ChipSnapshot&) const = default;
};

void PrintTo(const ChipSnapshot& s, std::ostream* os) {
  *os << "flash " << s.flash << ", eeprom " << s.eeprom << ", fuses " << s.fuses << ", lock "
      << s.lock;
}

// An image with one byte at `last_address`: its highest address.
std::string ImageEndingAt(const VirtualChip& chip, const std::string& name, int64_t last_address) {
  TVTXHexFile image;
  image.SetByte(0x0C, 0);
  image.SetByte(0x94, last_address);
  const std::string path = chip.file(name);
  image.SaveToFile(path);
  return path;
}

struct WrongChipCase {
  std::string name;
  std::vector<std::string> words;
};

void PrintTo(const WrongChipCase& c, std::ostream* os) { *os << c.name; }

class WrongChip : public ::testing::TestWithParam<WrongChipCase> {};

// A technician's bench: an ATmega168 in the socket, an ATmega328P selected.
TEST_P(WrongChip, IsRefusedNamingBothDevicesAndKeepsEverything) {
  VirtualChip chip("ATmega168");
  chip.Sim("set", {"--lock", "FF"});
  const ChipSnapshot before(chip);
  chip.StartTrace();
  std::vector<std::string> words = {"-c", "ATmega328P"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err, kWrongChip + "\n");
  EXPECT_EQ(ChipSnapshot(chip), before);
  EXPECT_EQ(chip.CountRequests(kChipErase), 0);
  EXPECT_EQ(chip.CountRequests(kWriteLock), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, WrongChip,
    ::testing::Values(
        WrongChipCase{"FlashAndFuses",
                      {"-f", Firmware("atmega328p_blink.hex"), "--fuses", "FF:DA:FD"}},
        WrongChipCase{"Erase", {"-r"}},
        WrongChipCase{"EEPROM", {"-e", Firmware("atmega328p_blink.eep.hex")}},
        WrongChipCase{"Fuses", {"--fuses", "E2"}},
        WrongChipCase{"Lock", {"--lock", "3C"}},
        WrongChipCase{"SerialNumber",
                      {"-e", Firmware("atmega328p_blink.eep.hex"), "-w", "10", "-n", "1", "-m"}}),
    NameOfCase{});

// ATtiny13 and ATtiny13A answer with one signature: either name fits such a chip.
TEST(SelectedChip, ASignatureTwoDevicesShareMatchesBoth) {
  VirtualChip chip("ATtiny13");
  const ProcessResult result = chip.RunCmd({"-c", "ATtiny13A", "--fuses", "7A"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(chip.Show("fuses"), "7A FF");
}

// A read changes nothing, so it needs no signature: an unknown chip can still be read out.
TEST(SelectedChip, AReadOfAnotherDevicesChipIsNotRefused) {
  VirtualChip chip("ATmega168");
  const ProcessResult result = chip.RunCmd({"-c", "ATmega328P", "--read-config"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
}

TEST(SelectedChip, EachChipFailsTheWrongChipAndItsRecordCarriesTheSignatureRead) {
  VirtualChip chip("ATmega168");
  const std::string log = chip.file("production.csv");
  RunningProcess bench(StagedProgram("FlashetCmd"),
                       {"--each-chip", "-c", "ATmega328P", "-r", "--log", log},
                       chip.Environment());
  // The result line names the refusal itself.
  ASSERT_TRUE(bench.ReadUntil("Chip 1: ATmega328P: FAILED: " + std::string(kWrongChip) +
                              "\nRemove the chip.\n"))
      << bench.output();
  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("Remove the chip.\nWaiting for a chip...\n")) << bench.output();
  ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
  ASSERT_TRUE(bench.WaitForExit(kExitWait).has_value());
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(rows[0].at("signature"), "1E9406");
  EXPECT_EQ(rows[0].at("message"), kWrongChip);
}

struct TooBigCase {
  std::string name;
  std::string option;  // "-f" or "-e"
  int64_t last_address;
  std::string error;
};

void PrintTo(const TooBigCase& c, std::ostream* os) { *os << c.name; }

class TooBig : public ::testing::TestWithParam<TooBigCase> {};

// 33 KiB for a 32 KiB flash: found before the erase and the fuses, not after them.
TEST_P(TooBig, ImageIsRefusedBeforeTheChipIsTouched) {
  const TooBigCase& c = GetParam();
  VirtualChip chip("ATmega328P");
  const ChipSnapshot before(chip);
  chip.StartTrace();
  const std::string image = ImageEndingAt(chip, "big.hex", c.last_address);
  const ProcessResult result =
      chip.RunCmd({"-r", c.option, image, "--fuses", "FF:DA:FD", "--lock", "0F"});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err, c.error + "\n");
  EXPECT_EQ(ChipSnapshot(chip), before);
  EXPECT_EQ(chip.CountRequests(kChipErase), 0);
  EXPECT_EQ(chip.CountRequests(kSPIInstruction), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Memories, TooBig,
    ::testing::Values(
        TooBigCase{"Flash", "-f", 0x83FF,
                   "File content is too big to fit in Flash memory: highest address 0x83FF, "
                   "memory size 0x8000 (32768 bytes)!"},
        // A HEX file holds whole 16-byte lines: one byte at 0x400 ends the image at 0x40F.
        TooBigCase{"EEPROM", "-e", 0x400,
                   "File content is too big to fit in EEPROM memory: highest address 0x40F, "
                   "memory size 0x400 (1024 bytes)!"}),
    NameOfCase{});

// Judged against what this chip holds: a programmed DWEN may stay programmed, and may not be
// cleared behind the bench's back either.
TEST(FuseProtection, IsJudgedAgainstTheChipsPresentValue) {
  VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--fuses", "62", "9E", "FD"});
  const ProcessResult keeps = chip.RunCmd({"--fuses", "FF:9E:FD"});
  EXPECT_EQ(keeps.exit_code, 0) << keeps.out << keeps.err;
  EXPECT_EQ(chip.Show("fuses"), "FF 9E FD");

  const ProcessResult changes = chip.RunCmd({"--fuses", "FF:DE:FD"});
  EXPECT_EQ(changes.exit_code, 1) << changes.out;
  EXPECT_EQ(changes.err,
            "Fuse byte (high) 0xDE would change fuse bit DWEN, which must not be changed!\n");
  EXPECT_EQ(chip.Show("fuses"), "FF 9E FD");
}

TEST(FuseProtection, RefusedValueIsTheRecordsMessage) {
  VirtualChip chip("ATmega328P");
  const std::string log = chip.file("production.csv");
  const ProcessResult result = chip.RunCmd({"--fuses", "62:59", "--log", log});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("message"),
            "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be changed!");
  EXPECT_EQ(chip.Show("fuses"), "62 D9 FF");
}

TEST(FuseProtection, AllowLockoutSetsResetDisableWithOneWarningAndRecordsIt) {
  VirtualChip chip("ATmega328P");
  const std::string log = chip.file("production.csv");
  const ProcessResult result =
      chip.RunCmd({"--fuses", "62:59", "--allow-lockout", "--log", log});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(chip.Show("fuses"), "62 59 FF");
  EXPECT_EQ(CountLines(result.out,
                       "Warning: fuse bit RSTDISBL changes; the chip may then answer only to "
                       "high-voltage programming."),
            1)
      << result.out;
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("operations"), "fuses+lockout");
  EXPECT_EQ(rows[0].at("result"), "ok");
}

TEST(FuseProtection, AllowLockoutNeverChangesSerialProgrammingEnable) {
  VirtualChip chip("ATmega328P");
  const ProcessResult result = chip.RunCmd({"--fuses", "62:F9", "--allow-lockout"});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err,
            "Fuse byte (high) 0xF9 would change fuse bit SPIEN, which must not be changed!\n");
  EXPECT_EQ(chip.Show("fuses"), "62 D9 FF");
}

struct EndsFirstCase {
  std::string name;
  std::vector<std::string> words;
};

void PrintTo(const EndsFirstCase& c, std::ostream* os) { *os << c.name; }

class EachChipEndsFirst : public ::testing::TestWithParam<EndsFirstCase> {};

// An input no chip could take ends the bench before the first chip instead of failing each (the
// refusal's text is the single run's, tested above; a bench process's standard error is not
// kept).
TEST_P(EachChipEndsFirst, BeforeTheFirstChip) {
  VirtualChip chip("ATmega328P");
  std::vector<std::string> words = {"--each-chip", "-c", "ATmega328P"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  if (GetParam().name == "ImageTooBig") words.push_back(ImageEndingAt(chip, "big.hex", 0x83FF));
  const ProcessResult result = [&] {
    RunningProcess bench(StagedProgram("FlashetCmd"), words, chip.Environment());
    const std::optional<int> code = bench.WaitForExit(kExitWait);
    if (!code) kill(bench.pid(), SIGTERM);
    bench.ReadUntil("no more output");
    return ProcessResult{code.value_or(-2), bench.output(), ""};
  }();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(CountLines(result.out, "Waiting for a chip..."), 0) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EachChipEndsFirst,
    ::testing::Values(
        EndsFirstCase{"MoreFuseBytesThanTheDevice", {"--fuses", "62:D9:FF:FF"}},
        EndsFirstCase{"ImageTooBig", {"-f"}}),
    NameOfCase{});

}  // namespace checks_before_change
}  // namespace flashet::test
