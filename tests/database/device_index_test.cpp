// The index beside devices.xml: a database loaded through it answers exactly as one that parsed
// the whole file, an index that does not match its file is never used, and a file that could
// not be served from an index gets none.
#include "core/device_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_database.h"
#include "core/indexed_device_file.h"
#include "platform/error.h"
#include "tests/database/database_fixture.h"
#include "tests/support/stage.h"

namespace flashet {
namespace {

using test::DeviceElement;
using test::DevicesXml;
using test::ReadFile;
using test::RecordingList;

// Everything the core can read of an element: names, texts, the attributes it uses, in order.
std::string Dump(XmlElement element) {
  std::string dump = "<" + std::string(element.Name());
  for (const char* attribute : {"READ", "WRITE", "DEFAULT", "V", "TEXT"}) {
    if (const auto value = element.Attribute(attribute)) dump += " " + std::string(attribute) + "=" + *value;
  }
  dump += ">" + element.Text();
  for (XmlElement child = element.FirstChild(); child; child = child.NextSibling()) {
    dump += Dump(child);
  }
  return dump + "</>";
}

// Everything a database answers about a file: the walk, the device list, every search.
std::vector<std::string> Answers(DeviceDatabase& database, const std::vector<std::string>& names,
                                 const std::vector<std::vector<uint8_t>>& signatures) {
  std::vector<std::string> answers;
  for (bool found = database.SelectFirstDevice(); found; found = database.SelectNextDevice()) {
    answers.push_back(Dump(database.CurrentDevice()));
  }
  answers.push_back(database.HasCurrentDevice() ? "current" : "none");
  RecordingList list;
  database.FillDeviceList(list);
  answers.insert(answers.end(), list.events.begin(), list.events.end());
  answers.push_back(database.HasCurrentDevice() ? database.DeviceName() : "none");
  for (const std::string& name : names) {
    answers.push_back(name + (database.FindDeviceByName(name) ? " -> " + Dump(database.CurrentDevice())
                                                               : " not found"));
  }
  const test::MessageLog log;
  for (const std::vector<uint8_t>& bytes : signatures) {
    answers.push_back(database.FindDeviceBySignature(bytes[0], bytes[1], bytes[2])
                          ? Dump(database.CurrentDevice())
                          : "not found");
  }
  for (const std::string& text : log.texts()) answers.push_back(text);
  return answers;
}

struct IndexedCase {
  const char* label;
  std::string xml;
};

void PrintTo(const IndexedCase& c, std::ostream* os) { *os << c.label; }

class IndexedFile : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedFile, AnswersAsTheWholeFileDoes) {
  const test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "indexed");
  std::filesystem::create_directories(dir.path() / "whole");
  const std::string indexed_path = test::WriteTextFile(dir, "indexed/devices.xml", GetParam().xml);
  const std::string whole_path = test::WriteTextFile(dir, "whole/devices.xml", GetParam().xml);
  test::WriteTextFile(dir, "indexed/devices.xml.index", BuildDeviceIndex(GetParam().xml));

  DeviceDatabase indexed;
  DeviceDatabase whole;
  ASSERT_TRUE(indexed.LoadDeviceFile(indexed_path));
  ASSERT_TRUE(whole.LoadDeviceFile(whole_path));
  EXPECT_TRUE(indexed.IsIndexed());
  EXPECT_FALSE(whole.IsIndexed());
  const std::vector<std::string> names = {"atmega8", "ATtiny13", "Second", "Missing", ""};
  const std::vector<std::vector<uint8_t>> signatures = {
      {0x1E, 0x93, 0x07}, {0x1E, 0x90, 0x07}, {0x1E, 0x95, 0x0F}, {0x00, 0x00, 0x00}};
  EXPECT_EQ(Answers(indexed, names, signatures), Answers(whole, names, signatures));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IndexedFile,
    ::testing::Values(
        IndexedCase{"plain", DevicesXml({DeviceElement("ATmega8", "0x1E|0x93|0x07"),
                                         DeviceElement("ATtiny13", "30|$90|7"),
                                         DeviceElement("ATmega8", "0x1E|0x93|0x07", "<ID>2</ID>")})},
        IndexedCase{"comments, text and CDATA between and inside devices",
                    "<?xml version=\"1.0\"?>\n<!-- head --><DEVICES a=\"1\">text"
                    "<DEVICE><NAME><![CDATA[Second]]></NAME><SIGNATURE><BYTE1>0x1E</BYTE1>"
                    "<BYTE2>0x95</BYTE2><BYTE3>0x0F</BYTE3></SIGNATURE><!-- </DEVICE> --></DEVICE>"
                    "<!-- <DEVICE> -->more text\r\n\t<DEVICE >\r\n<NAME>\tATtiny13\r\n</NAME>"
                    "<SIGNATURE><BYTE1>0x1E</BYTE1><BYTE2>0x90</BYTE2><BYTE3>0x07</BYTE3>"
                    "</SIGNATURE><FUSEBITS><LOW READ=\"0101 oooo\" DEFAULT=\"0x6A\"><F><NAME>CK"
                    "</NAME><VALUES><VALUE V=\"0x01\" TEXT=\"a &amp; b\"/></VALUES></F></LOW>"
                    "</FUSEBITS></DEVICE   >\n<?pi after?><!-- tail </DEVICE> --></DEVICES>\n"
                    "<!-- after the end -->\n"},
        IndexedCase{"no devices", "<?xml version=\"1.0\"?><DEVICES>\r\n</DEVICES>"}));

struct RefusedCase {
  const char* label;
  std::string xml;
  const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, GetsNoIndex) {
  try {
    BuildDeviceIndex(GetParam().xml);
    FAIL() << "indexed";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RefusedFile,
    ::testing::Values(
        RefusedCase{"not well-formed", "<DEVICES>\n<DEVICE>\n</DEVICES>",
                    "line 3: Start-end tags mismatch"},
        RefusedCase{"empty NAME", DevicesXml({DeviceElement("", "1|2|3")}),
                    "devices.xml cannot be indexed: device 1 has an empty NAME."},
        RefusedCase{"NAME after a fuse field's NAME",
                    DevicesXml({"<DEVICE><FUSEBITS><L><F><NAME>CK</NAME></F></L></FUSEBITS>"
                                "<NAME>Late</NAME></DEVICE>"}),
                    "devices.xml cannot be indexed: Late has a NAME below another element first."},
        RefusedCase{"no NAME", DevicesXml({"<DEVICE/>"}),
                    "Device description of device 1 has no NAME element."},
        RefusedCase{"no BYTE3",
                    DevicesXml({"<DEVICE><NAME>X</NAME><SIGNATURE><BYTE1>1</BYTE1><BYTE2>2</BYTE2>"
                                "</SIGNATURE></DEVICE>"}),
                    "Device description of X has no SIGNATURE/BYTE3 element."},
        RefusedCase{"broken signature byte", DevicesXml({DeviceElement("X", "0x1E|0x9G|0x07")}),
                    "'0x9G' is not a valid integer value"}));

class StaleIndex : public ::testing::Test {
 protected:
  StaleIndex() {
    const std::string xml = DevicesXml({DeviceElement("Alpha", "1|2|3"), DeviceElement("Beta", "1|2|4")});
    path_ = test::WriteTextFile(dir_, "devices.xml", xml);
    test::WriteTextFile(dir_, "devices.xml.index", BuildDeviceIndex(xml));
  }
  void Replace(const std::string& from, const std::string& to) {
    std::string xml = ReadFile(path_);
    xml.replace(xml.find(from), from.size(), to);
    test::WriteTextFile(dir_, "devices.xml", xml);
  }

  test::TempDir dir_;
  std::string path_;
  DeviceDatabase database_;
};

TEST_F(StaleIndex, AMatchingIndexIsUsed) {
  ASSERT_TRUE(database_.LoadDeviceFile(path_));
  EXPECT_TRUE(database_.IsIndexed());
}

TEST_F(StaleIndex, AFileChangedInPlaceIsReadWhole) {
  Replace("<NAME>Beta</NAME>", "<NAME>Gama</NAME>");  // same size, other bytes
  ASSERT_TRUE(database_.LoadDeviceFile(path_));
  EXPECT_FALSE(database_.IsIndexed());
  EXPECT_TRUE(database_.FindDeviceByName("Gama"));
  EXPECT_FALSE(database_.FindDeviceByName("Beta"));
}

TEST_F(StaleIndex, ABrokenFileStaysUnreadable) {
  Replace("</DEVICE>", "</DEVICX>");
  EXPECT_FALSE(database_.LoadDeviceFile(path_));
  EXPECT_FALSE(database_.IsLoaded());
}

TEST_F(StaleIndex, AnUnreadableIndexIsIgnored) {
  const std::string index = ReadFile(dir_.file("devices.xml.index"));
  for (const std::string& broken :
       {std::string(), index.substr(0, index.size() - 1), index + "x", "x" + index,
        std::string("flashet-device-index 2\n") + std::to_string(ReadFile(path_).size()) +
            " 0\n0 0 0 0\n1\n999999 1 1 2 3 Alpha\n"}) {
    test::WriteTextFile(dir_, "devices.xml.index", broken);
    DeviceDatabase database;
    ASSERT_TRUE(database.LoadDeviceFile(path_));
    EXPECT_FALSE(database.IsIndexed()) << broken;
    EXPECT_TRUE(database.FindDeviceByName("Beta"));
  }
}

TEST(DeviceFileHash, EveryFlippedBitChangesIt) {
  const std::string text = DevicesXml({DeviceElement("ATmega8", "0x1E|0x93|0x07")});
  const uint64_t original = DeviceFileHash(text);
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      ASSERT_NE(DeviceFileHash(changed), original) << "byte " << at << " bit " << bit;
    }
  }
  EXPECT_NE(DeviceFileHash(text + " "), original);
  EXPECT_NE(DeviceFileHash(text.substr(1)), original);
}

TEST(ShippedIndex, IsCurrentAndServesEveryDeviceAsTheWholeFile) {
  const std::string xml_path = test::RealLibPath() + "AVR/devices.xml";
  if (!std::filesystem::exists(xml_path)) GTEST_SKIP() << "no devices.xml staged";
  const std::string xml = ReadFile(xml_path);
  // Each staged index is that of the file beside it (whatever stamp a restaging left it with).
  for (const std::string& path : {xml_path, test::SimLibPath() + "AVR/devices.xml"}) {
    const auto stamp = ReadDeviceFileStamp(path);
    ASSERT_TRUE(stamp) << path;
    EXPECT_EQ(RestampDeviceIndex(ReadFile(DeviceIndexPath(path)), *stamp),
              BuildDeviceIndex(xml, *stamp))
        << path;
  }

  const test::TempDir dir;
  DeviceDatabase indexed;
  DeviceDatabase whole;
  ASSERT_TRUE(indexed.LoadDeviceFile(xml_path));
  ASSERT_TRUE(whole.LoadDeviceFile(test::WriteTextFile(dir, "devices.xml", xml)));
  ASSERT_TRUE(indexed.IsIndexed());
  ASSERT_FALSE(whole.IsIndexed());
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> signatures;
  for (bool found = whole.SelectFirstDevice(); found; found = whole.SelectNextDevice()) {
    names.push_back(whole.DeviceName());
    const XmlElement signature = whole.CurrentDevice().Child("SIGNATURE");
    std::vector<uint8_t> bytes;
    for (const char* byte : {"BYTE1", "BYTE2", "BYTE3"}) {
      bytes.push_back(static_cast<uint8_t>(ElementInteger(signature.Child(byte))));
    }
    signatures.push_back(bytes);
  }
  ASSERT_GT(names.size(), 100u);
  EXPECT_EQ(Answers(indexed, names, signatures), Answers(whole, names, signatures));
}

}  // namespace
}  // namespace flashet
