// What a fuse or lock value means to the device's fields, and which values are refused: the
// reading every front end shares (FlashetCmd's --fuses, --lock and --read-config today).
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config_byte_fields.h"
#include "core/device_database.h"
#include "core/fuse_definitions.h"

namespace flashet {
namespace {

class ConfigByteFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadDeviceFile(FLASHET_CONFIG_DEVICES));
    ASSERT_TRUE(FindDeviceByName("TESTCONFIG"));
  }
};

const ConfigFieldReading& Field(const std::vector<ConfigFieldReading>& fields,
                                const std::string& name) {
  for (const ConfigFieldReading& field : fields) {
    if (field.name == name) return field;
  }
  throw std::runtime_error("no field " + name);
}

TEST_F(ConfigByteFieldsTest, EachFieldGetsItsBitsItsOptionAndWhetherItChanged) {
  const std::vector<ConfigFieldReading> low = ReadConfigByteFields(1, 0x00);
  ASSERT_EQ(low.size(), 2u);
  EXPECT_EQ(low[0].name, "CKOUT");
  EXPECT_EQ(low[0].text, "Programmed");
  EXPECT_TRUE(low[0].changed());  // the factory leaves CKOUT unprogrammed (0x62)
  EXPECT_EQ(low[1].value, 0x00);
  EXPECT_EQ(low[1].text, "Ext. Clock");
  EXPECT_EQ(low[1].entry, 1);
  EXPECT_EQ(low[1].factory, 0x22);

  // The first entry that lists a value names it, as the editor's list selects it.
  const ConfigFieldReading listed_twice = ReadConfigByteFields(1, 0xE2)[1];
  EXPECT_EQ(listed_twice.entry, 0);
  EXPECT_EQ(listed_twice.text, "Int. RC Osc.");
  EXPECT_FALSE(listed_twice.changed());

  const std::vector<ConfigFieldReading> high = ReadConfigByteFields(2, 0xD9);
  EXPECT_FALSE(Field(high, "SPIEN").changeable);
  EXPECT_TRUE(Field(high, "WDTON_PAIR").changeable);
  EXPECT_EQ(Field(high, "BOOTSZ").text, "2048 words");
  EXPECT_FALSE(Field(high, "BOOTSZ").changeable);
}

TEST_F(ConfigByteFieldsTest, ASwitchOfTwoBitsIsListedOnlyAllOnOrAllOff) {
  struct Case {
    uint8_t value;
    bool listed;
    const char* text;
  };
  for (const Case& c : {Case{0xC7, true, "Programmed"}, Case{0xDF, true, "Unprogrammed"},
                        Case{0xCF, false, "Not listed"}, Case{0xD7, false, "Not listed"}}) {
    const ConfigFieldReading pair = Field(ReadConfigByteFields(2, c.value), "WDTON_PAIR");
    EXPECT_EQ(pair.listed, c.listed) << int{c.value};
    EXPECT_EQ(pair.text, c.text) << int{c.value};
  }
}

struct RefusalCase {
  const char* name;
  int config_byte;
  uint8_t value;
  std::optional<std::string> refusal;
};

class ConfigByteRefusalTest : public ConfigByteFieldsTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConfigByteRefusalTest, RefusesProtectedChangesFirstThenUnlistedOptions) {
  EXPECT_EQ(ConfigByteRefusal(GetParam().config_byte, GetParam().value), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConfigByteRefusalTest,
    ::testing::Values(
        RefusalCase{"FactoryLow", 1, 0x62, std::nullopt},
        RefusalCase{"OtherListedLow", 1, 0x80, std::nullopt},
        // Bit 7 of the low byte belongs to no field: it is neither judged nor refused.
        RefusalCase{"UnownedBit", 1, 0x22, std::nullopt},
        RefusalCase{"UnlistedOption", 1, 0x7F,
                    "Value 0x3F for fuse bit SUT_CKSEL is invalid!"},
        RefusalCase{"FactoryHigh", 2, 0xD9, std::nullopt},
        RefusalCase{"ChangeableSwitch", 2, 0xC1, std::nullopt},
        RefusalCase{"ResetDisabled", 2, 0x59,
                    "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be "
                    "changed!"},
        RefusalCase{"SerialProgrammingOff", 2, 0xF9,
                    "Fuse byte (high) 0xF9 would change fuse bit SPIEN, which must not be "
                    "changed!"},
        // A protected list: another listed option is still a change.
        RefusalCase{"ProtectedList", 2, 0xDF,
                    "Fuse byte (high) 0xDF would change fuse bit BOOTSZ, which must not be "
                    "changed!"},
        // Both wrong: the protection is named, it is the one that locks the programmer out.
        RefusalCase{"ProtectedBeforeUnlisted", 2, 0xF1,
                    "Fuse byte (high) 0xF1 would change fuse bit SPIEN, which must not be "
                    "changed!"},
        RefusalCase{"HalfASwitch", 2, 0xD1, "Value 0x10 for fuse bit WDTON_PAIR is invalid!"},
        RefusalCase{"ListedLock", kLockByte, 0xFC, std::nullopt},
        RefusalCase{"UnlistedLock", kLockByte, 0xFE, "Value 0x02 for fuse bit LB is invalid!"}),
    [](const ::testing::TestParamInfo<RefusalCase>& case_info) { return std::string(case_info.param.name); });

TEST_F(ConfigByteFieldsTest, FieldBitsAreWhatTheFieldsOwnOrTheWholeByteWithoutFields) {
  EXPECT_EQ(ConfigByteFieldBits(1), 0x7F);
  EXPECT_EQ(ConfigByteFieldBits(2), 0xBE);
  EXPECT_EQ(ConfigByteFieldBits(kLockByte), 0x03);
  EXPECT_EQ(ConfigByteFieldBits(3), 0xFF);  // a byte the device lacks
  EXPECT_TRUE(ReadConfigByteFields(3, 0x00).empty());
  EXPECT_EQ(ConfigByteName(3), "fuse byte (extended)");
  EXPECT_EQ(ConfigByteName(kLockByte), "lock byte");
}

TEST_F(ConfigByteFieldsTest, ADeviceWithoutFusesOrLockFieldsRefusesNothing) {
  ASSERT_TRUE(FindDeviceByName("TESTNOFUSES"));
  EXPECT_EQ(GetFuseByteCount(), 0);
  EXPECT_EQ(ConfigByteRefusal(1, 0x00), std::nullopt);
  EXPECT_EQ(ConfigByteRefusal(kLockByte, 0x00), std::nullopt);
  EXPECT_EQ(ConfigByteFieldBits(kLockByte), 0xFF);
}

}  // namespace
}  // namespace flashet
