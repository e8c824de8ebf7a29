// The option lookup and the serial-number digits, on their own: these decide which word a run
// takes as a file name or a number, so a slip here programs the wrong thing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmd/command_line.h"
#include "cmd/serial_number.h"

namespace flashet::cmd {
namespace {

struct LookupCase {
  std::vector<std::string> words;  // after the program path
  std::string option;
  bool present;
  std::string value;  // the shared value afterwards; it starts as "earlier"
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  for (const std::string& word : c.words) *os << word << ' ';
  *os << "? " << c.option;
}

class OptionLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(OptionLookup, FindsWholeWordsAndFillsTheSharedValue) {
  const LookupCase& c = GetParam();
  std::vector<const char*> argv{"/usr/bin/FlashetCmd", "-X", "earlier"};
  for (const std::string& word : c.words) argv.push_back(word.c_str());
  CommandLine line(static_cast<int>(argv.size()), argv.data());
  ASSERT_TRUE(line.FindOption("-X"));
  ASSERT_EQ(line.OptionValue(), "earlier");

  EXPECT_EQ(line.FindOption(c.option), c.present);
  EXPECT_EQ(line.OptionValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Words, OptionLookup,
    ::testing::Values(
        LookupCase{{"-f", "a.hex"}, "-f", true, "a.hex"},
        LookupCase{{"-f", "a.hex"}, "-F", false, "earlier"},          // case matters
        LookupCase{{"-fa.hex"}, "-f", false, "earlier"},              // whole words only
        LookupCase{{"-f", "a.hex", "-f", "b.hex"}, "-f", true, "b.hex"},  // last one wins
        LookupCase{{"-f", "a.hex", "-f"}, "-f", true, "a.hex"},       // last followed by a word
        LookupCase{{"-f"}, "-f", true, "earlier"},                    // no word after it
        LookupCase{{"-f", "-v"}, "-f", true, "-v"},                   // the next word, whatever
        LookupCase{{"-v", "x.hex"}, "-v", true, "x.hex"},             // any hit copies
        LookupCase{{}, "-c", false, "earlier"}));

TEST(OptionLookup, EmptyMeansNoWordAfterTheProgramPath) {
  const char* only_program[] = {"FlashetCmd"};
  const char* one_word[] = {"FlashetCmd", "-d"};
  EXPECT_TRUE(CommandLine(1, only_program).Empty());
  EXPECT_FALSE(CommandLine(2, one_word).Empty());
}

TEST(OptionLookup, AValueIsMissingOnlyWhenNoOccurrenceIsFollowedByAWord) {
  const char* trailing[] = {"FlashetCmd", "-r", "-f"};
  const char* repeated[] = {"FlashetCmd", "-f", "a.hex", "-f"};
  const char* absent[] = {"FlashetCmd", "-r"};
  EXPECT_TRUE(CommandLine(3, trailing).LacksValue("-f"));
  EXPECT_FALSE(CommandLine(4, repeated).LacksValue("-f"));
  EXPECT_FALSE(CommandLine(2, absent).LacksValue("-f"));
}

struct HexCase {
  std::string text;
  std::optional<uint32_t> value;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HexDigits : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexDigits, AcceptBareDigitsOfAtMost32Bits) {
  EXPECT_EQ(ParseHexDigits(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexDigits,
    ::testing::Values(HexCase{"7FF0", 0x7FF0}, HexCase{"7ff0", 0x7FF0}, HexCase{"0", 0},
                      HexCase{"FFFFFFFF", 0xFFFFFFFF}, HexCase{"000000001", 1},
                      HexCase{"100000000", std::nullopt}, HexCase{"0x10", std::nullopt},
                      HexCase{"$10", std::nullopt}, HexCase{"", std::nullopt},
                      HexCase{" 10", std::nullopt}, HexCase{"-1", std::nullopt},
                      HexCase{"12G4", std::nullopt}));

}  // namespace
}  // namespace flashet::cmd
