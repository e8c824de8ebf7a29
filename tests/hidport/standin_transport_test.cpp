// The real transport's device path, run against the hidapi stand-in that this test program
// links (so the real hidport.so, loaded later by path, binds to it rather than to the system's
// hidapi): enumeration and the choice of programmer, opening, report framing, the read bound,
// failed transfers, a vanishing device, the listing export, and that nothing stays held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "transport/hidport_abi.h"
#include "transport/programmer_list_abi.h"
#include "platform/dynlib.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/hidapi_standin/standin_observer.h"
#include "tests/hidport/standin_bench.h"
#include "tests/support/stage.h"
#include "tests/support/trace_reader.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using Report = std::array<uint8_t, kReportSize>;

// These must equal the ids ProgrammerLine writes, or no bench programmer would be found.
constexpr uint32_t kVendor = 0x16D0;
constexpr uint32_t kProduct = 0x0026;

// The real transport, loaded and bound as the core binds it.
struct RealTransport {
  // Declared first, because the functions below are resolved from it. Destroying the struct
  // unloads the transport, so none of the pointers may be used after that.
  DynamicLibrary library{RealLibPath() + "hidport/hidport.so"};
  CUSBDeviceFunction device = library.ResolveAs<CUSBDeviceFunction>("CUSBDevice");
  CUSBWriteFunction write = library.ResolveAs<CUSBWriteFunction>("CUSBWrite");
  CUSBReadFunction read = library.ResolveAs<CUSBReadFunction>("CUSBRead");
  CUSBDisconnectFunction disconnect = library.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect");
  CUSBListFunction list = library.ResolveAs<CUSBListFunction>(kListExportName);
};

// Byte 0 stays 0 as the report id and the command code follows it: Command(0x13) is 00 13 and then
// zeros.
Report Command(uint8_t code) {
  Report report{};
  report[1] = code;
  return report;
}

// Covers the report id byte as well, so a comparison with the same fill shows a change to any byte
// of a buffer.
Report Filled(uint8_t value) {
  Report report{};
  report.fill(value);
  return report;
}

void ExpectNothingHeld() {
  const standin::Observations& seen = standin::Observed();
  EXPECT_FALSE(seen.started) << "hid_exit was not called";
  EXPECT_EQ(seen.open_devices, 0);
  EXPECT_EQ(seen.live_enumerations, 0);
}

class StandinTest : public ::testing::Test {
 protected:
  StandinTest() {
    setenv("FLASHET_HID_BENCH", bench_.file().c_str(), 1);
    unsetenv("FLASHET_PROGRAMMER");
    // The observations are one object for the whole process, so each test has to start from
    // cleared ones.
    standin::Observed() = {};
  }
  ~StandinTest() override {
    unsetenv("FLASHET_HID_BENCH");
    unsetenv("FLASHET_PROGRAMMER");
  }

  StandinBench bench_;
};

TEST_F(StandinTest, TheLoaderTakesTheStandInForTheRealTransportsHidapi) {
  // Loaded before the memory map is read, so that the hidapi it depends on is already mapped.
  const RealTransport transport;
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> hidapi_lines;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libhidapi-hidraw") != std::string::npos) hidapi_lines.push_back(line);
  }
  ASSERT_FALSE(hidapi_lines.empty());
  for (const std::string& line : hidapi_lines) {
    EXPECT_NE(line.find(StandinLibraryDir() + "/libhidapi-hidraw.so.0"), std::string::npos) << line;
  }
}

// Which device CUSBDevice opens, for a bench and a FLASHET_PROGRAMMER setting.
struct ChoiceCase {
  std::string name;
  std::vector<std::string> bench;
  // nullopt leaves the variable unset, while an empty text sets it to nothing; the cases expect
  // the first programmer for both.
  std::optional<std::string> wanted;
  // The answer of CUSBDevice, 1 or 0, which is also the number of handles expected to be open
  // afterwards.
  int32_t found;
  std::vector<std::string> opened;  // every path the transport tried to open
};

// Numbers from 1, so ManyProgrammers(12) runs from SN1 at /hid/1 to SN12 at /hid/12. SN1 is a
// prefix of SN12 and comes before it, so choosing SN12 also needs a whole-text comparison.
std::vector<std::string> ManyProgrammers(int count) {
  std::vector<std::string> lines;
  for (int index = 1; index <= count; ++index) {
    lines.push_back(ProgrammerLine("SN" + std::to_string(index), "/hid/" + std::to_string(index), "-"));
  }
  return lines;
}

const std::string kA = ProgrammerLine("SN-A", "/hid/a", "-");
const std::string kB = ProgrammerLine("SN-B", "/hid/b", "-");

class ProgrammerChoice : public StandinTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Checks for leftovers at three points: right after a failed search, after the disconnect, and
// after the inner block has unloaded the library.
TEST_P(ProgrammerChoice, OpensTheRightDeviceAndHoldsNothingAfterwards) {
  const ChoiceCase& c = GetParam();
  bench_.Write(c.bench);
  if (c.wanted) setenv("FLASHET_PROGRAMMER", c.wanted->c_str(), 1);
  {
    const RealTransport transport;
    EXPECT_EQ(transport.device(kVendor, kProduct), c.found);
    EXPECT_EQ(standin::Observed().opened_paths, c.opened);
    EXPECT_EQ(standin::Observed().open_devices, c.found);
    if (c.found == 0) ExpectNothingHeld();  // the core releases the library without a disconnect
    transport.disconnect();
    ExpectNothingHeld();
  }
  ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(
    Bench, ProgrammerChoice,
    ::testing::Values(
        ChoiceCase{"ForeignDeviceFirstIsPassedOver",
                   {ForeignLine("046d c52b", "/hid/mouse"), kA}, std::nullopt, 1, {"/hid/a"}},
        ChoiceCase{"ForeignDeviceIsPassedOverEvenWhenListedForOtherIds",
                   {"ignore-filter", ForeignLine("16d0 0027", "/hid/kin"),
                    ForeignLine("06d0 0026", "/hid/cousin"), kA},
                   std::nullopt, 1, {"/hid/a"}},
        ChoiceCase{"FirstOfSeveralMatches", {kA, kB}, std::nullopt, 1, {"/hid/a"}},
        ChoiceCase{"FirstOfMoreThanTen", ManyProgrammers(12), std::nullopt, 1, {"/hid/1"}},
        ChoiceCase{"OnlyTheFirstMatchIsTried",
                   {ProgrammerLine("SN-A", "/hid/a", "-", "open-fails"), kB}, std::nullopt, 0,
                   {"/hid/a"}},
        ChoiceCase{"NoProgrammer", {ForeignLine("046d c52b", "/hid/mouse")}, std::nullopt, 0, {}},
        ChoiceCase{"ChosenBySerialNumber", {kA, kB}, "SN-B", 1, {"/hid/b"}},
        ChoiceCase{"ChosenByDevicePath", {kA, kB}, "/hid/b", 1, {"/hid/b"}},
        ChoiceCase{"ChosenBeyondTheTenth", ManyProgrammers(12), "SN12", 1, {"/hid/12"}},
        ChoiceCase{"ChosenButAbsent", {kA, kB}, "SN-C", 0, {}},
        ChoiceCase{"ChosenByAPrefixOnly", {kA, kB}, "SN-", 0, {}},
        ChoiceCase{"ChosenAndFailingToOpen",
                   {kA, ProgrammerLine("SN-B", "/hid/b", "-", "open-fails")}, "SN-B", 0, {"/hid/b"}},
        ChoiceCase{"ForeignDeviceIsNeverChosen",
                   {"ignore-filter", ForeignLine("046d c52b", "/hid/mouse"), kA}, "/hid/mouse", 0,
                   {}},
        ChoiceCase{"EmptyChoiceMeansTheFirst", {kA, kB}, "", 1, {"/hid/a"}},
        ChoiceCase{"WithoutSerialNumberPassedOverWhenOneIsChosen",
                   {ProgrammerLine("-", "/hid/plain", "-"), kB}, "SN-B", 1, {"/hid/b"}}),
    NameOfCase());

// A bench with one programmer on a real virtual chip, tracing every report it sees.
class ForwardedProgrammer : public StandinTest {
 protected:
  ForwardedProgrammer() {
    chip_.Sim("trace", {"on"});
    // Starts with a programmer that has no faults; a test that wants some calls Attach again.
    Attach("");
  }
  // Replaces the whole bench. Flags are copied into the handle when the device is opened, so a
  // change reaches only devices opened afterwards.
  void Attach(const std::string& flags) {
    bench_.Write({ForeignLine("046d c52b", "/hid/mouse"),
                  ProgrammerLine("SN-A", "/hid/a", chip_.folder(), flags)});
  }

  VirtualChip chip_{"ATmega328P"};
};

TEST_F(ForwardedProgrammer, AReportGoesOutWholeAndTheReplyLandsAfterTheReportId) {
  const RealTransport transport;
  ASSERT_EQ(transport.device(kVendor, kProduct), 1);
  Report request = Command(0x13);  // firmware version
  request[64] = 0x5A;              // the last byte must travel too
  EXPECT_EQ(transport.write(request.data(), kReportSize), 1);
  // All 65 bytes, the report id and 64 of data, must reach hidapi in one call.
  EXPECT_EQ(standin::Observed().last_write_length, static_cast<size_t>(kReportSize));

  // The fill differs from what the reply should hold in its first two bytes, so the checks at the
  // end show that the transport wrote them.
  Report reply = Filled(0xA5);
  EXPECT_EQ(transport.read(reply.data(), kReportSize), 1);
  EXPECT_EQ(standin::Observed().last_read_timeout_ms, 1000);
  transport.disconnect();

  const std::vector<TracedReport> trace = ReadTrace(chip_.folder());
  ASSERT_EQ(trace.size(), 2u);
  // '>' marks the report sent to the programmer and '<' its reply, so the order of the two is
  // checked as well.
  EXPECT_EQ(trace[0].direction, '>');
  EXPECT_TRUE(std::equal(request.begin(), request.end(), trace[0].bytes.begin()));
  EXPECT_EQ(trace[1].direction, '<');
  EXPECT_TRUE(std::equal(reply.begin(), reply.end(), trace[1].bytes.begin()))
      << "the caller's buffer holds the report id, then the 64 bytes the programmer sent";
  // hidapi delivers the input without a report id, so the transport has to put this 0 in front
  // itself.
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[1], 1) << "the version reply's status, not a leftover of the buffer";
  ExpectNothingHeld();
}

struct TransferFault {
  std::string name;
  std::string flags;
  int32_t write_result;
  int32_t read_result;
};

class FailedTransfer : public ForwardedProgrammer,
                       public ::testing::WithParamInterface<TransferFault> {};

// The flags affect transfers only, so opening must still succeed. The read is tried even after a
// failed write, and its buffer must keep the fill whenever the answer is 0.
TEST_P(FailedTransfer, AnswersZeroAndLeavesTheBufferAlone) {
  const TransferFault& c = GetParam();
  Attach(c.flags);
  const RealTransport transport;
  ASSERT_EQ(transport.device(kVendor, kProduct), 1);
  const Report request = Command(0x13);
  EXPECT_EQ(transport.write(request.data(), kReportSize), c.write_result);
  Report buffer = Filled(0xA5);
  EXPECT_EQ(transport.read(buffer.data(), kReportSize), c.read_result);
  if (c.read_result == 0) {
    EXPECT_EQ(buffer, Filled(0xA5));
  }
  transport.disconnect();
  ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedTransfer,
                         ::testing::Values(TransferFault{"ShortWrite", "short-write", 0, 0},
                                           TransferFault{"WriteFails", "write-fails", 0, 0},
                                           TransferFault{"ReadTimesOut", "read-times-out", 1, 0}),
                         NameOfCase());

TEST_F(ForwardedProgrammer, AVanishedDeviceAnswersZeroToEveryCallThenDisconnectsCleanly) {
  // Writes and reads share one count: the write below is report 1 and the read report 2, so the
  // next call, whichever it is, finds the device gone.
  Attach("vanish-after=2");
  const RealTransport transport;
  ASSERT_EQ(transport.device(kVendor, kProduct), 1);
  const Report request = Command(0x13);
  Report buffer = Filled(0xA5);
  EXPECT_EQ(transport.write(request.data(), kReportSize), 1);
  EXPECT_EQ(transport.read(buffer.data(), kReportSize), 1);
  // The first write of this loop makes the device vanish; the later calls find it already gone,
  // and both ways must give the same answer.
  for (int call = 0; call < 3; ++call) {
    buffer = Filled(0xA5);
    EXPECT_EQ(transport.write(request.data(), kReportSize), 0);
    EXPECT_EQ(transport.read(buffer.data(), kReportSize), 0);
    EXPECT_EQ(buffer, Filled(0xA5));
  }
  transport.disconnect();
  ExpectNothingHeld();
  // The bench file still lists the programmer, but enumeration skips a path that has vanished.
  EXPECT_EQ(transport.device(kVendor, kProduct), 0) << "a vanished programmer is not found again";
  ExpectNothingHeld();
}

// The core loads the transport afresh for every operation, and sometimes only the unload ends
// it; neither may leave a device, an enumeration or hidapi itself behind (under the sanitizers
// the exit also checks that no memory leaked).
TEST_F(ForwardedProgrammer, RepeatedLoadsOpenExchangeAndReleaseLeaveNothingBehind) {
  for (int load = 0; load < 25; ++load) {
    SCOPED_TRACE(load);
    {
      const RealTransport transport;
      ASSERT_EQ(transport.device(kVendor, kProduct), 1);
      const Report request = Command(0x65);
      Report reply{};
      EXPECT_EQ(transport.write(request.data(), kReportSize), 1);
      EXPECT_EQ(transport.read(reply.data(), kReportSize), 1);
      if (load % 2 == 0) transport.disconnect();  // odd rounds: only the unload closes
    }
    // Stands outside the inner block, so the library is already unloaded and the odd rounds are
    // judged by what the unload released.
    ExpectNothingHeld();
  }
  EXPECT_EQ(chip_.Show("device"), "ATmega328P") << "the chip folder survived every round";
}

// `context` must be the vector to fill. The texts are copied at once, so the pointers need not
// outlive the call; neither may be null, and a missing serial number arrives as an empty text.
void Collect(void* context, const char* serial_number, const char* device_path) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(serial_number) + " " +
                                                             device_path);
}

TEST_F(StandinTest, ListingNamesEveryProgrammerAndNothingElse) {
  bench_.Write({"ignore-filter", ForeignLine("046d c52b", "/hid/mouse"), kA,
                ProgrammerLine("-", "/hid/plain", "-"), ForeignLine("16d0 0027", "/hid/kin"), kB});
  const RealTransport transport;
  std::vector<std::string> listed;
  EXPECT_EQ(transport.list(kVendor, kProduct, &Collect, &listed), 1);
  // The second entry starts with a blank because that programmer has no serial number. The two
  // foreign devices are listed by hidapi under ignore-filter and must be dropped by the transport.
  EXPECT_THAT(listed, ElementsAre("SN-A /hid/a", " /hid/plain", "SN-B /hid/b"));
  ExpectNothingHeld();

  listed.clear();
  // Cut to 16 bits, 0x116D0 would become 0x16D0 and list all three programmers. An empty result is
  // still a success, so the answer is 1; only the missing callback below gives 0.
  EXPECT_EQ(transport.list(0x116D0, kProduct, &Collect, &listed), 1);
  EXPECT_THAT(listed, ::testing::IsEmpty()) << "ids wider than 16 bits name no device";
  EXPECT_EQ(transport.list(kVendor, kProduct, nullptr, nullptr), 0);
}

// The listing runs its own enumeration while a handle is in use, so it must free that list without
// closing the handle or ending hidapi.
TEST_F(StandinTest, ListingWhileAProgrammerIsOpenLeavesItOpen) {
  bench_.Write({kA, kB});
  const RealTransport transport;
  ASSERT_EQ(transport.device(kVendor, kProduct), 1);
  std::vector<std::string> listed;
  EXPECT_EQ(transport.list(kVendor, kProduct, &Collect, &listed), 1);
  EXPECT_THAT(listed, ElementsAre("SN-A /hid/a", "SN-B /hid/b"));
  // A hid_exit at the end of the listing would have cleared this flag under the open device.
  EXPECT_TRUE(standin::Observed().started);
  EXPECT_EQ(standin::Observed().open_devices, 1);
  const Report request = Command(0x65);
  EXPECT_EQ(transport.write(request.data(), kReportSize), 1);
  transport.disconnect();
  ExpectNothingHeld();
}

}  // namespace
}  // namespace flashet::test
