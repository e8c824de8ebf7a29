// The toolbar pictures installed beside the plug-in: 16 x 16 Windows bitmaps at 24 bits per
// pixel; 208 is 207 with a red arrow added.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/stage.h"

namespace flashet::test {
namespace {

std::string ReadPicture(int number) {
  std::ifstream file(RealLibPath() + "plugin/" + std::to_string(number) + ".bmp", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::uint32_t Little(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// Pixels whose red clearly dominates (blue, green, red order in the file).
int RedPixels(const std::string& bytes) {
  int count = 0;
  for (std::size_t at = Little(bytes, 10, 4); at + 2 < bytes.size(); at += 3) {
    const auto blue = static_cast<unsigned char>(bytes[at]);
    const auto green = static_cast<unsigned char>(bytes[at + 1]);
    const auto red = static_cast<unsigned char>(bytes[at + 2]);
    if (red > 0xC0 && green < 0x40 && blue < 0x40) ++count;
  }
  return count;
}

TEST(ToolbarBitmaps, AreSixteenBySixteenAtTwentyFourBits) {
  for (const int number : {207, 208}) {
    const std::string bytes = ReadPicture(number);
    ASSERT_GE(bytes.size(), 54u) << number;
    EXPECT_EQ(bytes.substr(0, 2), "BM") << number;
    EXPECT_EQ(Little(bytes, 2, 4), bytes.size()) << number;
    EXPECT_EQ(Little(bytes, 18, 4), 16u) << number;  // width
    EXPECT_EQ(Little(bytes, 22, 4), 16u) << number;  // height
    EXPECT_EQ(Little(bytes, 28, 2), 24u) << number;  // bits per pixel
    EXPECT_EQ(Little(bytes, 30, 4), 0u) << number;   // uncompressed
    EXPECT_EQ(bytes.size(), Little(bytes, 10, 4) + 16u * 16u * 3u) << number;
  }
}

TEST(ToolbarBitmaps, WriteFlashShowsTheMarkWithARedArrow) {
  const std::string mark = ReadPicture(207);
  const std::string with_arrow = ReadPicture(208);
  EXPECT_EQ(RedPixels(mark), 0);
  EXPECT_GT(RedPixels(with_arrow), 8);
  EXPECT_NE(mark, with_arrow);
}

}  // namespace
}  // namespace flashet::test
