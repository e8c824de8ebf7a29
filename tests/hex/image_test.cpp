// The image as a buffer: erased reads, growth of the size, refusal of stores outside it, the
// strict limit of WriteValue and the comparison that tolerates an erased surplus.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace {

using flashet::TVTXHexFile;

constexpr int64_t kCapacity = TVTXHexFile::ImageCapacity;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(HexImage, FreshImageIsEmptyAndErasedEverywhere) {
  TVTXHexFile image;
  EXPECT_EQ(image.GetSize(), 0);
  for (const int64_t address : {kMin, int64_t{-1}, int64_t{0}, int64_t{1234}, kCapacity - 1,
                                kCapacity, kMax}) {
    EXPECT_EQ(image.GetByte(address), 0xFF) << address;
  }
}

TEST(HexImage, SetByteGrowsSizeAndLeavesTheGapErased) {
  TVTXHexFile image;
  image.SetByte(0x5A, 10);
  EXPECT_EQ(image.GetSize(), 11);
  for (int64_t address = 0; address < 10; ++address) EXPECT_EQ(image.GetByte(address), 0xFF);
  EXPECT_EQ(image.GetByte(10), 0x5A);
  image.SetByte(0x00, 3);  // below the size: the size stays
  EXPECT_EQ(image.GetSize(), 11);
  EXPECT_EQ(image.GetByte(3), 0x00);
  image.SetByte(0x77, kCapacity - 1);
  EXPECT_EQ(image.GetSize(), kCapacity);
  EXPECT_EQ(image.GetByte(kCapacity - 1), 0x77);
}

TEST(HexImage, ClearErasesEverythingStored) {
  TVTXHexFile image;
  const std::vector<uint8_t> bytes(300, 0x00);
  image.WriteBytes(bytes.data(), 300, 0x40000);
  image.Clear();
  EXPECT_EQ(image.GetSize(), 0);
  image.SetByte(0x01, 0x40000 + 299);  // the surplus must not come back once the size grows
  for (int64_t address = 0x40000; address < 0x40000 + 299; ++address) {
    ASSERT_EQ(image.GetByte(address), 0xFF) << address;
  }
}

// Stores that reach outside the image are refused before anything is stored.
struct OutsideStore {
  int64_t start;
  int64_t count;
};

void PrintTo(const OutsideStore& store, std::ostream* out) {
  *out << store.count << " at " << store.start;
}


class HexImageOutside : public testing::TestWithParam<OutsideStore> {};

TEST_P(HexImageOutside, WriteBytesRefusesAndStoresNothing) {
  const OutsideStore store = GetParam();
  TVTXHexFile image;
  image.SetByte(0x11, 5);
  const std::vector<uint8_t> bytes(static_cast<size_t>(store.count), 0x00);
  EXPECT_THROW(image.WriteBytes(bytes.data(), store.count, store.start), flashet::Error);
  EXPECT_EQ(image.GetSize(), 6);
  for (int64_t address = 0; address < 5; ++address) ASSERT_EQ(image.GetByte(address), 0xFF);
  image.SetByte(0xFF, kCapacity - 1);  // makes the end of the buffer readable
  for (int64_t address = kCapacity - 64; address < kCapacity; ++address) {
    ASSERT_EQ(image.GetByte(address), 0xFF) << address;
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, HexImageOutside,
                         testing::Values(OutsideStore{kCapacity, 1}, OutsideStore{kCapacity - 1, 2},
                                         OutsideStore{kCapacity - 3, 4}, OutsideStore{-1, 1},
                                         OutsideStore{-2, 4}, OutsideStore{kMax - 1, 1},
                                         OutsideStore{kMin, 8}, OutsideStore{kCapacity - 60, 64}));

// Below its limit, a value that leaves the image is refused like any other store.
TEST(HexImage, WriteValueOutsideTheImageIsRefused) {
  for (const OutsideStore store : {OutsideStore{kCapacity, 1}, OutsideStore{kCapacity - 1, 2},
                                   OutsideStore{kCapacity - 3, 4}, OutsideStore{-2, 4},
                                   OutsideStore{kMin, 8}}) {
    TVTXHexFile image;
    EXPECT_THROW(image.WriteValue(store.start, 0x0102030405060708u,
                                  static_cast<int>(store.count), kCapacity + 100),
                 flashet::Error)
        << store.start;
    EXPECT_EQ(image.GetSize(), 0);
    image.SetByte(0xFF, kCapacity - 1);
    for (const int64_t address : {int64_t{0}, int64_t{1}, kCapacity - 3, kCapacity - 2}) {
      EXPECT_EQ(image.GetByte(address), 0xFF) << address;
    }
  }
}

TEST(HexImage, SetByteOutsideIsRefusedWithTheAddress) {
  TVTXHexFile image;
  try {
    image.SetByte(0x00, kCapacity);
    FAIL() << "no error";
  } catch (const flashet::Error& error) {
    EXPECT_STREQ(error.what(),
                 "Out of range. Address 0x80000 lies outside the image (0x00 to 0x7FFFF).");
  }
  EXPECT_THROW(image.SetByte(0x00, -1), flashet::Error);
  EXPECT_EQ(image.GetSize(), 0);
}

TEST(HexImage, WriteBytesUpToTheLastAddressIsAccepted) {
  TVTXHexFile image;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  image.WriteBytes(bytes.data(), 4, kCapacity - 4);
  EXPECT_EQ(image.GetSize(), kCapacity);
  EXPECT_EQ(image.GetByte(kCapacity - 4), 1);
  EXPECT_EQ(image.GetByte(kCapacity - 1), 4);
  image.WriteBytes(bytes.data(), 0, kCapacity + 100);  // nothing to store, nothing to refuse
  EXPECT_EQ(image.GetSize(), kCapacity);
}

// ReadBytes must agree with GetByte wherever the window lies, also partly outside the image.
TEST(HexImage, ReadBytesAgreesWithGetByteForEveryWindow) {
  TVTXHexFile image;
  const std::vector<uint8_t> bytes = {0x10, 0x20, 0x30, 0x40, 0x50};
  image.WriteBytes(bytes.data(), 5, 100);
  image.SetByte(0x99, kCapacity - 2);
  const struct {
    int64_t start;
    int64_t count;
  } windows[] = {{0, 120}, {98, 4}, {103, 10}, {105, 7}, {-3, 8}, {kCapacity - 4, 8}, {kMin, 3},
                 {kMax - 2, 3}, {100, 5}};
  for (const auto& window : windows) {
    std::vector<uint8_t> buffer(static_cast<size_t>(window.count), 0x00);
    EXPECT_EQ(image.ReadBytes(window.count, buffer.data(), window.start), window.count);
    for (int64_t i = 0; i < window.count; ++i) {
      const int64_t address = window.start + i;  // stays representable for these windows
      ASSERT_EQ(buffer[static_cast<size_t>(i)], image.GetByte(address))
          << "window at " << window.start << ", byte " << i;
    }
  }
  std::vector<uint8_t> inside(5);
  image.ReadBytes(5, inside.data(), 100);
  EXPECT_EQ(inside, bytes);
}

struct ValueCase {
  int64_t address;
  uint64_t value;
  int count;
  int64_t limit;
  std::vector<uint8_t> expected;  // empty: nothing is stored
};

void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << c.count << " bytes at " << c.address << " below " << c.limit;
}


class HexImageWriteValue : public testing::TestWithParam<ValueCase> {};

TEST_P(HexImageWriteValue, StoresLeastSignificantFirstStrictlyBelowTheLimit) {
  const ValueCase c = GetParam();
  TVTXHexFile image;
  image.WriteValue(c.address, c.value, c.count, c.limit);
  if (c.expected.empty()) {
    EXPECT_EQ(image.GetSize(), 0);
    return;
  }
  EXPECT_EQ(image.GetSize(), c.address + static_cast<int64_t>(c.expected.size()));
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(image.GetByte(c.address + static_cast<int64_t>(i)), c.expected[i]) << i;
  }
  EXPECT_EQ(image.GetByte(c.address - 1), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexImageWriteValue,
    testing::Values(ValueCase{510, 0x1234, 2, 512, {}},                 // would end on the last byte
                    ValueCase{509, 0x1234, 2, 512, {0x34, 0x12}},       //
                    ValueCase{0x10, 0x1234ABCD, 4, 512, {0xCD, 0xAB, 0x34, 0x12}},
                    ValueCase{0x1FB, 0x1234ABCD, 4, 512, {0xCD, 0xAB, 0x34, 0x12}},
                    ValueCase{0x1FC, 0x1234ABCD, 4, 512, {}},
                    ValueCase{0x20, 0xFFFF1234, 2, 512, {0x34, 0x12}},  // only the low bytes
                    ValueCase{7, 0x0102030405060708u, 10, 100,
                              {8, 7, 6, 5, 4, 3, 2, 1, 0, 0}},           // zeros above the value
                    ValueCase{0, 0x55, 0, 512, {}}, ValueCase{0, 0x55, -3, 512, {}},
                    ValueCase{kMax - 1, 0x55, 4, kMax, {}},              // end not representable
                    ValueCase{kCapacity - 4, 0xA1B2C3D4, 4, kMax,
                              {0xD4, 0xC3, 0xB2, 0xA1}}));

struct CompareCase {
  const char* name;
  int64_t size_a;
  int64_t size_b;
  std::vector<std::pair<int64_t, uint8_t>> changes_b;  // bytes of B that differ from A
  bool equal;
  int64_t first_difference;
};

void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }


class HexImageCompare : public testing::TestWithParam<CompareCase> {};

// A holds 0x00, 0x01, ... up to its size; B the same up to its own size, then the changes.
TEST_P(HexImageCompare, FindsTheFirstDifferenceInEitherDirection) {
  const CompareCase c = GetParam();
  TVTXHexFile a;
  TVTXHexFile b;
  for (int64_t address = 0; address < c.size_a; ++address) {
    a.SetByte(static_cast<uint8_t>(address), address);
  }
  for (int64_t address = 0; address < std::min(c.size_a, c.size_b); ++address) {
    b.SetByte(static_cast<uint8_t>(address), address);
  }
  for (int64_t address = c.size_a; address < c.size_b; ++address) b.SetByte(0xFF, address);
  for (const auto& [address, value] : c.changes_b) b.SetByte(value, address);

  for (const bool forward : {true, false}) {
    int64_t address = -42;
    const bool equal = forward ? a.CompareWith(b, address) : b.CompareWith(a, address);
    EXPECT_EQ(equal, c.equal) << (forward ? "a with b" : "b with a");
    EXPECT_EQ(address, c.equal ? -42 : c.first_difference) << (forward ? "a with b" : "b with a");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexImageCompare,
    testing::Values(CompareCase{"BothEmpty", 0, 0, {}, true, 0},
                    CompareCase{"SameData", 100, 100, {}, true, 0},
                    CompareCase{"ErasedSurplus", 100, 120, {}, true, 0},
                    CompareCase{"ProgrammedSurplus", 100, 120, {{110, 0x00}}, false, 110},
                    CompareCase{"FirstByte", 100, 100, {{0, 0x80}}, false, 0},
                    CompareCase{"FirstOfTwo", 5000, 5000, {{4097, 0}, {4500, 0}}, false, 4097},
                    CompareCase{"LastAddress", kCapacity, kCapacity, {{kCapacity - 1, 0}}, false,
                                kCapacity - 1},
                    CompareCase{"EmptyAgainstErased", 0, 70000, {}, true, 0},
                    CompareCase{"EmptyAgainstData", 0, 70000, {{65537, 0x7F}}, false, 65537}),
    [](const testing::TestParamInfo<CompareCase>& param_info) { return param_info.param.name; });

}  // namespace
