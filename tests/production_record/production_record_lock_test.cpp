// What the record's advisory lock gives that O_APPEND alone does not. O_APPEND keeps each write
// at the file's end, but whether a process writes the header depends on the file being empty,
// which it reads before it writes: processes starting a fresh file at once would each see it
// empty and each write a header. Here the append runs in real processes racing on a fresh file
// while this process, holding the lock, stands for one that has just found it empty.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/production_record.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

constexpr int kRacers = 6;

ProductionRecord RecordOf(int process) {
  ProductionRecord record;
  record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767323045000));
  record.program = "FlashetCmd";
  record.device = "ATmega328P";
  record.operations = {"flash"};
  record.serial_number = static_cast<uint32_t>(process);
  record.ok = true;
  return record;
}

// Child processes that append one record each and end; never returns in a child.
std::vector<pid_t> StartAppenders(const std::string& file) {
  std::vector<pid_t> children;
  for (int process = 1; process <= kRacers; ++process) {
    const pid_t child = fork();
    if (child == 0) {
      int code = 0;
      try {
        AppendProductionRecord(file, RecordOf(process));
      } catch (const Error&) {
        code = 2;
      }
      _exit(code);
    }
    if (child < 0) ADD_FAILURE() << "fork failed";
    else children.push_back(child);
  }
  return children;
}

// The flock requests on the file's inode that wait for the lock (/proc/locks marks them "->").
int WaitingForLock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string inode_end = ":" + std::to_string(inode);
  int waiting = 0;
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") == std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word.size() > inode_end.size() && word.ends_with(inode_end)) ++waiting;
    }
  }
  return waiting;
}

TEST(ProductionRecordLock, ProcessesStartingAFreshFileWriteOneHeader) {
  TempDir folder;
  const std::string file = folder.file("record.csv");
  const FileDescriptor holder(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  ASSERT_TRUE(holder.valid());
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  struct stat status {};
  ASSERT_EQ(::fstat(holder.get(), &status), 0);
  ASSERT_EQ(status.st_size, 0);

  std::vector<pid_t> running = StartAppenders(file);
  ASSERT_EQ(running.size(), static_cast<size_t>(kRacers));
  // Every appender either waits for the lock or, taking none, has already written and ended.
  int ended = 0;
  while (WaitingForLock(status.st_ino) + ended < kRacers) {
    for (auto child = running.begin(); child != running.end();) {
      int child_status = 0;
      if (::waitpid(*child, &child_status, WNOHANG) == *child) {
        EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
        ++ended;
        child = running.erase(child);
      } else {
        ++child;
      }
    }
    std::this_thread::yield();
  }

  // What the holder decided when it found the file empty.
  const std::string own = ProductionRecordHeader() + FormatProductionRecord(RecordOf(0));
  ASSERT_EQ(::write(holder.get(), own.data(), own.size()), static_cast<ssize_t>(own.size()));
  ASSERT_EQ(::flock(holder.get(), LOCK_UN), 0);
  for (const pid_t child : running) {
    int child_status = 0;
    ASSERT_EQ(::waitpid(child, &child_status, 0), child);
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
  }

  // One header, first; then every process's record whole, the holder's before the others.
  const std::string text = ReadFile(file);
  ASSERT_EQ(text.rfind(own, 0), 0u) << text;
  std::string rest = text.substr(own.size());
  EXPECT_EQ(rest.find(ProductionRecordHeader()), std::string::npos) << text;
  for (int process = 1; process <= kRacers; ++process) {
    const std::string line = FormatProductionRecord(RecordOf(process));
    const auto at = rest.find(line);
    ASSERT_NE(at, std::string::npos) << "process " << process << "\n" << text;
    rest.erase(at, line.size());
  }
  EXPECT_EQ(rest, "");
}

}  // namespace
}  // namespace flashet::test
