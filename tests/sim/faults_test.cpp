// Faults set on a chip folder, as the transport shows them to the host, and the trace.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "tests/sim/sim_harness.h"

namespace flashet::test {
namespace {

class FaultTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(PagedChip()); }
  template <typename Change>
  void SetFaults(Change change) {
    EditChip([&](sim::ChipState& chip) {
      sim::ClearFaults(chip);
      change(chip.faults);
    });
  }
};

TEST_F(FaultTest, NoProgrammerIsNotFound) {
  SetFaults([](sim::Faults& faults) { faults.no_programmer = true; });
  EXPECT_EQ(transport().Device(), 0);
}

TEST_F(FaultTest, NoChipRefusesProgrammingModeAndEverythingThatNeedsIt) {
  SetFaults([](sim::Faults& faults) { faults.no_chip = true; });
  Open();
  EXPECT_EQ(Transact(Request({0x65}))[1], 0);
  EXPECT_NE(Transact(Request({0x01}))[1], 0);
  EXPECT_EQ(ReadFlashBlock(0).first, 0);
  EXPECT_EQ(Transact(Request({0x13}))[1], 1) << "the programmer itself still answers";
}

TEST_F(FaultTest, ProbeBusyAnswersNonZero) {
  SetFaults([](sim::Faults& faults) { faults.probe_busy = true; });
  Open();
  EXPECT_NE(Transact(Request({0x65}))[1], 0);
}

TEST_F(FaultTest, LostReplyIsDroppedAndCountsCarryAcrossOperations) {
  SetFaults([](sim::Faults& faults) { faults.lose_reply = 3; });
  Open();
  Transact(Request({0x65}));  // read 0
  Transact(Request({0x13}));  // read 1
  Close();
  Open();
  Transact(Request({0x65}));  // read 2
  Send(Request({0x12}));
  EXPECT_FALSE(TryRead().has_value()) << "read 3 is lost";
  EXPECT_EQ(Transact(Request({0x13}))[1], 1) << "the lost reply is gone, not late";
  EXPECT_FALSE(TryRead().has_value());
}

TEST_F(FaultTest, FailedBlockReadCountsFlashAndEepromReadsTogether) {
  SetFaults([](sim::Faults& faults) { faults.fail_read_block = 2; });
  OpenProgramming();
  EXPECT_EQ(ReadFlashBlock(0).first, 1);
  EXPECT_EQ(ReadEepromBlock(0).first, 1);
  EXPECT_EQ(ReadFlashBlock(16).first, 0);
  EXPECT_EQ(ReadFlashBlock(16).first, 1) << "only block read N fails";
}

TEST_F(FaultTest, UnplugLeavesEveryLaterReportAndOpenWithNothing) {
  SetFaults([](sim::Faults& faults) { faults.unplug_after = 3; });
  Open();
  Send(Request({0x65}));                   // report 0
  ASSERT_TRUE(TryRead().has_value());      // report 1
  Send(Request({0x13}));                   // report 2
  Report buffer = Request({0x77});
  EXPECT_EQ(transport().Read(buffer), 0);  // gone now
  EXPECT_EQ(buffer, Request({0x77}));
  EXPECT_EQ(transport().Write(Request({0x65})), 0);
  Close();
  EXPECT_EQ(transport().Device(), 0) << "stays gone across operations";
  Reload();
  EXPECT_EQ(transport().Device(), 0);
  SetFaults([](sim::Faults&) {});
  EXPECT_EQ(transport().Device(), 1) << "back once the fault is cleared";
}

TEST_F(FaultTest, TimingModelMakesAMissingReplyCostTheTransportsWait) {
  SetFaults([](sim::Faults& faults) { faults.timing = sim::Timing::kUsb; });
  Open();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TryRead().has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kReportReadTimeoutMs));
}

TEST_F(FaultTest, IspTimingAddsTheShiftingTimeAtTheClockInForce) {
  SetFaults([](sim::Faults& faults) { faults.timing = sim::Timing::kIsp; });
  EditChip([](sim::ChipState& chip) { chip.spi_clock = 0; });  // 1 kHz: 32 ms per instruction
  OpenProgramming();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Transact(Request({0x05, 0}))[1], 0x1E);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(32 + 2));
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

TEST_F(FaultTest, TraceHasOneLinePerReportInBothDirections) {
  EditChip([](sim::ChipState& chip) { chip.trace = true; });
  Open();
  Transact(Request({0x13}));
  Send(Request({0x14, 0xAB}));
  Close();
  const std::vector<std::string> lines = Lines(folder() + "/trace.log");
  ASSERT_EQ(lines.size(), 3u);
  const std::regex report_line("[<>]( [0-9A-F]{2}){65}");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, report_line)) << line;
  EXPECT_EQ(lines[0].substr(0, 11), "> 00 13 00 ");
  EXPECT_EQ(lines[1].substr(0, 14), "< 00 01 02 05 ");
  EXPECT_EQ(lines[2].substr(0, 11), "> 00 14 AB ");
  // Appended, never rewritten.
  Open();
  Transact(Request({0x65}));
  Close();
  EXPECT_EQ(Lines(folder() + "/trace.log").size(), 5u);
}

TEST_F(FaultTest, NoTraceUnlessTurnedOn) {
  Open();
  Transact(Request({0x13}));
  Close();
  EXPECT_FALSE(std::filesystem::exists(folder() + "/trace.log"));
}

}  // namespace
}  // namespace flashet::test
