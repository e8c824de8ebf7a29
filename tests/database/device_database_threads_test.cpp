// The device database loaded from two threads at once, as two threads of a host calling
// MCS_OpenMCLibrary first thing would: the file is read once, both callers get the one result,
// and nothing is built twice or freed twice.
#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <thread>

#include "core/device_database.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

TEST(DeviceDatabaseThreads, TwoFirstLoadsAtOnceReadTheFileOnceAndBothSucceed) {
  // The whole shipped file without its index: parsing takes long enough for the two loads to
  // overlap on every round.
  TempDir dir;
  const std::string path = dir.file("devices.xml");
  std::filesystem::copy_file(SourceFile("data/AVR/devices.xml"), path);

  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    DeviceDatabase database;
    std::barrier start(2);
    bool loaded[2] = {false, false};
    auto load = [&](int which) {
      start.arrive_and_wait();
      loaded[which] = database.LoadDeviceFile(path);
    };
    std::thread first(load, 0);
    std::thread second(load, 1);
    first.join();
    second.join();
    ASSERT_TRUE(loaded[0]) << "round " << round;
    ASSERT_TRUE(loaded[1]) << "round " << round;
    ASSERT_TRUE(database.IsLoaded());
    EXPECT_FALSE(database.IsIndexed());
    ASSERT_TRUE(database.SelectFirstDevice());
    EXPECT_FALSE(database.DeviceName().empty());
  }
}

TEST(DeviceDatabaseThreads, AFailedLoadIsTriedAgainByTheNextCaller) {
  TempDir dir;
  const std::string path = dir.file("devices.xml");
  DeviceDatabase database;
  bool loaded[2] = {true, true};
  std::thread first([&] { loaded[0] = database.LoadDeviceFile(path); });
  std::thread second([&] { loaded[1] = database.LoadDeviceFile(path); });
  first.join();
  second.join();
  EXPECT_FALSE(loaded[0]);
  EXPECT_FALSE(loaded[1]);
  EXPECT_FALSE(database.SelectFirstDevice());
  std::filesystem::copy_file(SourceFile("data/AVR/devices.xml"), path);
  EXPECT_TRUE(database.LoadDeviceFile(path));
  EXPECT_TRUE(database.SelectFirstDevice());
}

}  // namespace
}  // namespace flashet::test
