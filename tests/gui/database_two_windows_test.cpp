// Two stations' windows on one line's database, each on its own chip, pressing Write all in
// turn: the numbers alternate between them with no gap and no repeat, come from the database
// (never from the account's own counter), and each number's row names the station that
// stamped it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/reg_settings.h"
#include "tests/gui/database_window_fixture.h"
#include "tests/support/process.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

TEST_F(DatabaseWindowTest, WriteAllInTurnDrawsAlternatingNumbersAndEachRowNamesItsStation) {
  NameTheDatabase();
  Open(a_);
  Open(b_);
  std::vector<uint32_t> stamped;
  for (Station* station : {&a_, &b_, &a_, &b_}) stamped.push_back(WriteAll(*station));
  EXPECT_THAT(stamped, ElementsAre(0x100, 0x101, 0x102, 0x103)) << "in write order A, B, A, B";

  EXPECT_EQ(SplitLines(server_->Query("SELECT serial_number, result, station, program, device FROM flashet_run "
                                      "ORDER BY serial_number")),
            (std::vector<std::string>{"256|ok|station-a|FlashetGUI|ATmega328P",
                                      "257|ok|station-b|FlashetGUI|ATmega328P",
                                      "258|ok|station-a|FlashetGUI|ATmega328P",
                                      "259|ok|station-b|FlashetGUI|ATmega328P"}));
  Close(a_);
  Close(b_);
  EXPECT_EQ(gui::ReadStrSetting(62, "<not a text>"), "00000050") << "the account's counter is not the line's";
}

}  // namespace
}  // namespace flashet::test
