// FlashetCmd --each-chip end to end: the staged program runs as a real process against one
// virtual socket while the test plays the technician with flashet-sim: no chip, a chip, the
// chip taken out, a fresh chip put in (create), a chip whose verification fails, Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

constexpr auto kExitWait = std::chrono::seconds(20);

std::vector<std::string> WordsFor(const std::string& log) {
  return {"--each-chip", "-f", Firmware("attiny85_blink.hex"), "-w", "100", "-n", "000000FE",
          "--log", log};
}

// The four bytes of the serial number at flash address 0x100, least significant first.
uint32_t StampedNumber(const VirtualChip& chip) {
  const std::unique_ptr<TVTXHexFile> flash = chip.Flash();
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | flash->GetByte(0x100 + i);
  return value;
}

TEST(EachChip, ProgramsChipAfterChipAdvancingTheNumberAndStopsOnInterrupt) {
  VirtualChip chip("ATtiny85");
  const std::string log = chip.file("production.csv");
  chip.Fault("--no-chip");
  RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(log), chip.Environment());
  ASSERT_TRUE(bench.ReadUntil("Waiting for a chip...\n"));

  chip.Fault("--clear");  // a chip in the socket
  ASSERT_TRUE(bench.ReadUntil("Chip 1: ATtiny85, serial number 000000FE: OK\n")) << bench.output();
  EXPECT_EQ(StampedNumber(chip), 0xFEU);

  chip.Fault("--no-chip");  // taken out
  ASSERT_TRUE(bench.ReadUntil("000000FE: OK\nWaiting for a chip...\n")) << bench.output();
  chip.Sim("create", {"--device", "ATtiny85"});  // a fresh chip
  ASSERT_TRUE(bench.ReadUntil("Chip 2: ATtiny85, serial number 000000FF: OK\n")) << bench.output();
  EXPECT_EQ(StampedNumber(chip), 0xFFU);

  // Out, then a chip whose read-back fails: it was stamped, so its number is never used again.
  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("000000FF: OK\nWaiting for a chip...\n")) << bench.output();
  chip.Sim("fault", {"--clear", "--fail-read-block", "0"});
  ASSERT_TRUE(bench.ReadUntil("Chip 3: ATtiny85, serial number 00000100: FAILED\n"))
      << bench.output();

  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("00000100: FAILED\nWaiting for a chip...\n")) << bench.output();
  chip.Sim("create", {"--device", "ATtiny85"});
  ASSERT_TRUE(bench.ReadUntil("Chip 4: ATtiny85, serial number 00000101: OK\n")) << bench.output();

  // Between chips (waiting for this one to be taken out) an interrupt ends the loop at once.
  ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
  const std::optional<int> code = bench.WaitForExit(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 2) << "one chip failed";
  bench.ReadUntil("no more output");
  EXPECT_EQ(CountLines(bench.output(), "Waiting for a chip..."), 4) << bench.output();
  EXPECT_TRUE(HasLine(bench.output(), "Programmed 4 chips: 3 OK, 1 failed.")) << bench.output();

  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 4U);
  const std::vector<std::string> serials = {"000000FE", "000000FF", "00000100", "00000101"};
  const std::vector<std::string> results = {"ok", "ok", "failed", "ok"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("serial_number"), serials[i]);
    EXPECT_EQ(rows[i].at("result"), results[i]);
    EXPECT_EQ(rows[i].at("device"), "ATtiny85");
  }
  EXPECT_EQ(rows[2].at("message"), "Reading Flash failed!");
}

// A stop asked for while a chip is being programmed lets that chip finish, then ends the loop;
// asked for while waiting for a chip, it ends the loop at once.
TEST(EachChip, TerminateDuringAChipFinishesItAndWhileWaitingEndsAtOnce) {
  {
    VirtualChip chip("ATtiny85");
    chip.Fault("--timing", "usb");  // a write and verification of a few hundred milliseconds
    RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(chip.file("log.csv")),
                         chip.Environment());
    ASSERT_TRUE(bench.ReadUntil("Writing Flash")) << bench.output();
    ASSERT_EQ(kill(bench.pid(), SIGTERM), 0);
    const std::optional<int> code = bench.WaitForExit(kExitWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    bench.ReadUntil("no more output");
    EXPECT_TRUE(HasLine(bench.output(), "Flash memory verification succeded.")) << bench.output();
    EXPECT_TRUE(HasLine(bench.output(), "Chip 1: ATtiny85, serial number 000000FE: OK"));
    EXPECT_TRUE(HasLine(bench.output(), "Programmed 1 chips: 1 OK, 0 failed.")) << bench.output();
    EXPECT_EQ(StampedNumber(chip), 0xFEU);
  }
  {
    VirtualChip chip("ATtiny85");
    chip.Fault("--no-chip");
    RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(chip.file("log.csv")),
                         chip.Environment());
    ASSERT_TRUE(bench.ReadUntil("Waiting for a chip...\n"));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
    const std::optional<int> code = bench.WaitForExit(kExitWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(*code, 0);
    bench.ReadUntil("no more output");
    EXPECT_TRUE(HasLine(bench.output(), "Programmed 0 chips: 0 OK, 0 failed.")) << bench.output();
  }
}

}  // namespace
}  // namespace flashet::test
