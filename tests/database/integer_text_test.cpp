#include "core/integer_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/error.h"

namespace flashet {
namespace {

struct ValidCase {
  const char* text;
  int32_t value;
};

void PrintTo(const ValidCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text)) << " is " << c.value;
}

class ValidIntegerText : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidIntegerText, ConvertsToItsValue) {
  EXPECT_EQ(ParseIntegerText(GetParam().text), GetParam().value);
  EXPECT_EQ(TryParseIntegerText(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Notations, ValidIntegerText,
    ::testing::Values(ValidCase{"30", 30}, ValidCase{"0", 0}, ValidCase{"007", 7},
                      ValidCase{"$1E", 0x1E}, ValidCase{"$1e", 0x1E}, ValidCase{"0x1E", 0x1E},
                      ValidCase{"0X1e", 0x1E}, ValidCase{"x1E", 0x1E}, ValidCase{"X1E", 0x1E},
                      ValidCase{"  42", 42}, ValidCase{"\t42", 42}, ValidCase{"+42", 42},
                      ValidCase{"-1", -1}, ValidCase{"-$10", -16}, ValidCase{" -0x10", -16},
                      ValidCase{"2147483647", 2147483647},
                      ValidCase{"-2147483648", -2147483647 - 1},
                      ValidCase{"$7FFFFFFF", 2147483647},
                      ValidCase{"-$80000000", -2147483647 - 1}));

class InvalidIntegerText : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidIntegerText, IsAConversionErrorNamingTheText) {
  const std::string text = GetParam();
  EXPECT_FALSE(TryParseIntegerText(text).has_value());
  try {
    ParseIntegerText(text);
    FAIL() << "no error for '" << text << "'";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rejected, InvalidIntegerText,
    ::testing::Values("", "   ", "+", "-", "$", "0x", "x", "12x", "1 2", "42 ", "0x1G", "1E",
                      "--1", "+-1", "- 1", "$-1", "0b101", "1.0", "2147483648",
                      "-2147483649", "$80000000", "0xFFFFFFFF", "99999999999999999999"));

TEST(IntegerTextError, StaysOnOneLine) {
  try {
    ParseIntegerText("1\r\n2");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()).find_first_of("\r\n"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace flashet
