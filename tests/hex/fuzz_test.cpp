// Robustness of the loader against damaged files: random damage to a valid file must give
// either an image or one clean error line, never a crash or a read past a buffer (the suite
// also runs under AddressSanitizer). Where the damage is certain to break a record, the load
// must fail. Seeds are fixed so every run tries the same files.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/hex/hex_files.h"
#include "tests/support/temp_dir.h"

namespace {

using flashet::TVTXHexFile;

using flashet::test::Record;
using flashet::test::RandomBytes;

constexpr int kFilesPerKind = 400;
const std::string kHexDigits = "0123456789ABCDEFabcdef";

// Every record type the loader knows, short and longest records, both address bases.
std::string ValidFile() {
  std::string text;
  const auto add = [&text](const std::string& line) { text += line + "\r\n"; };
  add(Record(4, 0, {0x00, 0x00}));
  add(Record(0, 0x0000, RandomBytes(1, 16)));
  add(Record(0, 0x0100, RandomBytes(2, 255)));
  add(Record(3, 0, {0x00, 0x00, 0x01, 0x00}));
  add(Record(2, 0, {0x10, 0x00}));
  add(Record(0, 0xFFF0, RandomBytes(3, 16)));
  add(Record(0, 0x0010, {0x42}));
  add(Record(4, 0, {0x00, 0x02}));
  add(Record(0, 0x8000, RandomBytes(4, 32)));
  add(":00000001FF");
  return text;
}

int DigitValueOf(char c) {
  const auto at = std::string("0123456789abcdef").find(static_cast<char>(std::tolower(c)));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

enum class Damage { ChangeOneDigit, Truncate, ReplaceByte, InsertByte, DeleteByte, MoveLines, Garbage };

// What the damage is certain to leave: a broken file, a file of valid records (lines moved or
// repeated), or either.
enum class Outcome { Fails, Loads, Either };

struct DamageKind {
  const char* name;
  Damage damage;
  Outcome outcome;
};

void PrintTo(const DamageKind& kind, std::ostream* out) { *out << kind.name; }

class HexLoadFuzz : public testing::TestWithParam<DamageKind> {};

// Returns the damaged file; for ChangeOneDigit and Truncate the damage always lies before the
// end of the end record.
std::string Damaged(const std::string& valid, Damage damage, std::mt19937& random) {
  const auto pick = [&random](size_t count) {
    return std::uniform_int_distribution<size_t>(0, count - 1)(random);
  };
  const auto any_byte = [&random] {
    return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  };
  std::string text = valid;
  switch (damage) {
    case Damage::ChangeOneDigit: {
      size_t at = 0;
      do at = pick(text.size()); while (DigitValueOf(text[at]) < 0);
      char replacement = 0;
      do replacement = kHexDigits[pick(kHexDigits.size())];
      while (DigitValueOf(replacement) == DigitValueOf(text[at]));
      text[at] = replacement;
      break;
    }
    case Damage::Truncate:
      text.resize(pick(text.size() - 2));  // before the last 'F' of the end record
      break;
    case Damage::ReplaceByte:
      for (size_t n = 1 + pick(3); n > 0; --n) text[pick(text.size())] = any_byte();
      break;
    case Damage::InsertByte:
      for (size_t n = 1 + pick(3); n > 0; --n) {
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(pick(text.size())), any_byte());
      }
      break;
    case Damage::DeleteByte:
      for (size_t n = 1 + pick(3); n > 0; --n) {
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(pick(text.size())));
      }
      break;
    case Damage::MoveLines: {
      std::vector<std::string> lines;
      for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
      }
      const size_t from = pick(lines.size());
      const size_t to = pick(lines.size());
      if (pick(2) == 0) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to), lines[from]);
      } else {
        std::swap(lines[from], lines[to]);
      }
      text.clear();
      for (const auto& line : lines) text += line;
      break;
    }
    case Damage::Garbage: {
      text.resize(1 + pick(20000));
      for (char& c : text) c = any_byte();
      text[0] = static_cast<char>(0x80 | text[0]);  // no file of bytes may start as a record
      break;
    }
  }
  return text;
}

TEST_P(HexLoadFuzz, DamagedFilesGiveAnImageOrOneCleanError) {
  const DamageKind kind = GetParam();
  const std::string valid = ValidFile();
  std::mt19937 random(20261216u + static_cast<uint32_t>(kind.damage));
  flashet::test::TempDir folder;
  const std::string path = folder.file("damaged.hex");
  TVTXHexFile image;
  int failures = 0;
  for (int round = 0; round < kFilesPerKind; ++round) {
    const std::string text = Damaged(valid, kind.damage, random);
    flashet::test::WriteText(path, text);
    try {
      image.LoadFromFile(path);
      ASSERT_NE(kind.outcome, Outcome::Fails) << "a damaged file loaded:\n" << text;
      ASSERT_LE(image.GetSize(), TVTXHexFile::ImageCapacity);
    } catch (const flashet::Error& error) {
      ++failures;
      ASSERT_NE(kind.outcome, Outcome::Loads) << error.what() << "\n" << text;
      const std::string message = error.what();
      ASSERT_FALSE(message.empty());
      for (const char c : message) {
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            << "an error must be one printable line: " << message;
      }
    }
  }
  // Guards the generator: damage that may break files must actually break some.
  if (kind.outcome == Outcome::Either) {
    EXPECT_GT(failures, kFilesPerKind / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HexLoadFuzz,
    testing::Values(DamageKind{"ChangeOneDigit", Damage::ChangeOneDigit, Outcome::Fails},
                    DamageKind{"Truncate", Damage::Truncate, Outcome::Fails},
                    DamageKind{"ReplaceByte", Damage::ReplaceByte, Outcome::Either},
                    DamageKind{"InsertByte", Damage::InsertByte, Outcome::Either},
                    DamageKind{"DeleteByte", Damage::DeleteByte, Outcome::Either},
                    DamageKind{"MoveLines", Damage::MoveLines, Outcome::Loads},
                    DamageKind{"Garbage", Damage::Garbage, Outcome::Fails}),
    [](const testing::TestParamInfo<DamageKind>& param_info) { return param_info.param.name; });

}  // namespace
