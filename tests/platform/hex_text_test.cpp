// Hexadecimal text both ways: the digits every message and trace writes, and the byte a user
// types on a command line (FlashetCmd's fuse and lock values, flashet-sim's chip settings).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/hex_text.h"

namespace flashet::test {
namespace {

TEST(HexText, UpperCaseAndPaddedToTheWidthAsked) {
  struct Case {
    int64_t value;
    int min_digits;
    const char* text;
  };
  for (const Case& c : {Case{0, 1, "0"}, Case{0xA, 1, "A"}, Case{0xABCDEF, 1, "ABCDEF"},
                        Case{0x3F, 4, "003F"}, Case{0x12345, 2, "12345"}, Case{-0x1F, 4, "-001F"},
                        Case{INT64_MIN, 1, "-8000000000000000"}}) {
    EXPECT_EQ(HexText(c.value, c.min_digits), c.text) << c.value;
  }
}

TEST(HexText, AByteIsAlwaysTwoDigits) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xC3), "C3");
  EXPECT_EQ(HexByte(0xFF), "FF");
}

TEST(HexText, ParsesOneOrTwoDigitsWithOrWithoutThePrefix) {
  struct Case {
    const char* text;
    std::optional<uint8_t> value;
  };
  for (const Case& c : {Case{"0", 0x00}, Case{"f", 0x0F}, Case{"Ff", 0xFF}, Case{"0x1e", 0x1E},
                        Case{"0XE2", 0xE2}, Case{"0x7", 0x07}, Case{"00", 0x00},
                        Case{"", std::nullopt}, Case{"0x", std::nullopt}, Case{"100", std::nullopt},
                        Case{"0x100", std::nullopt}, Case{"g", std::nullopt},
                        Case{" 1", std::nullopt}, Case{"1 ", std::nullopt},
                        Case{"-1", std::nullopt}, Case{"+1", std::nullopt},
                        Case{"0x-1", std::nullopt}, Case{"x1", std::nullopt}}) {
    EXPECT_EQ(ParseHexByte(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(HexText, EveryByteReadsBackAsWritten) {
  for (int value = 0; value <= 0xFF; ++value) {
    const auto byte = static_cast<uint8_t>(value);
    EXPECT_EQ(ParseHexByte(HexByte(byte)), byte);
    EXPECT_EQ(ParseHexByte("0x" + HexByte(byte)), byte);
  }
}

}  // namespace
}  // namespace flashet::test
