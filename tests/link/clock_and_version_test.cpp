// The link's complete operations, SetSPIClock and ReadFirmwareVersion, and the probe pause they
// and the programming-mode entry begin with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/error.h"
#include "tests/link/link_fixture.h"
#include "tests/link/pause_recorder.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

struct ClockCase {
  int index;
  const char* name;
};
void PrintTo(const ClockCase& clock, std::ostream* out) { *out << clock.name; }

class SetSPIClockTest : public VirtualProgrammerTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SetSPIClockTest, NamesTheRateSetsItAndReadsItBack) {
  StartTrace();
  EXPECT_TRUE(SetSPIClock(GetParam().index));
  EXPECT_THAT(log_.messages(),
              ElementsAre(LoggedMessage{"Setting SPI frequency to " + std::string(GetParam().name) + ".",
                                        kMessagePlain, 1},
                          LoggedMessage{"Setting SPI frequency succeded.", kMessageSuccess, 1}));
  const std::vector<TracedReport> trace = Trace();
  ASSERT_THAT(CommandSequence(trace),
              ElementsAre("> 65", StartsWith("<"), "> 11", StartsWith("<"), "> 12", StartsWith("<")));
  EXPECT_EQ(trace[2].bytes[2], GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(EveryRate, SetSPIClockTest,
                         ::testing::Values(ClockCase{0, "1kHz"}, ClockCase{1, "5kHz"},
                                           ClockCase{2, "50kHz"}, ClockCase{3, "100kHz"},
                                           ClockCase{4, "280kHz"}, ClockCase{5, "560kHz"},
                                           ClockCase{6, "1120kHz"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

using LinkOperationTest = VirtualProgrammerTest;

TEST_F(LinkOperationTest, SetSPIClockFailsWhenTheReadBackIsLost) {
  Fault("--lose-reply", "2");  // probe, set, read-back: the third reply
  EXPECT_FALSE(SetSPIClock(6));
  EXPECT_EQ(log_.texts().back(), "Setting SPI frequency failed!");
}

TEST_F(LinkOperationTest, SetSPIClockRefusesAnUnknownIndexWithoutTouchingTheProgrammer) {
  StartTrace();
  for (const int index : {-1, 7, 100}) {
    log_.clear();
    EXPECT_FALSE(SetSPIClock(index)) << index;
    ASSERT_EQ(log_.messages().size(), 1U);
    EXPECT_EQ(log_.messages()[0].kind, kMessageError);
    EXPECT_EQ(log_.messages()[0].text,
              "Setting SPI frequency failed: there is no clock number " + std::to_string(index) +
                  " (0 to 6)!");
  }
  EXPECT_TRUE(Trace().empty());
}

// An error raised between opening and closing ends in the failure line, and still closes.
std::vector<std::string> lines_seen_by_raising_proc;
void RaiseOnRateLine(const char* text, int /*kind*/, int /*line_end*/) {
  lines_seen_by_raising_proc.emplace_back(text);
  if (std::string(text).starts_with("Setting SPI frequency to ")) throw Error("log is gone");
}

TEST_F(LinkOperationTest, SetSPIClockTurnsAnErrorIntoFailure) {
  SetMessageProc(&RaiseOnRateLine);
  EXPECT_FALSE(SetSPIClock(3));
  EXPECT_THAT(lines_seen_by_raising_proc,
              ElementsAre("Setting SPI frequency to 100kHz.", "Setting SPI frequency failed!"));
  EXPECT_FALSE(TransportLoaded());
}

struct VersionCase {
  const char* set_to;
  uint8_t major;
  uint8_t minor;
  const char* line;
};
void PrintTo(const VersionCase& version, std::ostream* out) { *out << version.set_to; }

class FirmwareVersionTest : public VirtualProgrammerTest,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FirmwareVersionTest, ReportsTheVersionInDecimal) {
  RunSimTool({"set", chip_, "--firmware", GetParam().set_to});
  StartTrace();
  uint8_t major = 0;
  uint8_t minor = 0;
  EXPECT_TRUE(ReadFirmwareVersion(major, minor));
  EXPECT_EQ(major, GetParam().major);
  EXPECT_EQ(minor, GetParam().minor);
  EXPECT_THAT(log_.messages(),
              ElementsAre(LoggedMessage{"Reading firmware version.", kMessagePlain, 1},
                          LoggedMessage{GetParam().line, kMessageSuccess, 1}));
  EXPECT_THAT(WireCommands(), ElementsAre("> 65", StartsWith("<"), "> 13", "< 01"));
}

INSTANTIATE_TEST_SUITE_P(Versions, FirmwareVersionTest,
                         ::testing::Values(VersionCase{"2.5", 2, 5, "Firmware version: 2.5."},
                                           VersionCase{"3.14", 3, 14, "Firmware version: 3.14."},
                                           VersionCase{"255.0", 255, 0, "Firmware version: 255.0."}),
                         [](const auto& case_info) { return std::to_string(case_info.index); });

TEST_F(LinkOperationTest, FirmwareVersionFailsWhenTheReplyIsLost) {
  Fault("--lose-reply", "1");  // the probe's reply arrives, the version's does not
  uint8_t major = 77;
  uint8_t minor = 77;
  EXPECT_FALSE(ReadFirmwareVersion(major, minor));
  EXPECT_EQ(major, 77);
  EXPECT_EQ(minor, 77);
  EXPECT_THAT(log_.messages(),
              ElementsAre(LoggedMessage{"Reading firmware version.", kMessagePlain, 1},
                          LoggedMessage{"Reading firmware version failed!", kMessageError, 1}));
}

// The operations that open the programmer themselves, as the front ends call them.
struct Operation {
  const char* name;
  std::function<bool()> run;
};

std::vector<Operation> Operations() {
  return {
      {"SetSPIClock", [] { return SetSPIClock(2); }},
      {"ReadFirmwareVersion",
       [] {
         uint8_t major = 0;
         uint8_t minor = 0;
         return ReadFirmwareVersion(major, minor);
       }},
      {"OwnLinkFrame", [] { return OwnLinkFrame(true).ok(); }},
  };
}

TEST_F(LinkOperationTest, NoProgrammerFailsEveryOperationAndLoadsAfreshAfterwards) {
  const std::vector<std::vector<std::string>> expected_logs = {
      {"Programmer not found!"}, {}, {"Programmer not found!"}};
  const std::vector<Operation> operations = Operations();
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(operations[i].name);
    Fault("--no-programmer");
    log_.clear();
    EXPECT_FALSE(operations[i].run());
    EXPECT_EQ(log_.texts(), expected_logs[i]);
    EXPECT_FALSE(TransportLoaded());

    ClearFaults();
    EXPECT_TRUE(operations[i].run()) << "the programmer is back once plugged in again";
    EXPECT_FALSE(TransportLoaded());
  }
}

// One ReadFirmwareVersion: the probe's pause is its only fixed wait. Gives the elapsed time and
// the pauses requested.
struct TimedRead {
  Clock::duration elapsed;
  std::vector<std::chrono::milliseconds> pauses;
};

TimedRead TimeVersionRead() {
  uint8_t major = 0;
  uint8_t minor = 0;
  const PauseRecorder recorder;
  const auto started = Clock::now();
  ReadFirmwareVersion(major, minor);
  return {Clock::now() - started, recorder.pauses()};
}

struct ProbeCase {
  const char* name;
  const char* fault;
  const char* value;
  bool pauses;
};

void PrintTo(const ProbeCase& probe, std::ostream* out) { *out << probe.name; }

class ProbePauseTest : public VirtualProgrammerTest, public ::testing::WithParamInterface<ProbeCase> {};

// A reply byte 1 other than 0 (a lost reply leaves the request's 0x65 there) asks for a 100 ms
// pause before the next command; a 0 asks for none. Only lower bounds on time are checked.
TEST_P(ProbePauseTest, PausesOnlyForANonZeroReply) {
  if (*GetParam().fault != '\0') Fault(GetParam().fault, GetParam().value);
  const TimedRead read = TimeVersionRead();
  if (GetParam().pauses) {
    EXPECT_GE(read.elapsed, std::chrono::milliseconds(100));
    EXPECT_THAT(read.pauses, ElementsAre(std::chrono::milliseconds(100)));
  } else {
    EXPECT_THAT(read.pauses, ::testing::IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, ProbePauseTest,
                         ::testing::Values(ProbeCase{"Idle", "", "", false},
                                           ProbeCase{"Busy", "--probe-busy", "", true},
                                           ProbeCase{"LostReply", "--lose-reply", "0", true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace flashet::test
