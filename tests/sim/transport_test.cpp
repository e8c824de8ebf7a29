// The virtual transport's exports and the programmer firmware's answers, driven through the
// staged hidport.so with hand-built reports.
#include <gmock/gmock.h>

#include "tests/sim/sim_harness.h"

namespace flashet::test {
namespace {

using ::testing::HasSubstr;

// One command and the reply bytes 1, 2, 3 the host examines.
struct ReplyCase {
  const char* name;
  bool in_programming_mode;
  Report request;
  std::vector<uint8_t> reply;  // from byte 1 on
};

void PrintTo(const ReplyCase& reply_case, std::ostream* out) { *out << reply_case.name; }

class CommandReplyTest : public SimTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CommandReplyTest, AnswersWithTheBytesTheHostExamines) {
  sim::ChipState chip = PagedChip();
  chip.lock = 0xFE;  // writes locked, reads still open
  chip.spi_clock = 4;
  chip.firmware_major = 3;
  chip.firmware_minor = 7;
  chip.flash[0x100] = 0x12;
  chip.eeprom[0x40] = 0x34;
  MakeChip(chip);
  if (GetParam().in_programming_mode) {
    OpenProgramming();
  } else {
    Open();
  }
  const Report reply = Transact(GetParam().request);
  const std::vector<uint8_t> examined(reply.begin() + 1,
                                      reply.begin() + 1 + static_cast<std::ptrdiff_t>(GetParam().reply.size()));
  EXPECT_EQ(examined, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTransactedCommand, CommandReplyTest,
    ::testing::Values(
        ReplyCase{"probe", false, Request({0x65}), {0}},
        ReplyCase{"enter", false, Request({0x01}), {0}},
        ReplyCase{"leave", true, Request({0x10}), {0}},
        ReplyCase{"clock_get", false, Request({0x12}), {2, 4}},
        ReplyCase{"version", false, Request({0x13}), {1, 3, 7}},
        ReplyCase{"signature0", true, Request({0x05, 0}), {0x1E}},
        ReplyCase{"signature1", true, Request({0x05, 1}), {0x95}},
        ReplyCase{"signature2", true, Request({0x05, 2}), {0x0F}},
        ReplyCase{"signature_beyond", true, Request({0x05, 3}), {0xFF}},
        ReplyCase{"lock_read", true, Request({0x0A}), {0xFE}},
        ReplyCase{"lock_write", true, Request({0x0B, 0xFC}), {0}},
        ReplyCase{"erase", true, Request({0x06}), {0}},
        ReplyCase{"isp_high_fuse", true, Request({0x02, 0x58, 0x08, 0x00, 0x00}), {0xD9}},
        ReplyCase{"flash_block", true, Request({0x09, 0x00, 0x80, 0x20}), {1, 0x12, 0xFF}},
        ReplyCase{"eeprom_block", true, Request({0x0D, 0x00, 0x40}), {1, 0x34, 0xFF}},
        ReplyCase{"flash_block_beyond_flash", true, Request({0x09, 0x40, 0x00, 0x20}), {0}},
        ReplyCase{"eeprom_block_beyond_eeprom", true, Request({0x0D, 0x04, 0x00}), {0}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Outside programming mode the firmware refuses whatever needs the target, and nothing changes.
struct RefusalCase {
  const char* name;
  Report request;
  std::vector<uint8_t> reply;  // empty: the command has no reply
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedOutsideProgrammingTest : public SimTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedOutsideProgrammingTest, AnswersCarefullyAndChangesNothing) {
  sim::ChipState chip = PagedChip();
  chip.flash[0] = 0x55;
  chip.eeprom[0] = 0x66;
  MakeChip(chip);
  Open();
  Send(GetParam().request);
  Send(Request({0x0F, 0, 0}));  // a page write after a refused page load must change nothing
  const std::optional<Report> reply = TryRead();
  if (GetParam().reply.empty()) {
    EXPECT_FALSE(reply.has_value());
  } else {
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::vector<uint8_t>(reply->begin() + 1, reply->begin() + 1 + static_cast<std::ptrdiff_t>(GetParam().reply.size())),
              GetParam().reply);
  }
  Close();
  const sim::ChipState after = Chip();
  EXPECT_EQ(after.flash, chip.flash);
  EXPECT_EQ(after.eeprom, chip.eeprom);
  EXPECT_EQ(after.lock, chip.lock);
  EXPECT_EQ(after.fuses, chip.fuses);
}

INSTANTIATE_TEST_SUITE_P(
    CommandsNeedingTheTarget, RefusedOutsideProgrammingTest,
    ::testing::Values(
        RefusalCase{"erase", Request({0x06}), {1}},
        RefusalCase{"lock_write", Request({0x0B, 0x00}), {1}},
        RefusalCase{"lock_read", Request({0x0A}), {0xFF}},
        RefusalCase{"signature", Request({0x05, 0}), {0xFF}},
        RefusalCase{"isp_fuse_write", Request({0x02, 0xAC, 0xA0, 0x00, 0x00}), {0xFF}},
        RefusalCase{"flash_block", Request({0x09, 0, 0, 0x20}), {0}},
        RefusalCase{"eeprom_block", Request({0x0D, 0, 0}), {0}},
        RefusalCase{"page_load", Request({0x08, 0, 0x20}, Filled(0x00), 4), {}},
        RefusalCase{"eeprom_write", Request({0x0E, 0, 0}, Filled(0x00), 4), {}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class TransportTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(PagedChip()); }
};

TEST_F(TransportTest, ReadWithNothingQueuedAnswersZeroAndLeavesTheBuffer) {
  Open();
  EXPECT_FALSE(TryRead().has_value());
  // Commands the host only sends queue no answer either.
  OpenProgramming();
  LoadPage(0, Filled(0));
  WritePage(0);
  SetExtendedAddress(0);
  WriteEepromBlock(0, Filled(0));
  Send(Request({0x17, 0x15}));  // unknown to the firmware: ignored
  EXPECT_FALSE(TryRead().has_value());
}

TEST_F(TransportTest, RepliesQueueInTheOrderOfTheirCommands) {
  Open();
  Send(Request({0x13}));
  Send(Request({0x11, 6}));
  Send(Request({0x12}));
  std::optional<Report> version = TryRead();
  std::optional<Report> clock_set = TryRead();
  std::optional<Report> clock = TryRead();
  ASSERT_TRUE(version && clock_set && clock);
  EXPECT_EQ((*version)[1], 1);
  EXPECT_EQ((*clock_set)[1], 0);
  EXPECT_EQ((*clock)[1], 2);
  EXPECT_EQ((*clock)[2], 6);
  EXPECT_FALSE(TryRead().has_value());
}

TEST_F(TransportTest, QueueIsDroppedWhenTheProgrammerIsOpenedOrClosed) {
  Open();
  Send(Request({0x13}));
  Close();
  Open();
  EXPECT_FALSE(TryRead().has_value());
  Send(Request({0x13}));
  ASSERT_EQ(transport().Device(), 1);
  EXPECT_FALSE(TryRead().has_value());
}

TEST_F(TransportTest, ClockOutsideTheSevenIndicesIsRefusedAndTheOldOneKept) {
  Open();
  EXPECT_EQ(Transact(Request({0x11, 2}))[1], 0);
  EXPECT_NE(Transact(Request({0x11, 7}))[1], 0);
  EXPECT_EQ(Transact(Request({0x12}))[2], 2);
  Close();
  EXPECT_EQ(Chip().spi_clock, 2) << "the programmer keeps the last clock set";
}

TEST_F(TransportTest, FindsOnlyTheFlashetProgrammer) {
  EXPECT_EQ(transport().Device(0x16D0, 0x0027), 0);
  EXPECT_EQ(transport().Device(0x16D1, 0x0026), 0);
  EXPECT_EQ(transport().Device(0x116D0, 0x0026), 0) << "ids are 16-bit";
  EXPECT_EQ(transport().Device(0x16D0, 0x10026), 0);
  EXPECT_EQ(transport().Device(0x16D0, 0x0026), 1);
}

TEST_F(TransportTest, WithoutAnOpenProgrammerNothingMoves) {
  Report buffer = Request({0x65});
  EXPECT_EQ(transport().Write(buffer), 0);
  EXPECT_EQ(transport().Read(buffer), 0);
  EXPECT_EQ(buffer, Request({0x65}));
  Open();
  Close();
  EXPECT_EQ(transport().Write(buffer), 0);
  EXPECT_EQ(transport().Disconnect(), 1) << "a second disconnect is harmless";
}

TEST_F(TransportTest, ReportWithAnotherReportIdIsNotSent) {
  Open();
  Report request = Request({0x13});
  request[0] = 1;
  EXPECT_EQ(transport().Write(request), 0);
  EXPECT_FALSE(TryRead().has_value());
}

TEST_F(TransportTest, NoChipFolderMeansNoProgrammerWithOneLineSayingWhy) {
  unsetenv("FLASHET_SIM_CHIP");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transport().Device(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("FLASHET_SIM_CHIP"));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST_F(TransportTest, ExportsNothingButTheFourEntryPoints) {
  for (const char* inner : {"_ZN7flashet3sim14LoadChipFolderERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
                            "_ZN7flashet20WriteFileAtomicallyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt17basic_string_viewIcS4_E",
                            "Connect"}) {
    EXPECT_THROW(transport().Resolve(inner), DynamicLibraryError) << inner;
  }
  for (const char* entry : {"CUSBDevice", "CUSBWrite", "CUSBRead", "CUSBDisconnect"}) {
    EXPECT_NE(transport().Resolve(entry), nullptr) << entry;
  }
}

}  // namespace
}  // namespace flashet::test
