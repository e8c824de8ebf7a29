// A complete operation in the OwnLink frame against the virtual programmer: its log, its wire
// sequence, the pause after leaving programming mode, and what happens when the target refuses
// programming mode, an error leaves the operation early, or the programmer vanishes halfway.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>

#include "platform/error.h"
#include "tests/link/link_fixture.h"
#include "tests/link/pause_recorder.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

// Prints the log and the reports on the wire side by side, so the test output doubles as a
// picture of one operation.
void PrintSideBySide(const std::vector<LoggedMessage>& log, const std::vector<TracedReport>& trace) {
  std::cout << std::left << std::setw(30) << "log" << "wire (first 8 of 65 bytes)\n";
  for (size_t row = 0; row < std::max(log.size(), trace.size()); ++row) {
    const std::string left = row < log.size() ? log[row].text : "";
    const std::string right = row < trace.size() ? FormatReport(trace[row]).substr(0, 25) + " ..." : "";
    std::cout << std::setw(30) << left << right << "\n";
  }
}

using OwnLinkFrameTest = VirtualProgrammerTest;

TEST_F(OwnLinkFrameTest, CompleteOperationLogsEachStepAndFramesTheWire) {
  StartTrace();
  const PauseRecorder recorder;
  const auto started = Clock::now();
  uint8_t low_fuse = 0;
  {
    OwnLinkFrame frame(true);
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(TransportLoaded());
    low_fuse = SendSPIInstruction(0x50, 0x00, 0x00, 0x00);
  }
  const auto elapsed = Clock::now() - started;
  const std::vector<TracedReport> trace = Trace();
  PrintSideBySide(log_.messages(), trace);

  EXPECT_THAT(log_.messages(),
              ElementsAre(LoggedMessage{"Entering programming mode.", kMessagePlain, 1},
                          LoggedMessage{"Programming mode enabled.", kMessageSuccess, 1},
                          LoggedMessage{"Programming mode disable.", kMessagePlain, 1}));
  ASSERT_THAT(CommandSequence(trace),
              ElementsAre("> 65", "< 00", "> 01", "< 00", "> 02", StartsWith("< "), "> 10"));
  EXPECT_THAT(std::vector<uint8_t>(trace[4].bytes.begin() + 2, trace[4].bytes.begin() + 6),
              ElementsAre(0x50, 0x00, 0x00, 0x00));
  EXPECT_EQ(trace[5].bytes[1], low_fuse) << "SendSPIInstruction hands back reply byte 1";
  // The idle probe asks for no pause; the target gets 200 ms to settle after programming mode.
  EXPECT_THAT(recorder.pauses(), ElementsAre(std::chrono::milliseconds(200)));
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
}

TEST_F(OwnLinkFrameTest, FrameWithoutOwnLinkLeavesTheCallersLinkAlone) {
  StartTrace();
  ASSERT_TRUE(OpenProgrammer(kProgrammerProductId, kProgrammerVendorId));
  {
    OwnLinkFrame frame(false);
    EXPECT_TRUE(frame.ok());
  }
  EXPECT_TRUE(TransportLoaded()) << "the caller still holds the link";
  CloseProgrammer();
  EXPECT_TRUE(Trace().empty());
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(OwnLinkFrameTest, ErrorInsideTheOperationStillLeavesAndCloses) {
  StartTrace();
  try {
    OwnLinkFrame frame(true);
    EXPECT_TRUE(frame.ok());
    throw Error("Reading Flash failed!");
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Reading Flash failed!");
  }
  EXPECT_EQ(log_.texts().back(), "Programming mode disable.");
  EXPECT_EQ(WireCommands().back(), "> 10");
}

// A MessageProc that raises on the closing line stands for any error of the closing half.
void RaiseOnLeaving(const char* text, int /*kind*/, int /*line_end*/) {
  if (std::string(text) == "Programming mode disable.") throw Error("log is gone");
}

TEST_F(OwnLinkFrameTest, ErrorWhileClosingReachesTheCallerAndTheProgrammerIsClosed) {
  SetMessageProc(&RaiseOnLeaving);
  try {
    OwnLinkFrame frame(true);
    EXPECT_TRUE(frame.ok());
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "log is gone");
  }
  EXPECT_FALSE(TransportLoaded());
}

TEST_F(OwnLinkFrameTest, ErrorWhileClosingGivesWayToTheOperationsOwnError) {
  SetMessageProc(&RaiseOnLeaving);
  try {
    OwnLinkFrame frame(true);
    EXPECT_TRUE(frame.ok());
    throw Error("Reading EEPROM failed!");
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Reading EEPROM failed!");
  }
  EXPECT_FALSE(TransportLoaded());
}

struct RefusalCase {
  const char* name;
  const char* fault;
  const char* value;
};
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class ProgrammingModeRefusedTest : public VirtualProgrammerTest,
                                   public ::testing::WithParamInterface<RefusalCase> {};

// A refusal shows as a reply byte 1 other than 0; a lost reply leaves the request's own 0x01
// there, which must count as a refusal too.
TEST_P(ProgrammingModeRefusedTest, ReportsOnceSendsOneLeaveTransactionAndCloses) {
  Fault(GetParam().fault, GetParam().value);
  StartTrace();
  {
    OwnLinkFrame frame(true);
    EXPECT_FALSE(frame.ok());
    EXPECT_FALSE(TransportLoaded());
  }
  EXPECT_THAT(log_.messages(),
              ElementsAre(LoggedMessage{"Entering programming mode.", kMessagePlain, 1},
                          LoggedMessage{"Entering programming mode failed.", kMessageError, 1}));
  const std::vector<std::string> wire = WireCommands();
  EXPECT_EQ(std::count(wire.begin(), wire.end(), "> 10"), 1) << ::testing::PrintToString(wire);
  ASSERT_GE(wire.size(), 4U);
  EXPECT_EQ(wire[wire.size() - 2], "> 10") << "the leave command is a transaction";
  EXPECT_THAT(wire.back(), StartsWith("<"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ProgrammingModeRefusedTest,
                         ::testing::Values(RefusalCase{"NoChip", "--no-chip", ""},
                                           RefusalCase{"LostEntryReply", "--lose-reply", "1"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A programmer that disappears after the entry answers every later send with failure; the link
// must remember it so a memory write cannot report success.
TEST_F(OwnLinkFrameTest, FailedSendIsRecordedUntilTheNextOpen) {
  Fault("--unplug-after", "4");
  {
    OwnLinkFrame frame(true);
    ASSERT_TRUE(frame.ok());
    EXPECT_FALSE(SendFailedSinceOpen()) << "the four reports of the entry all went out";
    CommandReport page = NewCommandReport(CMD_WRITE_FLASH_PAGE);
    Send(page);
    EXPECT_TRUE(SendFailedSinceOpen());
  }
  EXPECT_TRUE(SendFailedSinceOpen()) << "still visible to the operation after its frame closed";

  ClearFaults();
  ASSERT_TRUE(OpenProgrammer(kProgrammerProductId, kProgrammerVendorId));
  EXPECT_FALSE(SendFailedSinceOpen());
  CloseProgrammer();
}

TEST_F(OwnLinkFrameTest, NoProgrammerIsReportedWithoutEnteringProgrammingMode) {
  Fault("--no-programmer");
  StartTrace();
  {
    OwnLinkFrame frame(true);
    EXPECT_FALSE(frame.ok());
  }
  EXPECT_THAT(log_.messages(), ElementsAre(LoggedMessage{"Programmer not found!", kMessageError, 1}));
  EXPECT_TRUE(Trace().empty());
}

TEST_F(OwnLinkFrameTest, ExchangeWithoutAnOpenProgrammerIsRefused) {
  CommandReport report = NewCommandReport(CMD_PROBE);
  try {
    Transact(report);
    FAIL() << "an exchange without a programmer went through";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Programmer not found!");
  }
}

}  // namespace
}  // namespace flashet::test
