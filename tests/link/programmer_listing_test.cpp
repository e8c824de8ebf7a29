// Listing the attached programmers through the transport's listing export: the one virtual
// programmer, the errors of a transport that cannot list, and the claim every operation takes,
// so a listing started from a pumped event or a host's callback while an operation holds the
// programmer is refused like any other operation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/programmer_link.h"
#include "platform/error.h"
#include "tests/link/link_fixture.h"

namespace flashet {

void PrintTo(const ListedProgrammer& programmer, std::ostream* out) {
  *out << '"' << programmer.serial_number << "\" at " << programmer.device_path;
}

namespace test {
namespace {

using ::testing::ElementsAre;

std::string ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

using ProgrammerListingTest = VirtualProgrammerTest;

TEST_F(ProgrammerListingTest, TheVirtualProgrammerIsListedByItsChipFolder) {
  const std::optional<std::vector<ListedProgrammer>> programmers = ListAttachedProgrammers();
  ASSERT_TRUE(programmers.has_value());
  ASSERT_EQ(programmers->size(), 1U);
  EXPECT_EQ(programmers->front().serial_number, "chip");
  EXPECT_EQ(programmers->front().device_path, chip_);
  EXPECT_TRUE(log_.messages().empty());

  Fault("--no-programmer");
  EXPECT_THAT(ListAttachedProgrammers(), ::testing::Optional(::testing::IsEmpty()));
}

// Claimed but not yet open (an operation between its claim and its open), and claimed and open
// (an operation in the middle of its transfer): either way the listing is refused, the
// operation's programmer stays open, and the next listing runs.
TEST_F(ProgrammerListingTest, IsRefusedWhileAnOperationHoldsTheProgrammer) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "claimed and open" : "claimed");
    log_.clear();
    {
      const ProgrammerSession operation;
      ASSERT_TRUE(operation.claimed());
      if (open) {
        ASSERT_TRUE(OpenProgrammer(kProgrammerProductId, kProgrammerVendorId));
      }

      EXPECT_EQ(ListAttachedProgrammers(), std::nullopt);
      EXPECT_THAT(log_.messages(),
                  ElementsAre(LoggedMessage{kProgrammerBusyMessage, kMessageError, 1}));
      EXPECT_EQ(ProcessLink().IsOpen(), open) << "the refusal touched the operation's link";
      EXPECT_EQ(TransportLoaded(), open);
    }
    EXPECT_THAT(ListAttachedProgrammers(), ::testing::Optional(::testing::SizeIs(1)));
  }
}

TEST_F(ProgrammerListingTest, ATransportThatCannotListRaisesItsErrorAndGivesTheClaimBack) {
  setenv("FLASHET_LIBPATH", SCRIPTED_LIBPATH, 1);
  EXPECT_EQ(ErrorOf([] { ListAttachedProgrammers(); }),
            std::string("The transport ") + SCRIPTED_TRANSPORT + " cannot list programmers.");
  EXPECT_FALSE(MappedInProcess(SCRIPTED_TRANSPORT));

  setenv("FLASHET_LIBPATH", temp_.path().c_str(), 1);
  EXPECT_EQ(ErrorOf([] { ListAttachedProgrammers(); }), "hidport library error! 126");
  EXPECT_TRUE(log_.messages().empty()) << "the error itself is the report";

  const ProgrammerSession next;
  EXPECT_TRUE(next.claimed()) << "a failed listing kept the programmer claimed";
}

}  // namespace
}  // namespace test
}  // namespace flashet
