// Binding the transport library for each operation: missing or incomplete libraries, release on
// every way out, the clock read-back against a programmer that answers as scripted, and the real
// HID transport on a machine without the programmer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/transport_binding.h"
#include "platform/error.h"
#include "tests/link/link_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

std::string LibraryErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

bool OpenAndClose() {
  const bool open = OpenProgrammer(kProgrammerProductId, kProgrammerVendorId);
  CloseProgrammer();
  return open;
}

class LibraryErrorTest : public ::testing::Test {
 protected:
  void UseLibPath(const std::string& folder) { setenv("FLASHET_LIBPATH", folder.c_str(), 1); }
  TempDir libpath_;
  MessageLog log_;
};

TEST_F(LibraryErrorTest, MissingLibraryIsError126ForEveryOperation) {
  UseLibPath(libpath_.path().string());
  EXPECT_EQ(LibraryErrorOf([] { OpenAndClose(); }), "hidport library error! 126");
  EXPECT_EQ(LibraryErrorOf([] { SetSPIClock(3); }), "hidport library error! 126");
  EXPECT_EQ(LibraryErrorOf([] {
              uint8_t major = 0;
              uint8_t minor = 0;
              ReadFirmwareVersion(major, minor);
            }),
            "hidport library error! 126");
  EXPECT_EQ(LibraryErrorOf([] { OwnLinkFrame frame(true); }), "hidport library error! 126");
  EXPECT_TRUE(log_.messages().empty()) << "the error itself is the report";
}

TEST_F(LibraryErrorTest, LibraryWithoutReadIsError127AndIsNotLeftLoaded) {
  const std::filesystem::path library = libpath_.path() / "hidport" / "hidport.so";
  std::filesystem::create_directories(library.parent_path());
  std::filesystem::copy_file(TRANSPORT_WITHOUT_READ, library);
  UseLibPath(libpath_.path().string() + "/");

  EXPECT_EQ(LibraryErrorOf([] { OpenAndClose(); }), "hidport library error! 127");
  EXPECT_FALSE(MappedInProcess(library.string()));
  EXPECT_EQ(LibraryErrorOf([] { OwnLinkFrame frame(true); }), "hidport library error! 127");
  EXPECT_FALSE(MappedInProcess(library.string()));
}

// A library planted in the working folder must never be the one that runs, whether LibPath is
// unset, relative, or a relative path reaches the binding itself.
TEST_F(LibraryErrorTest, NothingIsLoadedFromTheWorkingFolder) {
  const std::filesystem::path planted = libpath_.path() / "hidport" / "hidport.so";
  std::filesystem::create_directories(planted.parent_path());
  std::filesystem::copy_file(SCRIPTED_TRANSPORT, planted);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(libpath_.path());

  EXPECT_EQ(LibraryErrorOf([] { TransportBinding binding("hidport/hidport.so"); }),
            "hidport library error! 126");
  for (const char* setting : {"", "./", "hidport/.."}) {
    SCOPED_TRACE(setting);
    setenv("FLASHET_LIBPATH", setting, 1);
    bool opened = false;
    LibraryErrorOf([&opened] { opened = OpenAndClose(); });
    EXPECT_FALSE(opened);
  }
  EXPECT_FALSE(MappedInProcess(planted.string()));
  std::filesystem::current_path(previous);
}

struct ReadBackCase {
  const char* name;
  int index;
  const char* reply;  // bytes 1 and 2 of the reply to CMD_GET_SPI_CLOCK
  bool succeeds;
};
void PrintTo(const ReadBackCase& read_back, std::ostream* out) { *out << read_back.name; }

class ClockReadBackTest : public ::testing::TestWithParam<ReadBackCase> {
 protected:
  void SetUp() override {
    setenv("FLASHET_LIBPATH", SCRIPTED_LIBPATH, 1);
    setenv("FLASHET_SCRIPTED_REPLIES", (std::string("12=") + GetParam().reply).c_str(), 1);
  }
  MessageLog log_;
};

TEST_P(ClockReadBackTest, SucceedsOnlyWhenValidAndTheSameIndex) {
  EXPECT_EQ(SetSPIClock(GetParam().index), GetParam().succeeds);
  EXPECT_EQ(log_.texts().back(),
            GetParam().succeeds ? "Setting SPI frequency succeded." : "Setting SPI frequency failed!");
}

INSTANTIATE_TEST_SUITE_P(Replies, ClockReadBackTest,
                         ::testing::Values(ReadBackCase{"ValidSameIndex", 6, "02,06", true},
                                           ReadBackCase{"ValidOtherIndex", 6, "02,05", false},
                                           ReadBackCase{"NotValid", 6, "01,06", false},
                                           ReadBackCase{"ValidIndexZero", 0, "02,00", true},
                                           ReadBackCase{"NoReadBackData", 0, "00,00", false}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Every way out of an operation releases the library, so the next one loads it afresh.
using ReleaseTest = VirtualProgrammerTest;

TEST_F(ReleaseTest, LibraryIsReleasedAfterEveryOperation) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"SetSPIClock", [] { SetSPIClock(4); }},
      {"ReadFirmwareVersion",
       [] {
         uint8_t major = 0;
         uint8_t minor = 0;
         ReadFirmwareVersion(major, minor);
       }},
      {"OwnLinkFrame", [] { OwnLinkFrame frame(true); }},
      {"OwnLinkFrame raising",
       [] {
         try {
           OwnLinkFrame frame(true);
           throw Error("Reading Flash failed!");
         } catch (const Error&) {
         }
       }},
      {"OpenProgrammer twice", [] {
         OpenProgrammer(kProgrammerProductId, kProgrammerVendorId);
         OpenProgrammer(kProgrammerProductId, kProgrammerVendorId);
         CloseProgrammer();
       }}};
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    run();
    EXPECT_FALSE(TransportLoaded());
  }
}

TEST(RealTransportThroughLinkTest, NoProgrammerAttachedFailsCleanly) {
  setenv("FLASHET_LIBPATH", RealLibPath().c_str(), 1);
  const std::string library = RealLibPath() + "hidport/hidport.so";
  MessageLog log;
  EXPECT_FALSE(SetSPIClock(3));
  EXPECT_THAT(log.messages(), ElementsAre(LoggedMessage{"Programmer not found!", kMessageError, 1}));
  EXPECT_FALSE(MappedInProcess(library));
  uint8_t major = 0;
  uint8_t minor = 0;
  EXPECT_FALSE(ReadFirmwareVersion(major, minor));
  EXPECT_EQ(log.messages().size(), 1U) << "the version read fails silently";
  EXPECT_FALSE(MappedInProcess(library));
}

}  // namespace
}  // namespace flashet::test
