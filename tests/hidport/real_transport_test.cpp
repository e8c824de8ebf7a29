// The real HID transport on a machine without the programmer: what it exports, and that every
// call without a device fails cleanly, leaves the caller's buffer alone and holds nothing.
// (Under AddressSanitizer the process exit also checks that nothing leaked.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/dynlib.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "transport/hidport_abi.h"

namespace flashet::test {
namespace {

std::string TransportPath() { return RealLibPath() + "hidport/hidport.so"; }

class RealTransportTest : public ::testing::Test {
 protected:
  DynamicLibrary library_{TransportPath()};
  CUSBDeviceFunction device_ = library_.ResolveAs<CUSBDeviceFunction>("CUSBDevice");
  CUSBWriteFunction write_ = library_.ResolveAs<CUSBWriteFunction>("CUSBWrite");
  CUSBReadFunction read_ = library_.ResolveAs<CUSBReadFunction>("CUSBRead");
  CUSBDisconnectFunction disconnect_ = library_.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect");
};

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  const ProcessResult nm = RunProcess("nm", {"-D", "--defined-only", path}, {});
  std::set<std::string> symbols;
  for (const std::string& line : SplitLines(nm.out)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols.insert(name);
  }
  return symbols;
}

TEST(RealTransportExports, OnlyTheFourEntryPointsAndTheListingAreVisible) {
  EXPECT_THAT(DefinedDynamicSymbols(TransportPath()),
              ::testing::UnorderedElementsAre("CUSBDevice", "CUSBDisconnect", "CUSBRead", "CUSBWrite",
                                              "CUSBList"));
}

// No programmer is attached here; ids wider than 16 bits must not match anything either (a
// truncating comparison would turn 0x116D0 into the programmer's vendor id), and 0, which
// hidapi's search treats as "any", must not open the first HID device it meets.
TEST_F(RealTransportTest, FindsNothingAndHoldsNothing) {
  const std::array<std::array<uint32_t, 2>, 5> ids = {{{0x16D0, 0x0026},
                                                       {0x116D0, 0x0026},
                                                       {0x16D0, 0x10026},
                                                       {0xFFFFFFFF, 0xFFFFFFFF},
                                                       {0, 0}}};
  for (const auto& [vendor, product] : ids) {
    SCOPED_TRACE(::testing::Message() << std::hex << vendor << ":" << product);
    EXPECT_EQ(device_(vendor, product), 0);
    std::array<uint8_t, kReportSize> report{};
    report[1] = 0x65;
    EXPECT_EQ(write_(report.data(), kReportSize), 0) << "no device is open after a failed search";
  }
}

TEST_F(RealTransportTest, WriteAndReadWithoutADeviceFailAndLeaveTheBufferAlone) {
  for (int round = 0; round < 2; ++round) {  // before any search, and after one that failed
    std::array<uint8_t, kReportSize> buffer{};
    buffer.fill(0xA5);
    const std::array<uint8_t, kReportSize> before = buffer;
    EXPECT_EQ(write_(buffer.data(), kReportSize), 0);
    EXPECT_EQ(read_(buffer.data(), kReportSize), 0);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(read_(nullptr, kReportSize), 0);
    EXPECT_EQ(write_(nullptr, kReportSize), 0);
    EXPECT_EQ(read_(buffer.data(), -1), 0);
    EXPECT_EQ(buffer, before);
    device_(0x16D0, 0x0026);
  }
}

TEST_F(RealTransportTest, DisconnectIsSafeAtAnyTimeAndTwice) {
  disconnect_();
  disconnect_();
  EXPECT_EQ(device_(0x16D0, 0x0026), 0);
  disconnect_();
  disconnect_();
  EXPECT_EQ(device_(0x16D0, 0x0026), 0) << "a search after disconnecting starts afresh";
}

// The core loads the transport afresh for every operation; repeated loads must not pile up.
TEST(RealTransportLoads, RepeatedLoadSearchAndReleaseLeaveNothingBehind) {
  for (int load = 0; load < 20; ++load) {
    DynamicLibrary library(TransportPath());
    const auto device = library.ResolveAs<CUSBDeviceFunction>("CUSBDevice");
    const auto disconnect = library.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect");
    ASSERT_EQ(device(0x16D0, 0x0026), 0);
    disconnect();
  }
}

}  // namespace
}  // namespace flashet::test
