// Signature, lock byte and chip erase against the virtual programmer: the log lines in order,
// the reports on the wire, what the chip holds afterwards, and the failure rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/link.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const LoggedMessage& kEntering = kEnteringLine;
const LoggedMessage& kEnabled = kEnabledLine;
const LoggedMessage& kDisable = kDisableLine;
const LoggedMessage kEnteringFailed{"Entering programming mode failed.", 1, 1};
const LoggedMessage kNoProgrammer{"Programmer not found!", 1, 1};

class ChipOperationsTest : public VirtualChipTest {
 protected:
  void SetUp() override { UseDevice("ATmega328P"); }
};

TEST_F(ChipOperationsTest, EraseLogsItsStepsInsideTheFrameAndBlanksTheChip) {
  TVTXHexFile program;
  const uint8_t bytes[] = {0x0C, 0x94, 0x34, 0x00};
  program.WriteBytes(bytes, sizeof bytes, 0x100);
  chip().LoadFlash(program);
  chip().StartTrace();

  EXPECT_TRUE(EraseChip(true));

  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({{"Beginning Chip Erase.", 0, 1},
                                                    {"Chip erased.", 2, 1}})));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "05 00", "05 01", "05 02", "06", "10"));
  TVTXHexFile flash;
  chip().DumpFlash(flash);
  EXPECT_EQ(flash.GetByte(0x100), 0xFF);
  EXPECT_EQ(flash.GetByte(0x103), 0xFF);
}

// The first line comes once the erase command has gone out, the second once its answer was read.
TEST_F(ChipOperationsTest, EraseLogsBetweenTheCommandAndItsAnswer) {
  chip().StartTrace();
  std::vector<std::string> trace_at_lines;
  log_.OnMessage([&](const LoggedMessage& message) {
    if (message.text != "Beginning Chip Erase." && message.text != "Chip erased.") return;
    const std::vector<TracedReport> trace = chip().Trace();
    if (trace.empty()) return trace_at_lines.push_back("nothing traced");
    const TracedReport& last = trace.back();
    // An answer's byte 1 is the programmer's choice: only a request is named.
    trace_at_lines.push_back(last.direction == '>' ? ">" + ShortForm(last.bytes) : "<");
  });
  EXPECT_TRUE(EraseChip(true));
  EXPECT_THAT(trace_at_lines, ElementsAre(">06", "<"));
}

TEST_F(ChipOperationsTest, EraseWithoutOwnLinkUsesTheCallersFrame) {
  chip().StartTrace();
  {
    const OwnLinkFrame frame(true);
    ASSERT_TRUE(frame.ok());
    log_.clear();
    EXPECT_TRUE(EraseChip(false));
    EXPECT_THAT(Messages(), ElementsAre(LoggedMessage{"Beginning Chip Erase.", 0, 1},
                                        LoggedMessage{"Chip erased.", 2, 1}));
  }
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "06", "10"));
}

struct SignatureCase {
  std::vector<std::string> set;  // flashet-sim set --signature HH HH HH
  Signature expected;
};

TEST_F(ChipOperationsTest, ReadSignatureGivesTheThreeBytesInOrderWithTheirLines) {
  const std::vector<SignatureCase> cases = {
      {{"1E", "95", "0F"}, {0x1E, 0x95, 0x0F}},
      {{"1E", "98", "01"}, {0x1E, 0x98, 0x01}},
      {{"00", "A5", "07"}, {0x00, 0xA5, 0x07}},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.set[0] + c.set[1] + c.set[2]);
    std::vector<std::string> set_arguments = {"--signature"};
    set_arguments.insert(set_arguments.end(), c.set.begin(), c.set.end());
    chip().Sim("set", set_arguments);
    chip().StartTrace();
    log_.clear();

    Signature signature{0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(ReadSignature(signature));

    EXPECT_EQ(signature, c.expected);
    std::vector<LoggedMessage> own;
    for (int index = 0; index < 3; ++index) {
      const std::string digits = "0" + std::to_string(index);
      own.push_back({"Reading signature byte (0x" + digits + ").", 0, 1});
      own.push_back({"Signature byte (0x" + digits + ") is 0x" +
                         c.set[static_cast<size_t>(index)] + ".",
                     2, 1});
    }
    EXPECT_THAT(Messages(), ElementsAreArray(InFrame(own)));
    EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "05 00", "05 01", "05 02", "10"));
  }
}

TEST_F(ChipOperationsTest, ReadSignatureWithoutProgrammerSaysSoAndNothingElse) {
  chip().Fault("--no-programmer");
  Signature signature{0xAA, 0xBB, 0xCC};
  EXPECT_FALSE(ReadSignature(signature));
  EXPECT_THAT(Messages(), ElementsAre(kNoProgrammer));
  EXPECT_EQ(signature, (Signature{0xAA, 0xBB, 0xCC}));
}

TEST_F(ChipOperationsTest, ReadSignatureOfAChipThatDoesNotAnswerReportsChipNotFound) {
  chip().Fault("--no-chip");
  chip().StartTrace();
  Signature signature{0xAA, 0xBB, 0xCC};
  EXPECT_FALSE(ReadSignature(signature));
  EXPECT_THAT(Messages(), ElementsAre(kEntering, kEnteringFailed,
                                      LoggedMessage{"Chip not found!", 1, 1}));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
  EXPECT_EQ(signature, (Signature{0xAA, 0xBB, 0xCC}));
}

TEST_F(ChipOperationsTest, LockByteIsWrittenThroughItsCommandAndReadBack) {
  chip().StartTrace();
  EXPECT_TRUE(WriteLockByte(0xFC, true));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({{"Writing lock bits.", 0, 1},
                                                    {"Lock bits written.", 2, 1}})));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "05 00", "05 01", "05 02", "0B FC", "10"));
  EXPECT_EQ(chip().Show("lock"), "FC");

  log_.clear();
  uint8_t lock = 0;
  EXPECT_TRUE(ReadLockByte(lock, true));
  EXPECT_EQ(lock, 0xFC);
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({{"Reading lock bits.", 0, 1},
                                                    {"Lock bits read: 0xFC.", 2, 1}})));
}

TEST_F(ChipOperationsTest, LockByteReadShowsWhatTheChipHolds) {
  chip().Sim("set", {"--lock", "3E"});
  uint8_t lock = 0;
  EXPECT_TRUE(ReadLockByte(lock, true));
  // ATmega328P has no lock bits 7 and 6: they read 1 whatever the chip was set to.
  EXPECT_EQ(lock, 0xFE);
  EXPECT_EQ(Messages().at(3), (LoggedMessage{"Lock bits read: 0xFE.", 2, 1}));
}

// Every OwnLink operation of the chip reports a missing programmer and a refused programming
// mode the same way, and sends nothing of its own.
struct FrameOperation {
  const char* name;
  std::function<bool()> run;
};

std::vector<FrameOperation> FrameOperations() {
  return {
      {"EraseChip", [] { return EraseChip(true); }},
      {"ReadLockByte", [] { uint8_t lock = 0; return ReadLockByte(lock, true); }},
      {"WriteLockByte", [] { return WriteLockByte(0xFC, true); }},
      {"ReadFuseBytes",
       [] { uint8_t l = 0, h = 0, e = 0; return ReadFuseBytes(l, h, e, true); }},
      {"WriteFuseBytes", [] { return WriteFuseBytes(0x62, 0xD9, 0xFF, true); }},
  };
}

TEST_F(ChipOperationsTest, FrameFailuresEndEveryOperationWithTheFramesOwnLines) {
  for (const FrameOperation& operation : FrameOperations()) {
    SCOPED_TRACE(operation.name);
    chip().Fault("--no-programmer");
    log_.clear();
    EXPECT_FALSE(operation.run());
    EXPECT_THAT(Messages(), ElementsAre(kNoProgrammer));
    EXPECT_FALSE(SimTransportLoaded());

    chip().Fault("--clear");
    chip().Fault("--no-chip");
    chip().StartTrace();
    log_.clear();
    EXPECT_FALSE(operation.run());
    EXPECT_THAT(Messages(), ElementsAre(kEntering, kEnteringFailed));
    EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
    chip().Fault("--clear");
  }
}

// A write whose report the transport could not send must not report success. The programmer
// goes away after the frame's four reports (probe and entry, each out and back), so the
// operation's own report is the first one lost.
TEST_F(ChipOperationsTest, WritesWhoseReportWasNotSentFailWithAClearLine) {
  // The programmer goes once the job's own command is due: after the probe and the entry
  // (4 reports), the signature read (6) and, for the fuses, the present bytes' read (6).
  struct Case {
    FrameOperation operation;
    std::string failure;
    const char* unplug_after;
  };
  const std::vector<Case> cases = {
      {FrameOperations()[0], "Chip erase failed: the programmer did not accept a report!", "10"},
      {FrameOperations()[2], "Writing lock bits failed: the programmer did not accept a report!",
       "10"},
      {FrameOperations()[4], "Writing fuse bytes failed: the programmer did not accept a report!",
       "16"},
  };
  for (const auto& [operation, failure, unplug_after] : cases) {
    SCOPED_TRACE(operation.name);
    chip().Fault("--unplug-after", unplug_after);
    log_.clear();
    EXPECT_FALSE(operation.run());
    const std::vector<LoggedMessage>& messages = Messages();
    ASSERT_GE(messages.size(), 3U);
    EXPECT_THAT(std::vector<LoggedMessage>(messages.begin(), messages.begin() + 2),
                ElementsAre(kEntering, kEnabled));
    EXPECT_EQ(messages[messages.size() - 2], (LoggedMessage{failure, 1, 1}));
    EXPECT_EQ(messages.back(), kDisable);
    for (size_t line = 2; line < messages.size(); ++line) {
      EXPECT_NE(messages[line].kind, 2)
          << "success reported after a lost report: " << messages[line].text;
    }
    chip().Fault("--clear");
  }
}

TEST_F(ChipOperationsTest, WritesSucceedAgainOnceTheProgrammerIsBack) {
  chip().Fault("--unplug-after", "4");
  EXPECT_FALSE(WriteLockByte(0xFE, true));
  chip().Fault("--clear");
  log_.clear();
  EXPECT_TRUE(WriteLockByte(0xFE, true));
  uint8_t lock = 0;
  EXPECT_TRUE(ReadLockByte(lock, true));
  EXPECT_EQ(lock, 0xFE);
}

// A reply that never comes leaves the request in the buffer: the "value" would be the command
// code echoed (0x05, 0x0A, 0x02). Reads must not hand that on as the chip's answer; a fuse
// byte of 0x02 written back would, on this chip, disable reset and with it programming.
// Replies counted from the fault: the probe is 0, the entry 1, the read's own from 2.
TEST_F(ChipOperationsTest, ReadsWhoseReplyNeverCameFailInsteadOfGivingTheEchoedCode) {
  chip().Fault("--lose-reply", "3");  // signature byte 1
  Signature signature{0xAA, 0xBB, 0xCC};
  EXPECT_FALSE(ReadSignature(signature));
  EXPECT_EQ(signature, (Signature{0xAA, 0xBB, 0xCC}));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {{"Reading signature byte (0x00).", 0, 1},
                   {"Signature byte (0x00) is 0x1E.", 2, 1},
                   {"Reading signature byte (0x01).", 0, 1},
                   {"Reading signature byte (0x01) failed: the programmer did not answer!", 1,
                    1}})));

  chip().Fault("--clear");
  chip().Fault("--lose-reply", "2");
  log_.clear();
  uint8_t lock = 0x5A;
  EXPECT_FALSE(ReadLockByte(lock, true));
  EXPECT_EQ(lock, 0x5A);
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {{"Reading lock bits.", 0, 1},
                   {"Reading lock bits failed: the programmer did not answer!", 1, 1}})));

  chip().Fault("--clear");
  chip().Fault("--lose-reply", "3");  // the high fuse byte
  log_.clear();
  uint8_t low = 0x11, high = 0x22, extended = 0x33;
  EXPECT_FALSE(ReadFuseBytes(low, high, extended, true));
  EXPECT_EQ(low, 0x11) << "no output changes unless every byte was answered";
  EXPECT_EQ(high, 0x22);
  EXPECT_EQ(extended, 0x33);
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {{"Fuse byte (low) read: 0x62.", 2, 1},
                   {"Reading fuse byte (high) failed: the programmer did not answer!", 1, 1}})));

  // With every reply there, the same reads give the chip's values.
  chip().Fault("--clear");
  EXPECT_TRUE(ReadFuseBytes(low, high, extended, true));
  EXPECT_EQ(high, 0xD9);
}

}  // namespace
}  // namespace flashet::test
