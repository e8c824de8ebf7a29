// Several programs sharing one hive: writers that run at once lose nothing, and a writer
// killed in the middle of its work leaves the hive whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/registry.h"
#include "tests/platform/registry_fixture.h"

namespace flashet::test {
namespace {

constexpr const char* kSharedKey = "Software\\Tarvel\\Shared";

// Writes "<prefix><i>" = i for i from 0 to count-1 (count < 0: until killed).
void WriteNumberedValues(const std::string& prefix, int count) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kSharedKey);
  for (int i = 0; count < 0 || i < count; ++i) key.WriteInteger(prefix + std::to_string(i), i);
}

// Runs `body` in a child that first waits for the byte on `start`; exit code 0 on success.
template <typename Body>
pid_t SpawnWriter(int start, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    char go = 0;
    int code = read(start, &go, 1) == 1 ? 0 : 2;
    try {
      if (code == 0) body();
    } catch (const Error&) {
      code = 1;
    }
    _exit(code);
  }
  return child;
}

// Thousands of replacements, each flushed to disk, would make this slow for no gain: the lock
// and the replacement behave alike on a memory-backed folder.
class ManyWritesRegistryTest : public RegistryTest {
 protected:
  ManyWritesRegistryTest() : RegistryTest("/dev/shm") {}
};

TEST_F(ManyWritesRegistryTest, TwoProcessesWritingAtOnceLoseNoValue) {
  constexpr int kValuesEach = 1000;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  const pid_t first = SpawnWriter(start[0], [] { WriteNumberedValues("first", kValuesEach); });
  const pid_t second = SpawnWriter(start[0], [] { WriteNumberedValues("second", kValuesEach); });
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ASSERT_EQ(write(start[1], "gg", 2), 2);  // both start together
  close(start[0]);
  close(start[1]);
  for (const pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kCurrentUser, kSharedKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->ValueNames().size(), 2u * kValuesEach);
  int missing = 0;
  for (int i = 0; i < kValuesEach; ++i) {
    if (key->ReadInteger("first" + std::to_string(i)) != i) ++missing;
    if (key->ReadInteger("second" + std::to_string(i)) != i) ++missing;
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(RegistryTest, AWriterKilledMidWriteLeavesTheLastWholeHive) {
  RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Before").WriteString("Kept", "yes");
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  const pid_t writer = SpawnWriter(start[0], [] { WriteNumberedValues("v", -1); });
  ASSERT_GT(writer, 0);
  ASSERT_EQ(write(start[1], "g", 1), 1);
  close(start[0]);
  close(start[1]);

  // Let it get well into its work, then kill it wherever it is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t written = 0;
  while (written < 40 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (const auto key = RegistryKey::Open(RegistryRoot::kCurrentUser, kSharedKey)) {
      written = key->ValueNames().size();
    }
  }
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
  ASSERT_GE(written, 40u);

  // Every value the hive holds is a prefix of the writer's sequence: none torn, none lost.
  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kCurrentUser, kSharedKey);
  ASSERT_TRUE(key.has_value());
  const size_t count = key->ValueNames().size();
  EXPECT_GE(count, written);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(key->ReadInteger("v" + std::to_string(i)), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Before")->ReadString("Kept"), "yes");

  // The dead writer's lock is gone with it and its temporary file is not read: work goes on.
  key->WriteInteger("after", 1);
  EXPECT_EQ(key->ReadInteger("after"), 1);
}

// What a writer killed between creating and renaming its temporary file leaves behind. It is
// never read, and never removed either: a file of that shape may be the user's own.
TEST_F(RegistryTest, ALeftoverTemporaryFileIsIgnored) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kSharedKey);
  key.WriteString("Before", "whole");
  const std::string torn = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tarvel\\Shared]\n\"Before\"=\"torn";
  PutFile(UserHive() + ".Ab12Cd", torn);
  EXPECT_EQ(key.ReadString("Before"), "whole");
  key.WriteString("After", "also whole");
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, kSharedKey)->ReadString("Before"), "whole");
  EXPECT_EQ(key.ReadString("After"), "also whole");
  EXPECT_EQ(FileText(UserHive() + ".Ab12Cd"), torn);
}

}  // namespace
}  // namespace flashet::test
