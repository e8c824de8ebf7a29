// ShowProgrammerFormModal as hosts call it: the staged library loaded into this process, the
// window on Qt's offscreen platform, closed from outside once it shows. The process has no
// QApplication unless a case makes one, as a C or Python host has none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <cstdlib>
#include <string>

#include "gui/reg_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/lib/library_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

struct SeenInWindow {
  std::string device;
  int row = -1;
  std::string flash_file;
  std::string eeprom_file;
};

class LibWindow : public ::testing::Test {
 protected:
  LibWindow() {
    chip_.BindThisProcess();
    // Whatever box the window might show answers itself, as it does in a host run unattended.
    setenv("FLASHET_HEADLESS", "1", 1);
    // Also set by CTest; here too, so the case runs alike when started by hand.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  // Shows the window with these arguments and notes what it showed before it was closed.
  int32_t Show(const char* flash, const char* eeprom, const char* device, const std::string& shot) {
    return ShowAndClose(
        library_, flash, eeprom, device,
        [this](QWidget& window) {
          const auto* list = window.findChild<QListWidget*>("LvDevices");
          seen_.device = list != nullptr && list->currentItem() != nullptr
                             ? list->currentItem()->text().toStdString()
                             : std::string();
          seen_.row = list != nullptr ? list->currentRow() : -1;
          seen_.flash_file = window.findChild<QLineEdit*>("EdFlashFile")->text().toStdString();
          seen_.eeprom_file = window.findChild<QLineEdit*>("EdEEPROMFile")->text().toStdString();
        },
        shot);
  }

  std::string CurrentDeviceName() const {
    char* name = nullptr;
    library_.Get<decltype(&MCS_GetDeviceName)>("MCS_GetDeviceName")(&name);
    std::string copy = name;
    std::free(name);
    return copy;
  }

  const VirtualChip chip_{"ATmega328P"};
  // The window restores and stores the user's settings: keep them in this case's own store.
  const TempDir registry_folder_;
  const ScopedEnv registry_{"FLASHET_REGISTRY_DIR", registry_folder_.file("registry")};
  const LoadedLibrary library_;
  SeenInWindow seen_;
};

TEST_F(LibWindow, DeviceNameSelectsItsEntryInAnyLetterCaseAndStaysCurrent) {
  EXPECT_EQ(Show(nullptr, nullptr, "atmega8", "lib_window_atmega8"), 2);
  EXPECT_EQ(seen_.device, "ATmega8");
  EXPECT_EQ(CurrentDeviceName(), "ATmega8");
}

TEST_F(LibWindow, FileArgumentsFillTheFileFieldsAsPassed) {
  EXPECT_EQ(Show(" /tmp/app.hex", "/tmp/data.eep.hex ", "ATmega16", "lib_window_files"), 2);
  EXPECT_EQ(seen_.flash_file, " /tmp/app.hex");
  EXPECT_EQ(seen_.eeprom_file, "/tmp/data.eep.hex ");
  EXPECT_EQ(seen_.device, "ATmega16");
}

TEST_F(LibWindow, NameWithBlanksAroundIsNotFoundAndAnotherDeviceStaysUsable) {
  EXPECT_EQ(Show(nullptr, nullptr, " atmega8 ", "lib_window_unknown_device"), 2);
  EXPECT_NE(seen_.device, "ATmega8");
  EXPECT_FALSE(seen_.device.empty());
  // The entry the window fell back on is the current device, not none.
  EXPECT_EQ(CurrentDeviceName(), seen_.device);
}

TEST_F(LibWindow, MessagesAreDiscardedAfterTheWindowUntilARoutineIsInstalledAgain) {
  const auto set_proc = library_.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc");
  const auto erase = library_.Get<decltype(&MCS_ChipErase)>("MCS_ChipErase");
  set_proc(HearMessage);
  EXPECT_EQ(Show(nullptr, nullptr, "ATmega328P", "lib_window_messages"), 2);
  HeardMessages().clear();
  EXPECT_EQ(erase(), 1);
  EXPECT_TRUE(HeardMessages().empty());
  set_proc(HearMessage);
  EXPECT_EQ(erase(), 1);
  EXPECT_FALSE(HeardMessages().empty());
}

TEST_F(LibWindow, SerialNumberSettingsAreLeftAsTheDesktopStoredThem) {
  gui::WriteBoolSetting(60, true);
  gui::WriteStrSetting(61, "16");
  gui::WriteStrSetting(62, "1234");
  gui::WriteStrSetting(63, "2");
  gui::WriteIntSetting(64, 1);
  gui::WriteIntSetting(65, 1);
  EXPECT_EQ(Show(nullptr, nullptr, nullptr, "lib_window_serial"), 2);
  EXPECT_TRUE(gui::ReadBoolSetting(60, false));
  EXPECT_EQ(gui::ReadStrSetting(61, ""), "16");
  EXPECT_EQ(gui::ReadStrSetting(62, ""), "1234");
  EXPECT_EQ(gui::ReadStrSetting(63, ""), "2");
  EXPECT_EQ(gui::ReadIntSetting(64, 0), 1);
  EXPECT_EQ(gui::ReadIntSetting(65, 0), 1);
}

TEST_F(LibWindow, NoArgumentsOpenOnTheRememberedDeviceAndFiles) {
  gui::WriteIntSetting(50, 5);
  gui::WriteStrSetting(41, "/tmp/remembered.hex");
  gui::WriteStrSetting(42, "/tmp/remembered.eep");
  EXPECT_EQ(Show(nullptr, nullptr, nullptr, "lib_window_remembered"), 2);
  EXPECT_EQ(seen_.row, 5);
  EXPECT_FALSE(seen_.device.empty());
  EXPECT_EQ(CurrentDeviceName(), seen_.device);
  EXPECT_EQ(seen_.flash_file, "/tmp/remembered.hex");
  EXPECT_EQ(seen_.eeprom_file, "/tmp/remembered.eep");
}

TEST_F(LibWindow, ABlankFileArgumentKeepsTheRememberedFileAndTheWindowStoresWhatItShowed) {
  gui::WriteStrSetting(41, "/tmp/remembered.hex");
  gui::WriteStrSetting(42, "/tmp/remembered.eep");
  EXPECT_EQ(Show("", "/tmp/passed.eep", "ATmega8", "lib_window_blank_file"), 2);
  EXPECT_EQ(seen_.flash_file, "/tmp/remembered.hex");
  EXPECT_EQ(seen_.eeprom_file, "/tmp/passed.eep");
  // Settings up to 50 are stored on closing, as the desktop window stores them.
  EXPECT_EQ(gui::ReadStrSetting(42, ""), "/tmp/passed.eep");
  EXPECT_EQ(gui::ReadIntSetting(50, -2), seen_.row);
}

// A Qt host's own application is used, not replaced, and still runs afterwards.
TEST_F(LibWindow, RunsInTheHostsOwnQApplication) {
  int argc = 1;
  char name[] = "host";
  char* argv[] = {name, nullptr};
  QApplication host(argc, argv);
  EXPECT_EQ(Show(nullptr, nullptr, "ATmega8", "lib_window_qt_host"), 2);
  EXPECT_EQ(QCoreApplication::instance(), &host);
  EXPECT_EQ(seen_.device, "ATmega8");
}

}  // namespace
}  // namespace flashet::test

namespace flashet::test {
namespace {

// Without a device database the window says so, closes as soon as its loop runs, and the call
// still returns 2 instead of leaving the host waiting on a window that never works.
TEST(LibWindowStartUp, MissingDeviceDatabaseClosesAtOnceWithResult2) {
  const LoadedLibrary library;
  const TempDir empty_install;
  setenv("FLASHET_LIBPATH", (empty_install.path().string() + "/").c_str(), 1);
  setenv("FLASHET_HEADLESS", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::internal::CaptureStderr();
  const int32_t result = library.Get<decltype(&ShowProgrammerFormModal)>(
      "ShowProgrammerFormModal")(nullptr, nullptr, "ATmega8");
  const std::string boxes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 2);
  EXPECT_NE(boxes.find("AVR devices data files not found!"), std::string::npos) << boxes;
}

}  // namespace
}  // namespace flashet::test

namespace flashet::test {
namespace {

// Qt would end the host's whole process without a display; the call fails and says why instead.
TEST(LibWindowStartUp, NoDisplayFailsTheCallInsteadOfEndingTheHost) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  const LoadedLibrary library;
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  HeardMessages().clear();
  library.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc")(HearMessage);
  EXPECT_EQ(library.Get<decltype(&ShowProgrammerFormModal)>("ShowProgrammerFormModal")(
                nullptr, nullptr, nullptr),
            2);
  ASSERT_EQ(HeardMessages().size(), 1u);
  EXPECT_EQ(HeardMessages()[0], "No display to show the programmer window on!");
}

}  // namespace
}  // namespace flashet::test
