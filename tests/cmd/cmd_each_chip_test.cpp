// FlashetCmd --each-chip end to end: the staged program runs as a real process against one
// virtual socket while the test plays the technician with flashet-sim: no chip, a chip, the
// chip taken out, a fresh chip put in (create), a chip whose verification fails, Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/production/account_counter.h"
#include "platform/registry.h"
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

TEST(EachChip, ProgramsChipAfterChipAdvancingTheNumberAndStopsOnInterrupt) {
  VirtualChip chip("ATtiny85");
  const std::string log = chip.file("production.csv");
  chip.Fault("--no-chip");
  RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(log), chip.Environment());
  ASSERT_TRUE(bench.ReadUntil("Waiting for a chip...\n"));

  chip.Fault("--clear");  // a chip in the socket
  ASSERT_TRUE(bench.ReadUntil("Chip 1: ATtiny85, serial number 000000FE: OK\n")) << bench.output();
  EXPECT_EQ(NumberAt100(chip), 0xFEU);

  chip.Fault("--no-chip");  // taken out
  ASSERT_TRUE(bench.ReadUntil("000000FE: OK\nRemove the chip.\nWaiting for a chip...\n"))
      << bench.output();
  chip.Sim("create", {"--device", "ATtiny85"});  // a fresh chip
  ASSERT_TRUE(bench.ReadUntil("Chip 2: ATtiny85, serial number 000000FF: OK\n")) << bench.output();
  EXPECT_EQ(NumberAt100(chip), 0xFFU);

  // Out, then a chip whose read-back fails: it was stamped, so its number is never used again.
  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("000000FF: OK\nRemove the chip.\nWaiting for a chip...\n"))
      << bench.output();
  chip.Sim("fault", {"--clear", "--fail-read-block", "0"});
  // The failed chip's line names its first error.
  ASSERT_TRUE(bench.ReadUntil(
      "Chip 3: ATtiny85, serial number 00000100: FAILED: Reading Flash failed!\n"))
      << bench.output();

  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("Reading Flash failed!\nRemove the chip.\nWaiting for a chip...\n"))
      << bench.output();
  chip.Sim("create", {"--device", "ATtiny85"});
  ASSERT_TRUE(bench.ReadUntil("Chip 4: ATtiny85, serial number 00000101: OK\n")) << bench.output();

  // Between chips (waiting for this one to be taken out) an interrupt ends the loop at once.
  ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
  const std::optional<int> code = bench.WaitForExit(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 2) << "one chip failed";
  bench.ReadUntil("no more output");
  EXPECT_EQ(CountLines(bench.output(), "Waiting for a chip..."), 4) << bench.output();
  EXPECT_EQ(CountLines(bench.output(), "Remove the chip."), 4) << bench.output();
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
    EXPECT_EQ(NumberAt100(chip), 0xFEU);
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

// Without a programmer there is nothing to wait for: "Programmer not found!", the totals and
// exit code 1, never "Waiting for a chip..." for ever.
struct AbsentProgrammerCase {
  std::string name;
  std::vector<std::string> fault;            // flashet-sim fault options
  std::optional<std::string> programmer;     // FLASHET_PROGRAMMER
};

void PrintTo(const AbsentProgrammerCase& c, std::ostream* os) { *os << c.name; }

class AbsentProgrammer : public ::testing::TestWithParam<AbsentProgrammerCase> {};

TEST_P(AbsentProgrammer, EndsTheLoopBeforeTheFirstWaitWithCodeOne) {
  VirtualChip chip("ATtiny85");
  if (!GetParam().fault.empty()) chip.Sim("fault", GetParam().fault);
  EnvironmentChanges environment = chip.Environment();
  if (GetParam().programmer) environment["FLASHET_PROGRAMMER"] = GetParam().programmer;
  RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(chip.file("log.csv")), environment);
  const std::optional<int> code = bench.WaitForExit(kExitWait);
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 1);
  bench.ReadUntil("no more output");
  EXPECT_EQ(bench.output(), "Programmer not found!\nProgrammed 0 chips: 0 OK, 0 failed.\n");
  // Checked writable, but no chip was programmed, so it holds no record.
  EXPECT_EQ(std::filesystem::file_size(chip.file("log.csv")), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Benches, AbsentProgrammer,
    ::testing::Values(AbsentProgrammerCase{"NoneAttached", {"--no-programmer"}, std::nullopt},
                      AbsentProgrammerCase{"AnotherOneNamed", {}, "socket-that-is-not-there"},
                      AbsentProgrammerCase{"NoneAndNoChip", {"--no-programmer", "--no-chip"},
                                           std::nullopt}),
    NameOfCase());

// A programmer unplugged in the middle of a run ends it too, whichever wait it was in.
TEST(EachChip, AProgrammerUnpluggedMidRunEndsTheLoopWithItsTotals) {
  for (const bool chip_in_socket : {true, false}) {
    SCOPED_TRACE(chip_in_socket ? "waiting for the chip to be removed" : "waiting for a chip");
    // Each bench of this case starts from FE again: the account has issued nothing from there on.
    RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey)
        .WriteString(kAccountCounterValue, "000000FE");
    VirtualChip chip("ATtiny85");
    RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(chip.file("log.csv")),
                         chip.Environment());
    ASSERT_TRUE(bench.ReadUntil("Chip 1: ATtiny85, serial number 000000FE: OK\nRemove the chip.\n"))
        << bench.output();
    if (!chip_in_socket) {
      chip.Fault("--no-chip");
      ASSERT_TRUE(bench.ReadUntil("Remove the chip.\nWaiting for a chip...\n")) << bench.output();
    }
    chip.Fault("--no-programmer");
    const std::optional<int> code = bench.WaitForExit(kExitWait);
    ASSERT_TRUE(code.has_value()) << bench.output();
    EXPECT_EQ(*code, 1);
    bench.ReadUntil("no more output");
    EXPECT_TRUE(bench.output().ends_with(
        "Programmer not found!\nProgrammed 1 chips: 1 OK, 0 failed.\n"))
        << bench.output();
    EXPECT_EQ(ReadProductionLog(chip.file("log.csv")).size(), 1U);
  }
}

// Ctrl+C, `kill` and a closed terminal (SIGHUP) during a chip: the bench says at once that the
// run ends after this chip, then finishes it, records it, counts it and stops.
struct StopSignalCase {
  std::string name;
  int signal;
};

void PrintTo(const StopSignalCase& c, std::ostream* os) { *os << c.name; }

class StopDuringAChip : public ::testing::TestWithParam<StopSignalCase> {};

TEST_P(StopDuringAChip, FinishesRecordsAndCountsTheChip) {
  VirtualChip chip("ATtiny85");
  chip.Fault("--timing", "usb");  // a write and verification of a few hundred milliseconds
  const std::string log = chip.file("log.csv");
  RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(log), chip.Environment());
  ASSERT_TRUE(bench.ReadUntil("Writing Flash")) << bench.output();
  ASSERT_EQ(kill(bench.pid(), GetParam().signal), 0);
  const std::optional<int> code = bench.WaitForExit(kExitWait);
  ASSERT_TRUE(code.has_value()) << bench.output();
  EXPECT_EQ(*code, 0);
  bench.ReadUntil("no more output");
  EXPECT_EQ(CountLines(bench.output(), "The run ends after this chip."), 1) << bench.output();
  // Said while the chip was being programmed, not once it was done.
  EXPECT_LT(bench.output().find("The run ends after this chip."), bench.output().find("Chip 1:"))
      << bench.output();
  EXPECT_TRUE(HasLine(bench.output(), "Chip 1: ATtiny85, serial number 000000FE: OK"));
  EXPECT_TRUE(HasLine(bench.output(), "Programmed 1 chips: 1 OK, 0 failed.")) << bench.output();
  EXPECT_EQ(NumberAt100(chip), 0xFEU);
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("serial_number"), "000000FE");
  EXPECT_EQ(rows[0].at("result"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopDuringAChip,
                         ::testing::Values(StopSignalCase{"Interrupt", SIGINT},
                                           StopSignalCase{"Terminate", SIGTERM},
                                           StopSignalCase{"Hangup", SIGHUP}),
                         NameOfCase());

TEST(EachChip, AHangupWhileWaitingEndsTheLoopWithItsTotals) {
  VirtualChip chip("ATtiny85");
  chip.Fault("--no-chip");
  RunningProcess bench(StagedProgram("FlashetCmd"), WordsFor(chip.file("log.csv")),
                       chip.Environment());
  ASSERT_TRUE(bench.ReadUntil("Waiting for a chip...\n"));
  ASSERT_EQ(kill(bench.pid(), SIGHUP), 0);
  const std::optional<int> code = bench.WaitForExit(kExitWait);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  bench.ReadUntil("no more output");
  EXPECT_EQ(bench.output(), "Waiting for a chip...\nProgrammed 0 chips: 0 OK, 0 failed.\n");
}

// A memory read on chip after chip keeps every chip's contents, each in a file of its own.
TEST(EachChip, ReadsEveryChipIntoAFileOfItsOwn) {
  VirtualChip chip("ATtiny85");
  chip.Sim("load", {"--flash", Firmware("attiny85_blink.hex")});
  const std::string dump = chip.file("dump.hex");
  RunningProcess bench(StagedProgram("FlashetCmd"), {"--each-chip", "-F", dump},
                       chip.Environment());
  ASSERT_TRUE(bench.ReadUntil("Chip 1: ATtiny85: OK\n")) << bench.output();
  chip.Fault("--no-chip");
  ASSERT_TRUE(bench.ReadUntil("Remove the chip.\nWaiting for a chip...\n")) << bench.output();
  chip.Sim("create", {"--device", "ATtiny85"});  // a blank chip this time
  ASSERT_TRUE(bench.ReadUntil("Chip 2: ATtiny85: OK\n")) << bench.output();
  ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
  ASSERT_TRUE(bench.WaitForExit(kExitWait).has_value()) << bench.output();

  EXPECT_FALSE(std::filesystem::exists(dump));
  const std::unique_ptr<TVTXHexFile> first = LoadHex(chip.file("dump-1.hex"));
  EXPECT_EQ(FirstDifference(*first, *LoadHex(Firmware("attiny85_blink.hex"))), std::nullopt);
  const std::unique_ptr<TVTXHexFile> second = LoadHex(chip.file("dump-2.hex"));
  EXPECT_EQ(FirstDifference(*second, TVTXHexFile()), std::nullopt);
}

}  // namespace
}  // namespace flashet::test
