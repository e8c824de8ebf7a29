// Start-ups that go wrong: no device database, and a programmer whose USB autosuspend cannot
// be switched off. Each runs the real window in a process of its own (one case per process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <fstream>

#include "core/message.h"
#include "platform/registry.h"
#include "platform/usb_power.h"
#include "tests/gui/support/file_rights.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Each case sets up its fake device folders and environment before it opens the window, since
// start-up is what reads them. Reading power/control back through Control afterwards lets a case
// check what reached the file, and not only what the window showed.
class StartUpFailureTest : public WindowTest {
 protected:
  // A programmer's device folder in a fake sysfs tree, with power/control as given.
  std::string AddProgrammer(const std::string& name, const char* control) {
    const fs::path device = fs::path(SysfsRoot()) / name;
    // Creates the device folder, its power folder and any missing parents in one go; the streams
    // below create files but not folders.
    fs::create_directories(device / "power");
    std::ofstream(device / "idVendor") << "16d0\n";
    std::ofstream(device / "idProduct") << "0026\n";
    std::ofstream(device / "power" / "control") << control << "\n";
    return device.string();
  }
  std::string SysfsRoot() const { return chip_.file("sys/bus/usb/devices"); }
  static std::string Control(const std::string& device) {
    std::ifstream stream(device + "/power/control");
    std::string text;
    // Reads without the newline that AddProgrammer writes, so the result compares equal to a bare
    // "on" or "auto". A file that cannot be opened gives an empty string.
    std::getline(stream, text);
    return text;
  }
};

TEST_F(StartUpFailureTest, WithoutTheDeviceDatabaseTheWindowSaysSoClosesAndStoresNothing) {
  // Replaces the library path that the fixture's libpath_ has already set, so it has to come
  // before OpenWindow.
  const ScopedEnv empty_install("FLASHET_LIBPATH", chip_.file("empty-install") + "/");
  fs::create_directories(chip_.file("empty-install"));
  // Passing false skips the wait for activation: this window is about to close itself, and the
  // wait's own expectation could fail the case.
  gui::TForm1& form = OpenWindow(false);
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("AVR devices data files not found!"));
  EXPECT_FALSE(form.DeviceDatabaseFound());
  EXPECT_EQ(form.windowTitle(), form.BaseCaption()) << "the creation step still runs";
  // The close request is only posted during start-up, so the window stays open until the event
  // queue runs. Without this call the next check would look too early.
  QApplication::processEvents();
  EXPECT_FALSE(form.isVisible()) << "the posted close request never closed the window";
  EXPECT_EQ(Find<QListWidget>("LvDevices")->count(), 0);
  EXPECT_EQ(settings_->restored, 0);
  EXPECT_EQ(settings_->stored, 0) << "the user's settings would be replaced by the form's defaults";
  EXPECT_EQ(GetMessageSink().proc, nullptr);
}

TEST_F(StartUpFailureTest, AutosuspendIsSwitchedOffForEveryProgrammer) {
  const std::string first = AddProgrammer("1-1", "auto");
  // A second programmer shows that the window goes on after its first success.
  const std::string second = AddProgrammer("1-4", "auto");
  const ScopedEnv sysfs("FLASHET_SYSFS_USB_ROOT", SysfsRoot());
  OpenWindow();
  EXPECT_EQ(Control(first), "on");
  EXPECT_EQ(Control(second), "on");
  EXPECT_THAT(dialogs_->messages, IsEmpty());
}

TEST_F(StartUpFailureTest, AutosuspendThatCannotBeSwitchedOffGivesTheErrorBoxAndTheWindowOpens) {
  const std::string locked = AddProgrammer("1-1", "auto");
  const std::string later = AddProgrammer("1-2", "auto");
  // Mode 0444 leaves the file readable, so the "auto" in it can still be seen while a write is
  // refused. It has to follow AddProgrammer, which writes the file itself.
  chmod((locked + "/power/control").c_str(), 0444);
  const ScopedEnv sysfs("FLASHET_SYSFS_USB_ROOT", SysfsRoot());
  {
    // Root would write through mode 0444. The inner block limits the loss of that power to opening
    // the window.
    const ScopedNoFileRightsOverride as_a_user;
    OpenWindow();
  }
  // An assertion that ends the case, because the checks below index the first message.
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text.toStdString(),
            "Your OS uses Enhanced Power Management mode for Flashet - it will cause problems. "
            "The udev rule installed with Flashet, " + InstalledUdevRulePath() +
                ", switches it off for the programmer: reload the udev rules (udevadm control "
                "--reload) and plug the programmer in again.");
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
  EXPECT_EQ(Control(locked), "auto");
  // This file was writable, so its unchanged value shows that the pass ended at the locked one.
  EXPECT_EQ(Control(later), "auto") << "later programmers wait for the next start";
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(window().DeviceDatabaseFound());
  EXPECT_GT(Find<QListWidget>("LvDevices")->count(), 0);
  CloseWindow();
  EXPECT_EQ(settings_->stored, 1);
}

}  // namespace
}  // namespace flashet::test
