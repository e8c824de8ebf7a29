#include "core/fuse_definitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/device_database.h"
#include "platform/error.h"
#include "tests/database/database_fixture.h"

namespace flashet {
namespace {

constexpr const char* kReadLow = "0101 0000 0000 0000 xxxx xxxx oooo oooo";
constexpr const char* kWriteLow = "1010 1100 1010 0000 xxxx xxxx iiii iiii";
constexpr const char* kReadHigh = "0101 1000 0000 1000 xxxx xxxx oooo oooo";
constexpr const char* kWriteHigh = "1010 1100 1010 1000 xxxx xxxx IIII IIII";

// Two fuse bytes (low with a COMBO, a CHECK and a disabled field; high with one CHECK) and a
// lock byte; "Bare" has neither FUSEBITS nor fields.
std::string TwoFuseDevice() {
  return std::string("<DEVICE><NAME>Two</NAME><FUSEBITS>") + "<LOW READ=\"" + kReadLow +
         "\" WRITE=\"" + kWriteLow + "\" DEFAULT=\"0xE1\">" +
         "<F><NAME>CKSEL</NAME><CONTROL_TYPE>COMBO</CONTROL_TYPE><MASK>0x0F</MASK><VALUES>"
         "<E V=\"0x00\" TEXT=\"Ext. clock\"/><E V=\"0x01\" TEXT=\"Int. RC 1 MHz\"/>"
         "<E V=\"$02\" TEXT=\"Int. RC 2 MHz &amp; more\"/><E V=\"0x01\" TEXT=\"Duplicate\"/>"
         "</VALUES></F>"
         "<F><NAME>CKDIV8</NAME><CONTROL_TYPE>CHECK</CONTROL_TYPE><MASK>0x80</MASK></F>"
         "<F><NAME>SUT</NAME><CONTROL_TYPE>COMBO</CONTROL_TYPE><MASK>0x30</MASK><DISABLED/>"
         "<VALUES><E V=\"0x00\" TEXT=\"0\"/><E V=\"0x10\" TEXT=\"1\"/><E V=\"0x20\" TEXT=\"2\"/>"
         "</VALUES></F></LOW>" +
         "<HIGH READ=\"" + kReadHigh + "\" WRITE=\"" + kWriteHigh + "\" DEFAULT=\"0x7F\">" +
         "<F><NAME>RSTDISBL</NAME><CONTROL_TYPE>CHECK</CONTROL_TYPE><MASK>0x80</MASK></F>"
         "<F><NAME>lower</NAME><CONTROL_TYPE>check</CONTROL_TYPE><MASK>0x100</MASK></F></HIGH>"
         "</FUSEBITS><LOCKBITS DEFAULT=\"0xFC\">"
         "<F><NAME>LB</NAME><CONTROL_TYPE>COMBO</CONTROL_TYPE><MASK>0x03</MASK><VALUES>"
         "<E V=\"3\" TEXT=\"No lock\"/><E V=\"2\" TEXT=\"Write lock\"/><E V=\"0\" TEXT=\"Full lock\"/>"
         "</VALUES></F>"
         "<F><NAME>BLB01</NAME><CONTROL_TYPE>CHECK</CONTROL_TYPE><MASK>0x04</MASK></F>"
         "</LOCKBITS></DEVICE>";
}

class FuseDefinitions : public ::testing::Test {
 protected:
  void SetUp() override { Load({TwoFuseDevice(), "<DEVICE><NAME>Bare</NAME><LOCKBITS/></DEVICE>"}); }
  void Load(const std::vector<std::string>& devices) {
    ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(dir_, "d.xml", test::DevicesXml(devices))));
  }
  static std::string ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }
  test::TempDir dir_;
};

TEST_F(FuseDefinitions, CountsBytesFieldsAndValues) {
  EXPECT_EQ(GetFuseByteCount(), 2);
  EXPECT_EQ(GetFuseFieldCount(1), 3);
  EXPECT_EQ(GetFuseFieldCount(2), 2);
  EXPECT_EQ(GetFuseFieldCount(3), 0);
  EXPECT_EQ(GetFuseFieldValueCount(1, 0), 4);
  EXPECT_EQ(GetFuseFieldValueCount(1, 1), 0);
  EXPECT_EQ(GetLockFieldCount(), 2);
  EXPECT_EQ(GetLockFieldValueCount(0), 3);
  ASSERT_TRUE(FindDeviceByName("Bare"));
  EXPECT_EQ(GetFuseByteCount(), 0);
  EXPECT_EQ(GetFuseFieldCount(1), 0);
  EXPECT_EQ(GetFuseFieldCount(2), 0);
  EXPECT_EQ(GetLockFieldCount(), 0);
}

TEST_F(FuseDefinitions, ReadsTheFieldsOfEachByte) {
  EXPECT_EQ(GetFuseFieldName(1, 0), "CKSEL");
  EXPECT_EQ(GetFuseFieldName(1, 2), "SUT");
  EXPECT_EQ(GetFuseFieldName(2, 0), "RSTDISBL");
  EXPECT_EQ(GetFuseFieldControlType(1, 0), kFuseCombo);
  EXPECT_EQ(GetFuseFieldControlType(1, 1), kFuseCheck);
  EXPECT_TRUE(IsFuseFieldEnabled(1, 0));
  EXPECT_FALSE(IsFuseFieldEnabled(1, 2));
  EXPECT_EQ(GetFuseFieldMask(1, 0), 0x0F);
  EXPECT_EQ(GetFuseFieldMask(2, 1), 0x00);  // 0x100: the low eight bits
  EXPECT_EQ(GetFuseFieldValue(1, 0, 2), 0x02);
  EXPECT_EQ(GetFuseFieldValueText(1, 0, 2), "Int. RC 2 MHz &amp; more");
  EXPECT_EQ(GetFuseFieldValue(1, 2, 2), 0x20);
  EXPECT_EQ(GetLockFieldName(1), "BLB01");
  EXPECT_EQ(GetLockFieldControlType(0), kFuseCombo);
  EXPECT_EQ(GetLockFieldMask(0), 0x03);
  EXPECT_EQ(GetLockFieldValue(0, 1), 2);
  EXPECT_EQ(GetLockFieldValueText(0, 2), "Full lock");
}

TEST_F(FuseDefinitions, DefaultsComeFromTheByteDefault) {
  // LOW DEFAULT 0xE1: CKSEL 0x01 is the first entry 0x01, CKDIV8 (0x80) unprogrammed, SUT 0x20.
  EXPECT_EQ(GetFuseFieldDefaultIndex(1, 0), 1);
  EXPECT_FALSE(IsFuseFieldDefaultZero(1, 1));
  EXPECT_EQ(GetFuseFieldDefaultIndex(1, 2), 2);
  // HIGH DEFAULT 0x7F: RSTDISBL (0x80) programmed, so checked.
  EXPECT_TRUE(IsFuseFieldDefaultZero(2, 0));
  // LOCKBITS DEFAULT 0xFC: LB 0 is "Full lock", BLB01 (0x04) unprogrammed.
  EXPECT_EQ(GetLockFieldDefaultIndex(0), 2);
  EXPECT_FALSE(IsLockFieldDefaultZero(1));
}

TEST(FuseDefaults, ADefaultWithoutItsValueIsAnError) {
  const test::TempDir dir;
  ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(
      dir, "odd.xml",
      test::DevicesXml(
          {"<DEVICE><NAME>Odd</NAME><FUSEBITS><LOW READ='' WRITE='' DEFAULT='0xE4'>"
           "<F><NAME>CKSEL</NAME><CONTROL_TYPE>COMBO</CONTROL_TYPE><MASK>0x0F</MASK><VALUES>"
           "<E V='0x00' TEXT='a'/><E V='0x01' TEXT='b'/><E V='0x02' TEXT='c'/></VALUES></F>"
           "<F><NAME>NoValues</NAME><CONTROL_TYPE>COMBO</CONTROL_TYPE><MASK>0x0F</MASK></F>"
           "</LOW></FUSEBITS><LOCKBITS DEFAULT='0xFF'><F><NAME>L</NAME><CONTROL_TYPE>COMBO"
           "</CONTROL_TYPE><MASK>3</MASK><VALUES><E V='0' TEXT='locked'/></VALUES></F>"
           "</LOCKBITS></DEVICE>"}))));
  const std::string no_match = "Default value of fuse byte has not corresponding value of some bit.";
  for (const auto& call : std::vector<std::function<void()>>{
           [] { GetFuseFieldDefaultIndex(1, 0); }, [] { GetFuseFieldDefaultIndex(1, 1); },
           [] { GetLockFieldDefaultIndex(0); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), no_match);
    }
  }
}

TEST_F(FuseDefinitions, ControlTypesOtherThanComboAndCheckAreInternalErrors) {
  EXPECT_EQ(ErrorOf([] { GetFuseFieldControlType(2, 1); }), "Internal error!");
}

TEST_F(FuseDefinitions, IndexesBeyondTheDescriptionAreErrors) {
  EXPECT_EQ(ErrorOf([] { GetFuseFieldName(3, 0); }), "Device description of Two has no fuse byte 3.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldName(0, 0); }), "Device description of Two has no fuse byte 0.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldCount(0); }), "Device description of Two has no fuse byte 0.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldMask(1, 3); }),
            "Device description of Two has no field 3 in FUSEBITS/LOW.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldMask(1, -1); }),
            "Device description of Two has no field -1 in FUSEBITS/LOW.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldValue(1, 0, 4); }),
            "Device description of Two has no value entry 4 in FUSEBITS/LOW/F/VALUES.");
  EXPECT_EQ(ErrorOf([] { GetFuseFieldValueText(1, 1, 0); }),
            "Device description of Two has no value entry 0 in FUSEBITS/LOW/F/VALUES.");
  EXPECT_EQ(ErrorOf([] { GetLockFieldValue(1, 0); }),
            "Device description of Two has no value entry 0 in LOCKBITS/F/VALUES.");
  EXPECT_EQ(ErrorOf([] { GetLockFieldName(2); }),
            "Device description of Two has no field 2 in LOCKBITS.");
  ASSERT_TRUE(FindDeviceByName("Bare"));
  EXPECT_EQ(ErrorOf([] { GetFuseFieldName(1, 0); }), "Device description of Bare has no fuse byte 1.");
  ASSERT_FALSE(FindDeviceByName("None"));
  EXPECT_EQ(ErrorOf([] { GetFuseByteCount(); }), "No device selected.");
  EXPECT_EQ(ErrorOf([] { GetLockFieldCount(); }), "No device selected.");
}

TEST(FuseInstructionPattern, NormalisesToBitCharacters) {
  const struct {
    const char* pattern;
    const char* normalised;
  } cases[] = {
      {"0101 0000 0000 0000 xxxx xxxx oooo oooo", "01010000000000000000000000000000"},
      {"1010 1100 1010 0000 xxxx xxxx iiii IIII", "101011001010000000000000iiiiIIII"},
      {"0101.0000--0000.1000--XXXX.XXXX--OOOO.OOOO", "01010000000010000000000000000000"},
      {"a1b2c0", "10"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeInstructionPattern(c.pattern), c.normalised) << c.pattern;
}

TEST_F(FuseDefinitions, PatternsOfEachFuseByteInOrder) {
  FusePatterns read = {"keep0", "keep1", "keep2"};
  GetFuseReadPatterns(read);
  EXPECT_EQ(read[0], NormalizeInstructionPattern(kReadLow));
  EXPECT_EQ(read[1], NormalizeInstructionPattern(kReadHigh));
  EXPECT_EQ(read[2], "keep2");
  FusePatterns write = {"keep0", "keep1", "keep2"};
  GetFuseWritePatterns(write);
  EXPECT_EQ(write[0], "101011001010000000000000iiiiiiii");
  EXPECT_EQ(write[1], "101011001010100000000000IIIIIIII");
  EXPECT_EQ(write[2], "keep2");
  ASSERT_TRUE(FindDeviceByName("Bare"));
  FusePatterns untouched = {"a", "b", "c"};
  GetFuseReadPatterns(untouched);
  GetFuseWritePatterns(untouched, FusePatternErrorForm::kLibrary);
  EXPECT_EQ(untouched, (FusePatterns{"a", "b", "c"}));
}

struct PatternErrorCase {
  const char* label;
  const char* fusebits;
  const char* read_error;
  const char* write_window_error;
};

void PrintTo(const PatternErrorCase& c, std::ostream* os) { *os << c.label; }

class BrokenPatterns : public FuseDefinitions,
                       public ::testing::WithParamInterface<PatternErrorCase> {
 protected:
  void SetUp() override {
    Load({std::string("<DEVICE><NAME>Bad</NAME><FUSEBITS>") + GetParam().fusebits +
          "</FUSEBITS><LOCKBITS/></DEVICE>"});
  }
};

TEST_P(BrokenPatterns, RaiseTheInstructionDefinitionErrorAndLeaveTheArray) {
  FusePatterns patterns = {"a", "b", "c"};
  EXPECT_EQ(ErrorOf([&] { GetFuseReadPatterns(patterns); }), GetParam().read_error);
  EXPECT_EQ(ErrorOf([&] { GetFuseWritePatterns(patterns); }), GetParam().write_window_error);
  EXPECT_EQ(ErrorOf([&] { GetFuseWritePatterns(patterns, FusePatternErrorForm::kLibrary); }),
            "Write fuse instruction definition for Bad invalid!");
  EXPECT_EQ(patterns, (FusePatterns{"a", "b", "c"}));
}

#define PATTERN_32 "0000 0000 0000 0000 0000 0000 0000 0000"
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPatterns,
    ::testing::Values(
        PatternErrorCase{"missing WRITE", "<LOW WRITE='" PATTERN_32 "'/><HIGH READ='" PATTERN_32 "'/>",
                         "Read fuse instruction definition for Bad invalid!",
                         "Write fuse instruction definition for Bad invalid! Device description "
                         "of Bad has no WRITE attribute in FUSEBITS/HIGH."},
        PatternErrorCase{"short pattern", "<LOW READ='0101' WRITE='1010'/>",
                         "Read fuse instruction definition for Bad invalid!",
                         "Write fuse instruction definition for Bad invalid! Device description "
                         "of Bad has a WRITE pattern of 4 bits in FUSEBITS/LOW; 32 are needed."},
        PatternErrorCase{"four fuse bytes", "<A READ='" PATTERN_32 "' WRITE='" PATTERN_32 "'/><B READ='" PATTERN_32
                         "' WRITE='" PATTERN_32 "'/><C READ='" PATTERN_32 "' WRITE='" PATTERN_32
                         "'/><D READ='" PATTERN_32 "' WRITE='" PATTERN_32 "'/>",
                         "Read fuse instruction definition for Bad invalid!",
                         "Write fuse instruction definition for Bad invalid! Device description "
                         "of Bad has more than three fuse bytes."}));
#undef PATTERN_32

TEST(FuseFieldErrors, NameTheMissingElementOrTheBadNumber) {
  const test::TempDir dir;
  ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(
      dir, "broken.xml",
      test::DevicesXml({"<DEVICE><NAME>Broken</NAME><FUSEBITS><LOW>"
                        "<F><CONTROL_TYPE>CHECK</CONTROL_TYPE><MASK>0x8O</MASK></F>"
                        "<F><NAME>NoType</NAME><VALUES><E TEXT='no V'/></VALUES></F>"
                        "</LOW></FUSEBITS></DEVICE>"}))));
  const struct {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[] { GetFuseFieldName(1, 0); }, "Device description of Broken has no FUSEBITS/LOW/F/NAME element."},
      {[] { GetFuseFieldMask(1, 0); }, "'0x8O' is not a valid integer value"},
      {[] { IsFuseFieldDefaultZero(1, 0); },
       "Device description of Broken has no DEFAULT attribute in FUSEBITS/LOW."},
      {[] { GetFuseFieldControlType(1, 1); },
       "Device description of Broken has no FUSEBITS/LOW/F/CONTROL_TYPE element."},
      {[] { GetFuseFieldValue(1, 1, 0); },
       "Device description of Broken has no V attribute in FUSEBITS/LOW/F/VALUES/E."},
      {[] { GetFuseFieldValueText(1, 0, 0); },
       "Device description of Broken has no value entry 0 in FUSEBITS/LOW/F/VALUES."},
      {[] { GetLockFieldCount(); }, "Device description of Broken has no LOCKBITS element."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error, expected: " << c.error;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
}

}  // namespace
}  // namespace flashet
