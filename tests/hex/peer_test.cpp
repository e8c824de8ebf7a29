// Agreement with independent tools: files that srec_cat and avr-objcopy write (other line
// lengths, linear and segment addressing, images above 64 KiB, sparse data) load to the bytes
// srec_cat reads from them, and srec_cat reads our saved files back to our image's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "tests/hex/hex_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using flashet::TVTXHexFile;
using flashet::test::TempDir;

const std::string kSrecCat = "/usr/bin/srec_cat";
const std::string kAvrObjcopy = "/usr/bin/avr-objcopy";
constexpr int64_t kCapacity = TVTXHexFile::ImageCapacity;

struct Chunk {
  int64_t address;
  int64_t length;
};

struct Layout {
  const char* name;
  std::vector<Chunk> chunks;
};

const Layout kSmall{"Small", {{0, 300}}};
const Layout kAbove64K{"Above64K", {{0, 0x18000}}};
const Layout kSparse{"Sparse", {{0x0000, 40}, {0xFFE0, 0x40}, {0x2A001, 77}, {0x7FF00, 0x100}}};
const Layout kFull{"Full", {{0, kCapacity}}};

// Runs a peer tool with these words; fails the test with its error output when it fails.
void RunTool(const std::string& program, const std::vector<std::string>& words) {
  const flashet::test::ProcessResult result = flashet::test::RunProcess(program, words, {});
  ASSERT_EQ(result.exit_code, 0) << program << ": " << result.err;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::string Hex(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Writes each chunk of random bytes as a binary file; returns the srec_cat inputs that place
// them at their addresses.
std::vector<std::string> ChunkInputs(const Layout& layout, const TempDir& folder) {
  std::vector<std::string> inputs;
  uint32_t seed = 99;
  for (const Chunk& chunk : layout.chunks) {
    const std::string path = folder.file("chunk" + std::to_string(seed) + ".bin");
    const auto bytes = flashet::test::RandomBytes(seed++, static_cast<size_t>(chunk.length));
    flashet::test::WriteText(path, std::string(bytes.begin(), bytes.end()));
    inputs.insert(inputs.end(), {path, "-binary", "-offset", Hex(chunk.address)});
  }
  return inputs;
}

// The whole address space of the image as srec_cat reads the file, gaps filled with 0xFF.
std::vector<uint8_t> SrecCatBytes(const std::string& hex_file, const TempDir& folder) {
  const std::string binary = folder.file("srec_cat_view.bin");
  RunTool(kSrecCat,
          {hex_file, "-intel", "-fill", "0xFF", "0", Hex(kCapacity), "-o", binary, "-binary"});
  const std::string text = flashet::test::ReadText(binary);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> ImageBytes(const TVTXHexFile& image) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kCapacity));
  image.ReadBytes(kCapacity, bytes.data(), 0);
  return bytes;
}

int64_t LayoutEnd(const Layout& layout) {
  int64_t end = 0;
  for (const Chunk& chunk : layout.chunks) end = std::max(end, chunk.address + chunk.length);
  return end;
}

// Loads the peer's file, compares with srec_cat's reading, saves it and has srec_cat read ours.
void ExpectBothDirectionsAgree(const std::string& peer_file, const Layout& layout,
                               const TempDir& folder) {
  const std::vector<uint8_t> reference = SrecCatBytes(peer_file, folder);
  ASSERT_EQ(reference.size(), static_cast<size_t>(kCapacity));

  TVTXHexFile image;
  image.LoadFromFile(peer_file);
  EXPECT_EQ(image.GetSize(), LayoutEnd(layout));
  const std::vector<uint8_t> loaded = ImageBytes(image);
  const auto differing = std::mismatch(loaded.begin(), loaded.end(), reference.begin());
  EXPECT_TRUE(differing.first == loaded.end())
      << "our load differs from srec_cat at " << Hex(differing.first - loaded.begin());

  const std::string ours = folder.file("ours.hex");
  image.SaveToFile(ours);
  const std::vector<uint8_t> read_back = SrecCatBytes(ours, folder);
  const auto back = std::mismatch(read_back.begin(), read_back.end(), loaded.begin());
  EXPECT_TRUE(back.first == read_back.end())
      << "srec_cat reads our file differently at " << Hex(back.first - read_back.begin());
}

struct SrecVariant {
  const char* name;
  std::string output_options;
  std::string first_count;    // byte count of the first full data record
  std::string bank_record;    // how the variant announces addresses above 64 KiB
};

void PrintTo(const SrecVariant& variant, std::ostream* out) { *out << variant.name; }
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class HexPeerSrecCat : public testing::TestWithParam<std::tuple<SrecVariant, Layout>> {};

TEST_P(HexPeerSrecCat, BothDirectionsAgree) {
  ASSERT_TRUE(std::filesystem::exists(kSrecCat)) << "srecord is part of the build's packages";
  const auto& [variant, layout] = GetParam();
  TempDir folder;
  const std::string peer_file = folder.file("srec_cat.hex");
  std::vector<std::string> words = ChunkInputs(layout, folder);
  words.insert(words.end(), {"-o", peer_file, "-intel"});
  for (const std::string& option : Words(variant.output_options)) words.push_back(option);
  RunTool(kSrecCat, words);
  // The file really has the shape this variant stands for.
  const std::string text = flashet::test::ReadText(peer_file);
  if (layout.chunks.front().length >= 255) {
    EXPECT_NE(text.find("\n:" + variant.first_count + "0000"), std::string::npos);
  }
  if (LayoutEnd(layout) > 0x10000) {
    EXPECT_NE(text.find(variant.bank_record), std::string::npos) << variant.bank_record;
  }
  ExpectBothDirectionsAgree(peer_file, layout, folder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexPeerSrecCat,
    testing::Combine(
        testing::Values(SrecVariant{"Linear16", "-Output_Block_Size=16", "10", ":02000004"},
                        SrecVariant{"Linear32", "-Output_Block_Size=32", "20", ":02000004"},
                        SrecVariant{"Linear255", "-Output_Block_Size=255", "FF", ":02000004"},
                        SrecVariant{"Segment16", "-Address_Length=3 -Output_Block_Size=16", "10",
                                    ":020000021000"},
                        SrecVariant{"Segment32", "-Address_Length=3 -Output_Block_Size=32", "20",
                                    ":020000021000"}),
        testing::Values(kSmall, kAbove64K, kSparse, kFull)),
    [](const testing::TestParamInfo<std::tuple<SrecVariant, Layout>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "_" +
             std::get<1>(param_info.param).name;
    });

// avr-objcopy writes extended segment records above 64 KiB, as the AVR toolchain's files do.
TEST(HexPeerAvrObjcopy, BothDirectionsAgree) {
  ASSERT_TRUE(std::filesystem::exists(kAvrObjcopy)) << "gcc-avr is part of the build's packages";
  for (const Layout& layout : {kSmall, kAbove64K, kFull}) {
    SCOPED_TRACE(layout.name);
    TempDir folder;
    const auto bytes = flashet::test::RandomBytes(5, static_cast<size_t>(LayoutEnd(layout)));
    flashet::test::WriteText(folder.file("in.bin"), std::string(bytes.begin(), bytes.end()));
    const std::string peer_file = folder.file("objcopy.hex");
    RunTool(kAvrObjcopy, {"-I", "binary", "-O", "ihex", folder.file("in.bin"), peer_file});
    ExpectBothDirectionsAgree(peer_file, layout, folder);
  }
}

// A bootloader built apart from the application names where execution starts (avr-objcopy
// writes a type 03 record for an entry in the boot section); srec_cat, merging the two, passes
// it on as a type 05 record. Neither says anything about the memory's contents, so both files
// load to exactly the bytes srec_cat reads from them.
TEST(HexPeerSrecCat, MergedFileWithAStartAddressLoads) {
  ASSERT_TRUE(std::filesystem::exists(kSrecCat)) << "srecord is part of the build's packages";
  TempDir folder;
  const std::string app = folder.file("app.hex");
  const auto app_bytes = flashet::test::RandomBytes(7, 0x300);
  std::string app_text;
  for (size_t at = 0; at < app_bytes.size(); at += 16) {
    app_text += flashet::test::Record(
                    0, static_cast<int>(at),
                    std::vector<uint8_t>(app_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         app_bytes.begin() + static_cast<std::ptrdiff_t>(at + 16))) +
                "\r\n";
  }
  flashet::test::WriteText(app, app_text + ":00000001FF\r\n");
  const std::string boot = folder.file("boot.hex");
  flashet::test::WriteText(
      boot, flashet::test::Record(0, 0x7000, {0xF8, 0x94, 0x0C, 0x94}) + "\r\n" +
                flashet::test::Record(3, 0, {0x00, 0x00, 0x70, 0x00}) + "\r\n:00000001FF\r\n");
  const std::string merged = folder.file("merged.hex");
  RunTool(kSrecCat, {app, "-intel", boot, "-intel", "-o", merged, "-intel"});
  ASSERT_NE(flashet::test::ReadText(merged).find(":04000005"), std::string::npos)
      << flashet::test::ReadText(merged);

  for (const std::string& file : {boot, merged}) {
    SCOPED_TRACE(file);
    TVTXHexFile image;
    image.LoadFromFile(file);
    EXPECT_EQ(image.GetSize(), 0x7004);
    const std::vector<uint8_t> loaded = ImageBytes(image);
    const std::vector<uint8_t> reference = SrecCatBytes(file, folder);
    EXPECT_TRUE(loaded == reference);
  }
}

}  // namespace
