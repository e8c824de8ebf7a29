#include "core/project_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "platform/error.h"
#include "tests/database/database_fixture.h"

namespace flashet {
namespace {

using test::ReadFile;

ProjectSettings SampleSettings() {
  ProjectSettings settings;
  settings.device_name = "ATmega8";
  settings.fuse_low = 225;
  settings.fuse_high = 217;
  settings.fuse_extended = 255;
  settings.lock = 63;
  settings.flash_file = "/home/me/R&D/blink.hex";
  settings.eeprom_file = "C:\\eeprom & data.hex";
  settings.isp_clock = -1;
  settings.serial_number = 1000;
  settings.serial_number_address = 16;
  settings.serial_number_length = 4;
  settings.serial_number_enabled = true;
  settings.serial_number_in_flash = false;
  return settings;
}

void ExpectSameSettings(const ProjectSettings& actual, const ProjectSettings& expected) {
  EXPECT_EQ(actual.device_name, expected.device_name);
  EXPECT_EQ(actual.fuse_low, expected.fuse_low);
  EXPECT_EQ(actual.fuse_high, expected.fuse_high);
  EXPECT_EQ(actual.fuse_extended, expected.fuse_extended);
  EXPECT_EQ(actual.lock, expected.lock);
  EXPECT_EQ(actual.flash_file, expected.flash_file);
  EXPECT_EQ(actual.eeprom_file, expected.eeprom_file);
  EXPECT_EQ(actual.isp_clock, expected.isp_clock);
  EXPECT_EQ(actual.serial_number, expected.serial_number);
  EXPECT_EQ(actual.serial_number_address, expected.serial_number_address);
  EXPECT_EQ(actual.serial_number_length, expected.serial_number_length);
  EXPECT_EQ(actual.serial_number_enabled, expected.serial_number_enabled);
  EXPECT_EQ(actual.serial_number_in_flash, expected.serial_number_in_flash);
}

// A project file in the saved layout, with the given lines between <avrset> and </avrset>.
std::string ProjectText(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<avrset>\r\n" + inner + "</avrset>";
}

constexpr const char* kRequiredLines =
    "  <devicename>ATtiny13</devicename>\r\n  <flashfn>f.hex</flashfn>\r\n"
    "  <eepromfn>e.hex</eepromfn>\r\n  <fusebits>\r\n    <b0>$6A</b0>\r\n    <b1>0xFF</b1>\r\n"
    "    <b2>511</b2>\r\n  </fusebits>\r\n  <lockbits>0x3F</lockbits>\r\n";

TEST(ProjectFile, SavesTheFixedLayoutByteForByte) {
  const test::TempDir dir;
  const std::string path = dir.file("p.avp");
  SaveProjectFile(path, SampleSettings());
  EXPECT_EQ(ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<avrset>\r\n"
            "  <devicename>ATmega8</devicename>\r\n"
            "  <flashfn>/home/me/R&D/blink.hex</flashfn>\r\n"
            "  <eepromfn>C:\\eeprom & data.hex</eepromfn>\r\n"
            "  <fusebits>\r\n"
            "    <b0>225</b0>\r\n"
            "    <b1>217</b1>\r\n"
            "    <b2>255</b2>\r\n"
            "  </fusebits>\r\n"
            "  <lockbits>63</lockbits>\r\n"
            "  <ispfreq>-1</ispfreq>\r\n"
            "  <sn>1000</sn>\r\n"
            "  <snaddr>16</snaddr>\r\n"
            "  <snlength>4</snlength>\r\n"
            "  <snenable>1</snenable>\r\n"
            "  <snstore>2</snstore>\r\n"
            "</avrset>");
}

TEST(ProjectFile, ReadsBackWhatItSaved) {
  const test::TempDir dir;
  ProjectSettings flash_setup = SampleSettings();
  flash_setup.serial_number_enabled = false;
  flash_setup.serial_number_in_flash = true;
  flash_setup.serial_number = -2147483647 - 1;
  flash_setup.isp_clock = 6;
  flash_setup.fuse_low = 0;
  for (const ProjectSettings& saved : {SampleSettings(), flash_setup}) {
    const std::string path = dir.file("round.avp");
    SaveProjectFile(path, saved);
    ProjectSettings loaded;
    EXPECT_TRUE(LoadProjectFile(path, loaded));
    ExpectSameSettings(loaded, saved);
  }
}

TEST(ProjectFile, MissingOptionalItemsKeepTheCallersValues) {
  const test::TempDir dir;
  const std::string path = test::WriteTextFile(dir, "old.avp", ProjectText(kRequiredLines));
  ProjectSettings settings;
  settings.isp_clock = 5;
  settings.serial_number = 77;
  settings.serial_number_address = 8;
  settings.serial_number_length = 3;
  settings.serial_number_enabled = true;
  settings.serial_number_in_flash = true;
  ASSERT_TRUE(LoadProjectFile(path, settings));
  EXPECT_EQ(settings.device_name, "ATtiny13");
  EXPECT_EQ(settings.fuse_low, 0x6A);
  EXPECT_EQ(settings.fuse_high, 0xFF);
  EXPECT_EQ(settings.fuse_extended, 0xFF);  // 511: the low eight bits
  EXPECT_EQ(settings.lock, 0x3F);
  EXPECT_EQ(settings.flash_file, "f.hex");
  EXPECT_EQ(settings.eeprom_file, "e.hex");
  EXPECT_EQ(settings.isp_clock, 5);
  EXPECT_EQ(settings.serial_number, 77);
  EXPECT_EQ(settings.serial_number_address, 8);
  EXPECT_EQ(settings.serial_number_length, 3);
  // Missing snenable and snstore mean: disabled, in EEPROM.
  EXPECT_FALSE(settings.serial_number_enabled);
  EXPECT_FALSE(settings.serial_number_in_flash);
}

struct OptionalCase {
  const char* lines;
  int32_t isp_clock;
  int32_t serial_number;
  bool enabled;
  bool in_flash;
};

void PrintTo(const OptionalCase& c, std::ostream* os) { *os << c.lines; }

class OptionalItems : public ::testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalItems, FallBackAsDescribed) {
  const test::TempDir dir;
  const std::string path =
      test::WriteTextFile(dir, "p.avp", ProjectText(std::string(kRequiredLines) + GetParam().lines));
  ProjectSettings settings;
  settings.isp_clock = 4;
  settings.serial_number = 99;
  ASSERT_TRUE(LoadProjectFile(path, settings));
  EXPECT_EQ(settings.isp_clock, GetParam().isp_clock);
  EXPECT_EQ(settings.serial_number, GetParam().serial_number);
  EXPECT_EQ(settings.serial_number_enabled, GetParam().enabled);
  EXPECT_EQ(settings.serial_number_in_flash, GetParam().in_flash);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OptionalItems,
    ::testing::Values(
        OptionalCase{"<ispfreq>2</ispfreq><sn>$10</sn><snenable>1</snenable><snstore>1</snstore>",
                     2, 16, true, true},
        OptionalCase{"<ispfreq>fast</ispfreq><sn>many</sn><snenable>0</snenable>"
                     "<snstore>2</snstore>",
                     1, 0, false, false},
        OptionalCase{"<snenable>TRUE</snenable><snstore>store</snstore>", 4, 99, true, true},
        OptionalCase{"<snenable>yes</snenable><snstore>0x01</snstore>", 4, 99, false, true},
        OptionalCase{"<snenable>-3</snenable><snstore>-1</snstore>", 4, 99, true, false},
        OptionalCase{"<snenable/><snstore/>", 4, 99, false, true}));

struct RequiredCase {
  const char* missing;  // the element removed (or broken) in the file
  const char* inner;
  bool lock_read;
  bool flash_read;
};

void PrintTo(const RequiredCase& c, std::ostream* os) { *os << "without " << c.missing; }

class RequiredItems : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredItems, FailAndKeepTheItemsReadSoFar) {
  const test::TempDir dir;
  const std::string path = test::WriteTextFile(dir, "p.avp", ProjectText(GetParam().inner));
  ProjectSettings settings;
  settings.device_name = "caller";
  settings.lock = 1;
  settings.flash_file = "caller.hex";
  settings.eeprom_file = "caller.eep";
  EXPECT_FALSE(LoadProjectFile(path, settings)) << GetParam().missing;
  EXPECT_EQ(settings.lock, GetParam().lock_read ? 0x3F : 1) << GetParam().missing;
  EXPECT_EQ(settings.flash_file, GetParam().flash_read ? "f.hex" : "caller.hex")
      << GetParam().missing;
  EXPECT_EQ(settings.eeprom_file, "caller.eep") << GetParam().missing;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RequiredItems,
    ::testing::Values(
        RequiredCase{"eepromfn",
                     "<devicename>D</devicename><flashfn>f.hex</flashfn><fusebits><b0>1</b0>"
                     "<b1>2</b1><b2>3</b2></fusebits><lockbits>63</lockbits>",
                     true, true},
        RequiredCase{"lockbits number",
                     "<devicename>D</devicename><flashfn>f.hex</flashfn><eepromfn>e</eepromfn>"
                     "<fusebits><b0>1</b0><b1>2</b1><b2>3</b2></fusebits><lockbits>x</lockbits>",
                     false, false},
        RequiredCase{"b2",
                     "<devicename>D</devicename><flashfn>f.hex</flashfn><eepromfn>e</eepromfn>"
                     "<fusebits><b0>1</b0><b1>2</b1></fusebits><lockbits>63</lockbits>",
                     false, false},
        RequiredCase{"fusebits",
                     "<devicename>D</devicename><flashfn>f.hex</flashfn><eepromfn>e</eepromfn>"
                     "<b0>1</b0><b1>2</b1><b2>3</b2><lockbits>63</lockbits>",
                     false, false}));

TEST(ProjectFile, EepromFileMissingStillFillsTheEarlierItems) {
  const test::TempDir dir;
  const std::string path = test::WriteTextFile(
      dir, "p.avp",
      ProjectText("<devicename>ATmega8</devicename><flashfn>f.hex</flashfn><fusebits><b0>225</b0>"
                  "<b1>217</b1><b2>255</b2></fusebits><lockbits>63</lockbits>"));
  ProjectSettings settings;
  ASSERT_FALSE(LoadProjectFile(path, settings));
  EXPECT_EQ(settings.device_name, "ATmega8");
  EXPECT_EQ(settings.fuse_low, 225);
  EXPECT_EQ(settings.fuse_high, 217);
  EXPECT_EQ(settings.fuse_extended, 255);
}

TEST(ProjectFile, UnreadableFilesGiveFalseAndChangeNothing) {
  const test::TempDir dir;
  const ProjectSettings before = SampleSettings();
  for (const std::string& path :
       {dir.file("missing.avp"), test::WriteTextFile(dir, "cut.avp", "<avrset><devicename>"),
        test::WriteTextFile(dir, "empty.avp", "")}) {
    ProjectSettings settings = before;
    EXPECT_FALSE(LoadProjectFile(path, settings)) << path;
    ExpectSameSettings(settings, before);
  }
}

TEST(ProjectFile, TextsThatCouldNotBeReadBackAreRefusedAndTheOldFileStays) {
  const test::TempDir dir;
  const std::string path = dir.file("keep.avp");
  SaveProjectFile(path, SampleSettings());
  const std::string saved = ReadFile(path);
  ProjectSettings bad = SampleSettings();
  bad.flash_file = "a<b.hex";
  try {
    SaveProjectFile(path, bad);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "The flash file name contains \"<\", which a project file cannot hold.");
  }
  EXPECT_EQ(ReadFile(path), saved);
}

TEST(ProjectFile, AWriteThatFailsMidwayKeepsTheOldProject) {
  const test::TempDir dir;
  const std::string path = dir.file("keep.avp");
  ProjectSettings old_settings = SampleSettings();
  SaveProjectFile(path, old_settings);
  const std::string saved = ReadFile(path);
  // A file size limit makes the disk "full" part of the way through the new contents.
  ASSERT_NE(signal(SIGXFSZ, SIG_IGN), SIG_ERR);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit full{100, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  ProjectSettings longer = SampleSettings();
  longer.flash_file = std::string(300, 'f');
  EXPECT_THROW(SaveProjectFile(path, longer), Error);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_EQ(ReadFile(path), saved);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
  ProjectSettings loaded;
  EXPECT_TRUE(LoadProjectFile(path, loaded));
  ExpectSameSettings(loaded, old_settings);
}

TEST(ProjectFile, SavingIntoAMissingFolderRaisesTheFileSystemError) {
  const test::TempDir dir;
  EXPECT_THROW(SaveProjectFile(dir.file("no/such/folder/p.avp"), SampleSettings()), Error);
}

}  // namespace
}  // namespace flashet
