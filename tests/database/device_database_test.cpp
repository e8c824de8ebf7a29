#include "core/device_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/database/database_fixture.h"

namespace flashet {
namespace {

using test::DeviceElement;
using test::DevicesXml;
using test::LoggedMessage;
using test::RecordingList;
using ::testing::ElementsAre;

// Each test runs in a process of its own, so each may load the process-wide database once.
class ProcessDatabase : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& devices) {
    ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(dir_, "devices.xml", DevicesXml(devices))));
  }
  static std::string ErrorOf(void (*call)()) {
    try {
      call();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }

  test::TempDir dir_;
};

TEST_F(ProcessDatabase, LoadsOnceAndKeepsTheFirstDocument) {
  const std::string first = test::WriteTextFile(dir_, "first.xml",
                                                DevicesXml({DeviceElement("First", "1|2|3")}));
  const std::string second = test::WriteTextFile(dir_, "second.xml",
                                                 DevicesXml({DeviceElement("Second", "1|2|3")}));
  EXPECT_FALSE(LoadDeviceFile(dir_.file("missing.xml")));
  EXPECT_THROW(GetDeviceName(), Error);
  EXPECT_FALSE(SelectFirstDevice());
  EXPECT_FALSE(FindDeviceByName("First"));
  EXPECT_FALSE(LoadDeviceFile(test::WriteTextFile(dir_, "broken.xml", "<DEVICES><DEVICE>")));
  EXPECT_TRUE(LoadDeviceFile(first));
  EXPECT_EQ(GetDeviceName(), "First");
  EXPECT_TRUE(LoadDeviceFile(second));
  EXPECT_TRUE(LoadDeviceFile(dir_.file("missing.xml")));
  EXPECT_FALSE(FindDeviceByName("Second"));
  EXPECT_TRUE(SelectFirstDevice());
  EXPECT_EQ(GetDeviceName(), "First");
}

TEST_F(ProcessDatabase, OpenMCLibraryReadsDevicesXmlBelowTheInstallDirectory) {
  std::filesystem::create_directories(dir_.path() / "AVR");
  test::WriteTextFile(dir_, "AVR/devices.xml", DevicesXml({DeviceElement("Installed", "1|2|3")}));
  ASSERT_EQ(setenv("FLASHET_LIBPATH", dir_.path().c_str(), 1), 0);
  EXPECT_TRUE(OpenMCLibrary());
  EXPECT_EQ(GetDeviceName(), "Installed");
}

TEST_F(ProcessDatabase, OpenMCLibraryWithoutTheFileIsFalse) {
  ASSERT_EQ(setenv("FLASHET_LIBPATH", dir_.path().c_str(), 1), 0);
  EXPECT_FALSE(OpenMCLibrary());
  EXPECT_FALSE(SelectFirstDevice());
}

TEST_F(ProcessDatabase, CursorWalksTheDevicesInFileOrder) {
  Load({DeviceElement("A", "1|2|3"), "<!-- not a device -->", DeviceElement("B", "1|2|4"),
        DeviceElement("C", "1|2|5")});
  std::vector<std::string> walked;
  for (bool found = SelectFirstDevice(); found; found = SelectNextDevice()) {
    walked.push_back(GetDeviceName());
  }
  EXPECT_THAT(walked, ElementsAre("A", "B", "C"));
  EXPECT_EQ(ErrorOf([] { GetDeviceName(); }), "No device selected.");
  EXPECT_FALSE(SelectNextDevice());
  EXPECT_TRUE(SelectFirstDevice());
  EXPECT_EQ(GetDeviceName(), "A");
}

TEST_F(ProcessDatabase, AFileWithoutDevicesLoadsWithNoDeviceCurrent) {
  ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(dir_, "empty.xml", "<?xml version=\"1.0\"?><X/>")));
  EXPECT_FALSE(SelectFirstDevice());
  EXPECT_FALSE(FindDeviceByName(""));
  EXPECT_EQ(ErrorOf([] { IsFlashPaged(); }), "No device selected.");
}

TEST_F(ProcessDatabase, FindByNameIgnoresCaseAndTakesTheFirst) {
  Load({DeviceElement("ATmega8", "0x1E|0x93|0x07", "<ID>1</ID>"),
        DeviceElement("ATmega8", "0x1E|0x93|0x07", "<ID>2</ID>"),
        DeviceElement("ATtiny13", "0x1E|0x90|0x07")});
  EXPECT_TRUE(FindDeviceByName("atMEGA8"));
  EXPECT_EQ(ProcessDeviceDatabase().CurrentDevice().Child("ID").Text(), "1");
  EXPECT_TRUE(FindDeviceByName("ATTINY13"));
  EXPECT_EQ(GetDeviceName(), "ATtiny13");
  EXPECT_FALSE(FindDeviceByName("ATmega8 "));
  EXPECT_EQ(ErrorOf([] { GetFlashPageSize(); }), "No device selected.");
  EXPECT_TRUE(SelectFirstDevice());
  EXPECT_EQ(GetDeviceName(), "ATmega8");
}

TEST_F(ProcessDatabase, FindBySignatureReadsEveryIntegerNotation) {
  Load({DeviceElement("Decimal", "30|147|7"), DeviceElement("Dollar", "$1E|$94|$06"),
        DeviceElement("Prefixed", " 0x1E|0X95|x0F"), DeviceElement("TooBig", "0x11E|0x96|0x02"),
        DeviceElement("Twin", "0x1E|0x95|0x0F")});
  const test::MessageLog recorder;
  EXPECT_TRUE(FindDeviceBySignature(0x1E, 0x93, 0x07));
  EXPECT_EQ(GetDeviceName(), "Decimal");
  EXPECT_TRUE(FindDeviceBySignature(0x1E, 0x94, 0x06));
  EXPECT_EQ(GetDeviceName(), "Dollar");
  EXPECT_TRUE(FindDeviceBySignature(0x1E, 0x95, 0x0F));
  EXPECT_EQ(GetDeviceName(), "Prefixed");
  EXPECT_FALSE(FindDeviceBySignature(0x1E, 0x96, 0x02));
  EXPECT_EQ(ErrorOf([] { GetDeviceName(); }), "No device selected.");
  EXPECT_THAT(
      recorder.messages(),
      ElementsAre(
          LoggedMessage{"Device with signature 0x1E 0x93 0x07 recognized as Decimal.", 2, 1},
          LoggedMessage{"Device with signature 0x1E 0x94 0x06 recognized as Dollar.", 2, 1},
          LoggedMessage{"Device with signature 0x1E 0x95 0x0F recognized as Prefixed.", 2, 1},
          LoggedMessage{"Device with signature 1E 96 02 not known.", 1, 1}));
}

TEST_F(ProcessDatabase, FindBySignatureComparesTheBytesInOrder) {
  Load({DeviceElement("Only", "0x1E|0x93|0x07")});
  const test::MessageLog recorder;
  EXPECT_FALSE(FindDeviceBySignature(0x07, 0x93, 0x1E));
  EXPECT_FALSE(FindDeviceBySignature(0x1E, 0x07, 0x93));
  EXPECT_FALSE(FindDeviceBySignature(0x00, 0xFF, 0xA5));
  EXPECT_THAT(recorder.messages(),
              ElementsAre(LoggedMessage{"Device with signature 07 93 1E not known.", 1, 1},
                          LoggedMessage{"Device with signature 1E 07 93 not known.", 1, 1},
                          LoggedMessage{"Device with signature 00 FF A5 not known.", 1, 1}));
}

TEST_F(ProcessDatabase, ABrokenSignatureStopsTheSearchWithTheConversionError) {
  Load({DeviceElement("Broken", "0x1E|0x9G|0x07"), DeviceElement("Good", "0x1E|0x93|0x07")});
  const test::MessageLog recorder;
  EXPECT_EQ(ErrorOf([] { FindDeviceBySignature(0x1E, 0x93, 0x07); }),
            "'0x9G' is not a valid integer value");
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_EQ(ErrorOf([] { GetDeviceName(); }), "No device selected.");
  // The comparison stops at the first differing byte, before the broken one.
  EXPECT_FALSE(FindDeviceBySignature(0x00, 0x93, 0x07));
}

TEST_F(ProcessDatabase, AMissingSignatureIsAnErrorNamingTheDevice) {
  Load({"<DEVICE><NAME>Bare</NAME><SIGNATURE><BYTE1>0x1E</BYTE1></SIGNATURE></DEVICE>"});
  EXPECT_EQ(ErrorOf([] { FindDeviceBySignature(0x1E, 0x93, 0x07); }),
            "Device description of Bare has no SIGNATURE/BYTE2 element.");
}

TEST_F(ProcessDatabase, AccessorsReadTheCurrentDevice) {
  Load({"<DEVICE><NAME> ATtiny13 </NAME><FLASH_PAGED>0</FLASH_PAGED>"
        "<FLASH_PAGE_SIZE>$20</FLASH_PAGE_SIZE><FLASH_MEMORY_SIZE>1024</FLASH_MEMORY_SIZE>"
        "<EEPROM_MEMORY_SIZE>0x40</EEPROM_MEMORY_SIZE></DEVICE>",
        "<DEVICE><NAME>Big</NAME><FLASH_PAGED>1</FLASH_PAGED><POLL_RDY>0</POLL_RDY>"
        "<FLASH_PAGE_SIZE>256</FLASH_PAGE_SIZE><FLASH_MEMORY_SIZE>262144</FLASH_MEMORY_SIZE>"
        "<EEPROM_MEMORY_SIZE>4096</EEPROM_MEMORY_SIZE></DEVICE>"});
  EXPECT_EQ(GetDeviceName(), "ATtiny13");
  EXPECT_FALSE(IsFlashPaged());
  EXPECT_EQ(GetFlashPageSize(), 32);
  EXPECT_EQ(GetFlashMemorySize(), 1024u);
  EXPECT_EQ(GetEEPROMMemorySize(), 64);
  EXPECT_FALSE(HasPollReady());
  ASSERT_TRUE(SelectNextDevice());
  EXPECT_EQ(GetDeviceName(), "Big");
  EXPECT_TRUE(IsFlashPaged());
  EXPECT_EQ(GetFlashPageSize(), 256);
  EXPECT_EQ(GetFlashMemorySize(), 262144u);
  EXPECT_EQ(GetEEPROMMemorySize(), 4096);
  EXPECT_TRUE(HasPollReady());
}

struct PagedCase {
  const char* element;
  bool paged;
};

void PrintTo(const PagedCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.element));
}

class FlashPaged : public ProcessDatabase, public ::testing::WithParamInterface<PagedCase> {};

TEST_P(FlashPaged, OnlyTheTextOneMeansPaged) {
  Load({std::string("<DEVICE><NAME>D</NAME>") + GetParam().element + "</DEVICE>"});
  EXPECT_EQ(IsFlashPaged(), GetParam().paged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlashPaged,
    ::testing::Values(PagedCase{"<FLASH_PAGED>1</FLASH_PAGED>", true},
                      PagedCase{"<FLASH_PAGED> 1\r\n</FLASH_PAGED>", true},
                      PagedCase{"<FLASH_PAGED>0</FLASH_PAGED>", false},
                      PagedCase{"<FLASH_PAGED>01</FLASH_PAGED>", false},
                      PagedCase{"<FLASH_PAGED>true</FLASH_PAGED>", false},
                      PagedCase{"<FLASH_PAGED/>", false}));

struct MissingCase {
  const char* device;
  bool (*call)();
  const char* error;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.error; }

class BrokenDevice : public ProcessDatabase, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(BrokenDevice, AccessorsRaiseAnOrderlyError) {
  Load({GetParam().device});
  try {
    GetParam().call();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Elements, BrokenDevice,
    ::testing::Values(
        MissingCase{"<DEVICE/>", [] { return !GetDeviceName().empty(); },
                    "Device description of device 1 has no NAME element."},
        MissingCase{"<DEVICE><NAME>X</NAME></DEVICE>", [] { return IsFlashPaged(); },
                    "Device description of X has no FLASH_PAGED element."},
        MissingCase{"<DEVICE><NAME>X</NAME></DEVICE>", [] { return GetFlashPageSize() > 0; },
                    "Device description of X has no FLASH_PAGE_SIZE element."},
        MissingCase{"<DEVICE><NAME>X</NAME></DEVICE>", [] { return GetFlashMemorySize() > 0; },
                    "Device description of X has no FLASH_MEMORY_SIZE element."},
        MissingCase{"<DEVICE><NAME>X</NAME></DEVICE>", [] { return GetEEPROMMemorySize() > 0; },
                    "Device description of X has no EEPROM_MEMORY_SIZE element."},
        MissingCase{"<DEVICE><NAME>X</NAME><FLASH_MEMORY_SIZE>-1</FLASH_MEMORY_SIZE></DEVICE>",
                    [] { return GetFlashMemorySize() > 0; },
                    "Device description of X has a negative FLASH_MEMORY_SIZE."},
        MissingCase{"<DEVICE><NAME>X</NAME><EEPROM_MEMORY_SIZE>1k</EEPROM_MEMORY_SIZE></DEVICE>",
                    [] { return GetEEPROMMemorySize() > 0; }, "'1k' is not a valid integer value"},
        MissingCase{"<DEVICE><NAME>X</NAME><FLASH_PAGE_SIZE></FLASH_PAGE_SIZE></DEVICE>",
                    [] { return GetFlashPageSize() > 0; }, "'' is not a valid integer value"}));

TEST_F(ProcessDatabase, FillDeviceListAppendsEveryDeviceThenSelectsTheFirst) {
  Load({DeviceElement("Zeta", "1|2|3"), DeviceElement("", "1|2|4"),
        "<DEVICE><FUSEBITS><LOW><F><NAME>CKSEL</NAME></F></LOW></FUSEBITS><NAME>Late</NAME>"
        "</DEVICE>",
        DeviceElement("Alpha", "1|2|5")});
  ASSERT_TRUE(FindDeviceByName("Alpha"));
  RecordingList list;
  FillDeviceList(list);
  // NAME is taken depth-first, so a NAME after FUSEBITS loses to the first fuse field's name.
  EXPECT_THAT(list.events, ElementsAre("append:Zeta", "append:", "append:CKSEL", "append:Alpha",
                                       "select-first", "repaint"));
  EXPECT_EQ(GetDeviceName(), "Zeta");
}

TEST_F(ProcessDatabase, FillDeviceListOnAnEmptyFileSelectsNothing) {
  ASSERT_TRUE(LoadDeviceFile(test::WriteTextFile(dir_, "empty.xml", "<DEVICES>\r\n</DEVICES>")));
  RecordingList list;
  FillDeviceList(list);
  EXPECT_THAT(list.events, ElementsAre("repaint"));
  EXPECT_FALSE(ProcessDeviceDatabase().HasCurrentDevice());
}

TEST(OwnDatabase, InstancesAreIndependentOfTheProcessWideOne) {
  const test::TempDir dir;
  DeviceDatabase database;
  EXPECT_FALSE(database.IsLoaded());
  ASSERT_TRUE(database.LoadDeviceFile(
      test::WriteTextFile(dir, "d.xml", DevicesXml({DeviceElement("Own", "1|2|3")}))));
  EXPECT_EQ(database.DeviceName(), "Own");
  EXPECT_FALSE(ProcessDeviceDatabase().IsLoaded());
  EXPECT_THROW(GetDeviceName(), Error);
}

}  // namespace
}  // namespace flashet
