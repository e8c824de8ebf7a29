// Trusting the index by the file's stamp instead of its bytes: a file that still shows the
// stamp the index keeps is not read, and every way of putting other bytes of the same size in
// its place is still noticed.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/device_database.h"
#include "core/device_index.h"
#include "core/indexed_device_file.h"
#include "tests/database/database_fixture.h"

namespace flashet {
namespace {

using test::DeviceElement;
using test::DevicesXml;
using test::ReadFile;

const std::string kOriginal =
    DevicesXml({DeviceElement("Alpha", "1|2|3"), DeviceElement("Beta", "1|2|4")});
// Same size, other bytes.
const std::string kReplacement =
    DevicesXml({DeviceElement("Alpha", "1|2|3"), DeviceElement("Gama", "1|2|4")});

void SetModified(const std::string& path, const timespec& time) {
  const timespec times[2] = {time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// devices.xml last changed long ago, and its index written after that change with the file's
// stamp, as make_device_index leaves them.
class StampedIndex : public ::testing::Test {
 protected:
  StampedIndex() {
    path_ = test::WriteTextFile(dir_, "devices.xml", kOriginal);
    SetModified(path_, kLongAgo);
  }

  // The index of `indexed_text` (the file's own by default) with the file's present stamp.
  void WriteIndex(const std::string& indexed_text = kOriginal) {
    const auto stamp = ReadDeviceFileStamp(path_);
    ASSERT_TRUE(stamp);
    const std::string index =
        test::WriteTextFile(dir_, "devices.xml.index", BuildDeviceIndex(indexed_text, *stamp));
    // Written after the stamp, beyond any doubt of the clock's tick.
    timespec later{};
    clock_gettime(CLOCK_REALTIME, &later);
    later.tv_sec += 10;
    SetModified(index, later);
  }

  bool LoadsIndexed() {
    DeviceDatabase database;
    EXPECT_TRUE(database.LoadDeviceFile(path_));
    return database.IsIndexed();
  }

  static constexpr timespec kLongAgo{1'000'000'000, 123'456'789};
  test::TempDir dir_;
  std::string path_;
};

TEST_F(StampedIndex, AFileShowingItsStampIsNotRead) {
  // An index with the file's stamp but made from other bytes: only hashing could tell.
  WriteIndex(kReplacement);
  EXPECT_TRUE(LoadsIndexed());
}

TEST_F(StampedIndex, AnIndexWrittenInTheTickOfTheStampIsCheckedByHashing) {
  WriteIndex(kReplacement);
  // The file could have changed again within the tick its stamp shows.
  SetModified(dir_.file("devices.xml.index"), kLongAgo);
  EXPECT_FALSE(LoadsIndexed());
}

struct Replacement {
  const char* label;
  void (*replace)(const test::TempDir& dir, const std::string& path, const timespec& old_time);
};
void PrintTo(const Replacement& r, std::ostream* os) { *os << r.label; }

class SameSizeReplacement : public StampedIndex,
                            public ::testing::WithParamInterface<Replacement> {};

TEST_P(SameSizeReplacement, IsNoticed) {
  WriteIndex();
  ASSERT_TRUE(LoadsIndexed());
  GetParam().replace(dir_, path_, kLongAgo);
  DeviceDatabase database;
  ASSERT_TRUE(database.LoadDeviceFile(path_));
  EXPECT_FALSE(database.IsIndexed());
  EXPECT_TRUE(database.FindDeviceByName("Gama"));
  EXPECT_FALSE(database.FindDeviceByName("Beta"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SameSizeReplacement,
    ::testing::Values(
        Replacement{"rewritten in place",
                    [](const test::TempDir& dir, const std::string&, const timespec&) {
                      test::WriteTextFile(dir, "devices.xml", kReplacement);
                    }},
        Replacement{"renamed over it, with the old modification time",
                    [](const test::TempDir& dir, const std::string& path, const timespec& old) {
                      const std::string fresh = test::WriteTextFile(dir, "fresh.xml", kReplacement);
                      SetModified(fresh, old);
                      ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
                    }}));

TEST_F(StampedIndex, AMovedFileStillMatchingIsRestampedForTheNextProcess) {
  WriteIndex();
  const test::TempDir other;
  const std::string moved = other.file("devices.xml");
  std::filesystem::copy_file(path_, moved);
  std::filesystem::copy_file(dir_.file("devices.xml.index"), other.file("devices.xml.index"));
  const auto moved_stamp = ReadDeviceFileStamp(moved);
  ASSERT_TRUE(moved_stamp);
  ASSERT_NE(ParseDeviceIndex(ReadFile(other.file("devices.xml.index")))->file_stamp, *moved_stamp);

  DeviceDatabase database;
  ASSERT_TRUE(database.LoadDeviceFile(moved));
  EXPECT_TRUE(database.IsIndexed());
  EXPECT_TRUE(database.FindDeviceByName("Beta"));
  const auto restamped = ParseDeviceIndex(ReadFile(other.file("devices.xml.index")));
  ASSERT_TRUE(restamped);
  EXPECT_EQ(restamped->file_stamp, *moved_stamp);
  EXPECT_EQ(ReadFile(other.file("devices.xml.index")), BuildDeviceIndex(kOriginal, *moved_stamp));
}

TEST(DeviceIndexStamp, RestampingChangesTheStampAlone) {
  const DeviceFileStamp first{1, 2, 3, 4};
  const DeviceFileStamp second{-5, 600'000'000'000'000'000, 7, 8};
  const auto restamped = RestampDeviceIndex(BuildDeviceIndex(kOriginal, first), second);
  ASSERT_TRUE(restamped);
  EXPECT_EQ(*restamped, BuildDeviceIndex(kOriginal, second));
  EXPECT_FALSE(RestampDeviceIndex("flashet-device-index 2\n", second));
}

}  // namespace
}  // namespace flashet
