// Fuse and lock bytes of every shipped device that has fuse bytes, through the instruction
// patterns of its own description: what the chip holds after a write, and what a read gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/link.h"
#include "platform/hex_text.h"
#include "tests/chip/virtual_chip.h"

namespace flashet::test {
namespace {

constexpr std::array<const char*, 3> kFuseByteNames = {"low", "high", "extended"};
constexpr uint8_t kUntouched = 0xA5;

std::vector<std::string> DevicesWithFuses() {
  std::vector<std::string> names;
  for (const std::string& name : DeviceNames(ShippedDevicesFile())) {
    if (FindDeviceByName(name) && GetFuseByteCount() > 0) names.push_back(name);
  }
  return names;
}

uint8_t ParseHex(const std::string& text) {
  return static_cast<uint8_t>(std::stoul(text, nullptr, 16));
}

std::vector<uint8_t> ParseHexList(const std::string& text) {
  std::istringstream words(text);
  std::vector<uint8_t> bytes;
  std::string word;
  while (words >> word) bytes.push_back(ParseHex(word));
  return bytes;
}

// What a real AVR holds after `value` went out through a normalised WRITE pattern: its last
// eight characters, "1" a fixed one, "i"/"I" the value's bit; a bit the pattern does not carry
// has no cell on the chip and reads 1.
uint8_t HeldByChip(const std::string& pattern, uint8_t value) {
  uint8_t held = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const char character = pattern.at(static_cast<size_t>(24 + bit));
    const auto mask = static_cast<uint8_t>(0x80 >> bit);
    const bool carried = character == 'i' || character == 'I';
    if (character == '1' || !carried || (value & mask) != 0) held = static_cast<uint8_t>(held | mask);
  }
  return held;
}

// The lock bits the current device's fields describe; a device that describes none has all eight.
uint8_t DescribedLockBits() {
  uint8_t bits = 0;
  for (int field = 0; field < GetLockFieldCount(); ++field) {
    bits = static_cast<uint8_t>(bits | GetLockFieldMask(field));
  }
  return bits == 0 ? 0xFF : bits;
}

class FuseRoundTripTest : public VirtualChipTest,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(FuseRoundTripTest, FuseAndLockBytesRoundTripThroughTheDevicesPatterns) {
  UseDevice(GetParam());
  const auto count = static_cast<size_t>(GetFuseByteCount());
  ASSERT_GE(count, 1U);
  ASSERT_LE(count, 3U);
  FusePatterns patterns;
  GetFuseWritePatterns(patterns);

  const std::vector<uint8_t> factory = ParseHexList(chip().Show("fuses"));
  ASSERT_EQ(factory.size(), count);
  // Each byte with the bits of its first changeable field turned over: a value the chip does not
  // hold yet, and one the fuse job does not refuse for a protected field.
  std::array<uint8_t, 3> values = {0x12, 0x34, 0x56};
  std::vector<uint8_t> expected;
  std::vector<LoggedMessage> write_lines;
  for (size_t k = 0; k < count; ++k) {
    const int fuse_byte = static_cast<int>(k) + 1;
    int field = 0;
    while (!IsFuseFieldEnabled(fuse_byte, field)) ++field;
    values[k] = static_cast<uint8_t>(factory[k] ^ GetFuseFieldMask(fuse_byte, field));
    expected.push_back(HeldByChip(patterns[k], values[k]));
    write_lines.push_back({std::string("Writing fuse byte (") + kFuseByteNames[k] + "): 0x" +
                               HexByte(values[k]) + ".",
                           2, 1});
  }

  chip().StartTrace();
  ASSERT_TRUE(WriteFuseBytes(values[0], values[1], values[2], true));
  // The present bytes are read before they are judged, then written.
  EXPECT_EQ(chip().CountRequests(CMD_SPI_INSTRUCTION), 2 * static_cast<int>(count));
  EXPECT_EQ(ParseHexList(chip().Show("fuses")), expected);
  const std::vector<LoggedMessage>& messages = Messages();
  ASSERT_EQ(messages.size(), count + 3);
  EXPECT_EQ(std::vector<LoggedMessage>(messages.begin() + 2, messages.end() - 1), write_lines);

  const uint8_t factory_lock = ParseHex(chip().Show("lock"));
  log_.clear();
  {
    // Read back and lock within one frame: the operations also serve a caller's open link.
    const OwnLinkFrame frame(true);
    ASSERT_TRUE(frame.ok());
    std::array<uint8_t, 3> read = {kUntouched, kUntouched, kUntouched};
    ASSERT_TRUE(ReadFuseBytes(read[0], read[1], read[2], false));
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(read[k], k < count ? expected[k] : kUntouched) << kFuseByteNames[k];
    }
    for (size_t k = 0; k < count; ++k) {
      EXPECT_EQ(Messages().at(2 + k),
                (LoggedMessage{std::string("Fuse byte (") + kFuseByteNames[k] + ") read: 0x" +
                                   HexByte(expected[k]) + ".",
                               2, 1}));
    }
    ASSERT_TRUE(WriteLockByte(0xFC, false));
    uint8_t lock = 0;
    ASSERT_TRUE(ReadLockByte(lock, false));
    // The chip holds what was written; lock bits the device lacks have no cell and read 1.
    EXPECT_EQ(lock, (factory_lock & 0xFC) | static_cast<uint8_t>(~DescribedLockBits()));
  }
  EXPECT_EQ(ParseHex(chip().Show("lock")), factory_lock & 0xFC);
}

INSTANTIATE_TEST_SUITE_P(ShippedDevices, FuseRoundTripTest,
                         ::testing::ValuesIn(DevicesWithFuses()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

}  // namespace
}  // namespace flashet::test
