// The owned file descriptor: closed when its owner goes, exactly once after a move, and an
// advisory lock it holds given back with it (the registry's and the production record's
// writers rest on that).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_descriptor.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

class FileDescriptorTest : public ::testing::Test {
 protected:
  int OpenFile() const {
    const int fd = open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    return fd;
  }
  bool LockIsFree() const {
    const FileDescriptor other(OpenFile());
    return flock(other.get(), LOCK_EX | LOCK_NB) == 0;
  }

  TempDir temp_;
  std::string file_ = (temp_.path() / "held").string();
};

TEST_F(FileDescriptorTest, ClosesWhenItsOwnerGoes) {
  int raw = -1;
  {
    const FileDescriptor fd(OpenFile());
    raw = fd.get();
    EXPECT_TRUE(fd.valid());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST_F(FileDescriptorTest, AFailedOpenOwnsNothing) {
  const FileDescriptor fd(open((temp_.path() / "missing").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(fd.valid());
  EXPECT_EQ(fd.get(), -1);
}

TEST_F(FileDescriptorTest, AMoveHandsTheDescriptorOnAndClosesItOnce) {
  std::optional<FileDescriptor> first(std::in_place, OpenFile());
  const int raw = first->get();
  std::optional<FileDescriptor> second(std::in_place, std::move(*first));
  EXPECT_FALSE(first->valid());
  first.reset();
  EXPECT_TRUE(IsOpen(raw)) << "the moved-from owner closed the descriptor";
  EXPECT_EQ(second->get(), raw);
  second.reset();
  EXPECT_FALSE(IsOpen(raw));
}

TEST_F(FileDescriptorTest, ALockGoesWithTheDescriptor) {
  {
    const FileDescriptor holder(OpenFile());
    ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);
    EXPECT_FALSE(LockIsFree());
  }
  EXPECT_TRUE(LockIsFree());
}

}  // namespace
}  // namespace flashet::test
