// The main of every test program without a window: GoogleTest's own, and each case in an
// environment of its own (case_environment.h).
#include <gtest/gtest.h>

#include "tests/support/case_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  flashet::test::GiveEveryCaseItsOwnEnvironment();
  return RUN_ALL_TESTS();
}
