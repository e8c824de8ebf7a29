// Loading Intel HEX files: what real files hold loads to the right bytes, and every malformed
// file ends in one clear error instead of a half-read image taken for the whole file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/hex/hex_files.h"
#include "tests/support/temp_dir.h"

namespace {

using flashet::TVTXHexFile;

using flashet::test::Record;
using flashet::test::TempDir;
using flashet::test::WriteText;

// The end record has byte count 00, address 0000 and type 01. Those bytes sum to 01, so the
// checksum is FF, which brings the low byte of the whole sum to zero.
const std::string kEnd = ":00000001FF";

struct GoodFile {
  // Also becomes the last part of the test's name through the lambda at the end of the
  // instantiation, so it must be unique in the suite and hold only letters, digits or underscores.
  const char* name;
  std::string text;
  // One past the highest address any record writes, not the number of bytes loaded: three bytes at
  // 0x10 give 0x13, and a single byte at 0x10010 gives 0x10011.
  int64_t size;
  std::map<int64_t, uint8_t> bytes;  // every other address below the size reads 0xFF
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would appear as a dump of raw bytes.
void PrintTo(const GoodFile& file, std::ostream* out) { *out << file.name; }


class HexLoadGood : public testing::TestWithParam<GoodFile> {};

// Checks the stored bytes and the gaps between them alike, so a record placed at a wrong address
// fails twice over: its own address reads 0xFF and the wrong one does not.
TEST_P(HexLoadGood, LoadsExactlyTheRecordsBytes) {
  const GoodFile& file = GetParam();
  TempDir folder;
  WriteText(folder.file("in.hex"), file.text);
  TVTXHexFile image;
  // SetByte takes the value first and the address second, so this stores 0x00 at 0x7FFF0. That is
  // above the data of nearly every case, so a load that did not clear the image would show in the
  // size as well as in the byte.
  image.SetByte(0x00, 0x7FFF0);  // a previous load must leave nothing behind
  image.LoadFromFile(folder.file("in.hex"));
  EXPECT_EQ(image.GetSize(), file.size);
  // The scan runs past the end of small files, up to 0x200FF, to catch bytes written outside the
  // expected range. A file that reaches the end of the image is scanned up to its own size,
  // 0x80000.
  for (int64_t address = 0; address < std::max<int64_t>(file.size, 0x20100); ++address) {
    const auto stored = file.bytes.find(address);
    const uint8_t expected = stored == file.bytes.end() ? 0xFF : stored->second;
    // ASSERT rather than EXPECT stops at the first wrong address; a shifted image would otherwise
    // print a failure for each of many thousand bytes.
    ASSERT_EQ(image.GetByte(address), expected) << "address 0x" << std::hex << address;
  }
  // Needs its own check because the scan above ends below this address for all but the largest
  // case.
  EXPECT_EQ(image.GetByte(0x7FFF0), 0xFF);
}

// The common valid record: three bytes at 0x10, so any file whose only data is this record has
// size 0x13. It is 17 characters long: the colon, eight digits of header, six of data and two of
// checksum.
const std::string kData = Record(0, 0x0010, {0x01, 0x02, 0xAB});
const std::map<int64_t, uint8_t> kDataBytes = {{0x10, 0x01}, {0x11, 0x02}, {0x12, 0xAB}};

// The base cases work out as follows. A type 04 value of 0x0001 counts in units of 64 KiB, so
// offset 0x0010 lands at 0x10010. A type 02 value of 0x1000 counts in units of 16 bytes, so offset
// 0xFFFF lands at 0x1FFFF. With both set, 0x10000 + 0x10 + 1 gives 0x10011. In
// BaseStaysUntilReplaced the last record writes address 8, yet the size stays 0x10005, because the
// highest address counts and not the latest. A record without data at 0x7000 leaves the size at 0.
INSTANTIATE_TEST_SUITE_P(
    Files, HexLoadGood,
    testing::Values(
        GoodFile{"CrLf", kData + "\r\n" + kEnd + "\r\n", 0x13, kDataBytes},
        GoodFile{"LfAlone", kData + "\n" + kEnd + "\n", 0x13, kDataBytes},
        GoodFile{"LowerCaseDigits", ":03001000010203e7\n:00000001ff\n", 0x13,
                 {{0x10, 0x01}, {0x11, 0x02}, {0x12, 0x03}}},
        GoodFile{"NoLineEndAfterTheEnd", kData + "\r\n" + kEnd, 0x13, kDataBytes},
        GoodFile{"TrailingBlanksAndBlankLines", kData + "  \t\r\n\r\n   \n" + kEnd + " \r\n", 0x13,
                 kDataBytes},
        GoodFile{"OnlyTheEndRecord", kEnd + "\r\n", 0, {}},
        GoodFile{"AnythingAfterTheEndIsIgnored",
                 kData + "\n" + kEnd + "\n" + Record(0, 0, {0x99}) + "\nnot hex at all\x1A", 0x13,
                 kDataBytes},
        GoodFile{"ExtendedLinear",
                 Record(4, 0, {0x00, 0x01}) + "\n" + Record(0, 0x0010, {0x42}) + "\n" + kEnd, 0x10011,
                 {{0x10010, 0x42}}},
        GoodFile{"ExtendedSegment",
                 Record(2, 0, {0x10, 0x00}) + "\n" + Record(0, 0xFFFF, {0x42}) + "\n" + kEnd, 0x20000,
                 {{0x1FFFF, 0x42}}},
        GoodFile{"BothBasesAreAdded",
                 Record(4, 0, {0x00, 0x01}) + "\n" + Record(2, 0, {0x00, 0x01}) + "\n" +
                     Record(0, 0x0001, {0x42}) + "\n" + kEnd,
                 0x10012, {{0x10011, 0x42}}},
        GoodFile{"BaseStaysUntilReplaced",
                 Record(4, 0, {0x00, 0x01}) + "\n" + Record(0, 0, {1}) + "\n" + Record(0, 4, {2}) +
                     "\n" + Record(4, 0, {0x00, 0x00}) + "\n" + Record(0, 8, {3}) + "\n" + kEnd,
                 0x10005, {{0x10000, 1}, {0x10004, 2}, {8, 3}}},
        GoodFile{"StartSegmentIsSkipped",
                 Record(3, 0, {0x00, 0x00, 0x12, 0x34}) + "\n" + kData + "\n" + kEnd, 0x13,
                 kDataBytes},
        // srec_cat writes one when it merges a file that names where execution starts.
        GoodFile{"StartLinearIsSkipped",
                 kData + "\n" + Record(5, 0, {0x00, 0x00, 0x70, 0x00}) + "\n" + kEnd, 0x13,
                 kDataBytes},
        GoodFile{"EmptyDataRecord", Record(0, 0x7000, {}) + "\n" + kEnd, 0, {}},
        GoodFile{"LaterRecordsOverwrite",
                 kData + "\n" + Record(0, 0x0011, {0x77}) + "\n" + kEnd, 0x13,
                 {{0x10, 0x01}, {0x11, 0x77}, {0x12, 0xAB}}},
        GoodFile{"LastAddressOfTheImage",
                 Record(4, 0, {0x00, 0x07}) + "\n" + Record(0, 0xFFFE, {0x5A, 0xA5}) + "\n" + kEnd,
                 0x80000, {{0x7FFFE, 0x5A}, {0x7FFFF, 0xA5}}},
        GoodFile{"LongestRecord",
                 Record(0, 0x0100, std::vector<uint8_t>(255, 0x3C)) + "\n" + kEnd, 0x1FF,
                 [] {
                   std::map<int64_t, uint8_t> bytes;
                   // A byte count of FF is the largest two digits can express: 255 bytes from
                   // 0x100 fill addresses up to 0x1FE, which makes the size 0x1FF.
                   for (int64_t a = 0x100; a < 0x1FF; ++a) bytes[a] = 0x3C;
                   return bytes;
                 }()}),
    [](const testing::TestParamInfo<GoodFile>& param_info) { return param_info.param.name; });

struct BadFile {
  const char* name;
  // Raw file content with its line ends, since some cases depend on a missing line feed, a lone
  // carriage return or an embedded zero byte.
  std::string text;
  // The complete message, compared character for character, so rewording an error in the loader
  // means changing it here too. The out-of-range messages carry no path and therefore no
  // placeholder.
  std::string error;  // "<file>" stands for the file's path
};

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }


class HexLoadBad : public testing::TestWithParam<BadFile> {};

// FAIL records the failure and returns from the test when the load succeeds. Only flashet::Error
// is caught, so an exception of another type also fails the case.
TEST_P(HexLoadBad, FailsWithOneClearError) {
  const BadFile& file = GetParam();
  TempDir folder;
  const std::string path = folder.file("in.hex");
  WriteText(path, file.text);
  std::string expected = file.error;
  if (const auto at = expected.find("<file>"); at != std::string::npos) {
    expected.replace(at, 6, path);
  }
  TVTXHexFile image;
  try {
    image.LoadFromFile(path);
    FAIL() << "loaded without an error";
  } catch (const flashet::Error& error) {
    EXPECT_EQ(std::string(error.what()), expected);
  }
}

// Ends every line with CR LF, the last one included. A case that needs an unfinished last line
// appends it after the call, as TruncatedInsideARecord does.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Many cases break more than one rule and so fix the order of the checks. ":100000G0FF" is also
// far too short for byte count 10, yet the type error is expected; a tab before the colon is
// reported as a bad character, not as a missing colon. Lengths follow 11 + 2 * count: count 05
// asks for 21 characters, FF for 521. Checksum E7 belongs to 03+00+10+00+01+02+03 = 0x19. An
// out-of-range error names the record's first address, even if that byte itself would fit:
// 0x7FFFF. The farthest address, 0xFFFF0000 + 0xFFFF0 + 0xFFFF = 0x1000FFFEF, needs more than 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Files, HexLoadBad,
    testing::Values(
        BadFile{"Type06", Lines({kData, Record(6, 0, {0, 0, 0, 0}), kEnd}),
                "Hex file '<file>', line 2: Błąd rekordu pliku hex! :04000006"},
        BadFile{"TypeFF", Lines({kData, kData, Record(0xFF, 0x1234, {}), kEnd}),
                "Hex file '<file>', line 3: Błąd rekordu pliku hex! :001234FF"},
        BadFile{"EndRecordWithAddress", Lines({kData, ":00000101FE"}),
                "Hex file '<file>', line 2: Błąd rekordu pliku hex! :00000101"},
        BadFile{"EndRecordWithData", Lines({kData, Record(1, 0, {0x00})}),
                "Hex file '<file>', line 2: Błąd rekordu pliku hex! :01000001"},
        BadFile{"UnknownTypeDigits", Lines({":100000G0FF", kEnd}),
                "Hex file '<file>', line 1: Błąd rekordu pliku hex! :100000G0"},
        BadFile{"WrongChecksum", Lines({kData, ":0300100001020300", kEnd}),
                "Hex file '<file>', line 2: wrong checksum: expected E7, found 00."},
        BadFile{"WrongEndChecksum", Lines({kData, ":00000001FE"}),
                "Hex file '<file>', line 2: wrong checksum: expected FF, found FE."},
        BadFile{"AddressNotHex", Lines({kData, ":0300X00001020300", kEnd}),
                "Hex file '<file>', line 2: the address '00X0' is not hexadecimal."},
        BadFile{"CountNotHex", Lines({":G3001000010203E7", kEnd}),
                "Hex file '<file>', line 1: the byte count 'G3' is not hexadecimal."},
        BadFile{"DataNotHex", Lines({":030010000102G3E7", kEnd}),
                "Hex file '<file>', line 1: the data byte 'G3' is not hexadecimal."},
        BadFile{"ChecksumNotHex", Lines({":03001000010203Z7", kEnd}),
                "Hex file '<file>', line 1: the checksum 'Z7' is not hexadecimal."},
        BadFile{"ShortLine", Lines({kData, ":0300", kEnd}),
                "Hex file '<file>', line 2: the record ':0300' is too short."},
        BadFile{"DataShorterThanCount", Lines({":05001000010203E7", kEnd}),
                "Hex file '<file>', line 1: the record has 17 characters, its byte count 05 asks "
                "for 21."},
        BadFile{"DataLongerThanCount", Lines({":0100100001020304E7", kEnd}),
                "Hex file '<file>', line 1: the record has 19 characters, its byte count 01 asks "
                "for 13."},
        BadFile{"DataFieldBeyond255Bytes",
                Lines({":FF010000" + std::string(600, 'A') + "00", kEnd}),
                "Hex file '<file>', line 1: the record has 611 characters, its byte count FF "
                "asks for 521."},
        BadFile{"NoColon", Lines({kData, kData.substr(1), kEnd}),
                "Hex file '<file>', line 2: a record must start with ':'."},
        BadFile{"LeadingGarbage", Lines({"x" + kData, kEnd}),
                "Hex file '<file>', line 1: a record must start with ':'."},
        // Neither avr-objcopy nor srec_cat takes data from a record with a blank before it.
        BadFile{"LeadingBlank", Lines({" " + kData, kEnd}),
                "Hex file '<file>', line 1: a record must start with ':'."},
        BadFile{"LeadingTabBeforeTheEnd", Lines({kData, "\t" + kEnd}),
                "Hex file '<file>', line 2: the line holds the character 0x09, which no hex "
                "record holds."},
        BadFile{"BinaryBytes", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + "\n",
                "Hex file '<file>', line 1: the line holds the character 0x7F, which no hex "
                "record holds."},
        BadFile{"ZeroByteInRecord", Lines({kData.substr(0, 5) + std::string(1, '\0') + "0", kEnd}),
                "Hex file '<file>', line 1: the line holds the character 0x00, which no hex "
                "record holds."},
        BadFile{"LoneCarriageReturns", kData + "\r" + kEnd + "\r",
                "Hex file '<file>', line 1: the line holds the character 0x0D, which no hex "
                "record holds."},
        BadFile{"LineBeyondAnyRecord", std::string(5000, ':') + "\n",
                "Hex file '<file>', line 1: the line is longer than any hex record can be."},
        BadFile{"EndlessLineWithoutFeed", kData + "\n" + std::string(200000, '0'),
                "Hex file '<file>', line 2: the line is longer than any hex record can be."},
        BadFile{"EmptyFile", "", "Hex file '<file>' is empty."},
        BadFile{"NoEndRecord", Lines({kData}),
                "Hex file '<file>' ends without the end record ':00000001FF'; it may be "
                "incomplete."},
        BadFile{"TruncatedInsideARecord", Lines({kData}) + ":0300",
                "Hex file '<file>', line 2: the record ':0300' is too short."},
        BadFile{"ExtendedAddressOfFourBytes", Lines({Record(4, 0, {0, 0, 0, 1}), kEnd}),
                "Hex file '<file>', line 1: an extended address record holds 2 bytes, this one 4."},
        BadFile{"BeyondTheImage", Lines({Record(4, 0, {0x00, 0x08}), Record(0, 0, {1}), kEnd}),
                "Out of range. File contains data for address 0x80000."},
        BadFile{"CrossingTheImageEnd",
                Lines({Record(4, 0, {0x00, 0x07}), Record(0, 0xFFFF, {1, 2}), kEnd}),
                "Out of range. File contains data for address 0x7FFFF."},
        BadFile{"FarBeyondTheImage",
                Lines({Record(4, 0, {0xFF, 0xFF}), Record(2, 0, {0xFF, 0xFF}),
                       Record(0, 0xFFFF, {1}), kEnd}),
                "Out of range. File contains data for address 0x1000FFFEF."}),
    [](const testing::TestParamInfo<BadFile>& param_info) { return param_info.param.name; });

// Records take effect one at a time, so a failed load leaves a partly filled image, and a caller
// that catches the error must not take it for the whole file.
TEST(HexLoad, ErrorKeepsTheRecordsBeforeIt) {
  TempDir folder;
  // The second record has a wrong checksum and aims at the same addresses as the first, with 03
  // for address 0x12. Reading 0xAB there afterwards proves that none of its bytes were stored
  // before the checksum was compared.
  WriteText(folder.file("in.hex"), Lines({kData, ":0300100001020300", kEnd}));
  TVTXHexFile image;
  EXPECT_THROW(image.LoadFromFile(folder.file("in.hex")), flashet::Error);
  EXPECT_EQ(image.GetSize(), 0x13);
  EXPECT_EQ(image.GetByte(0x12), 0xAB);
}

// Unlike an error in a record, a file that cannot be read leaves nothing in the image, not even
// what it held before the call.
TEST(HexLoad, UnreadableFileNamesItselfAndLeavesTheImageEmpty) {
  TempDir folder;
  // The reasons are the system's own texts for a missing file and for reading a directory, so they
  // depend on the platform and its language setting.
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {{folder.file("missing.hex"), "No such file or directory"},
               {folder.path().string(), "Is a directory"}};
  for (const auto& c : cases) {
    TVTXHexFile image;
    // Puts 0x12 at address 100, so that an image left untouched by the failed load would be
    // noticed below.
    image.SetByte(0x12, 100);
    try {
      image.LoadFromFile(c.path);
      FAIL() << c.path;
    } catch (const flashet::Error& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("'" + c.path + "'"), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      // The message must stay on one line, with the path in quotes and the reason both inside it.
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    EXPECT_EQ(image.GetSize(), 0);
    EXPECT_EQ(image.GetByte(100), 0xFF);
  }
}

}  // namespace
