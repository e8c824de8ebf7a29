// Output files follow what the path names: a link is written through to its target and stays a
// link, a FIFO's reader and a device get the HEX text directly, a writable file in a read-only
// folder is rewritten in place, and the longest valid file name is saved like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

namespace fs = std::filesystem;


std::string FileText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A chip whose flash and EEPROM hold the toolchain's firmware, so that a read has data to save.
class CmdOutputFile : public ::testing::Test {
 protected:
  CmdOutputFile() : chip_(kDevice) {
    chip_.Sim("load", {"--flash", Firmware("atmega328p_blink.hex")});
    chip_.Sim("load", {"--eeprom", Firmware("atmega328p_blink.eep.hex")});
  }

  // The run must succeed; its output is kept for the message.
  void Run(const std::vector<std::string>& words) const {
    const ProcessResult result = chip_.RunCmd(words);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    ASSERT_EQ(result.err, "");
  }

  // The same run as user "nobody", whom file modes bind (root may write anywhere): the chip
  // folder is opened to everyone first. Fails the test unless the run ends with code 0.
  void RunUnprivileged(const std::vector<std::string>& words) const {
    const fs::path folder(chip_.folder());
    fs::permissions(folder.parent_path(), fs::perms(0755));
    fs::permissions(folder, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(folder)) {
      fs::permissions(entry.path(), fs::perms(0666));
    }
    const std::string chip_folder = chip_.folder();
    const ChildOutcome outcome = RunWithoutPrivileges([&] {
      const ProcessResult result =
          RunProcess(StagedProgram("FlashetCmd"), words,
                     {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", chip_folder}});
      if (result.exit_code != 0) {
        throw Error("exit code " + std::to_string(result.exit_code) + "\n" + result.out + result.err);
      }
    });
    EXPECT_TRUE(outcome.finished) << outcome.error_text;
  }

  // What a save of the flash to a regular file holds.
  std::string FlashText() const {
    const std::string plain = chip_.file("plain-flash.hex");
    Run({"-c", kDevice, "-F", plain});
    return FileText(plain);
  }

  VirtualChip chip_;
};

TEST_F(CmdOutputFile, ALinkIsWrittenThroughToItsTargetAndStaysALink) {
  fs::create_directory(chip_.file("saved"));
  fs::create_symlink("saved/fw.hex", chip_.file("link.hex"));
  std::ofstream(chip_.file("saved/fw.hex")) << "old";
  Run({"-c", kDevice, "-F", chip_.file("link.hex")});
  EXPECT_TRUE(fs::is_symlink(chip_.file("link.hex")));
  EXPECT_EQ(fs::read_symlink(chip_.file("link.hex")), "saved/fw.hex");
  EXPECT_EQ(FirstDifference(*LoadHex(chip_.file("saved/fw.hex")), *chip_.Flash()), std::nullopt);
  EXPECT_EQ(FileText(chip_.file("saved/fw.hex")), FlashText());
}

TEST_F(CmdOutputFile, AFifoReaderGetsTheWholeHexText) {
  const std::string regular = chip_.file("eeprom.hex");
  Run({"-c", kDevice, "-E", regular});
  const std::string fifo = chip_.file("eeprom.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Reading end open first, as a "cat FIFO" started before the run; a 1 KiB EEPROM's text fits
  // the pipe, so the run ends before the reader reads.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Run({"-c", kDevice, "-E", fifo});
  std::string received;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(count));
  close(reader);
  EXPECT_EQ(received, FileText(regular));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(CmdOutputFile, TheLongestValidFileNameIsSaved) {
  const std::string path = chip_.file(std::string(NAME_MAX - 4, 'f') + ".hex");
  Run({"-c", kDevice, "-F", path});
  EXPECT_EQ(FileText(path), FlashText());
}

// As an ordinary user, so that a run that replaced the device could never reach the system's.
TEST_F(CmdOutputFile, TheNullDeviceTakesTheTextAndStaysADevice) {
  RunUnprivileged({"-c", kDevice, "-F", "/dev/null", "-E", "/dev/null"});
  struct stat status {};
  ASSERT_EQ(lstat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(CmdOutputFile, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  const fs::path folder = chip_.file("read-only");
  fs::create_directory(folder);
  const std::string path = (folder / "fw.hex").string();
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms(0666));
  fs::permissions(folder, fs::perms(0555));
  RunUnprivileged({"-c", kDevice, "-F", path});
  fs::permissions(folder, fs::perms(0755));
  EXPECT_EQ(FileText(path), FlashText());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"fw.hex"});
}

}  // namespace
}  // namespace flashet::test
