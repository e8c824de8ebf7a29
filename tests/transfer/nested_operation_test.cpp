// One operation at a time: an operation that a window's pumped event (or a host's callback)
// starts while a transfer holds the programmer is refused with one clear line and false, and
// the running transfer goes on to write everything, instead of losing its transport half-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/chip.h"
#include "core/hooks.h"
#include "core/link.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::Contains;

// Runs `nested` once, from the first pump call, and keeps its result.
class NestingPump : public MessagePump {
 public:
  explicit NestingPump(std::function<bool()> nested) : nested_(std::move(nested)) {}
  void ProcessMessages() override {
    if (ran_) return;
    ran_ = true;
    result_ = nested_();
  }
  bool ran() const { return ran_; }
  bool result() const { return result_; }

 private:
  std::function<bool()> nested_;
  bool ran_ = false;
  bool result_ = true;
};

struct NestedCase {
  const char* name;
  std::function<bool()> run;
};

void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

class NestedOperationTest : public VirtualChipTest,
                            public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedOperationTest, IsRefusedAndTheRunningWriteCompletes) {
  UseDevice("ATmega328P");
  TVTXHexFile image;
  FillImage(image, 4096, 7);
  NestingPump pump(GetParam().run);
  TransferHooks hooks;
  hooks.pump = &pump;

  EXPECT_TRUE(WriteFlashMemory(image, true, hooks));
  ASSERT_TRUE(pump.ran());
  EXPECT_FALSE(pump.result());
  EXPECT_THAT(Messages(), Contains(LoggedMessage{kProgrammerBusyMessage, 1, 1}));
  EXPECT_THAT(Texts(), ::testing::Not(Contains("Programmer not found!")));

  TVTXHexFile flash;
  chip().DumpFlash(flash);
  int64_t address = -1;
  EXPECT_TRUE(flash.CompareWith(image, address)) << "the write broke off at 0x" << std::hex
                                                 << address;
  // And once the write is over, the programmer is free again.
  EXPECT_TRUE(SetSPIClock(3));
}

INSTANTIATE_TEST_SUITE_P(
    FromAPumpCallback, NestedOperationTest,
    ::testing::Values(
        NestedCase{"SetSPIClock", [] { return SetSPIClock(2); }},
        NestedCase{"ReadSignature",
                   [] {
                     Signature signature{};
                     return ReadSignature(signature);
                   }},
        NestedCase{"EraseChip", [] { return EraseChip(true); }},
        NestedCase{"ReadFirmwareVersion",
                   [] {
                     uint8_t major = 0;
                     uint8_t minor = 0;
                     return ReadFirmwareVersion(major, minor);
                   }},
        NestedCase{"ReadEEPROMMemory",
                   [] {
                     TVTXHexFile eeprom;
                     return ReadEEPROMMemory(eeprom, 0);
                   }},
        NestedCase{"OpenProgrammer",
                   [] { return OpenProgrammer(kProgrammerProductId, kProgrammerVendorId); }}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace flashet::test
