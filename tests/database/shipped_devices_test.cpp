// Whole-file checks of the shipped devices.xml, read through the installed layout exactly as
// the programs find it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/integer_text.h"
#include "platform/error.h"
#include "tests/support/stage.h"

namespace flashet {
namespace {

// Parts whose silicon answers with one signature, checked against the vendor's device files.
// Identification by signature finds the first of a group in file order.
const std::vector<std::set<std::string>> kSharedSignatures = {
    {"AT90PWM1", "AT90PWM2B", "AT90PWM3B"}, {"AT90PWM216", "AT90PWM316"},
    {"AT90USB1286", "AT90USB1287"},         {"AT90USB646", "AT90USB647"},
    {"ATmega128", "ATmega128A"},            {"ATmega16", "ATmega16A"},
    {"ATmega164P", "ATmega164PA"},          {"ATmega165P", "ATmega165PA"},
    {"ATmega168", "ATmega168A"},            {"ATmega168P", "ATmega168PA"},
    {"ATmega169P", "ATmega169PA"},          {"ATmega16HVB", "ATmega16HVBrevB"},
    {"ATmega32", "ATmega32A"},              {"ATmega325", "ATmega325A"},
    {"ATmega3250", "ATmega3250A"},          {"ATmega3250P", "ATmega3250PA"},
    {"ATmega325P", "ATmega325PA"},          {"ATmega329", "ATmega329A"},
    {"ATmega3290", "ATmega3290A"},          {"ATmega3290P", "ATmega3290PA"},
    {"ATmega329P", "ATmega329PA"},          {"ATmega32HVB", "ATmega32HVBrevB"},
    {"ATmega48", "ATmega48A"},              {"ATmega48P", "ATmega48PA"},
    {"ATmega64", "ATmega64A"},              {"ATmega644", "ATmega644A"},
    {"ATmega644P", "ATmega644PA"},          {"ATmega645", "ATmega645A"},
    {"ATmega6450", "ATmega6450A"},          {"ATmega649", "ATmega649A"},
    {"ATmega6490", "ATmega6490A"},          {"ATmega8", "ATmega8A"},
    {"ATmega88", "ATmega88A"},              {"ATmega88P", "ATmega88PA"},
    {"ATtiny13", "ATtiny13A"},              {"ATtiny2313", "ATtiny2313A"},
    {"ATtiny24", "ATtiny24A"},              {"ATtiny261", "ATtiny261A"},
    {"ATtiny44", "ATtiny44A"},              {"ATtiny461", "ATtiny461A"},
    {"ATtiny84", "ATtiny84A"},              {"ATtiny861", "ATtiny861A"},
};

using Signature = std::tuple<int32_t, int32_t, int32_t>;

class ShippedDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string libpath = test::RealLibPath();
    if (!std::filesystem::exists(libpath + "AVR/devices.xml")) {
      GTEST_SKIP() << "no devices.xml staged below " << libpath;
    }
    ASSERT_EQ(setenv("FLASHET_LIBPATH", libpath.c_str(), 1), 0);
    ASSERT_TRUE(OpenMCLibrary());
    for (bool found = SelectFirstDevice(); found; found = SelectNextDevice()) {
      names_.push_back(GetDeviceName());
    }
    ASSERT_GT(names_.size(), 100u);
  }

  // Checks the fields of one byte (fuse byte n, or the lock byte for n == 0).
  static void CheckFields(const std::string& device, int n) {
    const int fields = n == 0 ? GetLockFieldCount() : GetFuseFieldCount(n);
    EXPECT_GT(fields, 0) << device << " byte " << n;
    for (int f = 0; f < fields; ++f) {
      SCOPED_TRACE(device + " byte " + std::to_string(n) + " field " + std::to_string(f));
      const std::string name = n == 0 ? GetLockFieldName(f) : GetFuseFieldName(n, f);
      EXPECT_FALSE(name.empty());
      const uint8_t mask = n == 0 ? GetLockFieldMask(f) : GetFuseFieldMask(n, f);
      EXPECT_NE(mask, 0);
      const int type = n == 0 ? GetLockFieldControlType(f) : GetFuseFieldControlType(n, f);
      if (type == kFuseCheck) {
        (void)(n == 0 ? IsLockFieldDefaultZero(f) : IsFuseFieldDefaultZero(n, f));
        continue;
      }
      const int values = n == 0 ? GetLockFieldValueCount(f) : GetFuseFieldValueCount(n, f);
      ASSERT_GT(values, 0);
      for (int i = 0; i < values; ++i) {
        const uint8_t v = n == 0 ? GetLockFieldValue(f, i) : GetFuseFieldValue(n, f, i);
        EXPECT_EQ(v & ~mask, 0) << "entry " << i << " has bits outside the mask";
        EXPECT_FALSE((n == 0 ? GetLockFieldValueText(f, i) : GetFuseFieldValueText(n, f, i)).empty());
      }
      const int index = n == 0 ? GetLockFieldDefaultIndex(f) : GetFuseFieldDefaultIndex(n, f);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, values);
    }
  }

  std::vector<std::string> names_;
};

TEST_F(ShippedDevices, EveryDeviceIsCompleteAndConsistent) {
  for (const std::string& name : names_) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FindDeviceByName(name));
    EXPECT_EQ(GetDeviceName(), name);
    const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
    const XmlElement signature = RequiredChild(device, device, "SIGNATURE");
    for (const char* byte : {"BYTE1", "BYTE2", "BYTE3"}) {
      const int32_t value = ElementInteger(RequiredChild(device, signature, byte, "SIGNATURE"));
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 255);
    }
    const uint32_t flash = GetFlashMemorySize();
    EXPECT_GT(flash, 0u);
    EXPECT_LE(flash, 0x80000u) << "larger than the image";
    EXPECT_GE(GetEEPROMMemorySize(), 0);
    if (IsFlashPaged()) {
      const int32_t page = GetFlashPageSize();
      EXPECT_GT(page, 0);
      EXPECT_EQ(page % 2, 0);
      EXPECT_EQ(flash % static_cast<uint32_t>(page), 0u);
    }
    const int fuse_bytes = GetFuseByteCount();
    EXPECT_GE(fuse_bytes, 1);
    EXPECT_LE(fuse_bytes, 3);
    FusePatterns read = {"unset", "unset", "unset"};
    FusePatterns write = read;
    GetFuseReadPatterns(read);
    GetFuseWritePatterns(write);
    for (int n = 0; n < 3; ++n) {
      const auto i = static_cast<std::size_t>(n);
      if (n < fuse_bytes) {
        EXPECT_EQ(read[i].size(), 32u) << read[i];
        EXPECT_EQ(write[i].size(), 32u) << write[i];
        EXPECT_EQ(write[i].find_first_not_of("01iI"), std::string::npos) << write[i];
        EXPECT_EQ(read[i].find_first_not_of("01"), std::string::npos) << read[i];
      } else {
        EXPECT_EQ(read[i], "unset");
      }
    }
    for (int n = 1; n <= fuse_bytes; ++n) CheckFields(name, n);
    CheckFields(name, 0);
  }
}

TEST_F(ShippedDevices, NamesAreUniqueAndFoundIgnoringCase) {
  std::set<std::string> upper;
  for (const std::string& name : names_) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_TRUE(upper.insert(key).second) << name << " appears twice";
    ASSERT_TRUE(FindDeviceByName(key)) << name;
    EXPECT_EQ(GetDeviceName(), name);
  }
}

TEST_F(ShippedDevices, SignaturesAreSharedOnlyWhereTheSiliconSharesThem) {
  std::map<Signature, std::vector<std::string>> by_signature;
  for (const std::string& name : names_) {
    ASSERT_TRUE(FindDeviceByName(name));
    const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
    const XmlElement signature = device.Child("SIGNATURE");
    by_signature[{ElementInteger(signature.Child("BYTE1")), ElementInteger(signature.Child("BYTE2")),
                  ElementInteger(signature.Child("BYTE3"))}]
        .push_back(name);
  }
  for (const auto& [signature, names] : by_signature) {
    const auto [b1, b2, b3] = signature;
    // Each signature identifies the first device that carries it.
    ASSERT_TRUE(FindDeviceBySignature(static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                                      static_cast<uint8_t>(b3)));
    EXPECT_EQ(GetDeviceName(), names.front());
    if (names.size() == 1) continue;
    const std::set<std::string> group(names.begin(), names.end());
    const bool known = std::any_of(kSharedSignatures.begin(), kSharedSignatures.end(),
                                   [&](const std::set<std::string>& shared) {
                                     return std::includes(shared.begin(), shared.end(),
                                                          group.begin(), group.end());
                                   });
    EXPECT_TRUE(known) << "unexpected shared signature: " << ::testing::PrintToString(names);
  }
}

}  // namespace
}  // namespace flashet
