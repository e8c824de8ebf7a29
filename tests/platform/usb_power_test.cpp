// The programmer's USB autosuspend setting on a fake sysfs tree.
#include "platform/usb_power.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/error.h"
#include "tests/support/scoped_env.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

class UsbPowerTest : public ::testing::Test {
 protected:
  // A device folder with the given attributes (absent ones are not created). Real sysfs lists
  // devices as symbolic links into the device tree, so every device is one here too.
  std::string AddDevice(const std::string& name, const char* vendor, const char* product,
                        const char* control) {
    const fs::path target = folder_.path() / "devices" / ("pci0000:00/" + name);
    fs::create_directories(target / "power");
    if (vendor != nullptr) std::ofstream(target / "idVendor") << vendor << "\n";
    if (product != nullptr) std::ofstream(target / "idProduct") << product << "\n";
    if (control != nullptr) std::ofstream(target / "power" / "control") << control << "\n";
    fs::create_directories(Root());
    fs::create_directory_symlink(target, fs::path(Root()) / name);
    return (fs::path(Root()) / name).string();
  }
  std::string Root() const { return folder_.file("bus/usb/devices"); }
  static std::string Control(const std::string& device) {
    std::ifstream stream(device + "/power/control");
    std::string text;
    std::getline(stream, text);
    return text;
  }

  TempDir folder_;
};

TEST_F(UsbPowerTest, FindsOnlyTheProgrammersAndReadsTheirSetting) {
  const std::string suspending = AddDevice("1-1", "16d0", "0026", "auto");
  const std::string awake = AddDevice("1-2", "16D0", "0026", "on");
  const std::string unknown = AddDevice("2-1", "16d0", "0026", "sometimes");
  const std::string without_power = AddDevice("3-1", "16d0", "0026", nullptr);
  AddDevice("1-3", "16d0", "0027", "auto");    // another product of the same vendor
  AddDevice("1-4", "03eb", "0026", "auto");    // another vendor
  AddDevice("1-1:1.0", nullptr, nullptr, nullptr);  // an interface of the programmer
  AddDevice("usb1", "1d6b", "0002", "auto");   // a root hub

  EXPECT_THAT(ProgrammerUsbDevices(Root()), ElementsAre(suspending, awake, unknown, without_power));
  EXPECT_EQ(ReadEnhancedPowerManagement(suspending), 1);
  EXPECT_EQ(ReadEnhancedPowerManagement(awake), 0);
  EXPECT_EQ(ReadEnhancedPowerManagement(unknown), std::nullopt);
  EXPECT_EQ(ReadEnhancedPowerManagement(without_power), std::nullopt);
  EXPECT_TRUE(ProgrammerUsbDevices(folder_.file("no/such/root")).empty());
}

TEST_F(UsbPowerTest, ClearingSwitchesEveryEnabledProgrammerOnAndNothingElse) {
  const std::string first = AddDevice("1-1", "16d0", "0026", "auto");
  const std::string second = AddDevice("1-5", "16d0", "0026", "auto");
  const std::string awake = AddDevice("1-2", "16d0", "0026", "on");
  const std::string other = AddDevice("1-3", "16d0", "0027", "auto");
  const std::string odd = AddDevice("2-1", "16d0", "0026", "sometimes");

  ClearEnhancedPowerManagement(Root());
  EXPECT_EQ(Control(first), "on");
  EXPECT_EQ(Control(second), "on");
  EXPECT_EQ(Control(awake), "on");
  EXPECT_EQ(Control(other), "auto");
  EXPECT_EQ(Control(odd), "sometimes");
  EXPECT_EQ(ReadEnhancedPowerManagement(first), 0);
}

TEST_F(UsbPowerTest, TheRootComesFromTheEnvironment) {
  const std::string device = AddDevice("1-1", "16d0", "0026", "auto");
  {
    const ScopedEnv moved("FLASHET_SYSFS_USB_ROOT", Root());
    EXPECT_EQ(UsbSysfsRoot(), Root());
    ClearEnhancedPowerManagement();
  }
  EXPECT_EQ(Control(device), "on");
  const ScopedEnv unset("FLASHET_SYSFS_USB_ROOT", std::nullopt);
  EXPECT_EQ(UsbSysfsRoot(), "/sys/bus/usb/devices");
}

TEST_F(UsbPowerTest, ADeviceUnpluggedBeforeTheWriteIsPassedOver) {
  const std::string device = AddDevice("1-1", "16d0", "0026", nullptr);
  EXPECT_NO_THROW(DisableEnhancedPowerManagement(device));
  EXPECT_FALSE(fs::exists(device + "/power/control")) << "a setting was made up for a gone device";
  EXPECT_NO_THROW(DisableEnhancedPowerManagement(folder_.file("bus/usb/devices/9-9")));
}

TEST_F(UsbPowerTest, NoWriteAccessGivesThePowerManagementErrorAndStopsTheCheck) {
  const std::string locked = AddDevice("1-1", "16d0", "0026", "auto");
  const std::string later = AddDevice("1-2", "16d0", "0026", "auto");
  // As on a real system: the attributes belong to the administrator, readable by all.
  fs::permissions(folder_.path(), fs::perms(0755));
  chmod((locked + "/power/control").c_str(), 0644);
  chmod((later + "/power/control").c_str(), 0666);

  const std::string root = Root();
  const ChildOutcome outcome = RunWithoutPrivileges([&] { ClearEnhancedPowerManagement(root); });
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.error_text,
            "Your OS uses Enhanced Power Management mode for Flashet - it will cause problems. "
            "The udev rule installed with Flashet, " + InstalledUdevRulePath() +
                ", switches it off for the programmer: reload the udev rules (udevadm control "
                "--reload) and plug the programmer in again.");
  EXPECT_EQ(Control(locked), "auto");
  EXPECT_EQ(Control(later), "auto") << "the devices after the failing one must be left alone";
}

}  // namespace
}  // namespace flashet::test
