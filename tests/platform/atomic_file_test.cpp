// Saving follows what the path names: a link is written through to its target and stays a
// link, a FIFO or a device is written directly, a writable file in a read-only folder is
// written in place, and any valid name can be saved. A regular file is still replaced whole.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

std::string FileText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

void PutFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

ino_t Inode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Everything a pipe holds now, without waiting for more.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
  return text;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return folder_.file(name); }

  TempDir folder_;
};

TEST_F(AtomicFileTest, ARegularFileIsReplacedWholeKeepsItsModeAndLeavesNothingBehind) {
  PutFile(File("out.hex"), "old contents");
  chmod(File("out.hex").c_str(), 0640);
  const ino_t before = Inode(File("out.hex"));
  WriteFileAtomically(File("out.hex"), "new");
  EXPECT_EQ(FileText(File("out.hex")), "new");
  EXPECT_NE(Inode(File("out.hex")), before) << "replaced by a rename, not rewritten in place";
  struct stat status {};
  ASSERT_EQ(stat(File("out.hex").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"out.hex"}));
}

TEST_F(AtomicFileTest, AnUncommittedSaveLeavesTheOldFileAndNoTemporaryFile) {
  PutFile(File("out.hex"), "old contents");
  {
    AtomicFileWriter writer(File("out.hex"));
    writer.Append("half of the new");
  }
  EXPECT_EQ(FileText(File("out.hex")), "old contents");
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"out.hex"}));
}

// Links of every shape: the contents land in the final target, every link stays as it was.
struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link (below the folder), its text
  std::string target;                                      // below the folder
  bool target_exists = true;
};

void PrintTo(const LinkCase& link_case, std::ostream* out) { *out << link_case.name; }

const LinkCase kLinkCases[] = {
    {"RelativeTarget", {{"link.hex", "fw.hex"}}, "fw.hex"},
    {"TargetInAnotherFolder", {{"link.hex", "sub/fw.hex"}}, "sub/fw.hex"},
    {"ChainAcrossFolders",
     {{"link.hex", "sub/second.hex"}, {"sub/second.hex", "../third.hex"}, {"third.hex", "sub/fw.hex"}},
     "sub/fw.hex"},
    {"AbsoluteTarget", {{"link.hex", "ABSOLUTE:sub/fw.hex"}}, "sub/fw.hex"},
    {"DanglingLinkCreatesItsTarget", {{"link.hex", "sub/new.hex"}}, "sub/new.hex", false},
};

class AtomicFileLinkTest : public AtomicFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AtomicFileLinkTest, WritesTheFinalTargetAndKeepsTheLinks) {
  const LinkCase& link_case = GetParam();
  fs::create_directory(folder_.path() / "sub");
  if (link_case.target_exists) PutFile(File(link_case.target), "old target");
  for (const auto& [link, text] : link_case.links) {
    const std::string absolute_prefix = "ABSOLUTE:";
    const std::string link_text =
        text.rfind(absolute_prefix, 0) == 0 ? File(text.substr(absolute_prefix.size())) : text;
    fs::create_symlink(link_text, folder_.path() / link);
  }

  WriteFileAtomically(File("link.hex"), "new contents");

  EXPECT_EQ(FileText(File(link_case.target)), "new contents");
  for (const auto& [link, text] : link_case.links) {
    EXPECT_TRUE(fs::is_symlink(folder_.path() / link)) << link << " was replaced";
  }
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_.path() / link_case.target)));
  for (const fs::path& folder : {folder_.path(), folder_.path() / "sub"}) {
    for (const std::string& name : Names(folder)) {
      EXPECT_NE(name.front(), '.') << "temporary file left behind: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, AtomicFileLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(AtomicFileTest, ALoopOfLinksIsReportedWithThePathGiven) {
  fs::create_symlink("b.hex", folder_.path() / "a.hex");
  fs::create_symlink("a.hex", folder_.path() / "b.hex");
  try {
    WriteFileAtomically(File("a.hex"), "x");
    ADD_FAILURE() << "a loop of links was saved";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), File("a.hex") + ": Too many levels of symbolic links");
  }
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "a.hex"));
}

TEST_F(AtomicFileTest, AFifoIsWrittenDirectlyToItsReader) {
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0600), 0);
  // The reader is there before the save begins, as a shell's "cat pipe &" would be.
  const int reader = open(File("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  WriteFileAtomically(File("pipe"), ":00000001FF\r\n");
  EXPECT_EQ(Drain(reader), ":00000001FF\r\n");
  close(reader);
  EXPECT_TRUE(fs::is_fifo(File("pipe")));
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"pipe"}));
}

// /dev/stdout is a link to /proc/self/fd/1, whose own text may name a pipe ("pipe:[123]") or a
// file; either way the save goes through the open file itself.
TEST_F(AtomicFileTest, AnOpenFileReachedThroughProcIsWrittenThrough) {
  int channel[2];
  ASSERT_EQ(pipe2(channel, O_CLOEXEC | O_NONBLOCK), 0);
  WriteFileAtomically("/proc/self/fd/" + std::to_string(channel[1]), "through a pipe");
  EXPECT_EQ(Drain(channel[0]), "through a pipe");
  close(channel[0]);
  close(channel[1]);

  PutFile(File("log.txt"), "old log");
  const int log = open(File("log.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(log, 0);
  const ino_t before = Inode(File("log.txt"));
  fs::create_symlink("/proc/self/fd/" + std::to_string(log), folder_.path() / "stdout");
  WriteFileAtomically(File("stdout"), "new log");
  close(log);
  EXPECT_EQ(FileText(File("log.txt")), "new log");
  EXPECT_EQ(Inode(File("log.txt")), before) << "the open file was replaced, not written";
}

TEST_F(AtomicFileTest, TheLongestValidNameIsSavedAndOneByteMoreIsRefused) {
  const std::string longest(NAME_MAX - 4, 'n');
  WriteFileAtomically(File(longest + ".hex"), "long");
  EXPECT_EQ(FileText(File(longest + ".hex")), "long");
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({longest + ".hex"}));

  const std::string too_long = File(longest + "x.hex");
  try {
    WriteFileAtomically(too_long, "long");
    ADD_FAILURE() << "a name past NAME_MAX was saved";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), too_long + ": File name too long");
  }
}

TEST_F(AtomicFileTest, TheCheckBeforeASaveLeavesNothingBehindAndOpensNoFifo) {
  EXPECT_NO_THROW(CheckFileCanBeSaved(File("new.hex")));
  PutFile(File("old.hex"), "kept");
  EXPECT_NO_THROW(CheckFileCanBeSaved(File("old.hex")));
  EXPECT_EQ(FileText(File("old.hex")), "kept");
  // Opening a FIFO without a reader would wait here for ever.
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0600), 0);
  EXPECT_NO_THROW(CheckFileCanBeSaved(File("pipe")));
  EXPECT_NO_THROW(CheckFileCanBeSaved("/dev/null"));
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"old.hex", "pipe"}));

  const std::string missing = File("no/such/folder.hex");
  try {
    CheckFileCanBeSaved(missing);
    ADD_FAILURE() << "a file in a missing folder passed the check";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), missing + ": No such file or directory");
  }
}

// Root may create files in any folder, so these run as an ordinary user.
class AtomicFileUnprivilegedTest : public AtomicFileTest {
 protected:
  void SetUp() override { fs::permissions(folder_.path(), fs::perms(0755)); }
};

TEST_F(AtomicFileUnprivilegedTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  PutFile(File("out.hex"), "old contents, longer than the new");
  chmod(File("out.hex").c_str(), 0666);
  const ino_t before = Inode(File("out.hex"));
  fs::permissions(folder_.path(), fs::perms(0555));
  const std::string path = File("out.hex");
  const ChildOutcome outcome = RunWithoutPrivileges([&] { WriteFileAtomically(path, "new"); });
  fs::permissions(folder_.path(), fs::perms(0755));
  EXPECT_TRUE(outcome.finished) << outcome.error_text;
  EXPECT_EQ(FileText(path), "new");
  EXPECT_EQ(Inode(path), before);
}

TEST_F(AtomicFileUnprivilegedTest, WhatCannotBeWrittenAnyWayKeepsItsErrorText) {
  PutFile(File("read-only.hex"), "kept");
  chmod(File("read-only.hex").c_str(), 0644);
  fs::permissions(folder_.path(), fs::perms(0555));
  const std::string read_only = File("read-only.hex");
  const std::string missing = File("new.hex");
  const ChildOutcome replace = RunWithoutPrivileges([&] { WriteFileAtomically(read_only, "x"); });
  const ChildOutcome create = RunWithoutPrivileges([&] { WriteFileAtomically(missing, "x"); });
  fs::permissions(folder_.path(), fs::perms(0755));
  EXPECT_FALSE(replace.finished);
  EXPECT_EQ(replace.error_text, read_only + ": Permission denied");
  EXPECT_FALSE(create.finished);
  EXPECT_EQ(create.error_text, missing + ": Permission denied");
  EXPECT_EQ(FileText(read_only), "kept");
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"read-only.hex"}));
}

TEST_F(AtomicFileUnprivilegedTest, TheCheckInAReadOnlyFolderAgreesWithTheSave) {
  PutFile(File("writable.hex"), "old");
  chmod(File("writable.hex").c_str(), 0666);
  PutFile(File("read-only.hex"), "kept");
  chmod(File("read-only.hex").c_str(), 0644);
  fs::permissions(folder_.path(), fs::perms(0555));
  const std::string writable = File("writable.hex");
  const std::string read_only = File("read-only.hex");
  const std::string missing = File("new.hex");
  const ChildOutcome in_place = RunWithoutPrivileges([&] { CheckFileCanBeSaved(writable); });
  const ChildOutcome replace = RunWithoutPrivileges([&] { CheckFileCanBeSaved(read_only); });
  const ChildOutcome create = RunWithoutPrivileges([&] { CheckFileCanBeSaved(missing); });
  fs::permissions(folder_.path(), fs::perms(0755));
  EXPECT_TRUE(in_place.finished) << in_place.error_text;
  EXPECT_FALSE(replace.finished);
  EXPECT_EQ(replace.error_text, read_only + ": Permission denied");
  EXPECT_FALSE(create.finished);
  EXPECT_EQ(create.error_text, missing + ": Permission denied");
  EXPECT_EQ(FileText(writable), "old");
  EXPECT_THAT(Names(folder_.path()), UnorderedElementsAreArray({"writable.hex", "read-only.hex"}));
}

// Unprivileged, so that a save that wrongly replaced the device could never reach the system's.
TEST_F(AtomicFileUnprivilegedTest, ACharacterDeviceIsWrittenDirectly) {
  const ChildOutcome outcome = RunWithoutPrivileges([] {
    WriteFileAtomically("/dev/null", "into the void");
    struct stat status {};
    if (lstat("/dev/null", &status) != 0 || !S_ISCHR(status.st_mode)) throw Error("replaced");
  });
  EXPECT_TRUE(outcome.finished) << outcome.error_text;
}

}  // namespace
}  // namespace flashet::test
